#include "platform/dialogs.h"

#include "platform/guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QTreeView>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// Descriptors held back for message boxes, handed back while one is up.
constexpr std::size_t kSpareDescriptors = 8;
bool g_keepSpares = false;
std::vector<int> g_spares;
int g_lent = 0;

void TakeSpares()
{
    while (g_spares.size() < kSpareDescriptors) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        g_spares.push_back(fd);
    }
}

// While a message box is up the spare descriptors are free for it; once
// it is gone they are taken back, as many as are to be had.
class SparesLent {
public:
    SparesLent()
    {
        if (g_lent++ > 0)
            return;
        for (const int fd : g_spares)
            ::close(fd);
        g_spares.clear();
    }
    ~SparesLent()
    {
        if (--g_lent == 0 && g_keepSpares)
            TakeSpares();
    }
    SparesLent(const SparesLent&) = delete;
    SparesLent& operator=(const SparesLent&) = delete;
};

QString AppTitle()
{
    return QApplication::applicationName();
}

// Message boxes size themselves to their text; the window manager then cuts
// a title wider than that ("Vem… ira"). Keep the box as wide as its title.
void FitTitle(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // The window manager's buttons and icon share the title bar.
    constexpr int kTitleBarExtras = 160;
    const int wanted
        = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
}

int RunMessageBox(QMessageBox& box)
{
    FitTitle(box);
    return box.exec();
}

// File dialogs open at a size that shows their columns whole.
void GiveRoom(QFileDialog& dialog)
{
    QSize size = dialog.sizeHint().expandedTo(QSize(760, 480));
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    // Size, type and date get the width of what they show once a folder is
    // read; the user can still change them by hand.
    auto* view = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr)
        return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column = 1; column < view->model()->columnCount(); ++column)
            view->resizeColumnToContents(column);
    });
}

QString RunFileDialog(
    QWidget* parent, const QString& filter, QFileDialog::AcceptMode mode, const QString& name = {})
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The caller appends the extension and asks about the file it will
    // really write; asked here, the question would be about another name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QtNameFilter(filter));
    if (!name.isEmpty())
        dialog.selectFile(name);
    GiveRoom(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The font chooser with a colour choice in its Effects box, where the
// platform's own font dialog has it: one dialog, so Escape and Enter act on
// the whole.
class FontColorDialog : public QFontDialog {
public:
    FontColorDialog(QWidget* parent, const QFont& font, const QColor& color)
        : QFontDialog(parent)
        , m_color(color.isValid() ? color : QColor(Qt::black))
    {
        setOption(QFontDialog::DontUseNativeDialog);
        setCurrentFont(Preset(font));
        m_sample = FindSample();
        m_colorButton
            = new QPushButton(QCoreApplication::translate("QColorDialog", "Select Color"), this);
        m_colorButton->setObjectName(QStringLiteral("ColorButton"));
        // Enter stays with OK, wherever the focus is.
        m_colorButton->setAutoDefault(false);
        connect(m_colorButton, &QPushButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(m_color, this);
            if (chosen.isValid()) {
                m_color = chosen;
                ShowColor();
            }
        });
        ShowColor();
        PlaceColorButton();
        resize(sizeHint().expandedTo(size()));
    }
    QColor color() const { return m_color; }

private:
    // A family the system lacks is preset as the one that really shows, and
    // with the face of that family that matches the font: without a style
    // name the dialog would pick the family's first face (say, Oblique).
    static QFont Preset(const QFont& font)
    {
        QFont preset = font;
        const QString family = QFontInfo(font).family();
        preset.setFamilies({ family });
        // Of the matching faces the plainest name: "Book" before "Condensed".
        QString best;
        for (const QString& face : QFontDatabase::styles(family)) {
            const QFont candidate = QFontDatabase::font(family, face, font.pointSize());
            if (candidate.italic() == font.italic() && candidate.weight() == font.weight()
                && (best.isEmpty() || face.size() < best.size()))
                best = face;
        }
        if (!best.isEmpty())
            preset.setStyleName(best);
        return preset;
    }

    void PlaceColorButton()
    {
        for (QGroupBox* box : findChildren<QGroupBox*>()) {
            auto* column = qobject_cast<QBoxLayout*>(box->layout());
            if (column != nullptr && box->findChild<QCheckBox*>() != nullptr) {
                column->addWidget(m_colorButton);
                return;
            }
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_colorButton, grid->rowCount(), 0, 1, -1, Qt::AlignLeft);
    }

    // Qt's sample field: the line edit in a group box of its own.
    QLineEdit* FindSample() const
    {
        for (QLineEdit* edit : findChildren<QLineEdit*>()) {
            if (qobject_cast<QGroupBox*>(edit->parentWidget()) != nullptr)
                return edit;
        }
        return nullptr;
    }

    void ShowColor()
    {
        QPixmap swatch(24, 12);
        swatch.fill(m_color);
        m_colorButton->setIcon(QIcon(swatch));
        m_colorButton->setToolTip(m_color.name());
        // The sample shows the text as it will look, colour included.
        if (m_sample != nullptr) {
            QPalette palette = m_sample->palette();
            palette.setColor(m_sample->foregroundRole(), m_color);
            m_sample->setPalette(palette);
        }
    }

    QLineEdit* m_sample;
    QPushButton* m_colorButton;
    QColor m_color;
};

class RealDialogs final : public DialogProvider {
public:
    QString OpenFileName(QWidget* parent, const QString& filter) override
    {
        return RunFileDialog(parent, filter, QFileDialog::AcceptOpen);
    }
    QString SaveFileName(QWidget* parent, const QString& filter, const QString& name) override
    {
        return RunFileDialog(parent, filter, QFileDialog::AcceptSave, name);
    }
    bool ConfirmReplace(QWidget* parent, const QString& path) override
    {
        const SparesLent lent;
        // Qt's own words for it, in the system's language.
        QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("QFileDialog", "Save As"),
            QCoreApplication::translate(
                "QFileDialog", "%1 already exists.\nDo you want to replace it?")
                .arg(QFileInfo(path).fileName()),
            QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        return RunMessageBox(box) == QMessageBox::Yes;
    }
    bool YesNo(QWidget* parent, const QString& text) override
    {
        const SparesLent lent;
        QMessageBox box(
            QMessageBox::Warning, AppTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        return RunMessageBox(box) == QMessageBox::Yes;
    }
    Answer Confirm(QWidget* parent, const QString& text) override
    {
        const SparesLent lent;
        QMessageBox box(QMessageBox::Question, QCoreApplication::translate("Dialogs", "Confirm"),
            text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (RunMessageBox(box)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
    void Message(QWidget* parent, const QString& text) override
    {
        const SparesLent lent;
        QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parent);
        RunMessageBox(box);
    }
    void ErrorBox(QWidget* parent, const QString& text) override
    {
        const SparesLent lent;
        QMessageBox box(QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok, parent);
        RunMessageBox(box);
    }
    std::optional<FontChoice> ChooseFont(
        QWidget* parent, const QFont& font, const QColor& color) override
    {
        FontColorDialog dialog(parent, font, color);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return FontChoice { dialog.selectedFont(), dialog.color() };
    }
    bool Print(QWidget* parent, QPrinter& printer) override
    {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override
    {
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool PrintPreview(
        QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override
    {
        QPrintPreviewDialog dialog(&printer, parent);
        // The pages are painted from inside the dialog's event loop.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&dialog, &paint](QPrinter* target) { Guard(&dialog, [&] { paint(*target); }); });
        // Wide enough for its whole tool bar, with a large font too.
        QSize size(800, 900);
        if (const auto* bar = dialog.findChild<QToolBar*>())
            size.setWidth(std::max(size.width(), bar->sizeHint().width() + 40));
        if (const QScreen* screen = dialog.screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        dialog.resize(size);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override
    {
        QColorDialog dialog(initial, parent);
        if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
            return std::nullopt;
        return dialog.selectedColor();
    }
};

DialogProvider* g_installed = nullptr;

} // namespace

DialogProvider& Dialogs()
{
    static RealDialogs real;
    return g_installed != nullptr ? *g_installed : real;
}

void SetDialogs(DialogProvider* provider)
{
    g_installed = provider;
}

void KeepDescriptorsForMessages()
{
    g_keepSpares = true;
    TakeSpares();
}

QString QtNameFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        if (i + 1 < parts.size())
            filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        else
            filters << parts[i];
    }
    return filters.join(QStringLiteral(";;"));
}
