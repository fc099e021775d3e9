#include "about/about.h"

#include "platform/contrast.h"
#include "platform/errors.h"
#include "platform/formfont.h"
#include "platform/guard.h"
#include "platform/icon.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// A label that opens a web address: a class of its own, so that screen
// readers can be told it is a link before Qt's own label answers.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

template <typename Label = QLabel>
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Our own colours stay readable on whatever background the palette gives.
void Colour(QLabel* label, const QColor& colour, double ratio = kReadableContrast)
{
    QPalette palette = label->palette();
    palette.setColor(
        QPalette::WindowText, Readable(colour, palette.color(QPalette::Window), ratio));
    label->setPalette(palette);
}

// Bold letters run wider: without the second adjustSize the end of the text would be cut off at
// the old width.
void Bold(QLabel* label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->adjustSize();
}

void MakeLink(QLabel* label)
{
    Colour(label, Qt::blue);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    // Reached by Tab and opened with Enter; screen readers call it a link.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAccessibleName(label->text());
    label->adjustSize();
}

// The about box's links as links, not as static text.
QAccessibleInterface* LinkAccessible(const QString& className, QObject* object)
{
    auto* label = qobject_cast<LinkLabel*>(object);
    if (label == nullptr || className != QLatin1String("LinkLabel"))
        return nullptr;
    return new QAccessibleWidget(label, QAccessible::Link);
}

// Takes a pixel off at a time until the wrapped text fits, and stops at 8 even if it still does
// not. From 19 pixels that is at most 11 steps. The measuring box is ten times as tall as the
// room, so lines beyond the label still count in the height.
void FitFont(QFont& font, const QString& text, const QSize& room)
{
    constexpr int kSmallest = 8;
    const auto needed = [&] {
        return QFontMetrics(font)
            .boundingRect(QRect(0, 0, room.width(), 10 * room.height()),
                Qt::AlignHCenter | Qt::TextWordWrap, text)
            .size();
    };
    // The width is tested too because wrapping breaks between words only: one long word can stick
    // out of a text that is low enough.
    while (font.pixelSize() > kSmallest
        && (needed().height() > room.height() || needed().width() > room.width()))
        font.setPixelSize(font.pixelSize() - 1);
}

void Open(const char* address)
{
    if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(address))))
        throw YazmiraError(QCoreApplication::translate("Errors", "Cannot open %1")
                               .arg(QString::fromLatin1(address)));
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    static const bool installed = [] {
        QAccessible::installFactory(LinkAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setWindowTitle(QStringLiteral("Yazmira Hakkında"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QFont font = FormFont();
    setFont(font);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(AppPixmap(32));

    Label1 = new QLabel(QStringLiteral("VEMA Yazmira 2003"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(48, 16, 137, 49);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    // Z003 (URW's chancery face, a Debian font) is the free face nearest to
    // the script the title was drawn in.
    QFont title;
    title.setFamilies({ QStringLiteral("Monotype Corsiva"), QStringLiteral("Z003"),
        QStringLiteral("URW Chancery L") });
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(19);
    title.setBold(true);
    title.setItalic(true);
    Label1->setFont(title);
    FitTitle();
    Colour(Label1, Qt::red, kLargeTextContrast);

    Label2 = MakeLabel(this, "Label2", QStringLiteral("Versiyon:1.0"), 16, 80);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Yazan: Orvik"), 16, 104);
    for (QLabel* label : { Label2, Label3 }) {
        Colour(label, QColor(0, 0, 128));
        Bold(label);
    }
    Label4 = MakeLabel(this, "Label4", QStringLiteral("VEMA Kulübünün sitesi"), 48, 128);
    Label5 = MakeLabel<LinkLabel>(this, "Label5", QString::fromLatin1(kClubSite), 48, 144);
    Label6 = MakeLabel(this, "Label6", QStringLiteral("Gitar Öğrenin"), 72, 168);
    Label7 = MakeLabel<LinkLabel>(this, "Label7", QString::fromLatin1(kGuitarSite), 40, 184);
    for (QLabel* label : { Label5, Label7 }) {
        MakeLink(label);
        label->installEventFilter(this);
    }

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Tamam"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    OnClicked(SpeedButton1, this, [this] { SpeedButton1Click(); });
    // The keyboard starts on Tamam; Tab goes on to the links.
    setTabOrder(SpeedButton1, Label5);
    setTabOrder(Label5, Label7);
    SpeedButton1->setFocus();

    // The old places, moved down where a larger font would make a label run
    // into the one above, and the box grown to hold them all.
    // The steps between them grow with the line as well (13 pixels at the
    // default font).
    const double line = std::max(1.0, QFontMetrics(font).height() / 13.0);
    int bottom = Label1->geometry().bottom();
    int right = 0;
    int designed = 0; // where the label above stood at the default font
    int placed = 0;
    for (QLabel* label : { Label2, Label3, Label4, Label5, Label6, Label7 }) {
        const int step = designed == 0 ? 0 : int(std::lround((label->y() - designed) * line));
        designed = label->y();
        placed = std::max({ label->y(), bottom + 1, placed + step });
        label->move(label->x(), placed);
        bottom = label->geometry().bottom();
        right = std::max(right, label->geometry().right());
    }
    const QSize button(std::max(137, SpeedButton1->sizeHint().width()),
        std::max(33, SpeedButton1->sizeHint().height()));
    SpeedButton1->setGeometry(QRect(QPoint(48, std::max(216, bottom + 8)), button));
    setFixedSize(std::max({ 223, right + 9, SpeedButton1->geometry().right() + 39 }),
        std::max(257, SpeedButton1->geometry().bottom() + 9));
}

// Puts the box over the middle of its parent at each show. rect().center() is (111, 128) for 223
// by 257, so a parent centred at (500, 400) gives (389, 272).
void TForm2::showEvent(QShowEvent* event)
{
    if (parentWidget() != nullptr)
        move(parentWidget()->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // Where the keyboard is shows as a selection would.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* label = static_cast<QLabel*>(watched);
        const bool in = event->type() == QEvent::FocusIn;
        label->setBackgroundRole(in ? QPalette::Highlight : QPalette::Window);
        label->setForegroundRole(in ? QPalette::HighlightedText : QPalette::WindowText);
        label->setAutoFillBackground(in);
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label5) {
            Guard(this, [this] { Label5Click(); });
            return true;
        }
        if (watched == Label7) {
            Guard(this, [this] { Label7Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Starts from the font the label has now, so it can shrink the title but never enlarge it again.
void TForm2::FitTitle()
{
    QFont font = Label1->font();
    FitFont(font, Label1->text(), Label1->size());
    Label1->setFont(font);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the box like its Tamam, which as a flat tool button is
    // no default button the dialog would press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On a link it opens the link instead.
        if (focusWidget() == Label5)
            Guard(this, [this] { Label5Click(); });
        else if (focusWidget() == Label7)
            Guard(this, [this] { Label7Click(); });
        else
            Guard(this, [this] { SpeedButton1Click(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::Label5Click()
{
    Open(kClubSite);
}
void TForm2::Label7Click()
{
    Open(kGuitarSite);
}
void TForm2::SpeedButton1Click()
{
    accept();
}

#include "about.moc"
