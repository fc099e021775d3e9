#include "protected/sifegiris.h"

#include "editor/MDIEdit.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formfont.h"
#include "platform/openfile.h"
#include "platform/passwordfield.h"
#include "protected/codec.h"
#include "protected/strong.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

#include <utility>

TForm1::TForm1(QWidget* parent, TRichEdit& scratch, std::function<TEditForm*()> newEditor)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scratch(scratch)
    , m_newEditor(std::move(newEditor))
{
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(152, 86);
    const QFont font = FormFont();
    setFont(font);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, QColor(91, 157, 230));
    setPalette(blue);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 152, 86);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    LabeledEdit1 = new QLineEdit(Panel1);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setGeometry(8, 24, 137, 21);
    MakePasswordField(LabeledEdit1);
    LabeledEdit1Label = new QLabel(QStringLiteral("Dosya Şifresi:"), Panel1);
    LabeledEdit1Label->setObjectName(QStringLiteral("LabeledEdit1Label"));
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    const int labelHeight = LabeledEdit1Label->sizeHint().height();
    LabeledEdit1Label->setGeometry(8, 24 - 3 - labelHeight, 137, labelHeight);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Tamam"));
    SpeedButton1->setGeometry(8, 56, 65, 25);
    SpeedButton2 = new QToolButton(Panel1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("İptal"));
    SpeedButton2->setGeometry(80, 56, 65, 25);
    for (QToolButton* button : { SpeedButton1, SpeedButton2 })
        button->setCursor(Qt::PointingHandCursor);

    OnClicked(SpeedButton1, this, [this] { SpeedButton1Click(); });
    OnClicked(SpeedButton2, this, [this] { SpeedButton2Click(); });
    // LabeledEdit1KeyPress: Enter accepts like Tamam.
    connect(LabeledEdit1, &QLineEdit::returnPressed, this,
        [this] { Guard(this, [this] { SpeedButton1Click(); }); });
}

TEditForm* TForm1::OpenProtected(const QString& path)
{
    LoadPayload(path);
    m_opened = nullptr;
    LabeledEdit1->clear();
    if (parentWidget() != nullptr)
        move(parentWidget()->frameGeometry().center() - rect().center());
    LabeledEdit1->setFocus();
    exec();
    // The payload holds the password in clear: keep it no longer than needed.
    m_scratch.Lines().Clear();
    strong::Wipe(m_storedPassword);
    m_strongFile.clear();
    m_path.clear();
    return std::exchange(m_opened, nullptr);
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
    const QString typed = LabeledEdit1->text();
    TEditForm* editor = m_strongFile.isEmpty() ? OpenLegacy(typed) : OpenStrong(typed);
    LabeledEdit1->clear();
    if (editor == nullptr) {
        Dialogs().Message(this, QStringLiteral("Girdiğiniz Şifre Yanlış"));
        LabeledEdit1->setFocus();
        return;
    }
    m_opened = editor;
    accept();
}

TEditForm* TForm1::OpenLegacy(const QString& typed)
{
    if (typed != m_storedPassword)
        return nullptr;
    return OpenWindow(typed, false);
}

TEditForm* TForm1::OpenStrong(const QString& typed)
{
    QByteArray payload;
    const strong::Wiped wipe { payload };
    strong::Result result = strong::Result::Refused;
    // Deriving the key takes a good part of a second: the windows repaint
    // meanwhile, and the dialog says it is at work (a keyboard user sees no
    // busy pointer).
    {
        const QString label = LabeledEdit1Label->text();
        LabeledEdit1Label->setText(QStringLiteral("Şifre sınanıyor…"));
        const auto restore = qScopeGuard([&] { LabeledEdit1Label->setText(label); });
        RunInBackground([&] { result = strong::Read(m_strongFile, typed, &payload); });
    }
    if (result == strong::Result::Unsupported)
        throw YazmiraError(QStringLiteral("Desteklenmeyen dosya"));
    if (result != strong::Result::Ok)
        return nullptr;
    m_scratch.ReadAside(payload);
    return OpenWindow(typed, true);
}

TEditForm* TForm1::OpenWindow(const QString& password, bool strong)
{
    TEditForm* editor = m_newEditor();
    editor->DocPath = TEditForm::kProtectedName;
    editor->Edit2->setText(password);
    editor->Edit3->setText(m_path);
    editor->NoteFileOnDisk(m_path, true);
    editor->NoteStrongOnDisk(strong);
    (strong ? editor->RadioButton3 : editor->RadioButton2)->setChecked(true);
    editor->setWindowTitle(QFileInfo(m_path).fileName());
    // The document as read for the password check: not read a second time.
    editor->Editor->AdoptDocument(m_scratch);
    editor->Editor->SetSelStart(0);
    editor->Editor->SetModified(false);
    return editor;
}

void TForm1::SpeedButton2Click()
{
    LabeledEdit1->clear();
    reject();
}
