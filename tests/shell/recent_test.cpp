// "Son Açılanlar" in both windows' File menus, the open dialog's filters,
// saving a file opened through them, the print preview, and the main
// window's place kept between starts.
#include "editor/save_support.h"
#include "platform/recentmenu.h"
#include "platform/settings.h"

#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the texts as the actions hold them, ampersands included and in menu order, so comparing
// two lists checks numbering, escaping and order together.
QStringList Captions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* item : menu->actions())
        captions << item->text();
    return captions;
}

// The tests expect the whole path in the tool tip, which tells apart two entries whose captions
// show the same file name.
QStringList Tips(const QMenu* menu)
{
    QStringList tips;
    for (const QAction* item : menu->actions())
        tips << item->toolTip();
    return tips;
}

// Searches all levels below the File menu by object name, so one call serves either kind of
// window. It gives nullptr when there is no such menu, which the caller has to check.
QMenu* RecentMenu(QMenu* file)
{
    return file->findChild<QMenu*>(QStringLiteral("RecentFiles1"));
}

// Answers the password dialog whenever it is up.
class PasswordAnswer {
public:
    PasswordAnswer(const QString& password)
    {
        m_timer.setInterval(5);
        // A modal dialog holds up the code that opened it, so the answer comes from a timer that
        // runs in the dialog's own event loop. The lambda keeps `this`; the timer is a member, so
        // the connection ends with the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this, password] {
            if (auto* form = qobject_cast<TForm1*>(QApplication::activeModalWidget())) {
                // Counts the ticks that found the dialog up, not the dialogs. It stays at 1 only
                // if the first Return closes the dialog, so a password that was not accepted would
                // show as a higher number.
                ++asked;
                form->LabeledEdit1->setText(password);
                QTest::keyClick(form->LabeledEdit1, Qt::Key_Return);
            }
        });
        m_timer.start();
    }
    int asked = 0;

private:
    QTimer m_timer;
};

// The list is one object shared by the whole process, so it is emptied before and after each test;
// entries would otherwise carry over into the next one. The folder is declared ahead of the
// program and is therefore removed after the program is gone.
class Recent : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Program p;

    void SetUp() override { RecentFilesStore::Shared().Clear(); }
    void TearDown() override { RecentFilesStore::Shared().Clear(); }

    // Paths are compared as plain strings with those in the list, the tool tips and the messages,
    // so each has to be spelled in one normal form.
    QString Path(const QString& name) const { return QDir::cleanPath(dir.filePath(name)); }
    QString Make(const QString& name, const QByteArray& bytes)
    {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    QString MakeKpz(const QString& name, const QString& password, const QString& text)
    {
        TRichEdit payload;
        // The first line of the payload is the password and the rest is the document: "pw" and
        // "gizli" give "pw\ngizli", of which an editor shows only "gizli".
        payload.SetText(password + QLatin1Char('\n') + text);
        return Make(name, Kpz(payload.SaveBytes()));
    }
};

TEST_F(Recent, BothWindowsShowTheSameListAtOnce)
{
    // With nothing in the list the submenu cannot be opened at all, rather than opening empty.
    EXPECT_FALSE(p.frame.RecentFiles1->menuAction()->isEnabled());
    // A window made before the files were opened shows them too.
    TEditForm* untitled = p.frame.NewEditor();
    EXPECT_FALSE(untitled->RecentFiles1->menuAction()->isEnabled());
    EXPECT_EQ(RecentMenu(untitled->File1), untitled->RecentFiles1);

    // The name has an ampersand because a single one in a menu text marks a shortcut letter; the
    // caption must double it to show it. The same name in the subfolder "is" forces the captions
    // to add the folder.
    const QString a = Make(QStringLiteral("a&b.txt"), "{\\rtf1 bir}");
    QDir(dir.path()).mkdir(QStringLiteral("is"));
    const QString other = Make(QStringLiteral("is/a&b.txt"), "iki");
    const QString kpz
        = MakeKpz(QStringLiteral("gizli.kpz"), QStringLiteral("pw"), QStringLiteral("s"));
    p.frame.OpenDocument(a);
    p.frame.OpenDocument(other);
    {
        // The braces end the answering timer right after the protected file is open, so it cannot
        // answer anything later in the test.
        PasswordAnswer answer(QStringLiteral("pw"));
        p.frame.OpenProtected(kpz);
        ASSERT_EQ(answer.asked, 1);
    }
    // The untitled window and the three opened documents make four; the main window is not
    // counted.
    ASSERT_EQ(p.WindowCount(), 4);
    // The newest comes first, so the order is the reverse of the opening order. Only the two
    // entries that share a name carry their folder; gizli.kpz needs none.
    const QStringList captions { QStringLiteral("&1 gizli.kpz"), QStringLiteral("&2 a&&b.txt (is)"),
        QStringLiteral("&3 a&&b.txt (%1)").arg(QFileInfo(dir.path()).fileName()) };
    const QStringList tips { kpz, other, a };
    for (QMenu* file : { p.frame.File1, untitled->File1, p.frame.ActiveEditor()->File1 }) {
        QMenu* menu = RecentMenu(file);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->menuAction()->isEnabled());
        EXPECT_EQ(Captions(menu), captions);
        EXPECT_EQ(Tips(menu), tips);
    }

    // A new document enters the list once saved, under the name written.
    p.dialogs.saveAnswers = { Path(QStringLiteral("yeni")) };
    untitled->Saveas1->trigger();
    EXPECT_EQ(Captions(untitled->RecentFiles1).first(), QStringLiteral("&1 yeni.txt"));
    EXPECT_EQ(Captions(p.frame.RecentFiles1).first(), QStringLiteral("&1 yeni.txt"));

    // Clearing the shared list has to reach the menus that already exist, without a window being
    // made again or a menu being opened.
    RecentFilesStore::Shared().Clear();
    for (QMenu* menu : { p.frame.RecentFiles1, untitled->RecentFiles1 }) {
        EXPECT_TRUE(menu->actions().isEmpty());
        EXPECT_FALSE(menu->menuAction()->isEnabled());
    }
}

TEST_F(Recent, UntitledAndFailedOpensAreNotListed)
{
    p.frame.NewEditor()->Editor->SetText(QStringLiteral("adsız"));
    // No file of this name was made, so the open fails after the dialog has given its answer.
    p.dialogs.openAnswers = { Path(QStringLiteral("yok.txt")) };
    p.frame.Open1->trigger();
    const QString kpz = MakeKpz(QStringLiteral("g.kpz"), QStringLiteral("pw"), QStringLiteral("s"));
    // Set up before the call, because OpenProtected does not return while the password dialog is
    // up. Cancelling it must leave the list as it was.
    WhenModal([&](QWidget*) { p.form1.reject(); });
    p.frame.OpenProtected(kpz);
    EXPECT_TRUE(RecentFilesStore::Shared().Paths().isEmpty());
}

// Each kind of entry, chosen in the main window's menu and in a document
// window's: it opens as the File menu opens it, or is said to be missing.
enum class Entry { Ordinary, Protected, AlreadyOpen, Missing, Folder, Fifo };

// One row of the table below. The name becomes part of the test's name, where GoogleTest takes
// only letters, digits and underscores.
struct ChoiceCase {
    const char* name;
    Entry entry;
    bool fromEditor;
};

class Choosing : public Recent, public ::testing::WithParamInterface<ChoiceCase> { };

TEST_P(Choosing, OpensItOrSaysItIsMissing)
{
    const ChoiceCase& c = GetParam();
    const bool isProtected = c.entry == Entry::Protected;
    const QString older = Make(QStringLiteral("eski.txt"), "{\\rtf1 eski}");
    const QString path = isProtected
        ? MakeKpz(QStringLiteral("liste.kpz"), QStringLiteral("pw"), QStringLiteral("gizli"))
        : Make(QStringLiteral("liste.txt"), "{\\rtf1 liste}");
    // The older file is added first so that the one under test is at the top, where the test picks
    // it with first(). The older one also shows what remains when the top entry is dropped.
    RecentFilesStore::Shared().Add(older);
    RecentFilesStore::Shared().Add(path);
    TEditForm* open = nullptr;
    // Opened ahead of the count taken below, so that choosing it again must leave the number of
    // windows unchanged.
    if (c.entry == Entry::AlreadyOpen)
        open = p.frame.OpenDocument(path);
    TEditForm* editor = c.fromEditor ? p.frame.NewEditor() : nullptr;
    // The file is spoiled only after it was listed, as happens when something changes on the disk
    // between two uses of the menu.
    switch (c.entry) {
    case Entry::Missing:
        ASSERT_TRUE(QFile::remove(path));
        break;
    case Entry::Folder:
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
        break;
    case Entry::Fifo:
        ASSERT_TRUE(QFile::remove(path));
        // Opening a FIFO for reading waits until something writes to it. If the menu simply opened
        // the path, the test would hang here instead of failing.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    default:
        break;
    }
    const int before = p.WindowCount();
    // With no document opened beforehand `open` is nullptr, and so must be the active editor. In
    // the other cases the new untitled window is the active one, so the check is left out.
    if (!c.fromEditor) {
        ASSERT_EQ(p.frame.ActiveEditor(), open);
    }

    // Runs in every case, not only the protected one, so that a count of 0 proves that ordinary
    // and missing files bring up no password dialog.
    PasswordAnswer answer(QStringLiteral("pw"));
    QMenu* menu = c.fromEditor ? editor->RecentFiles1 : p.frame.RecentFiles1;
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions().first()->trigger();
    Settle();

    // A missing file is told in a plain message, which is not counted among the errors; this
    // therefore holds for every case here.
    EXPECT_TRUE(p.dialogs.Errors().isEmpty()) << p.dialogs.Errors().join(u' ').toStdString();
    EXPECT_EQ(answer.asked, isProtected ? 1 : 0);
    const QStringList listed = RecentFilesStore::Shared().Paths();
    switch (c.entry) {
    case Entry::Ordinary:
    case Entry::Protected:
        // One window more even when chosen from an empty untitled window: the document gets a
        // window of its own and does not take over that one.
        ASSERT_EQ(p.WindowCount(), before + 1);
        EXPECT_EQ(p.frame.ActiveEditor()->TargetPath(), path);
        EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(),
            isProtected ? QStringLiteral("gizli") : QStringLiteral("liste"));
        EXPECT_EQ(p.frame.ActiveEditor()->ProtectedMode(), isProtected);
        EXPECT_EQ(listed, (QStringList { path, older }));
        break;
    case Entry::AlreadyOpen:
        EXPECT_EQ(p.WindowCount(), before);
        EXPECT_EQ(p.frame.ActiveEditor(), open);
        EXPECT_EQ(listed, (QStringList { path, older }));
        break;
    // All three are treated alike: a path that is now a folder or a FIFO counts as not found. One
    // message is shown, the entry goes, and the remaining file moves up from "&2" to "&1" in the
    // menu that was used.
    case Entry::Missing:
    case Entry::Folder:
    case Entry::Fifo:
        EXPECT_EQ(p.WindowCount(), before);
        EXPECT_EQ(
            p.dialogs.asked, QStringList { QStringLiteral("message|Dosya bulunamadı: ") + path });
        EXPECT_EQ(listed, QStringList { older });
        EXPECT_EQ(Captions(menu), QStringList { QStringLiteral("&1 eski.txt") });
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Recent, Choosing,
    ::testing::Values(ChoiceCase { "Ordinary", Entry::Ordinary, false },
        ChoiceCase { "OrdinaryFromADocumentWindow", Entry::Ordinary, true },
        ChoiceCase { "Protected", Entry::Protected, false },
        ChoiceCase { "ProtectedFromADocumentWindow", Entry::Protected, true },
        ChoiceCase { "AlreadyOpen", Entry::AlreadyOpen, false },
        ChoiceCase { "Missing", Entry::Missing, false },
        ChoiceCase { "MissingFromADocumentWindow", Entry::Missing, true },
        ChoiceCase { "NowAFolder", Entry::Folder, true },
        ChoiceCase { "NowAFifo", Entry::Fifo, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is there but cannot be read says why, as the open does, and
// stays listed: it may be readable again later.
TEST_F(Recent, AnUnreadableFileSaysWhyAndStays)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = Make(QStringLiteral("kapali.txt"), "metin");
    RecentFilesStore::Shared().Add(path);
    // Mode 0 keeps the owner from reading the file, though it still exists. The temporary folder
    // can still be removed, since deleting a file depends on the folder's permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    p.frame.RecentFiles1->actions().first()->trigger();
    EXPECT_EQ(
        p.dialogs.Errors(), QStringList { QStringLiteral("error|Cannot open file %1.").arg(path) });
    // The failed open must not leave an empty window behind.
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_EQ(RecentFilesStore::Shared().Paths(), QStringList { path });
}

// The list is there again after a restart, and is written as it changes.
TEST_F(Recent, KeptInTheUserSettings)
{
    RecentFilesStore::Shared().UseSettings();
    const QString a = Make(QStringLiteral("a.txt"), "a");
    const QString b = Make(QStringLiteral("b.txt"), "b");
    p.frame.OpenDocument(a);
    p.frame.OpenDocument(b);
    // A separate object reads the settings, so the result shows what was really stored and not
    // what the shared list still holds in memory.
    RecentFiles read;
    read.Load(*UserSettings());
    EXPECT_EQ(read.Paths(), (QStringList { b, a }));
    // The settings are a test's own, never the user's; they name protected
    // files, so no one else reads them.
    const QString file = UserSettings()->fileName();
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);

    // Written by the program before: read at start.
    {
        // Puts a list of one file in place of the stored two. UseSettings() then has to take over
        // what is stored and not merge it: only "a.txt" may remain, although the shared list held
        // b and a until then.
        RecentFiles earlier;
        earlier.Add(a);
        earlier.Save(*UserSettings());
    }
    RecentFilesStore::Shared().UseSettings();
    EXPECT_EQ(Captions(p.frame.RecentFiles1), QStringList { QStringLiteral("&1 a.txt") });
}

// --- the open dialog's filters, and saving what they open -----------------------

TEST_F(Recent, OpenOffersAllFilesAndRtfAfterTheOrdinary)
{
    // No answer is prepared for either dialog; only the request counts. Both windows must ask with
    // the same text.
    p.frame.Open1->trigger();
    p.frame.NewEditor()->Open1->trigger();
    // After the word "open" the filters come in pairs of caption and pattern, separated by bars.
    // The ordinary text filter has to be first.
    const QString asked
        = QStringLiteral("open|Normal Metin (*.txt)|*.txt|Tüm dosyalar (*)|*|RTF (*.rtf)|*.rtf");
    EXPECT_EQ(p.dialogs.asked, (QStringList { asked, asked }));
}

struct OpenedCase {
    const char* name;
    const char* file;
    QByteArray bytes;
    const char* text; // as opened
    bool rtf; // what Kaydet writes back
};

class OpenedThroughTheFilters : public Recent, public ::testing::WithParamInterface<OpenedCase> { };

TEST_P(OpenedThroughTheFilters, SaveKeepsTheName)
{
    const OpenedCase& c = GetParam();
    const QString path = Make(QString::fromUtf8(c.file), c.bytes);
    p.dialogs.openAnswers = { path };
    p.frame.Open1->trigger();
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8(c.file));
    EXPECT_EQ(editor->Editor->Text(), QString::fromUtf8(c.text));
    EXPECT_FALSE(editor->ProtectedMode());
    // The typed text goes to the very start, so the expected result is simply "Yeni " followed by
    // the old text.
    editor->Editor->SetSelStart(0);
    Type(editor->Editor, QStringLiteral("Yeni "));
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.Errors().isEmpty()) << p.dialogs.Errors().join(u' ').toStdString();
    // The one request is the open dialog itself. Saving must ask neither for a name nor for a
    // format.
    EXPECT_EQ(p.dialogs.asked.size(), 1) << p.dialogs.asked.join(u'\n').toStdString();
    EXPECT_FALSE(editor->Editor->Modified());
    // Only the file opened is there, with the change.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QString::fromUtf8(c.file) });
    const QByteArray written = ReadBytes(path);
    // The format follows what the file held, not its name or the filter: RTF goes back as RTF and
    // plain text as plain text.
    EXPECT_EQ(written.startsWith("{\\rtf1"), c.rtf) << written.toStdString();
    TRichEdit reread;
    reread.SetWordWrap(false);
    // Read back through the control rather than compared byte by byte, so one check serves RTF and
    // plain text alike.
    reread.Lines().LoadFromFile(path);
    EXPECT_EQ(reread.Text(), QStringLiteral("Yeni ") + QString::fromUtf8(c.text));
    EXPECT_EQ(RecentFilesStore::Shared().Paths(), QStringList { path });
}

// In the RTF row, \'fd and \'fc must come out as the Turkish ı and ü: "kal\'fdn" reads "kalın". In
// the Markdown row each "\n" of the file appears as "\r\n" in the editor's text. The last two rows
// show that no ending is added to the name.
INSTANTIATE_TEST_SUITE_P(Recent, OpenedThroughTheFilters,
    ::testing::Values(OpenedCase { "Rtf", "mektup.rtf",
                          "{\\rtf1\\ansi {\\b kal\\'fdn} d\\'fcz\\par}", "kalın düz", true },
        OpenedCase { "PlainWithAnotherEnding", "notlar.md", "# Başlık\nsatır\n",
            "# Başlık\r\nsatır\r\n", false },
        OpenedCase { "NoEnding", "BENIOKU", "düz metin", "düz metin", false },
        OpenedCase { "ShortEnding", "a.c", "int x;", "int x;", false }),
    [](const auto& info) { return std::string(info.param.name); });

// Chosen among all files, a protected file still asks for its password.
TEST_F(Recent, AProtectedFileChosenInOpenAsksItsPassword)
{
    const QString kpz
        = MakeKpz(QStringLiteral("g.kpz"), QStringLiteral("pw"), QStringLiteral("gizli"));
    // Must exist before the trigger, because the password dialog comes up while the file is being
    // opened.
    PasswordAnswer answer(QStringLiteral("pw"));
    p.dialogs.openAnswers = { kpz };
    p.frame.Open1->trigger();
    Settle();
    ASSERT_EQ(answer.asked, 1);
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_TRUE(p.frame.ActiveEditor()->ProtectedMode());
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QStringLiteral("gizli"));
}

// --- print preview -------------------------------------------------------------

QString Tool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // A tool that is not installed, or that takes longer than 30 seconds, gives an empty string;
    // the tests then fail on their own checks of the result.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each page of a PDF drawn as a grey image.
QList<QByteArray> PageImages(const QString& pdf, const QString& prefix)
{
    // The tool writes one file per page, named PREFIX-NUMBER.pgm. A low resolution keeps the
    // images small while still showing where the lines fall.
    Tool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), pdf, prefix });
    QList<QByteArray> pages;
    QDir folder = QFileInfo(prefix).dir();
    // Sorting by name gives page order, because pdftoppm pads the numbers to equal length. The
    // prefix keeps two documents drawn into one folder apart: "b-*.pgm" does not pick up
    // "o-1.pgm".
    const QStringList names = folder.entryList(
        { QFileInfo(prefix).fileName() + QStringLiteral("-*.pgm") }, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages << ReadBytes(folder.filePath(name));
    return pages;
}

class Preview : public Recent {
protected:
    // Each line carries its own number, so no two pages look alike and a page missing or out of
    // order shows in the comparison. The tests themselves check that there are at least three
    // pages.
    TEditForm* ThreePages()
    {
        TEditForm* editor = p.frame.NewEditor();
        QString text;
        for (int i = 1; i <= 260; ++i)
            text += QStringLiteral("Satır %1 çiçek böcek\n").arg(i);
        editor->Editor->SetText(text);
        return editor;
    }
};

TEST_F(Preview, ShowsThePagesThatPrintPrints)
{
    TEditForm* editor = ThreePages();
    p.dialogs.setupLandscape = true; // what the window's printer is set to holds for both
    // Done before both outputs, so that a preview that ignored the printer's settings would differ
    // from the landscape print.
    editor->Printersetup1->trigger();
    p.dialogs.printToPdf = Path(QStringLiteral("baski.pdf"));
    editor->Print1->trigger();
    p.dialogs.previewToPdf = Path(QStringLiteral("onizleme.pdf"));
    editor->PrintPreview1->trigger();
    ASSERT_TRUE(p.dialogs.Errors().isEmpty()) << p.dialogs.Errors().join(u' ').toStdString();
    EXPECT_EQ(p.dialogs.asked.last(), QStringLiteral("preview|"));

    const QList<QByteArray> printed = PageImages(p.dialogs.printToPdf, Path(QStringLiteral("b")));
    const QList<QByteArray> previewed
        = PageImages(p.dialogs.previewToPdf, Path(QStringLiteral("o")));
    ASSERT_FALSE(printed.isEmpty()) << "pdftoppm (poppler-utils) is needed";
    EXPECT_GE(printed.size(), 3);
    // Has to stop the test when it fails, since the loop uses one index for both lists.
    ASSERT_EQ(previewed.size(), printed.size());
    for (qsizetype i = 0; i < printed.size(); ++i)
        EXPECT_TRUE(previewed[i] == printed[i]) << "page " << i + 1;
}

// The real preview dialog, through the real dialog seam, lays out the pages
// the routine paints.
TEST_F(Preview, TheRealDialogShowsEveryPage)
{
    TEditForm* editor = ThreePages();
    p.dialogs.printToPdf = Path(QStringLiteral("baski.pdf"));
    editor->Print1->trigger();
    const QString info = Tool(QStringLiteral("pdfinfo"), { p.dialogs.printToPdf });
    // Without a match the captured text is empty and toInt() gives 0, so a missing pdfinfo ends
    // the test at the next check.
    const int pages
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    ASSERT_GE(pages, 3) << info.toStdString();

    SetDialogs(nullptr);
    // Stays at -1 if no preview widget is found in the dialog, which cannot be mistaken for a page
    // count.
    int shown = -1;
    // Set up before the trigger, which returns only once the dialog is closed. The dialog is
    // rejected whether or not the widget was found, or the test would never go on.
    WhenModal([&](QWidget* modal) {
        if (auto* preview = modal->findChild<QPrintPreviewWidget*>())
            shown = preview->pageCount();
        qobject_cast<QDialog*>(modal)->reject();
    });
    editor->PrintPreview1->trigger();
    SetDialogs(&p.dialogs);
    EXPECT_EQ(shown, pages);
}

// --- the main window's place ------------------------------------------------------

class Geometry : public ::testing::Test {
protected:
    // Removing the group takes every key below it, "MainWindow/geometry" included, so each test
    // begins as a first start and leaves nothing for the next.
    void SetUp() override { UserSettings()->remove(QStringLiteral("MainWindow")); }
    void TearDown() override { UserSettings()->remove(QStringLiteral("MainWindow")); }
};

TEST_F(Geometry, TheFirstStartHasTheOldSize)
{
    Program p;
    p.frame.RememberGeometry();
    EXPECT_EQ(p.frame.size(), QSize(473, 347));
}

TEST_F(Geometry, ComesBackAsItWasClosed)
{
    QRect was;
    {
        Program first;
        first.frame.RememberGeometry();
        first.frame.setGeometry(40, 50, 520, 410);
        Settle();
        // Read back after the events have run rather than taken from the numbers above, because
        // the window system may adjust what was asked for.
        was = first.frame.geometry();
        // Closing is what stores the place; the block then ends this program before the next one
        // reads it.
        first.frame.close();
    }
    Program next;
    // The place is restored while the window is hidden and takes effect when it is shown.
    next.frame.hide();
    next.frame.RememberGeometry();
    next.frame.show();
    Settle();
    EXPECT_EQ(next.frame.geometry(), was);
    EXPECT_FALSE(next.frame.isMaximized());

    next.frame.showMaximized();
    Settle();
    next.frame.close();
    Program maximised;
    maximised.frame.hide();
    maximised.frame.RememberGeometry();
    maximised.frame.show();
    Settle();
    EXPECT_TRUE(maximised.frame.isMaximized());
    // A maximised window must also remember the size it goes back to, not only that it filled the
    // screen.
    EXPECT_EQ(maximised.frame.normalGeometry(), was);
}

// Saved where the screen now is not, wholly or in part (a screen that was
// larger, a second screen gone): the whole window comes back onto the screen,
// as large as it was where there is room.
struct OffScreenCase {
    const char* name;
    // A function and not a rectangle, because the screen can be asked only once the application
    // exists, while the table of cases is built before that.
    QRect (*saved)(const QRect& screen);
    bool asWideAsTheScreen; // else as large as saved
    bool maximised = false;
};

class OffTheScreen : public Geometry, public ::testing::WithParamInterface<OffScreenCase> { };

TEST_P(OffTheScreen, ComesBackWhole)
{
    // The part of the screen that panels leave free, which is where the whole window has to fit.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect saved = GetParam().saved(screen);
    {
        Program first;
        first.frame.RememberGeometry();
        first.frame.setGeometry(saved);
        // Maximised only after the rectangle is set, so that rectangle is kept as the normal place
        // and is what gets tested on return.
        if (GetParam().maximised) {
            first.frame.showMaximized();
            Settle();
        }
        first.frame.close();
    }
    Program next;
    next.frame.hide();
    next.frame.RememberGeometry();
    if (GetParam().maximised) {
        EXPECT_TRUE(next.frame.isMaximized());
        // Where it goes when made normal again.
        next.frame.setWindowState(Qt::WindowNoState);
    }
    next.frame.show();
    Settle();
    // The frame is checked as well as the contents; a title bar above the top edge could not be
    // dragged back.
    EXPECT_TRUE(screen.contains(next.frame.frameGeometry()))
        << next.frame.x() << ',' << next.frame.y() << ' ' << next.frame.width() << 'x'
        << next.frame.height();
    if (GetParam().asWideAsTheScreen) {
        EXPECT_EQ(next.frame.frameGeometry().width(), screen.width());
        EXPECT_EQ(next.frame.height(), saved.height());
    } else {
        EXPECT_EQ(next.frame.size(), saved.size());
    }
}

// On an 800 by 600 screen at 0,0 right() is 799 and bottom() 599. "ACornerShowing" then starts at
// 759,589, leaving 41 by 11 pixels visible, while "AboveAndLeft" starts at -500,-300 and leaves
// 100 by 100.
INSTANTIATE_TEST_SUITE_P(Geometry, OffTheScreen,
    ::testing::Values(
        OffScreenCase { "FarBeyond",
            [](const QRect& s) { return QRect(s.right() + 2000, s.bottom() + 1500, 600, 400); },
            false },
        OffScreenCase { "ACornerShowing",
            [](const QRect& s) { return QRect(s.right() - 40, s.bottom() - 10, 600, 400); },
            false },
        OffScreenCase { "ACornerShowingMaximised",
            [](const QRect& s) { return QRect(s.right() - 40, s.bottom() - 10, 600, 400); }, false,
            true },
        OffScreenCase { "AboveAndLeft",
            [](const QRect& s) { return QRect(s.left() - 500, s.top() - 300, 600, 400); }, false },
        OffScreenCase { "LargerThanTheScreen",
            [](const QRect& s) {
                // Only the width is too large here: 1100 on a screen of 800. The width must shrink
                // to the screen while the height of 300 stays.
                return QRect(s.left() + 100, s.top() + 50, s.width() + 300, 300);
            },
            true }),
    [](const auto& info) { return std::string(info.param.name); });

// What a person could not have left keeps the first start's size and place.
QByteArray Blob(std::initializer_list<int> rects, int majorVersion = 3)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    // The stream version is fixed so that a rectangle is always written as four 32-bit numbers,
    // whatever Qt the test is built with.
    out.setVersion(QDataStream::Qt_4_0);
    out << quint32(0x1D9D0CB) << quint16(majorVersion) << quint16(0);
    std::vector<int> v(rects);
    const auto rect = [&](std::size_t at) {
        // The numbers are corners, and QRect counts both: 30 to 629 is 600 wide, not 599.
        out << QRect(QPoint(v[at], v[at + 1]), QPoint(v[at + 2], v[at + 3]));
    };
    rect(0);
    rect(4);
    // The width of the screen it was saved on: Qt takes nothing saved on
    // one much wider or narrower.
    out << qint32(0) << quint8(0) << quint8(0)
        << qint32(QGuiApplication::primaryScreen()->geometry().width());
    // The third rectangle is written only when twelve numbers are given; at least eight are needed
    // in any case.
    if (v.size() >= 12)
        rect(8);
    return blob;
}

struct StoredGeometryCase {
    const char* name;
    QByteArray (*blob)();
};

class StoredGeometry : public Geometry,
                       public ::testing::WithParamInterface<StoredGeometryCase> { };

TEST_P(StoredGeometry, KeepsTheFirstStartSize)
{
    UserSettings()->setValue(QStringLiteral("MainWindow/geometry"), GetParam().blob());
    Program p;
    // Taken before the stored value is read, so it is the first start's position, which a refused
    // value must leave alone.
    const QPoint centred = p.frame.pos();
    p.frame.RememberGeometry();
    EXPECT_EQ(p.frame.size(), QSize(473, 347));
    EXPECT_EQ(p.frame.pos(), centred);
}

// The garbage begins with the same four bytes as the number Blob() writes first, so it cannot be
// turned away by those alone.
INSTANTIATE_TEST_SUITE_P(Geometry, StoredGeometry,
    ::testing::Values(
        StoredGeometryCase { "Garbage", [] { return QByteArray("\x01\xd9\xd0\xcb bozuk"); } },
        StoredGeometryCase { "Cut",
            [] {
                // The start takes 8 bytes and each rectangle 16, so 30 bytes end 6 bytes into the
                // second rectangle.
                return Blob({ 10, 10, 500, 400, 10, 30, 500, 400, 10, 30, 500, 400 }).left(30);
            } },
        StoredGeometryCase { "NoSize",
            [] {
                // Equal corners make a rectangle of one pixel by one, far too small to use as a
                // window.
                return Blob({ 10, 10, 10, 10, 10, 30, 10, 30, 10, 30, 10, 30 });
            } },
        StoredGeometryCase { "HugeCorners",
            [] {
                // The size is an ordinary 256 by 256, but the corners lie at the top of the int
                // range, where adding even 1 to the far edge overflows.
                return Blob(
                    { 0x7fffff00, 0x7fffff00, 0x7fffffff, 0x7fffffff, 0x7fffff00, 0x7fffff00,
                        0x7fffffff, 0x7fffffff, 0x7fffff00, 0x7fffff00, 0x7fffffff, 0x7fffffff });
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// A geometry this program wrote, written again by hand, is taken: the check
// above knows the layout Qt writes.
TEST_F(Geometry, ALayoutWrittenByHandIsTaken)
{
    UserSettings()->setValue(QStringLiteral("MainWindow/geometry"),
        Blob({ 30, 40, 629, 479, 31, 60, 628, 478, 31, 60, 628, 478 }));
    Program p;
    p.frame.hide();
    p.frame.RememberGeometry();
    p.frame.show();
    Settle();
    // The size comes from the second rectangle: 31 to 628 is 598 and 60 to 478 is 419. The first
    // one, 600 by 440, includes the frame.
    EXPECT_EQ(p.frame.size(), QSize(598, 419));
}

} // namespace
