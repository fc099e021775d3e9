#include "protected/sifegiris.h"

#include "platform/background.h"
#include "platform/contrast.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formfont.h"
#include "platform/guard.h"
#include "platform/openfile.h"
#include "platform/passwordfield.h"
#include "platform/richedit.h"
#include "protected/codec.h"
#include "protected/strong.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

const QString kPasswordLabel = QStringLiteral("Dosya Şifresi:");
const QString kTryingLabel = QStringLiteral("Şifre sınanıyor…");

// One password tried on a strong file, shared with the thread deriving its
// key: whichever lets go of it last wipes what it holds.
struct StrongTrial {
    QByteArray file;
    QString password;
    QByteArray payload;
    strong::Result result = strong::Result::Refused;
    ~StrongTrial()
    {
        strong::Wipe(payload);
        strong::Wipe(password);
    }
};

} // namespace

TForm1::TForm1(QWidget* parent, TRichEdit& scratch)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scratch(scratch)
{
    setObjectName(QStringLiteral("Form1"));
    // The box has no title bar: screen readers are told what it asks for,
    // and for which document.
    setAccessibleName(QStringLiteral("Dosya Şifresi"));
    const QFont font = FormFont();
    setFont(font);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, QColor(91, 157, 230));
    // The label's text is the palette's, on a blue of our own.
    blue.setColor(QPalette::WindowText,
        Readable(blue.color(QPalette::WindowText), blue.color(QPalette::Window)));
    setPalette(blue);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    LabeledEdit1 = new QLineEdit(Panel1);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setAccessibleName(QStringLiteral("Şifre"));
    MakePasswordField(LabeledEdit1);
    LabeledEdit1Label = new QLabel(kPasswordLabel, Panel1);
    LabeledEdit1Label->setObjectName(QStringLiteral("LabeledEdit1Label"));
    LabeledEdit1Label->setBuddy(LabeledEdit1);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Tamam"));
    SpeedButton2 = new QToolButton(Panel1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("İptal"));

    // The old places and sizes, grown where the font needs more room; the
    // label also makes room for the longer text it shows while trying.
    QFontMetrics metrics(LabeledEdit1Label->font());
    const int labelHeight = LabeledEdit1Label->sizeHint().height();
    const int labelWidth = std::max(metrics.horizontalAdvance(kPasswordLabel),
                               metrics.horizontalAdvance(kTryingLabel))
        + 2;
    const int buttonWidth
        = std::max({ 65, SpeedButton1->sizeHint().width(), SpeedButton2->sizeHint().width() });
    const int buttonHeight
        = std::max({ 25, SpeedButton1->sizeHint().height(), SpeedButton2->sizeHint().height() });
    const int fieldWidth = std::max({ 137, labelWidth, 2 * buttonWidth + 7 });
    const int fieldHeight = std::max(21, LabeledEdit1->minimumSizeHint().height());
    const int fieldTop = std::max(24, labelHeight + 6);
    const int buttonTop = fieldTop + fieldHeight + 11;
    const QSize size(std::max(152, fieldWidth + 15), std::max(86, buttonTop + buttonHeight + 5));
    setFixedSize(size);
    Panel1->setGeometry(QRect(QPoint(0, 0), size));
    LabeledEdit1->setGeometry(8, fieldTop, fieldWidth, fieldHeight);
    LabeledEdit1Label->setGeometry(8, fieldTop - 3 - labelHeight, fieldWidth, labelHeight);
    SpeedButton1->setGeometry(8, buttonTop, buttonWidth, buttonHeight);
    SpeedButton2->setGeometry(fieldWidth + 8 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    for (QToolButton* button : { SpeedButton1, SpeedButton2 })
        button->setCursor(Qt::PointingHandCursor);

    OnClicked(SpeedButton1, this, [this] { SpeedButton1Click(); });
    OnClicked(SpeedButton2, this, [this] { SpeedButton2Click(); });
    // LabeledEdit1KeyPress: Enter accepts like Tamam.
    connect(LabeledEdit1, &QLineEdit::returnPressed, this,
        [this] { Guard(this, [this] { SpeedButton1Click(); }); });
}

std::optional<TForm1::Unlocked> TForm1::OpenProtected(const QString& path)
{
    LoadPayload(path);
    return AskForPassword();
}

std::optional<TForm1::Unlocked> TForm1::OpenProtectedCopy(
    const QByteArray& strongFile, const QString& name)
{
    if (!strong::IsStrong(strongFile)
        || strong::CheckHeader(strongFile) == strong::Result::Unsupported)
        throw YazmiraError(QStringLiteral("Desteklenmeyen dosya"));
    m_path = name;
    m_scratch.Lines().Clear();
    m_strongFile = strongFile;
    return AskForPassword();
}

std::optional<TForm1::Unlocked> TForm1::AskForPassword()
{
    // The payload holds the password in clear: keep it no longer than
    // needed. A key still being derived is let go: its result, if it comes,
    // is thrown away.
    bool unlocked = false;
    const auto forget = qScopeGuard([this, &unlocked] {
        m_trial.Drop();
        ShowTrying(false);
        // An unlocked document stays aside for its window to take.
        if (!unlocked)
            m_scratch.Lines().Clear();
        strong::Wipe(m_storedPassword);
        m_strongFile.clear();
        m_path.clear();
    });
    m_unlocked.reset();
    if (!MayDerive())
        return std::nullopt;
    LabeledEdit1->clear();
    setAccessibleName(QStringLiteral("Dosya Şifresi: ") + QFileInfo(m_path).fileName());
    if (parentWidget() != nullptr)
        move(parentWidget()->frameGeometry().center() - rect().center());
    LabeledEdit1->setFocus();
    exec();
    std::optional<Unlocked> result = std::exchange(m_unlocked, std::nullopt);
    unlocked = result.has_value();
    return result;
}

bool TForm1::MayDerive()
{
    const std::optional<strong::KdfParams> kdf = strong::HeaderKdf(m_strongFile);
    if (!kdf)
        return true;
    const strong::KdfCost cost = strong::CostOf(*kdf);
    if (cost.memory <= strong::kAskAboveCost && cost.time <= strong::kAskAboveCost)
        return true;
    // "2,0 GB" on one line.
    const QString memory = QLocale()
                               .formattedDataSize(qint64(kdf->memlimitKiB) * 1024, 1,
                                   QLocale::DataSizeTraditionalFormat)
                               .replace(u' ', QChar::Nbsp);
    const double seconds = std::max(1.0, std::round(cost.time * strong::kDefaultKdfSeconds));
    const double times = std::round(std::max(cost.memory, cost.time));
    // Asked once for the file, before its password: each password tried
    // costs as much, and a file not worth that is not worth a password.
    return Dialogs().YesNo(parentWidget(),
        QStringLiteral("%1 olağandışı güçlü bir şifreleme istiyor: her şifre denemesi %2 "
                       "bellek kullanır ve yaklaşık %3 saniye sürer (olağan şifreli belgelerin "
                       "%4 katı). Sürerken bilgisayar yavaşlayabilir. Dosya açılsın mı?")
            .arg(QFileInfo(m_path).fileName(), memory, QString::number(seconds),
                QString::number(times)));
}

void TForm1::LoadPayload(const QString& path)
{
    QFile file;
    OpenDocumentFile(file, path);
    QByteArray encoded = ReadDocumentFile(file, path);
    m_path = path;
    if (strong::IsStrong(encoded)) {
        if (strong::CheckHeader(encoded) == strong::Result::Unsupported)
            throw YazmiraError(QStringLiteral("Desteklenmeyen dosya"));
        m_scratch.Lines().Clear();
        m_strongFile = std::move(encoded);
        return;
    }
    // The first paragraph is the password: it is kept apart from the text
    // from the start, so the text never holds it.
    m_storedPassword
        = m_scratch.ReadAside(UuDecodeBody(std::move(encoded)), TRichEdit::FirstParagraph::TakeOut);
}

void TForm1::SpeedButton1Click()
{
    if (Trying())
        return; // one password at a time
    const QString typed = LabeledEdit1->text();
    if (m_strongFile.isEmpty())
        Tried(OpenLegacy(typed) ? std::optional(Unlocked { m_path, typed, false }) : std::nullopt);
    else
        TryStrong(typed);
}

bool TForm1::Trying() const
{
    return m_trial.Running();
}

void TForm1::Tried(std::optional<Unlocked> unlocked)
{
    LabeledEdit1->clear();
    if (!unlocked) {
        Dialogs().Message(this, QStringLiteral("Girdiğiniz Şifre Yanlış"));
        LabeledEdit1->setFocus();
        return;
    }
    m_unlocked = std::move(unlocked);
    accept();
}

bool TForm1::OpenLegacy(const QString& typed)
{
    // The document is already aside in the scratch control.
    return typed == m_storedPassword;
}

void TForm1::TryStrong(const QString& typed)
{
    auto trial = std::make_shared<StrongTrial>();
    trial->file = m_strongFile;
    trial->password = typed;
    // Deriving the key takes half a second or, for a file asking more, far
    // longer: the dialog stays with the user meanwhile, says it is at work
    // (a keyboard user sees no busy pointer), and İptal leaves at once.
    m_trial.Start(
        this,
        [trial] { trial->result = strong::Read(trial->file, trial->password, &trial->payload); },
        [this, trial](std::exception_ptr failure) {
            ShowTrying(false);
            Guard(this, [&] {
                if (failure) {
                    LabeledEdit1->clear();
                    std::rethrow_exception(failure);
                }
                if (trial->result == strong::Result::Unsupported) {
                    LabeledEdit1->clear();
                    throw YazmiraError(QStringLiteral("Desteklenmeyen dosya"));
                }
                if (trial->result != strong::Result::Ok) {
                    Tried(std::nullopt);
                    return;
                }
                m_scratch.ReadAside(trial->payload);
                Tried(Unlocked { m_path, trial->password, true });
            });
        });
    ShowTrying(true);
}

void TForm1::ShowTrying(bool trying)
{
    LabeledEdit1Label->setText(trying ? kTryingLabel : kPasswordLabel);
    LabeledEdit1->setReadOnly(trying);
    SpeedButton1->setEnabled(!trying);
}

void TForm1::SpeedButton2Click()
{
    LabeledEdit1->clear();
    reject();
}
