#include "editor/MDIEdit.h"

#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formfont.h"
#include "platform/menus.h"
#include "platform/passwordfield.h"
#include "platform/savefile.h"
#include "protected/codec.h"
#include "protected/strong.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

#include <sys/stat.h>

const QString TEditForm::kUntitled = QStringLiteral("Adsız");
const QString TEditForm::kProtectedName = QStringLiteral("Şifreli Dosya.kpz");

namespace {

const QString kTxt = QStringLiteral(".txt");
const QString kKpz = QStringLiteral(".kpz");
const QString kOrdinaryFilter = QStringLiteral("Normal Metin (*.txt)|*.txt");
const QString kProtectedFilter = QStringLiteral("Şifreli Dosya(.kpz)|*.kpz");

// The editing shortcuts belong to the menu items: the text control must not
// take them for itself, or the items' commands would never run.
bool IsMenuShortcut(const QKeyEvent* key)
{
    if (key->modifiers() != Qt::ControlModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_X:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_D:
    case Qt::Key_A:
        return true;
    default:
        return false;
    }
}

QString FileNamePart(const QString& path)
{
    return QFileInfo(path).fileName();
}

// What tells one version of a file from the next.
FileStamp StampOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { true, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        qint64(info.st_size), quint64(info.st_ino) };
}

// The date-and-time stamp line for a moment, in the system locale's formats.
QString StampLine(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // The long time format carries seconds; its time zone is not wanted here.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return QStringLiteral("Bu gün ") + locale.toString(when.date(), QLocale::ShortFormat)
        + QStringLiteral("  Saat ") + locale.toString(when.time(), timeFormat.trimmed());
}

} // namespace

TEditForm::TEditForm(TEditFormHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("EditForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QFont font = FormFont();
    setFont(font);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    ToolBar1->setMovable(false);
    RadioButton1 = new QRadioButton(QStringLiteral("Normal Metin"), ToolBar1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // The old widths, widened where this platform's font needs more room.
    RadioButton1->setFixedHeight(21);
    RadioButton1->setFixedWidth(std::max(113, RadioButton1->sizeHint().width()));
    RadioButton2 = new QRadioButton(QStringLiteral("Şifreli Metin"), ToolBar1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setFixedHeight(21);
    RadioButton2->setFixedWidth(std::max(80, RadioButton2->sizeHint().width()));
    RadioButton2->setToolTip(QStringLiteral(
        "Eski biçim: şifre dosyada okunabilir durur. Eski programla açmak için saklanır."));
    RadioButton3 = new QRadioButton(QStringLiteral("Güçlü Şifreli"), ToolBar1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setFixedHeight(21);
    RadioButton3->setFixedWidth(RadioButton3->sizeHint().width());
    RadioButton3->setToolTip(QStringLiteral("Metin şifrelenir; şifre olmadan açılamaz. "
                                            "Unutulan şifre geri getirilemez."));
    for (QRadioButton* button : { RadioButton1, RadioButton2, RadioButton3 })
        button->setCursor(Qt::PointingHandCursor);
    Edit2 = new QLineEdit(ToolBar1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFixedSize(89, 21);
    MakePasswordField(Edit2);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->hide();
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->hide();
    ToolBar1->addWidget(RadioButton1);
    ToolBar1->addWidget(RadioButton2);
    ToolBar1->addWidget(RadioButton3);
    ToolBar1->addWidget(Edit2);

    Editor = new TRichEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setFrameShape(QFrame::NoFrame);
    Editor->SetWordWrap(true);
    Editor->SetScrollBars(TRichEdit::ScrollStyle::Vertical);
    Editor->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Editor, 1);

    CreateMenus();

    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guard(this, [this] { RadioButton1Click(); });
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guard(this, [this] { RadioButton2Click(); });
    });
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guard(this, [this] { RadioButton3Click(); });
    });

    // FormCreate
    DocPath = kUntitled;
    setWindowTitle(kUntitled);
    RadioButton1->setChecked(true);
    Edit2->setEnabled(false);
}

TEditForm::~TEditForm() = default;

void TEditForm::CreateMenus()
{
    File1 = new QMenu(QStringLiteral("&Dosya"), this);
    File1->setObjectName(QStringLiteral("File1"));
    const DocumentItems items = AddDocumentItems(File1, "N1");
    New1 = items.New1;
    Open1 = items.Open1;
    ifreliDosyaA1 = items.ifreliDosyaA1;
    AddMenuSeparator(File1, "N6");
    Save1 = AddMenuItem(File1, "Save1", QStringLiteral("&Kaydet"), {}, "document-save",
        QStyle::SP_DialogSaveButton);
    Saveas1
        = AddMenuItem(File1, "Saveas1", QStringLiteral("&Farklı Kaydet"), {}, "document-save-as");
    Print1 = AddMenuItem(File1, "Print1", QStringLiteral("Ya&zdır"), {}, "document-print");
    Printersetup1 = AddMenuItem(
        File1, "Printersetup1", QStringLiteral("Yazıcı Ayarları"), {}, "document-print-preview");
    AddMenuSeparator(File1, "N2");
    Close1 = AddMenuItem(File1, "Close1", QStringLiteral("K&apat"), Qt::Key_F5, "window-close",
        QStyle::SP_DialogCloseButton);
    Exit1 = AddMenuItem(File1, "Exit1", QStringLiteral("&Çıkış"), {}, "application-exit");

    Edit1 = new QMenu(QStringLiteral("D&üzen"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Cut1 = AddMenuItem(
        Edit1, "Cut1", QStringLiteral("&Kes"), QKeySequence(Qt::CTRL | Qt::Key_X), "edit-cut");
    Copy1 = AddMenuItem(Edit1, "Copy1", QStringLiteral("K&opyala"),
        QKeySequence(Qt::CTRL | Qt::Key_C), "edit-copy");
    Paste1 = AddMenuItem(Edit1, "Paste1", QStringLiteral("&Yapıştır"),
        QKeySequence(Qt::CTRL | Qt::Key_V), "edit-paste");
    Delete1 = AddMenuItem(Edit1, "Delete1", QStringLiteral("&Sil"),
        QKeySequence(Qt::CTRL | Qt::Key_D), "edit-delete");
    AddMenuSeparator(Edit1, "N3");
    Selectall1 = AddMenuItem(Edit1, "Selectall1", QStringLiteral("&Tümünü Seç"),
        QKeySequence(Qt::CTRL | Qt::Key_A), "edit-select-all");
    arihSata1
        = AddMenuItem(Edit1, "arihSata1", QStringLiteral("Tarih&&Saat"), {}, "x-office-calendar");
    SatrNumaralandr1 = AddMenuItem(
        Edit1, "SatrNumaralandr1", QStringLiteral("Satır Numaralandır"), {}, "format-list-ordered");

    Character1 = new QMenu(QStringLiteral("&Karekter"), this);
    Character1->setObjectName(QStringLiteral("Character1"));
    Left1 = AddMenuItem(
        Character1, "Left1", QStringLiteral("&Sola Yasla"), {}, "format-justify-left");
    Right1 = AddMenuItem(
        Character1, "Right1", QStringLiteral("S&ağa Yasla"), {}, "format-justify-right");
    Center1 = AddMenuItem(
        Character1, "Center1", QStringLiteral("&Ortala"), {}, "format-justify-center");
    AddMenuSeparator(Character1, "N4");
    Wordwrap1 = AddMenuItem(Character1, "Wordwrap1", QStringLiteral("&Metni Sığdır"));
    AddMenuSeparator(Character1, "N5");
    Font1 = AddMenuItem(
        Character1, "Font1", QStringLiteral("&Yazı Ayarları..."), {}, "preferences-desktop-font");
    for (QAction* item : { Left1, Right1, Center1, Wordwrap1 })
        item->setCheckable(true);
    Left1->setChecked(true);
    Wordwrap1->setChecked(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Cut2 = AddMenuItem(PopupMenu1, "Cut2", QStringLiteral("&Kes"), {}, "edit-cut");
    Copy2 = AddMenuItem(PopupMenu1, "Copy2", QStringLiteral("K&opyala"), {}, "edit-copy");
    Paste2 = AddMenuItem(PopupMenu1, "Paste2", QStringLiteral("&Yapıştır"), {}, "edit-paste");
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenu1->popup(Editor->viewport()->mapToGlobal(at)); });

    connect(File1, &QMenu::aboutToShow, this, [this] { Guard(this, [this] { File1Click(); }); });
    for (QMenu* menu : { Edit1, PopupMenu1 }) {
        connect(menu, &QMenu::aboutToShow, this, [this] { Guard(this, [this] { Edit1Click(); }); });
        // Once the menu is gone the shortcuts work again; each command checks
        // for itself whether it has something to act on.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            for (QAction* a : { Cut1, Cut2, Copy1, Copy2, Paste1, Paste2, Delete1 })
                a->setEnabled(true);
        });
    }

    OnTriggered(New1, this, [this] { m_host.New1Click(); });
    OnTriggered(Open1, this, [this] { m_host.Open1Click(); });
    OnTriggered(ifreliDosyaA1, this, [this] { m_host.ifreliDosyaA1Click(); });
    OnTriggered(Exit1, this, [this] { m_host.Exit1Click(); });
    OnTriggered(Save1, this, [this] { Save1Click(); });
    OnTriggered(Saveas1, this, [this] { Saveas1Click(); });
    OnTriggered(Print1, this, [this] { Print1Click(); });
    OnTriggered(Printersetup1, this, [this] { Printersetup1Click(); });
    OnTriggered(Close1, this, [this] { Close1Click(); });
    OnTriggered(Cut1, this, [this] { Cut1Click(); });
    OnTriggered(Cut2, this, [this] { Cut1Click(); });
    OnTriggered(Copy1, this, [this] { Copy1Click(); });
    OnTriggered(Copy2, this, [this] { Copy1Click(); });
    OnTriggered(Paste1, this, [this] { Paste1Click(); });
    OnTriggered(Paste2, this, [this] { Paste1Click(); });
    OnTriggered(Delete1, this, [this] { Delete1Click(); });
    OnTriggered(Selectall1, this, [this] { Selectall1Click(); });
    OnTriggered(arihSata1, this, [this] { arihSata1Click(); });
    OnTriggered(SatrNumaralandr1, this, [this] { SatrNumaralandr1Click(); });
    for (QAction* item : { Left1, Right1, Center1 })
        OnTriggered(item, this, [this, item] { AlignClick(item); });
    OnTriggered(Wordwrap1, this, [this] { Wordwrap1Click(); });
    OnTriggered(Font1, this, [this] { Font1Click(); });
}

QString TEditForm::TargetPath() const
{
    return Edit3->text();
}
QString TEditForm::BasePath() const
{
    return Edit4->text();
}
bool TEditForm::ProtectedMode() const
{
    return RadioButton2->isChecked() || RadioButton3->isChecked();
}

void TEditForm::NoteStrongOnDisk(bool strong)
{
    m_strongOnDisk = strong;
}

void TEditForm::LoadDocument(const QString& path)
{
    DocPath = path;
    setWindowTitle(FileNamePart(path));
    Editor->Lines().LoadFromFile(path);
    NoteFileOnDisk(path);
    Editor->SetSelStart(0);
    Editor->SetModified(false);
}

void TEditForm::RadioButton1Click()
{
    Edit2->setEnabled(false);
}
void TEditForm::RadioButton2Click()
{
    Edit2->setEnabled(true);
}
void TEditForm::RadioButton3Click()
{
    Edit2->setEnabled(true);
}

void TEditForm::File1Click()
{
    const bool enabled = !ProtectedMode() || !Edit2->text().isEmpty();
    Save1->setEnabled(enabled);
    Saveas1->setEnabled(enabled);
}

void TEditForm::Close1Click()
{
    // The MDI frame around the form owns it; closing the frame asks the form.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TEditForm::closeEvent(QCloseEvent* event)
{
    // A document being read or encrypted is in the middle of it; closing waits.
    if (BusyInBackground()) {
        event->ignore();
        return;
    }
    bool mayClose = false;
    Guard(this, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editor && event->type() == QEvent::ShortcutOverride
        && IsMenuShortcut(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- saving ------------------------------------------------------------------

bool TEditForm::Save1Click()
{
    const QString target = TargetPath();
    Edit4->setText(target.size() > 4 ? target.left(target.size() - 4) : QString());
    const QString base = BasePath();

    if (DocPath == kProtectedName) {
        // Without a target there is nowhere to write but a bare ".kpz"/".txt".
        if (base.isEmpty())
            return Saveas1Click();
        if (ProtectedMode())
            return ProtectedSave(target);
        return WriteOrdinary(base + kTxt);
    }
    if (DocPath != kUntitled) {
        if (!ProtectedMode())
            return WriteOrdinary(DocPath);
        if (base.isEmpty())
            return Saveas1Click();
        return ProtectedSave(base + kKpz);
    }
    return Saveas1Click();
}

bool TEditForm::WriteOrdinary(const QString& path)
{
    if (!MayOverwrite(path))
        return false;
    Editor->Lines().SaveToFile(path);
    NoteFileOnDisk(path);
    Editor->SetModified(false);
    return true;
}

void TEditForm::NoteFileOnDisk(const QString& path)
{
    m_seenOnDisk.insert(path, StampOf(path));
}

bool TEditForm::MayOverwrite(const QString& path)
{
    const auto seen = m_seenOnDisk.constFind(path);
    if (seen == m_seenOnDisk.cend())
        return true;
    const FileStamp now = StampOf(path);
    if (!now.exists || now == *seen)
        return true;
    return Dialogs().YesNo(this,
        QStringLiteral("%1 dosyası açıldıktan ya da kaydedildikten sonra başka bir program "
                       "tarafından değiştirildi. Üzerine yazılsın mı?")
            .arg(QDir::toNativeSeparators(path)));
}

bool TEditForm::ProtectedSave(const QString& target)
{
    if (!MayOverwrite(target))
        return false;
    const bool strong = RadioButton3->isChecked();
    if (!strong && m_strongOnDisk
        && !Dialogs().YesNo(this,
            QStringLiteral("Bu belge güçlü şifreli açıldı. Eski biçimde kaydedilirse şifre "
                           "dosyada okunabilir olur. Devam edilsin mi?")))
        return false;
    if (strong)
        StrongSave(target);
    else
        LegacyProtectedSave(target);
    NoteFileOnDisk(target);
    m_strongOnDisk = strong;
    Editor->SetModified(false);
    return true;
}

void TEditForm::LegacyProtectedSave(const QString& target)
{
    // The payload is the password paragraph followed by the text's
    // paragraphs, blank ones included, built as plain text: the editor's text
    // split at its line breaks, a closing break ending the last line, and set
    // at once. An empty last line keeps a line break of its own.
    QStringList lines = Editor->Text().split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    lines.prepend(Edit2->text());
    QString payloadText = lines.join(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        payloadText += QLatin1Char('\n');
    Editor->SetText(payloadText);
    QByteArray payload = Editor->SaveBytes();
    // Not undoable: undo would bring the password back into the text. The
    // text was set whole just before, so the history holds nothing else.
    Editor->RemoveFirstParagraph();
    // Unsaved until the file is really written.
    Editor->SetModified(true);

    // A protected document is its owner's alone.
    SaveFileAtomically(
        target, [&payload](QIODevice& file) { UuEncodeBody(QByteArrayView(payload), file); }, true);
}

void TEditForm::StrongSave(const QString& target)
{
    // The text as an ordinary save writes it; the password stays out of it.
    QByteArray payload = Editor->SaveBytes();
    const strong::Wiped wipe { payload };
    const QString password = Edit2->text();
    const strong::KdfParams kdf = strong::SaveKdf();
    // Deriving the key takes a good part of a second: the windows repaint
    // meanwhile. A protected document is its owner's alone.
    RunInBackground([&] {
        SaveFileAtomically(
            target, [&](QIODevice& file) { strong::Write(file, payload, password, kdf); }, true);
    });
}

bool TEditForm::SaveAsWith(const QString& filter, const QString& extension)
{
    QString target;
    for (;;) {
        const QString chosen = Dialogs().SaveFileName(this, filter);
        if (chosen.isEmpty())
            return false;
        // The name that will really be written is the one to ask about.
        target = chosen.endsWith(extension) ? chosen : chosen + extension;
        // A folder of that name is not asked about: writing to it fails.
        const QFileInfo existing(target);
        if (!existing.exists() || existing.isDir() || Dialogs().ConfirmReplace(this, target))
            break;
    }
    // Chosen by name, a file is replaced whatever became of it meanwhile.
    m_seenOnDisk.remove(target);
    DocPath = target;
    setWindowTitle(FileNamePart(DocPath));
    Edit3->setText(DocPath);
    return Save1Click();
}

bool TEditForm::Saveas1Click()
{
    if (ProtectedMode())
        return SaveAsWith(kProtectedFilter, kKpz);
    return SaveAsWith(kOrdinaryFilter, kTxt);
}

bool TEditForm::FormCloseQuery()
{
    if (!Editor->Modified())
        return true;
    const QString question = QStringLiteral("%1 içindeki değişiklikler kaydedilsin mi?")
                                 .arg(DocPath == kUntitled ? windowTitle() : DocPath);
    switch (Dialogs().Confirm(this, question)) {
    case DialogProvider::Answer::Yes:
        return Save1Click();
    case DialogProvider::Answer::No:
        return true;
    case DialogProvider::Answer::Cancel:
        break;
    }
    return false;
}

// --- editing commands ----------------------------------------------------------

void TEditForm::Edit1Click()
{
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    const bool canPaste = clip != nullptr && clip->hasText();
    Paste1->setEnabled(canPaste);
    Paste2->setEnabled(canPaste);
    const bool selected = Editor->SelLength() > 0;
    for (QAction* item : { Cut1, Cut2, Copy1, Copy2, Delete1 })
        item->setEnabled(selected);
}

void TEditForm::Cut1Click()
{
    Editor->CutToClipboard();
}
void TEditForm::Copy1Click()
{
    Editor->CopyToClipboard();
}
void TEditForm::Paste1Click()
{
    Editor->PasteFromClipboard();
}
void TEditForm::Delete1Click()
{
    Editor->ClearSelection();
}
void TEditForm::Selectall1Click()
{
    Editor->SelectAll();
}

void TEditForm::AlignClick(QAction* sender)
{
    for (QAction* item : { Left1, Right1, Center1 })
        item->setChecked(item == sender);
    if (Left1->isChecked())
        Editor->SetParagraphAlignment(Qt::AlignLeft);
    else if (Right1->isChecked())
        Editor->SetParagraphAlignment(Qt::AlignRight);
    else if (Center1->isChecked())
        Editor->SetParagraphAlignment(Qt::AlignHCenter);
}

void TEditForm::Wordwrap1Click()
{
    const bool wrap = !Editor->WordWrap();
    Editor->SetWordWrap(wrap);
    Editor->SetScrollBars(wrap ? TRichEdit::ScrollStyle::Vertical : TRichEdit::ScrollStyle::Both);
    Wordwrap1->setChecked(wrap);
}

void TEditForm::Font1Click()
{
    const auto choice
        = Dialogs().ChooseFont(this, Editor->font(), Editor->palette().color(QPalette::Text));
    if (choice)
        Editor->SetSelAttributes(choice->font, choice->color);
}

void TEditForm::Print1Click()
{
    if (Dialogs().Print(this, Printer()))
        Editor->Print(DocPath, Printer());
}

void TEditForm::Printersetup1Click()
{
    Dialogs().PrinterSetup(this, Printer());
}

QPrinter& TEditForm::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TEditForm::arihSata1Click()
{
    Editor->Lines().Add(StampLine(QDateTime::currentDateTime()));
}

void TEditForm::SatrNumaralandr1Click()
{
    TRichEditStrings& lines = Editor->Lines();
    const int count = lines.Count();
    // Collected in one string and set at once: appending line by line to a
    // scratch control costs a hundred times more.
    QString numbered;
    for (int i = 0; i < count; ++i) {
        numbered += QString::number(i + 1);
        numbered += QStringLiteral("-) ");
        numbered += lines.Get(i);
        numbered += QStringLiteral("\r\n");
    }
    Editor->Lines().Clear();
    Editor->SetText(numbered);
    Editor->SetModified(true);
}
