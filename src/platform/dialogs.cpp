#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString AppTitle()
{
    return QApplication::applicationName();
}

QString RunFileDialog(QWidget* parent, const QString& filter, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QtNameFilter(filter));
    // With the pattern's extension as the default suffix, "mektup" is checked
    // for replacing as "mektup.kpz", the file that will really be written.
    if (mode == QFileDialog::AcceptSave) {
        const QString pattern = filter.section(QLatin1Char('|'), 1);
        if (pattern.startsWith(QLatin1String("*.")))
            dialog.setDefaultSuffix(pattern.mid(2));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// QFontDialog has no colour; this puts a colour button under it.
class FontColorDialog : public QDialog {
public:
    FontColorDialog(QWidget* parent, const QFont& font, const QColor& color)
        : QDialog(parent)
        , m_color(color.isValid() ? color : QColor(Qt::black))
    {
        setWindowTitle(QFontDialog(this).windowTitle());
        m_fonts = new QFontDialog(font, this);
        m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        m_fonts->setWindowFlags(Qt::Widget);
        m_colorButton = new QPushButton(this);
        m_colorButton->setObjectName(QStringLiteral("ColorButton"));
        connect(m_colorButton, &QPushButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(m_color, this);
            if (chosen.isValid()) {
                m_color = chosen;
                ShowColor();
            }
        });
        ShowColor();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(new QLabel(tr("Color"), this));
        colorRow->addWidget(m_colorButton);
        colorRow->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_fonts);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
    }
    QFont font() const { return m_fonts->currentFont(); }
    QColor color() const { return m_color; }

private:
    void ShowColor()
    {
        QPixmap swatch(32, 16);
        swatch.fill(m_color);
        m_colorButton->setIcon(QIcon(swatch));
        m_colorButton->setText(m_color.name());
    }

    QFontDialog* m_fonts;
    QPushButton* m_colorButton;
    QColor m_color;
};

class RealDialogs final : public DialogProvider {
public:
    QString OpenFileName(QWidget* parent, const QString& filter) override
    {
        return RunFileDialog(parent, filter, QFileDialog::AcceptOpen);
    }
    QString SaveFileName(QWidget* parent, const QString& filter) override
    {
        return RunFileDialog(parent, filter, QFileDialog::AcceptSave);
    }
    Answer Confirm(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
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
        QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    void ErrorBox(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    std::optional<FontChoice> ChooseFont(
        QWidget* parent, const QFont& font, const QColor& color) override
    {
        FontColorDialog dialog(parent, font, color);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return FontChoice { dialog.font(), dialog.color() };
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

QString QtNameFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}
