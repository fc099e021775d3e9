/*
 * Runs the whole editor program through its menu items, keys, mouse clicks and dropped files, and
 * checks what the user would see: captions, item lists, the active window, the dialogs asked for
 * and the errors shown. Each test builds its own Program, which holds the main window, the
 * password and about forms and a scripted set of dialogs. Answers go into p.dialogs before the
 * command that needs them, and its log of questions and errors is read afterwards. A modal form
 * keeps the triggering call from returning, so its input is arranged beforehand with WhenModal or
 * a timer. After a window is closed, Settle() runs before the windows are counted again or the
 * active one is looked up.
 */
#include "editor/save_support.h"
#include "gui_support.h"
#include "platform/openfile.h"
#include "protected/codec.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// "name|caption|shortcut" for each item, "-" for separators.
QStringList Items(const QMenu* menu)
{
    // An item with no shortcut ends in a bare bar, as in "Exit1|&Çıkış|". Only the first shortcut
    // is shown, so further keys of an item need a check of their own.
    QStringList items;
    for (const QAction* a : menu->actions()) {
        // Separators are listed by name, but other items without a name are left out. The entries
        // for open windows have no name, so the fixed part of the window menu compares the same
        // whatever is open.
        if (a->isSeparator())
            items << QStringLiteral("%1|-|").arg(a->objectName());
        else if (!a->objectName().isEmpty())
            items << QStringLiteral("%1|%2|%3")
                         .arg(a->objectName(), a->text(), a->shortcut().toString());
    }
    return items;
}

// Gives the titles from left to right with their "&" marks, so a changed access key fails a
// comparison as well as a changed word or order.
QStringList BarTitles(QMainWindow& frame)
{
    QStringList titles;
    for (const QAction* a : frame.menuBar()->actions())
        titles << a->text();
    return titles;
}

TEST(MainWindow, CaptionSizeAndBottomLabels)
{
    Program p;
    EXPECT_EQ(p.frame.windowTitle(), QStringLiteral("VEMA Yazmira 2003"));
    // Smaller than a new document window, which is 566 by 415, so at this size the area has to
    // scroll.
    EXPECT_EQ(p.frame.size(), QSize(473, 347));
    EXPECT_EQ(p.frame.Label1->text(), QStringLiteral("Orvik"));
    EXPECT_EQ(p.frame.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(p.frame.Label1->font().bold());
    EXPECT_EQ(p.frame.Image1->pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(p.frame.RichEdit1()->isVisible());
    EXPECT_FALSE(p.frame.RichEdit1()->WordWrap());
    EXPECT_TRUE(p.frame.acceptDrops());
}

TEST(MainWindow, MenusWithoutAnEditor)
{
    Program p;
    // These are the main window's own menus. The editing menus belong to a document window and
    // must not show before there is one.
    EXPECT_EQ(BarTitles(p.frame),
        (QStringList {
            QStringLiteral("&Dosya"), QStringLiteral("&Pencereler"), QStringLiteral("Hakkında") }));
    EXPECT_EQ(Items(p.frame.File1),
        (QStringList { QStringLiteral("New1|&Yeni|F2"), QStringLiteral("Open1|&Aç...|F3"),
            QStringLiteral("N2|-|"), QStringLiteral("ifreliDosyaA1|Şifreli Dosya Aç|F4"),
            QStringLiteral("N1|-|"), QStringLiteral("Exit1|&Çıkış|"), QStringLiteral("N4|-|"),
            QStringLiteral("RecentFiles1|&Son Açılanlar|") }));
    EXPECT_EQ(Items(p.frame.Window1),
        (QStringList { QStringLiteral("Tile1|&Alt Sıralı|"),
            QStringLiteral("Cascade1|&Basamak Sıralı|"), QStringLiteral("N3|-|"),
            QStringLiteral("NextWindow1|&Sonraki Pencere|Ctrl+F6"),
            QStringLiteral("PreviousWindow1|Ö&nceki Pencere|Ctrl+Shift+F6") }));
    EXPECT_EQ(Items(p.frame.Hakknda1), QStringList { QStringLiteral("Program1|Program|F1") });
}

TEST(MainWindow, EditorMenusMergeIntoTheBar)
{
    Program p;
    TEditForm* editor = p.frame.NewEditor();
    // The editor's two extra menus go between the file and window menus, not at the end of the
    // bar.
    EXPECT_EQ(BarTitles(p.frame),
        (QStringList { QStringLiteral("&Dosya"), QStringLiteral("D&üzen"),
            QStringLiteral("&Karekter"), QStringLiteral("&Pencereler"),
            QStringLiteral("Hakkında") }));
    // Both file menus read "&Dosya", so the titles can't tell which one is on the bar. Comparing
    // the action itself shows that the editor's menu has taken the place of the main window's.
    EXPECT_EQ(p.frame.menuBar()->actions().first(), editor->File1->menuAction());
    EXPECT_EQ(Items(editor->File1),
        (QStringList { QStringLiteral("New1|&Yeni|F2"), QStringLiteral("Open1|&Aç...|F3"),
            QStringLiteral("N1|-|"), QStringLiteral("ifreliDosyaA1|Şifreli Dosya Aç|F4"),
            QStringLiteral("N6|-|"), QStringLiteral("Save1|&Kaydet|Ctrl+S"),
            QStringLiteral("Saveas1|&Farklı Kaydet|Ctrl+Shift+S"),
            QStringLiteral("Print1|Ya&zdır|Ctrl+P"),
            QStringLiteral("Printersetup1|Yazıcı Ayarları|"), QStringLiteral("N2|-|"),
            QStringLiteral("Close1|K&apat|F5"), QStringLiteral("Exit1|&Çıkış|"),
            QStringLiteral("N10|-|"), QStringLiteral("RecentFiles1|&Son Açılanlar|"),
            QStringLiteral("PrintPreview1|&Baskı Önizleme|") }));
    // The doubled "&" in "Tarih&&Saat" shows as one plain ampersand; a single one would turn the
    // next letter into an access key.
    EXPECT_EQ(Items(editor->Edit1),
        (QStringList { QStringLiteral("Cut1|&Kes|Ctrl+X"), QStringLiteral("Copy1|K&opyala|Ctrl+C"),
            QStringLiteral("Paste1|&Yapıştır|Ctrl+V"), QStringLiteral("Delete1|&Sil|Ctrl+D"),
            QStringLiteral("N3|-|"), QStringLiteral("Selectall1|&Tümünü Seç|Ctrl+A"),
            QStringLiteral("arihSata1|Tarih&&Saat|"),
            QStringLiteral("SatrNumaralandr1|Satır Numaralandır|"), QStringLiteral("N7|-|"),
            QStringLiteral("Undo1|&Geri Al|Ctrl+Z"), QStringLiteral("Redo1|Yi&nele|Ctrl+Y"),
            QStringLiteral("N12|-|"), QStringLiteral("Find1|Bul…|Ctrl+F"),
            QStringLiteral("Replace1|Değiştir…|Ctrl+H"),
            QStringLiteral("FindNext1|Sonrakini Bul|Ctrl+G"),
            QStringLiteral("FindPrevious1|Öncekini Bul|Ctrl+Shift+G") }));
    EXPECT_EQ(Items(editor->Character1),
        (QStringList { QStringLiteral("Left1|&Sola Yasla|"), QStringLiteral("Right1|S&ağa Yasla|"),
            QStringLiteral("Center1|&Ortala|"), QStringLiteral("N4|-|"),
            QStringLiteral("Wordwrap1|&Metni Sığdır|"), QStringLiteral("N5|-|"),
            QStringLiteral("Font1|&Yazı Ayarları...|"), QStringLiteral("N8|-|"),
            QStringLiteral("Bold1|&Kalın|Ctrl+B"), QStringLiteral("Italic1|İ&talik|Ctrl+I"),
            QStringLiteral("Underline1|Altı Çi&zili|Ctrl+U"), QStringLiteral("N13|-|"),
            QStringLiteral("Superscript1|Üst Simg&e|"), QStringLiteral("Subscript1|A&lt Simge|"),
            QStringLiteral("Highlight1|&Vurgu Rengi…|"),
            QStringLiteral("NoHighlight1|Vurg&uyu Kaldır|"), QStringLiteral("N14|-|"),
            QStringLiteral("Paragraph1|&Paragraf…|"), QStringLiteral("Bullets1|Ma&dde İşaretleri|"),
            QStringLiteral("Numbering1|&Numaralandırma|"),
            QStringLiteral("IndentMore1|&Girintiyi Artır|Ctrl+M"),
            QStringLiteral("IndentLess1|Gi&rintiyi Azalt|Ctrl+Shift+M"), QStringLiteral("N16|-|"),
            QStringLiteral("SpellCheck1|Yazım Denetimi|"), QStringLiteral("N15|-|"),
            QStringLiteral("Zoom1|Yakınlaştırma|") }));
    // Items() gives only the name and text of the last entry, so this checks that the zoom menu
    // really hangs from it.
    EXPECT_EQ(editor->Character1->actions().constLast()->menu(), editor->Zoom1);
    EXPECT_EQ(Items(editor->Zoom1),
        (QStringList { QStringLiteral("ZoomIn1|Yakınlaştır|Ctrl++"),
            QStringLiteral("ZoomOut1|Uzaklaştır|Ctrl+-"),
            QStringLiteral("ZoomReset1|Gerçek Boyut|Ctrl+0") }));
    // The list above sees just the first key, Ctrl++. Ctrl+= is wanted too, since on many
    // keyboards plus is typed with Shift on that key.
    EXPECT_EQ(editor->ZoomIn1->shortcuts(),
        (QList<QKeySequence> {
            QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal) }));
    // The context menu items carry no shortcuts. The Edit menu's items already own those keys, and
    // Qt treats a key shared by two active actions as ambiguous and triggers neither.
    EXPECT_EQ(Items(editor->PopupMenu1),
        (QStringList { QStringLiteral("Cut2|&Kes|"), QStringLiteral("Copy2|K&opyala|"),
            QStringLiteral("Paste2|&Yapıştır|"), QStringLiteral("N9|-|"),
            QStringLiteral("Undo2|&Geri Al|"), QStringLiteral("Redo2|Yi&nele|") }));
    EXPECT_TRUE(editor->Left1->isChecked());
    EXPECT_TRUE(editor->Wordwrap1->isChecked());
    EXPECT_FALSE(editor->Right1->isChecked());

    // Closing the last editor must also take its menus off the bar and put the main window's file
    // menu back.
    editor->Close1->trigger();
    Settle();
    EXPECT_EQ(BarTitles(p.frame),
        (QStringList {
            QStringLiteral("&Dosya"), QStringLiteral("&Pencereler"), QStringLiteral("Hakkında") }));
}

TEST(EditorWindow, NewIsUntitledAndOrdinary)
{
    Program p;
    p.frame.New1->trigger();
    // This and the null check are assertions that stop the test, because everything below reads
    // through the editor pointer.
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Adsız"));
    EXPECT_EQ(editor->DocPath(), QStringLiteral("Adsız"));
    EXPECT_TRUE(editor->RadioButton1->isChecked());
    EXPECT_EQ(editor->RadioButton1->text(), QStringLiteral("Normal Metin"));
    EXPECT_EQ(editor->RadioButton2->text(), QStringLiteral("Şifreli Metin"));
    EXPECT_EQ(editor->RadioButton3->text(), QStringLiteral("Güçlü Şifreli"));
    EXPECT_EQ(editor->RadioButton3->height(), editor->RadioButton2->height());
    EXPECT_EQ(editor->RadioButton3->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GT(editor->RadioButton3->x(), editor->RadioButton2->x());
    // A key word of each tooltip is looked for, not the whole sentence, so the wording may change
    // as long as the two protected modes stay told apart.
    EXPECT_TRUE(editor->RadioButton2->toolTip().contains(QStringLiteral("okunabilir")));
    EXPECT_TRUE(editor->RadioButton3->toolTip().contains(QStringLiteral("geri getirilemez")));
    EXPECT_TRUE(editor->Edit2->text().isEmpty());
    EXPECT_FALSE(editor->Edit2->isEnabled());
    EXPECT_EQ(editor->Edit2->echoMode(), QLineEdit::Password);
    // DocPath gives the untitled name even without a file, so it is the empty target path that
    // marks a document not yet bound to one. A document opened from disk has its path in both.
    EXPECT_TRUE(editor->TargetPath().isEmpty());
    EXPECT_FALSE(editor->Edit3->isVisible());
    EXPECT_TRUE(editor->Editor->WordWrap());
    EXPECT_EQ(editor->Editor->ScrollBars(), TRichEdit::ScrollStyle::Vertical);
    EXPECT_EQ(editor->ToolBar1->height(), 29);
    // The parent is the window around the form, so this size includes its title bar and borders.
    EXPECT_EQ(editor->parentWidget()->size(), QSize(566, 415));
}

TEST(EditorWindow, RadioButtonsEnableThePasswordAndKeepIt)
{
    Program p;
    TEditForm* editor = p.frame.NewEditor();
    // Real clicks are used here, and code sets a button at the end of the test, so both ways of
    // changing the mode are covered.
    QTest::mouseClick(editor->RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(editor->Edit2->isEnabled());
    QTest::keyClicks(editor->Edit2, QStringLiteral("gizli"));
    QTest::mouseClick(editor->RadioButton3, Qt::LeftButton);
    EXPECT_TRUE(editor->Edit2->isEnabled());
    EXPECT_FALSE(editor->RadioButton2->isChecked());
    EXPECT_TRUE(editor->ProtectedMode());
    QTest::mouseClick(editor->RadioButton1, Qt::LeftButton);
    EXPECT_FALSE(editor->Edit2->isEnabled());
    EXPECT_FALSE(editor->RadioButton3->isChecked());
    EXPECT_FALSE(editor->ProtectedMode());
    // Going back to ordinary text disables the password field but does not clear it, so a user who
    // switches modes back and forth need not type the password again.
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("gizli"));
    editor->RadioButton3->setChecked(true); // from code: the same handler
    EXPECT_TRUE(editor->Edit2->isEnabled());
}

// One row of the save rule: an ordinary document can be saved with or without a password, while
// either protected mode needs a password that is not empty.
struct File1Case {
    int mode; // which radio button: 1 ordinary, 2 old protected, 3 strong
    const char* password;
    bool saveEnabled;
};

class File1Enabling : public ::testing::TestWithParam<File1Case> { };

TEST_P(File1Enabling, SaveItemsFollowModeAndPassword)
{
    Program p;
    TEditForm* editor = p.frame.NewEditor();
    const QList<QRadioButton*> modes { editor->RadioButton1, editor->RadioButton2,
        editor->RadioButton3 };
    // Modes count from 1 and the list from 0, so mode 3 picks modes[2], the strong one.
    modes[GetParam().mode - 1]->setChecked(true);
    editor->Edit2->setText(QString::fromUtf8(GetParam().password));
    // Stands in for opening the menu, so the items' state is read as the user would find it after
    // the last change of mode or password.
    emit editor->File1->aboutToShow();
    EXPECT_EQ(editor->Save1->isEnabled(), GetParam().saveEnabled);
    EXPECT_EQ(editor->Saveas1->isEnabled(), GetParam().saveEnabled);
}

// Each mode comes with an empty password and with "x". Row { 1, "", true } keeps the password from
// being asked of ordinary text, and { 2, "", false } keeps a protected save from starting without
// one.
INSTANTIATE_TEST_SUITE_P(EditorWindow, File1Enabling,
    ::testing::Values(File1Case { 1, "", true }, File1Case { 1, "x", true },
        File1Case { 2, "", false }, File1Case { 2, "x", true }, File1Case { 3, "", false },
        File1Case { 3, "x", true }));

TEST(Open, CancelledOpensNothing)
{
    Program p;
    p.frame.Open1->trigger();
    // No answer was queued, which counts as cancelling. The log still has to show one question
    // with the program's own filter.
    EXPECT_EQ(p.dialogs.asked, QStringList { QStringLiteral("open|") + TFrameForm::kOpenFilter });
    EXPECT_EQ(p.WindowCount(), 0);
}

TEST(Open, ReadableFileOpensInANewWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mektup.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text names no code page, so the bytes must be read as Turkish: \'fd becomes "ı", and
    // "nas\'fdls\'fdn?" becomes "nasılsın?". The first \par becomes a line end, and the last one
    // must not add an empty line.
    file.write("{\\rtf1 Sevgili dost,\\par nas\\'fdls\\'fdn?\\par}");
    // Closing writes out what is still buffered, so the program finds the whole file.
    file.close();

    Program p;
    p.dialogs.openAnswers = { path };
    p.frame.Open1->trigger();
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("mektup.txt"));
    EXPECT_EQ(editor->DocPath(), path);
    EXPECT_EQ(editor->TargetPath(), path);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("Sevgili dost,\r\nnasılsın?"));
    EXPECT_EQ(editor->Editor->SelStart(), 0);
    // Filling the control while loading must not count as an edit, or closing an untouched
    // document would ask about saving it.
    EXPECT_FALSE(editor->Editor->Modified());
}

// Files that are not documents are refused at once with the usual error,
// and no window stays bound to their path (a later Save would write there).
enum class Odd { Missing, Fifo, Device, TooLarge };

struct OddFileCase {
    // Used as the test's suffix, so it must be unique in the table and hold only characters that
    // are valid in a test name.
    const char* name;
    Odd kind;
    // The ending also picks the command that opens the file: ".kpz" goes through the protected
    // item, anything else through the ordinary one.
    const char* file;
    const char* error; // the error box's text, %1 the path
};

// Puts the odd file in the given directory and returns its path. It uses EXPECT because the ASSERT
// macros return without a value and can't be used in a function that returns one.
QString MakeOddFile(const QTemporaryDir& dir, const OddFileCase& c)
{
    const QString path = dir.filePath(QString::fromUtf8(c.file));
    switch (c.kind) {
    case Odd::Missing:
        // Nothing is created, so the path names no file.
        break;
    case Odd::Fifo:
        // Nobody ever writes to this pipe. Opening it for reading in the plain way would wait for
        // a writer, so the program has to look at the kind of file first.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Odd::Device:
        // The path is a link to a device whose data never ends. The check has to look at what the
        // link leads to, and reading until the end would never finish.
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Odd::TooLarge: {
        QFile big(path);
        EXPECT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that counts as too large.
        EXPECT_TRUE(big.resize(kMaxDocumentBytes + 1)); // sparse: no time, no disk
        break;
    }
    }
    return path;
}

class OddFiles : public ::testing::TestWithParam<OddFileCase> { };

TEST_P(OddFiles, AreRefusedAndLeaveNoWindow)
{
    QTemporaryDir dir;
    const QString path = MakeOddFile(dir, GetParam());
    // The expected entry is built as the dialog log writes it, with the path in the platform's own
    // separators.
    const QString error = QStringLiteral("error|")
        + QString::fromUtf8(GetParam().error).arg(QDir::toNativeSeparators(path));
    // Dropping a file and choosing it in a dialog must refuse it alike. Each pass has a fresh
    // Program, so an error or window from the first can't be counted in the second.
    for (const bool dropped : { false, true }) {
        Program p;
        if (dropped) {
            p.frame.OpenDroppedFiles({ path });
        } else if (path.endsWith(QLatin1String(".kpz"))) {
            p.dialogs.openAnswers = { path };
            p.frame.ifreliDosyaA1->trigger();
        } else {
            p.dialogs.openAnswers = { path };
            p.frame.Open1->trigger();
        }
        Settle();
        // The whole list is compared, so a second error box for the same file fails too. The value
        // printed on failure tells the two passes apart.
        EXPECT_EQ(p.dialogs.Errors(), QStringList { error }) << dropped;
        EXPECT_EQ(p.WindowCount(), 0) << dropped;
    }
}

// The pipe and the oversized file appear with both endings, so the ordinary and the protected way
// of opening are each held to the same checks.
INSTANTIATE_TEST_SUITE_P(Open, OddFiles,
    ::testing::Values(OddFileCase { "Missing", Odd::Missing, "yok.txt", "Cannot open file %1." },
        OddFileCase { "Fifo", Odd::Fifo, "a.txt", "Cannot open file %1." },
        OddFileCase { "ProtectedFifo", Odd::Fifo, "b.kpz", "Cannot open file %1." },
        OddFileCase { "Device", Odd::Device, "z.txt", "Cannot open file %1." },
        OddFileCase { "TooLarge", Odd::TooLarge, "buyuk.txt",
            "Cannot open file %1: it is larger than 16 MB." },
        OddFileCase { "ProtectedTooLarge", Odd::TooLarge, "buyuk.kpz",
            "Cannot open file %1: it is larger than 16 MB." }),
    [](const auto& info) { return std::string(info.param.name); });

// A file already open is not opened a second time, however its path is
// spelled: its window comes to the front. A protected one asks no password.
struct AlreadyOpenCase {
    const char* name;
    bool protectedFile;
    const char* again; // how the second open names the file, without its ending
};

class AlreadyOpen : public ::testing::TestWithParam<AlreadyOpenCase> { };

TEST_P(AlreadyOpen, ShowsItsWindow)
{
    const AlreadyOpenCase& c = GetParam();
    QTemporaryDir dir;
    Program p;
    const QString ending = c.protectedFile ? QStringLiteral(".kpz") : QStringLiteral(".txt");
    const QString path = dir.filePath(QStringLiteral("m") + ending);
    {
        // The inner block ends the file's life here, so its contents are on disk before the
        // program reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // In the encoded file the first paragraph is the password and the rest is the document, so
        // "pw" opens it and "gizli" is its text.
        file.write(c.protectedFile ? EncodeBytes("{\\rtf1 pw\\par gizli}") : "{\\rtf1 metin}");
    }
    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("bag") + ending)));
    // Answers the password dialog whenever it is up, and counts it.
    int passwordAsked = 0;
    // The timer keeps looking because the second open should bring no dialog at all. Ticks without
    // one do nothing, since the cast gives null. If a dialog did come up it would be answered and
    // counted, so the test would fail on the count and not hang.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TForm1*>(QApplication::activeModalWidget())) {
            ++passwordAsked;
            form->LabeledEdit1->setText(QStringLiteral("pw"));
            form->SpeedButton1->click();
        }
    });
    answer.start();
    const auto open = [&](const QString& which) {
        if (c.protectedFile)
            p.frame.OpenProtected(which);
        else
            p.frame.OpenDocument(which);
    };
    open(path);
    ASSERT_EQ(p.WindowCount(), 1);
    ASSERT_EQ(passwordAsked, c.protectedFile ? 1 : 0);
    TEditForm* first = p.frame.ActiveEditor();
    // Takes the front place away from the first window. Without this the check on the active
    // editor would pass even if the second open did nothing.
    p.frame.NewEditor();
    // For "./m" this gives the directory, then "/./m.txt": another spelling of the same file.
    // "bag" names the link made above, so comparing plain path strings is not enough.
    open(dir.filePath(QString::fromUtf8(c.again) + ending));
    // The first window and the new empty one. A second copy of the file would make three.
    EXPECT_EQ(p.WindowCount(), 2);
    EXPECT_EQ(p.frame.ActiveEditor(), first);
    EXPECT_EQ(passwordAsked, c.protectedFile ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Open, AlreadyOpen,
    ::testing::Values(AlreadyOpenCase { "SamePath", false, "m" },
        AlreadyOpenCase { "DottedPath", false, "./m" },
        AlreadyOpenCase { "ThroughALink", false, "bag" },
        AlreadyOpenCase { "ProtectedSamePath", true, "m" },
        AlreadyOpenCase { "ProtectedThroughALink", true, "bag" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Windows, WindowMenuListsAndActivates)
{
    Program p;
    TEditForm* first = p.frame.NewEditor();
    first->setWindowTitle(QStringLiteral("bir.txt"));
    TEditForm* second = p.frame.NewEditor();
    // The "&" in this name has to be doubled in the menu, or it would vanish and make "b" an
    // access key.
    second->setWindowTitle(QStringLiteral("a&b.txt"));
    // The window entries are brought up to date when the menu is about to show, so the signal is
    // sent by hand in place of opening it.
    emit p.frame.Window1->aboutToShow();
    QStringList listed;
    QAction* firstItem = nullptr;
    for (QAction* a : p.frame.Window1->actions()) {
        if (a->isSeparator() || !a->objectName().isEmpty())
            continue;
        // The check mark is written as 0 or 1. The window made last is active, so the expected
        // entries end in ":0" and ":1".
        listed << QStringLiteral("%1:%2").arg(a->text()).arg(a->isChecked());
        if (firstItem == nullptr)
            firstItem = a;
    }
    EXPECT_EQ(
        listed, (QStringList { QStringLiteral("&1 bir.txt:0"), QStringLiteral("&2 a&&b.txt:1") }));
    firstItem->trigger();
    EXPECT_EQ(p.frame.ActiveEditor(), first);
    emit p.frame.Window1->aboutToShow(); // listed afresh, not twice
    // Five fixed entries, one separator before the windows and two windows make eight. Leftovers
    // from the first listing would make it more.
    EXPECT_EQ(p.frame.Window1->actions().size(), 5 + 1 + 2);
}

TEST(Windows, TileCascadeAndClose)
{
    Program p;
    p.frame.resize(900, 700);
    TEditForm* a = p.frame.NewEditor();
    TEditForm* b = p.frame.NewEditor();
    p.frame.Tile1->trigger();
    const QRect ra = a->parentWidget()->geometry();
    const QRect rb = b->parentWidget()->geometry();
    // Tiled windows must not share any area, while cascaded ones below must overlap with different
    // corners.
    EXPECT_FALSE(ra.intersects(rb));
    p.frame.Cascade1->trigger();
    EXPECT_NE(a->parentWidget()->pos(), b->parentWidget()->pos());
    EXPECT_TRUE(a->parentWidget()->geometry().intersects(b->parentWidget()->geometry()));

    // A QPointer turns null when its object is destroyed, so this shows that a closed window is
    // deleted and not just hidden.
    QPointer<TEditForm> closing = b;
    p.frame.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    b->Close1->trigger();
    Settle();
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(p.WindowCount(), 1);
}

QMdiSubWindow* WindowOf(TEditForm* form)
{
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

// The window list's items, listed afresh.
QList<QAction*> WindowItems(TFrameForm& frame)
{
    // The result follows the order in the menu, so index 0 is the entry marked "&1".
    emit frame.Window1->aboutToShow();
    QList<QAction*> items;
    for (QAction* a : frame.Window1->actions()) {
        if (!a->isSeparator() && a->objectName().isEmpty())
            items << a;
    }
    return items;
}

QStringList Texts(const QList<QAction*>& items)
{
    QStringList texts;
    for (const QAction* a : items)
        texts << a->text();
    return texts;
}

// --- Alt Sıralı: one under another --------------------------------------------

struct TileCase {
    const char* name;
    int windows;
    QSize frame;
    int minimised; // which window is minimised first, -1 none
    bool maximised; // the active window is maximised first
    int minimumWidth; // set on every window, 0 none
    // Also tells whether the vertical scroll bar should show afterwards.
    bool scrollsDown; // each at its minimum height instead of an equal share
    bool scrollsAcross; // each at its minimum width, wider than the area
};

class Tiling : public ::testing::TestWithParam<TileCase> { };

// Windows made 0, 1, ..., n-1, then 0 activated: the topmost first (0), then
// the others as they lie, top down (n-1 ... 1).
TEST_P(Tiling, StacksTheWindowsFullWidthTopmostFirst)
{
    const TileCase& c = GetParam();
    Program p;
    p.frame.resize(c.frame);
    QList<QMdiSubWindow*> made;
    for (int i = 0; i < c.windows; ++i) {
        made << WindowOf(p.frame.NewEditor());
        // Set before tiling, so the layout has to respect it even when it is wider than the area.
        if (c.minimumWidth > 0)
            made.last()->setMinimumWidth(c.minimumWidth);
    }
    // Minimising comes before window 0 is activated, so window 0 is the topmost when tiling
    // starts.
    if (c.minimised >= 0)
        made[c.minimised]->showMinimized();
    p.frame.ActivateEditor(qobject_cast<TEditForm*>(made[0]->widget()));
    if (c.maximised)
        made[0]->showMaximized();
    // Scrolled away from the top left: tiling starts from there all the same.
    Settle();
    // Where everything fits, the maximum is the bar's lowest value and these two calls change
    // nothing. In the other cases a layout that ignored the scroll position would miss the top
    // left corner.
    p.frame.MdiArea->horizontalScrollBar()->setValue(
        p.frame.MdiArea->horizontalScrollBar()->maximum());
    p.frame.MdiArea->verticalScrollBar()->setValue(p.frame.MdiArea->verticalScrollBar()->maximum());

    p.frame.Tile1->trigger();
    Settle();

    // Three windows are expected as 0, 2, 1. With window 1 minimised that becomes 0, 2, since an
    // icon takes no part in the stack.
    QList<QMdiSubWindow*> expected { made[0] };
    for (int i = c.windows - 1; i > 0; --i) {
        if (i != c.minimised)
            expected << made[i];
    }
    // The area's list is not in screen order, so the windows are sorted by their top edge to read
    // the stack as it is seen.
    QList<QMdiSubWindow*> stacked;
    for (QMdiSubWindow* w : p.frame.MdiArea->subWindowList()) {
        if (!w->isMinimized())
            stacked << w;
    }
    std::sort(stacked.begin(), stacked.end(),
        [](const QMdiSubWindow* a, const QMdiSubWindow* b) { return a->y() < b->y(); });
    // The loop below takes each window to start where the one before it ended, so a wrong order
    // stops the test here.
    ASSERT_EQ(stacked, expected);

    // Measured after tiling, when any scroll bars that appeared have already taken their share of
    // the room.
    const QWidget* viewport = p.frame.MdiArea->viewport();
    int y = 0;
    for (const QMdiSubWindow* w : stacked) {
        EXPECT_FALSE(w->isMaximized());
        EXPECT_EQ(w->x(), 0);
        // The widest of three limits wins. In the case with a 700 minimum in a frame 600 wide,
        // each window is at least 700 wide and the area scrolls across.
        EXPECT_EQ(w->width(),
            std::max({ viewport->width(), w->minimumSizeHint().width(), c.minimumWidth }));
        EXPECT_EQ(w->y(), y) << "stacked without gaps or overlaps";
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        // The height rarely divides evenly, so one pixel of difference is allowed: 500 split in
        // three gives shares of 166 and 167.
        EXPECT_LE(std::abs(w->height() - stacked.first()->height()), 1) << "equal shares";
        y += w->height();
    }
    if (c.minimised >= 0) {
        const QMdiSubWindow* icon = made[c.minimised];
        EXPECT_TRUE(icon->isMinimized());
        // y is now the bottom edge of the stack. With a minimised window it must meet the top of
        // the icon, so the icon stays visible.
        EXPECT_EQ(y, icon->y()) << "down to the icons, not over them";
    } else if (!c.scrollsDown) {
        // With room for all, the shares together fill the area to its last pixel. When the windows
        // scroll down, the stack is longer than the area and this does not apply.
        EXPECT_EQ(y, viewport->height());
    }
    EXPECT_EQ(p.frame.MdiArea->verticalScrollBar()->isVisible(), c.scrollsDown);
    EXPECT_EQ(p.frame.MdiArea->horizontalScrollBar()->isVisible(), c.scrollsAcross);
}

// Eight windows in a frame 400 high would get less than 50 pixels each, which is below their
// minimum height, so they scroll. Two windows at the start-up size must still fit without scroll
// bars.
INSTANTIATE_TEST_SUITE_P(Windows, Tiling,
    ::testing::Values(TileCase { "Three", 3, { 900, 700 }, -1, false, 0, false, false },
        TileCase { "OneMinimised", 3, { 900, 700 }, 1, false, 0, false, false },
        TileCase { "MaximisedIsRestored", 2, { 900, 700 }, -1, true, 0, false, false },
        TileCase { "StartUpSize", 2, { 473, 347 }, -1, false, 0, false, false },
        TileCase { "ManyScrollDown", 8, { 600, 400 }, -1, false, 0, true, false },
        TileCase { "WideMinimumScrollsAcross", 2, { 600, 400 }, -1, false, 700, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

// --- the window used before comes back -----------------------------------------

TEST(Windows, ClosingBringsBackTheWindowUsedBefore)
{
    Program p;
    TEditForm* a = p.frame.NewEditor();
    TEditForm* b = p.frame.NewEditor();
    TEditForm* c = p.frame.NewEditor();
    // The windows were made in the order a, b, c; now a and then b are used. The latest used first
    // is therefore b, a, c: closing b must bring back a, and closing a must bring back c. Going by
    // age or position alone would pick differently.
    p.frame.ActivateEditor(a);
    WindowItems(p.frame)[1]->trigger(); // b, from the list
    ASSERT_EQ(p.frame.ActiveEditor(), b);

    b->Close1->trigger();
    Settle();
    EXPECT_EQ(p.frame.ActiveEditor(), a);
    // The bar has to follow the change of window, so its file menu must now be the one owned by a.
    EXPECT_EQ(p.frame.menuBar()->actions().first(), a->File1->menuAction());
    EXPECT_TRUE(a->Editor->hasFocus());

    a->Close1->trigger();
    Settle();
    EXPECT_EQ(p.frame.ActiveEditor(), c);
    EXPECT_TRUE(c->Editor->hasFocus());
}

// The password dialog takes the frame's activation away and gives it back;
// the window used before the protected one still comes back after it.
TEST(Windows, ProtectedOpenKeepsTheOrderOfUse)
{
    QTemporaryDir dir;
    const QString kpz = dir.filePath(QStringLiteral("m.kpz"));
    {
        TRichEdit payload;
        // The first line is the password and the second the document, so typing "gizli" must open
        // a window that shows just "metin".
        payload.SetText(QStringLiteral("gizli\nmetin"));
        QFile file(kpz);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A view owns no data, so it is made and used within one statement, while the bytes it
        // points to are sure to exist.
        UuEncodeBody(QByteArrayView(payload.SaveBytes()), file);
    }
    Program p;
    TEditForm* a = p.frame.NewEditor();
    TEditForm* b = p.frame.NewEditor();
    // Leaves b as the window used last before the protected file is opened, and so the one that
    // has to come back.
    p.frame.ActivateEditor(a);
    p.frame.ActivateEditor(b);
    p.dialogs.openAnswers = { kpz };
    // Must be set up before the item is triggered, as that call returns only after the password
    // dialog has closed.
    WhenModal([&](QWidget*) {
        p.form1.LabeledEdit1->setText(QStringLiteral("gizli"));
        QTest::keyClick(p.form1.LabeledEdit1, Qt::Key_Return);
    });
    p.frame.ifreliDosyaA1->trigger();
    Settle();
    TEditForm* opened = p.frame.ActiveEditor();
    // If the open had failed, b would still be active, and the checks after the close would prove
    // nothing.
    ASSERT_NE(opened, b);
    ASSERT_EQ(opened->Editor->Text(), QStringLiteral("metin"));

    opened->Close1->trigger();
    Settle();
    EXPECT_EQ(p.frame.ActiveEditor(), b);
    // Asks which control would get the keyboard, which a window can tell even while it is
    // inactive. hasFocus() is true only in the active window, so it waits until the activation
    // below.
    EXPECT_EQ(p.frame.focusWidget(), b->Editor);
    // Once the main window is active again, the text control has the keyboard.
    QApplication::setActiveWindow(&p.frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.frame));
    EXPECT_EQ(p.frame.ActiveEditor(), b);
    EXPECT_TRUE(b->Editor->hasFocus());
}

// --- the window list and untitled names ----------------------------------------

TEST(Windows, OnlyTheFirstNineItemsHaveAccessKeys)
{
    Program p;
    for (int i = 1; i <= 11; ++i)
        p.frame.NewEditor()->setWindowTitle(QStringLiteral("b%1.txt").arg(i));
    const QList<QAction*> items = WindowItems(p.frame);
    QStringList expected;
    // The argument is applied to whichever text was chosen and fills both places: 9 gives "&9
    // b9.txt" and 10 gives "10 b10.txt". From ten on, an access key would repeat the digit 1.
    for (int i = 1; i <= 11; ++i)
        expected << (i <= 9 ? QStringLiteral("&%1 b%1.txt") : QStringLiteral("%1 b%1.txt")).arg(i);
    EXPECT_EQ(Texts(items), expected);
    // The tenth entry has no access key but must still bring up its window.
    items[9]->trigger();
    EXPECT_EQ(p.frame.ActiveEditor()->windowTitle(), QStringLiteral("b10.txt"));
}

TEST(Windows, UntitledWindowsAreToldApart)
{
    QTemporaryDir dir;
    Program p;
    TEditForm* first = p.frame.NewEditor();
    TEditForm* second = p.frame.NewEditor();
    TEditForm* third = p.frame.NewEditor();
    // The first untitled window carries no number, and the next ones count from 2.
    EXPECT_EQ(Texts(WindowItems(p.frame)),
        (QStringList { QStringLiteral("&1 Adsız"), QStringLiteral("&2 Adsız 2"),
            QStringLiteral("&3 Adsız 3") }));
    // The numbers are only in the titles; the document name stays the same for all three.
    for (const TEditForm* editor : { first, second, third })
        EXPECT_EQ(editor->DocPath(), QStringLiteral("Adsız"));

    // A closed window's number is taken again, the lowest first.
    second->Close1->trigger();
    Settle();
    // Numbers 1 and 3 are in use, so the lowest free one is 2.
    EXPECT_EQ(p.frame.NewEditor()->windowTitle(), QStringLiteral("Adsız 2"));

    // So is the number of a window given a name.
    p.dialogs.saveAnswers = { dir.filePath(QStringLiteral("ilk")) };
    // The answer has no ending, and the title shows that ".txt" was added. Saving under a name
    // also frees number 1.
    first->Saveas1->trigger();
    ASSERT_EQ(first->windowTitle(), QStringLiteral("ilk.txt"));
    // With 2 and 3 taken, the next new window gets number 1, the bare name, and the one after it
    // gets 4.
    EXPECT_EQ(p.frame.NewEditor()->windowTitle(), QStringLiteral("Adsız"));
    EXPECT_EQ(p.frame.NewEditor()->windowTitle(), QStringLiteral("Adsız 4"));
}

// Every shortcut runs its command exactly once, with or without an editor.
TEST(Shortcuts, EachFiresOnce)
{
    Program p;
    // With no editor open the key can only reach the main window's own item.
    QTest::keyClick(&p.frame, Qt::Key_F2);
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    editor->Editor->setFocus();
    // Now the main window and the editor both have an item with F2. Exactly one may run: two would
    // make three windows, and an ambiguous key would leave one.
    QTest::keyClick(editor->Editor, Qt::Key_F2);
    EXPECT_EQ(p.WindowCount(), 2);
    editor = p.frame.ActiveEditor();
    editor->Editor->setFocus();

    // No answers are queued, so both dialogs count as cancelled and no window is added. The log
    // still shows that each key asked once.
    QTest::keyClick(editor->Editor, Qt::Key_F3);
    QTest::keyClick(editor->Editor, Qt::Key_F4);
    EXPECT_EQ(p.dialogs.asked,
        (QStringList { QStringLiteral("open|") + TFrameForm::kOpenFilter,
            QStringLiteral("open|Şifreli Dosya(*.kpz)|*.kpz") }));

    int aboutShown = 0;
    WhenModal([&](QWidget* modal) {
        ++aboutShown;
        qobject_cast<QDialog*>(modal)->accept();
    });
    QTest::keyClick(editor->Editor, Qt::Key_F1);
    EXPECT_EQ(aboutShown, 1);
    // The about box took the activation, and shortcuts reach only the active window, so the main
    // window is made active before any more keys are sent.
    QApplication::setActiveWindow(&p.frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.frame));
    editor->Editor->setFocus();

    editor->Editor->SetText(QStringLiteral("metin"));
    QList<QAction*> counted;
    // The items of the other window are counted as well, so a key that lands in the wrong editor
    // shows up in the total.
    for (TEditForm* e : p.frame.Editors())
        counted << e->Cut1 << e->Copy1 << e->Paste1 << e->Delete1 << e->Selectall1;
    // spies[i] watches counted[i], so both lists must keep the same order. The spies are held by
    // pointer because a QSignalSpy can't be copied.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* a : counted)
        spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    // Works only for actions in the counted list: for others the index is -1, which is no valid
    // place in the spies.
    auto fired = [&](QAction* a) {
        const auto at = counted.indexOf(a);
        return spies[static_cast<std::size_t>(at)]->count();
    };
    auto total = [&] {
        int sum = 0;
        for (auto& s : spies)
            sum += s->count();
        return sum;
    };
    // The order matters. All the text is selected and copied, then cut, then pasted back; the
    // delete that follows finds nothing selected, so the word survives.
    const std::pair<int, QAction*> keys[] = { { Qt::Key_A, editor->Selectall1 },
        { Qt::Key_C, editor->Copy1 }, { Qt::Key_X, editor->Cut1 }, { Qt::Key_V, editor->Paste1 },
        { Qt::Key_D, editor->Delete1 } };
    int expected = 0;
    for (const auto& [key, action] : keys) {
        QTest::keyClick(editor->Editor, static_cast<Qt::Key>(key), Qt::ControlModifier);
        EXPECT_EQ(fired(action), 1) << action->objectName().toStdString();
        // The total must grow by exactly one with each key, which shows that no other counted item
        // ran along with the right one.
        EXPECT_EQ(total(), ++expected);
    }
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin")); // cut, then pasted back

    p.dialogs.confirmAnswers = { DialogProvider::Answer::No }; // the text was changed
    QTest::keyClick(editor->Editor, Qt::Key_F5);
    Settle();
    EXPECT_EQ(p.WindowCount(), 1);
}

// The keys people expect beside the old ones: each runs its item exactly
// once, and no other item. Items are counted by name across both windows
// and the main window.
TEST(Shortcuts, TheUsualKeysFireTheirItemOnce)
{
    Program p;
    // The print dialog is turned down, so Ctrl+P is counted and logged but nothing is printed.
    p.dialogs.printAnswer = false;
    TEditForm* first = p.frame.NewEditor();
    TEditForm* second = p.frame.NewEditor();
    second->Editor->setFocus();
    Type(second->Editor, QStringLiteral("abc"));
    // Selects the last letter, "c", so that the formatting keys have something to act on.
    QTest::keyClick(second->Editor, Qt::Key_Left, Qt::ShiftModifier);

    QList<QAction*> counted { p.frame.New1, p.frame.Open1, p.frame.NextWindow1,
        p.frame.PreviousWindow1 };
    for (TEditForm* e : { first, second })
        counted << e->New1 << e->Open1 << e->Save1 << e->Saveas1 << e->Print1 << e->Undo1
                << e->Redo1 << e->Bold1 << e->Italic1 << e->Underline1 << e->Close1 << e->ShowPopup1
                << e->Cut1 << e->Copy1 << e->Paste1 << e->IndentMore1 << e->IndentLess1;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* a : counted)
        spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    const auto firedTotal = [&] {
        int sum = 0;
        for (auto& s : spies)
            sum += s->count();
        return sum;
    };
    const auto fired
        = [&](QAction* a) { return spies[static_cast<std::size_t>(counted.indexOf(a))]->count(); };

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QAction* item;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The presses build on each other. Underline is undone and redone twice, the second time with
    // Ctrl+Shift+Z, so all three formats are in place at the end. Ctrl+Shift+F6 returns to the
    // second window, whose new item the last press expects.
    const Press presses[] = { { Qt::Key_B, ctrl, second->Bold1 },
        { Qt::Key_I, ctrl, second->Italic1 }, { Qt::Key_U, ctrl, second->Underline1 },
        { Qt::Key_Z, ctrl, second->Undo1 }, { Qt::Key_Y, ctrl, second->Redo1 },
        { Qt::Key_Z, ctrl, second->Undo1 }, { Qt::Key_Z, ctrlShift, second->Redo1 },
        { Qt::Key_O, ctrl, second->Open1 }, { Qt::Key_S, ctrl, second->Save1 },
        { Qt::Key_S, ctrlShift, second->Saveas1 }, { Qt::Key_P, ctrl, second->Print1 },
        { Qt::Key_F10, Qt::ShiftModifier, second->ShowPopup1 },
        { Qt::Key_M, ctrl, second->IndentMore1 }, { Qt::Key_M, ctrlShift, second->IndentLess1 },
        { Qt::Key_F6, ctrl, p.frame.NextWindow1 },
        { Qt::Key_F6, ctrlShift, p.frame.PreviousWindow1 }, { Qt::Key_N, ctrl, second->New1 } };
    int total = 0;
    for (const Press& press : presses) {
        // Undo and redo occur twice in the table, so each press is compared with the count just
        // before it and not with 1.
        const int before = fired(press.item);
        // The focus is looked up again for each key, since switching windows moves it to another
        // editor.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, press.key, press.modifiers);
        // Shift+F10 leaves the context menu open, and an open popup would swallow the next key.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(fired(press.item), before + 1) << press.item->objectName().toStdString();
        EXPECT_EQ(firedTotal(), ++total) << press.item->objectName().toStdString();
    }
    // The untitled document has no file, so Ctrl+S asks for a name just as Ctrl+Shift+S does. Both
    // are cancelled, which is why the same question is logged twice.
    EXPECT_EQ(p.dialogs.asked,
        (QStringList { QStringLiteral("open|") + TFrameForm::kOpenFilter,
            QStringLiteral("save|Normal Metin (*.txt)|*.txt"),
            QStringLiteral("save|Normal Metin (*.txt)|*.txt"), QStringLiteral("print|") }));
    // Bold, italic and underline went to the selected letter, and stayed
    // through undo and redo.
    QTextCursor last(second->Editor->document());
    // Without a selection a cursor reports the format of the character before it, so position 3
    // reads the letter "c".
    last.setPosition(3);
    EXPECT_TRUE(last.charFormat().fontWeight() == QFont::Bold && last.charFormat().fontItalic()
        && last.charFormat().fontUnderline());
    // Ctrl+F6 went to the first window and Ctrl+Shift+F6 back; Ctrl+N made a third.
    ASSERT_EQ(p.WindowCount(), 3);
    TEditForm* third = p.frame.ActiveEditor();
    EXPECT_NE(third, second);
    QPointer<TEditForm> closing = third;
    // The menu lists F5 for closing, but Ctrl+F4 must work too. The third window is untouched, so
    // no question about saving is in the way.
    QTest::keyClick(third->Editor, Qt::Key_F4, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(p.WindowCount(), 2);
}

// Captures the addresses the about box asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Being a slot in a class defined in a source file, it needs the generated code that is
    // included at the very end.
    void open(const QUrl& url) { opened << url; }
};

TEST(AboutBox, TextsLinksAndTamam)
{
    Program p;
    TForm2& about = p.form2;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Yazmira Hakkında"));
    EXPECT_EQ(about.size(), QSize(223, 257));
    EXPECT_EQ(about.Label1->text(), QStringLiteral("VEMA Yazmira 2003"));
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Versiyon:1.0"));
    EXPECT_EQ(about.Label3->text(), QStringLiteral("Yazan: Orvik"));
    EXPECT_EQ(about.Label4->text(), QStringLiteral("VEMA Kulübünün sitesi"));
    EXPECT_EQ(about.Label6->text(), QStringLiteral("Gitar Öğrenin"));
    EXPECT_EQ(about.SpeedButton1->text(), QStringLiteral("Tamam"));
    EXPECT_EQ(about.Label2->pos(), QPoint(16, 80));
    EXPECT_EQ(about.SpeedButton1->geometry(), QRect(48, 216, 137, 33));

    UrlCatcher catcher;
    // The slot is found by its name at run time, so renaming it would not fail to compile but
    // would leave the list empty. The registration keeps a pointer to this local object and is
    // therefore removed before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    bool closed = false;
    WhenModal([&](QWidget*) {
        // The links are clicked first, because the button closes the box.
        QTest::mouseClick(about.Label5, Qt::LeftButton);
        QTest::mouseClick(about.Label7, Qt::LeftButton);
        QTest::mouseClick(about.SpeedButton1, Qt::LeftButton);
        closed = !about.isVisible();
    });
    p.frame.Program1->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_TRUE(closed);
    // Stops the test if an address is missing, since the next lines read both entries.
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0].toString(), about.Label5->text());
    EXPECT_EQ(catcher.opened[1].toString(), about.Label7->text());
    EXPECT_EQ(about.Label5->text(), QStringLiteral("http://www.vema.example.org"));
}

// The title shows whole whatever face stands in for its script font.
TEST(AboutBox, TitleShowsWholeAndEnterCloses)
{
    Program p;
    TForm2& about = p.form2;
    // Measures the title wrapped to the label's width. The result can be larger than the rectangle
    // given, for instance when a single word is too wide, so both height and width are compared.
    const auto fits = [&about] {
        const QRect needed = QFontMetrics(about.Label1->font())
                                 .boundingRect(QRect(QPoint(), about.Label1->size()),
                                     Qt::AlignHCenter | Qt::TextWordWrap, about.Label1->text());
        return needed.height() <= about.Label1->height() && needed.width() <= about.Label1->width();
    };
    EXPECT_TRUE(fits());
    // A much wider stand-in face still shows the whole title.
    QFont wide(QStringLiteral("DejaVu Sans Mono"));
    wide.setPixelSize(19);
    wide.setBold(true);
    about.Label1->setFont(wide);
    // Shows that the wider face really overflows at this size. Without it, a fit after the next
    // call would prove nothing.
    ASSERT_FALSE(fits());
    about.FitTitle();
    EXPECT_TRUE(fits());

    bool closed = false;
    WhenModal([&](QWidget*) {
        QTest::keyClick(&about, Qt::Key_Return);
        closed = !about.isVisible();
        // If Enter did not close the box, this ends its modal loop, so the test fails on the flag
        // and does not hang.
        if (!closed)
            about.reject();
    });
    p.frame.Program1->trigger();
    EXPECT_TRUE(closed);
}

// At the start-up sizes the document window is larger than the area; the
// area scrolls so that all of it can be reached.
TEST(Windows, AreaScrollsToEveryPartOfALargerWindow)
{
    Program p;
    p.frame.NewEditor();
    Settle();
    QMdiSubWindow* window = p.frame.MdiArea->currentSubWindow();
    ASSERT_EQ(window->size(), QSize(566, 415));
    const QScrollBar* across = p.frame.MdiArea->horizontalScrollBar();
    const QScrollBar* down = p.frame.MdiArea->verticalScrollBar();
    EXPECT_TRUE(across->isVisible());
    EXPECT_TRUE(down->isVisible());
    // The window is 566 by 415 in a frame of 473 by 347, so the bars need a range of at least 93
    // across and 68 down, and more once menus and bars take their room. A larger range is fine, as
    // the window need not start at the corner.
    EXPECT_GE(across->maximum(), window->width() - p.frame.MdiArea->viewport()->width());
    EXPECT_GE(down->maximum(), window->height() - p.frame.MdiArea->viewport()->height());
}

} // namespace

#include "frame_test.moc"
