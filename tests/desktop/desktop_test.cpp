// The real program on a real X server with a window manager, used with real
// keys and the real dialogs, as a person uses it. Results are read on disk.

#include "desktop.h"
#include "editor/save_support.h"
#include "format_support.h"
#include "platform/rtf/reader.h"
#include "protected/strong.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <iostream>

#include <sys/resource.h>

namespace {

using namespace desktop;

const QString kPasswordTitle = QStringLiteral("^Vema Yazmira$");

class DesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override { started = Session::Start(&why); }
    void TearDown() override { Session::Stop(); }
    static inline bool started = false;
    static inline QString why;
};

[[maybe_unused]] const auto* const kEnvironment
    = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// Waits until the ordinary document at `path` reads `expected`.
::testing::AssertionResult Reads(const QString& path, const QString& expected)
{
    if (WaitFor([&] { return DocumentText(path) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "it reads \"" << DocumentText(path).toStdString() << '"';
}

class Desktop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;

    void SetUp() override
    {
        ASSERT_TRUE(DesktopEnvironment::started) << DesktopEnvironment::why.toStdString();
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    void Start(const QStringList& files = {})
    {
        app = std::make_unique<Yazmira>(files);
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
    }

    // A protected file holding `text` behind `password`.
    QString MakeKpz(const QString& name, const QString& password, const QString& text)
    {
        TRichEdit payload;
        payload.SetText(password + QLatin1Char('\n') + text);
        WriteBytes(Path(name), Kpz(payload.SaveBytes()));
        return Path(name);
    }

    // Save As from the keyboard: the real dialog comes up.
    void OpenSaveAs()
    {
        Key(QStringLiteral("alt+d"));
        Key(QStringLiteral("f"));
        ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    }
    void SaveAs(const QString& path)
    {
        OpenSaveAs();
        Type(path);
        Key(QStringLiteral("Return"));
    }
    void Save()
    {
        Key(QStringLiteral("alt+d"));
        Key(QStringLiteral("k"));
    }
    // Opens through a real open dialog, reached with `key` (F3 or F4).
    void OpenWith(const char* key, const QString& path)
    {
        Key(QString::fromLatin1(key));
        ASSERT_TRUE(WaitForActive(QStringLiteral("^Open$")));
        Type(path);
        Key(QStringLiteral("Return"));
    }
    void GivePassword(const QString& password)
    {
        ASSERT_TRUE(WaitForActive(kPasswordTitle)) << "no password dialog";
        Type(password);
        Key(QStringLiteral("Return"));
        ASSERT_TRUE(WaitForActive(kMainTitle)) << "the password was not taken";
    }
    // Types `text` into the protected document and saves it; true once the
    // file's payload is `expected`.
    bool TypeAndSaveProtected(const QString& kpz, const QString& text, const QStringList& expected)
    {
        Type(text);
        Save();
        const bool saved = WaitFor([&] { return PayloadLines(kpz) == expected; });
        if (!saved)
            std::cerr << "payload: " << PayloadLines(kpz).join(u'|').toStdString() << '\n';
        return saved;
    }
    // A file handed over from outside opens when the program gets to it;
    // saving until the file holds RTF as this program writes it shows its
    // window is there and active.
    bool WaitUntilOpenedAndActive(const QString& path)
    {
        return WaitFor([&] {
            Save();
            Key(QStringLiteral("Escape"));
            return ReadBytes(path).startsWith("{\\rtf1\\ansi\\ansicpg1254");
        });
    }
};

// --- whatever opens a document window leaves it holding the keyboard ---------

enum class Opening { New, OpenDialog, CommandLine, SecondStart };

class OpenedWindow : public Desktop, public ::testing::WithParamInterface<Opening> { };

TEST_P(OpenedWindow, TakesTheKeyboard)
{
    const QString path = Path(QStringLiteral("metin.txt"));
    switch (GetParam()) {
    case Opening::New:
        Start();
        Key(QStringLiteral("F2"));
        Type(QStringLiteral("odak"));
        SaveAs(Path(QStringLiteral("odak")));
        ASSERT_TRUE(Reads(Path(QStringLiteral("odak.txt")), QStringLiteral("odak")));
        // After the dialog the keyboard is back in the text.
        Type(QStringLiteral(" ek"));
        Save();
        EXPECT_TRUE(Reads(Path(QStringLiteral("odak.txt")), QStringLiteral("odak ek")));
        return;
    case Opening::OpenDialog:
        WriteBytes(path, "eski");
        Start();
        OpenWith("F3", path);
        ASSERT_TRUE(WaitForActive(kMainTitle));
        break;
    case Opening::CommandLine:
        WriteBytes(path, "{\\rtf1 eski}");
        Start({ path });
        ASSERT_TRUE(WaitUntilOpenedAndActive(path));
        break;
    case Opening::SecondStart:
        WriteBytes(path, "{\\rtf1 eski}");
        Start();
        ASSERT_EQ(SecondStart({ path }), 0);
        ASSERT_TRUE(WaitUntilOpenedAndActive(path));
        break;
    }
    Type(QStringLiteral("YENI "));
    Save();
    EXPECT_TRUE(Reads(path, QStringLiteral("YENI eski")));
}

INSTANTIATE_TEST_SUITE_P(Desktop, OpenedWindow,
    ::testing::Values(
        Opening::New, Opening::OpenDialog, Opening::CommandLine, Opening::SecondStart),
    [](const auto& info) {
        switch (info.param) {
        case Opening::New:
            return "New";
        case Opening::OpenDialog:
            return "OpenDialog";
        case Opening::CommandLine:
            return "CommandLine";
        case Opening::SecondStart:
            return "SecondStart";
        }
        return "";
    });

// After any dialog of ours, the keyboard is back in the text.
TEST_F(Desktop, KeyboardReturnsToTheTextAfterEachDialog)
{
    Start();
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("a"));
    Key(QStringLiteral("F5")); // the save prompt; Escape is its Cancel
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Confirm$")));
    Key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral("b"));
    Key(QStringLiteral("alt+d"));
    Key(QStringLiteral("z")); // Yazdır
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Print$")));
    Key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral("c"));
    Key(QStringLiteral("F1"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Yazmira Hakkında$")));
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral("d"));
    SaveAs(Path(QStringLiteral("odak")));
    EXPECT_TRUE(Reads(Path(QStringLiteral("odak.txt")), QStringLiteral("abcd")));
}

// --- a protected document opens in front of the others -------------------------

class ProtectedOpen : public Desktop, public ::testing::WithParamInterface<bool> { };

TEST_P(ProtectedOpen, BringsTheDocumentToTheFront)
{
    const bool handedOver = GetParam();
    const QString kpz = MakeKpz(
        QStringLiteral("mektup.kpz"), QStringLiteral("gizli"), QStringLiteral("ilk satır"));
    Start();
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("baska belge"));
    if (handedOver)
        ASSERT_EQ(SecondStart({ kpz }), 0);
    else
        OpenWith("F4", kpz);
    GivePassword(QStringLiteral("gizli"));
    EXPECT_TRUE(TypeAndSaveProtected(
        kpz, QStringLiteral("ON "), { QStringLiteral("gizli"), QStringLiteral("ON ilk satır") }));
}

INSTANTIATE_TEST_SUITE_P(Desktop, ProtectedOpen, ::testing::Bool(),
    [](const auto& info) { return info.param ? "SecondStart" : "Menu"; });

// --- a strongly protected document stays strong -----------------------------------

class StrongOpen : public Desktop, public ::testing::WithParamInterface<bool> { };

TEST_P(StrongOpen, SavesBackInTheStrongForm)
{
    const bool fromCommandLine = GetParam();
    // Turkish passwords are tested offscreen; xdotool types non-ASCII unreliably.
    const QString password = QStringLiteral("cok gizli 7");
    const QString kpz = Path(QStringLiteral("kasa.kpz"));
    QByteArray file;
    {
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        strong::Write(out, "{\\rtf1 ilk sat\\'fdr\\par}", password, { 1, 8 });
    }
    WriteBytes(kpz, file);
    if (fromCommandLine) {
        // The password dialog comes up in front of the main window.
        app = std::make_unique<Yazmira>(QStringList { kpz });
    } else {
        Start();
        OpenWith("F4", kpz);
    }
    GivePassword(password);
    Type(QStringLiteral("ON "));
    Save();
    // Written with the program's own parameters: read once it has changed.
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(kpz) != file; }, 30000)) << "not saved";
    QByteArray payload;
    ASSERT_EQ(strong::Read(ReadBytes(kpz), password, &payload), strong::Result::Ok);
    TRichEdit text;
    text.LoadBytes(payload);
    EXPECT_EQ(text.Text(), QStringLiteral("ON ilk satır"));
}

INSTANTIATE_TEST_SUITE_P(Desktop, StrongOpen, ::testing::Bool(),
    [](const auto& info) { return info.param ? "CommandLine" : "Menu"; });

// --- the font dialog is one dialog ---------------------------------------------

TEST_F(Desktop, FontDialogClosesWholeWithEscapeAndEnter)
{
    Start();
    Key(QStringLiteral("F2"));
    for (const char* key : { "Escape", "Return" }) {
        Key(QStringLiteral("alt+k"));
        Key(QStringLiteral("y"));
        ASSERT_TRUE(WaitForActive(QStringLiteral("^Select Font$")));
        Key(QString::fromLatin1(key));
        EXPECT_TRUE(WaitForNoWindow(app->Pid(), QStringLiteral("^Select Font$"))) << key;
        ASSERT_TRUE(WaitForActive(kMainTitle)) << key;
        Type(QString::fromLatin1(key).left(1));
    }
    SaveAs(Path(QStringLiteral("yazi")));
    EXPECT_TRUE(Reads(Path(QStringLiteral("yazi.txt")), QStringLiteral("ER")));
}

// --- every part of a document window larger than the main window is reached ------

TEST_F(Desktop, AreaScrollsToTheWholeDocumentWindow)
{
    Start();
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("x"));
    // At the start-up sizes the document window's title-bar buttons lie
    // beyond the main window's right edge. The wheel over the area's
    // horizontal scroll bar (above the 45 pixels of icon and label and the
    // 22 of the status bar) brings them in, and its close button then asks
    // about the changed text.
    const QRect client = ClientGeometry(app->MainWindow());
    ASSERT_EQ(client.size(), QSize(473, 347));
    ClickAt(QPoint(client.center().x(), client.bottom() - 45 - 22 - 7), 5, 20);
    ClickAt(QPoint(client.right() - 30, client.top() + 30));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Confirm$"))) << "the close button was not reached";
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitForActive(kMainTitle));
}

// --- closing a document brings back the one used before it ------------------------

TEST_F(Desktop, ClosingBringsBackTheDocumentUsedBefore)
{
    Start();
    for (const char* text : { "bir", "iki", "uc", "dort" }) {
        Key(QStringLiteral("F2"));
        Type(QString::fromLatin1(text));
    }
    // From the window list: "&1 Adsız", then "&3 Adsız 3". Closed, the
    // third would give way to the fourth, the next one made.
    Key(QStringLiteral("alt+p"));
    Key(QStringLiteral("1"));
    Key(QStringLiteral("alt+p"));
    Key(QStringLiteral("3"));
    Key(QStringLiteral("F5"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Confirm$")));
    Key(QStringLiteral("n"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral(" son"));
    SaveAs(Path(QStringLiteral("belge")));
    EXPECT_TRUE(Reads(Path(QStringLiteral("belge.txt")), QStringLiteral("bir son")));
}

// --- maximising keeps the caret in view ----------------------------------------------

TEST_F(Desktop, MaximisingKeepsTheCaretInView)
{
    // A few megabytes of paragraphs that wrap into several lines each.
    const QString path = Path(QStringLiteral("uzun.txt"));
    constexpr int kParagraphs = 14000;
    {
        QByteArray text = "{\\rtf1 ";
        for (int i = 0; i < kParagraphs; ++i) {
            text += "paragraf " + QByteArray::number(i) + ":";
            for (int word = 0; word < 24; ++word)
                text += " kelime" + QByteArray::number(word);
            text += "\\par\n";
        }
        WriteBytes(path, text + '}');
    }
    Start({ path });
    ASSERT_TRUE(WaitUntilOpenedAndActive(path));
    Key(QStringLiteral("ctrl+End"));
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));

    // At the start-up sizes the document window is wider than the area:
    // maximised it becomes narrower, and its text rewraps. Its title bar
    // lies at the area's top, under the menu bar.
    const QRect client = ClientGeometry(app->MainWindow());
    ClickAt(QPoint(client.left() + 150, client.top() + 36), 1, 2);
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));

    const QString marker = QStringLiteral("ISARET");
    ClickAt(client.center());
    Type(marker);
    Save();
    QString text;
    ASSERT_TRUE(WaitFor(
        [&] {
            text = DocumentText(path);
            return text.contains(marker);
        },
        30000))
        << "not saved";
    const auto after = text.mid(text.indexOf(marker)).count(QStringLiteral("\r\n"));
    EXPECT_LT(after, 50) << "the marker landed " << after << " paragraphs above the end";
}

// --- Save As asks about the file it writes ----------------------------------------

TEST_F(Desktop, SaveAsAsksAboutTheNameWithItsExtension)
{
    const QString existing = Path(QStringLiteral("rapor.v2.txt"));
    WriteBytes(existing, "eski");
    Start();
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("yeni"));
    OpenSaveAs();
    const QString fileDialog = Xdo({ QStringLiteral("getactivewindow") });
    Type(Path(QStringLiteral("rapor.v2")));
    Key(QStringLiteral("Return"));
    // The question is a window of its own over the dialog; No keeps the file.
    ASSERT_TRUE(WaitFor([&] {
        return Xdo({ QStringLiteral("getactivewindow") }) != fileDialog
            && ActiveWindowName().contains(QStringLiteral("Save As"));
    })) << "no question before replacing rapor.v2.txt";
    Key(QStringLiteral("Escape"));
    // The name is asked for again, the one typed already there: Enter alone
    // asks about the same file once more. Cancelling then writes nothing.
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] {
        return Xdo({ QStringLiteral("getactivewindow") }) != fileDialog
            && ActiveWindowName().contains(QStringLiteral("Save As"));
    })) << "the name typed did not come back";
    Key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    Key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    EXPECT_EQ(ReadBytes(existing), "eski");
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("rapor.v2.txt") });
}

TEST_F(Desktop, ProtectedSaveAsWritesTheKpzNotTheNameTyped)
{
    const QString kpz
        = MakeKpz(QStringLiteral("m.kpz"), QStringLiteral("gizli"), QStringLiteral("metin"));
    const QString existing = Path(QStringLiteral("notlar.txt"));
    WriteBytes(existing, "eski");
    Start();
    OpenWith("F4", kpz);
    GivePassword(QStringLiteral("gizli"));
    SaveAs(existing);
    EXPECT_TRUE(WaitFor([&] {
        return PayloadLines(Path(QStringLiteral("notlar.txt.kpz")))
            == QStringList { QStringLiteral("gizli"), QStringLiteral("metin") };
    })) << "the protected file was not written unasked";
    EXPECT_EQ(ReadBytes(existing), "eski");
}

// --- switching the form: another file is not replaced unasked, and the keys
// typed after a save go into the text, not into the password ---------------------

TEST_F(Desktop, FormSwitchAsksAndTheKeyboardComesBackToTheText)
{
    const QString txt = Path(QStringLiteral("rapor.txt"));
    const QString kpz = Path(QStringLiteral("rapor.kpz"));
    WriteBytes(txt, "{\\rtf1 rapor\\par}");
    WriteBytes(kpz, "başka bir belge");
    Start();
    OpenWith("F3", txt);
    ASSERT_TRUE(WaitForActive(kMainTitle));
    // The first document window lies at the area's top left; its tool bar
    // holds the forms and then the password field.
    const QRect client = ClientGeometry(app->MainWindow());
    ClickAt(client.topLeft() + QPoint(129, 56)); // Şifreli Metin
    ClickAt(client.topLeft() + QPoint(351, 56)); // the password field
    Type(QStringLiteral("gizli"));
    Key(QStringLiteral("ctrl+s"));
    // rapor.kpz is not this window's: the replace question; No keeps it.
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$"))) << "no question about rapor.kpz";
    Key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    EXPECT_EQ(ReadBytes(kpz), "başka bir belge");
    // The keyboard is in the text again, not in the password.
    Type(QStringLiteral("EK "));
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    Key(QStringLiteral("alt+y"));
    ASSERT_TRUE(WaitFor([&] {
        return PayloadLines(kpz)
            == QStringList { QStringLiteral("gizli"), QStringLiteral("EK rapor") };
    })) << PayloadLines(kpz).join(u'|').toStdString();
    // Written once, the file is the window's: more typing, and Ctrl+S saves
    // it without a question.
    Type(QStringLiteral("2"));
    Key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(WaitFor([&] {
        return PayloadLines(kpz)
            == QStringList { QStringLiteral("gizli"), QStringLiteral("EK 2rapor") };
    })) << PayloadLines(kpz).join(u'|').toStdString();
    EXPECT_EQ(DocumentText(txt), QStringLiteral("rapor"));
}

// --- the keys people expect ----------------------------------------------------------

TEST_F(Desktop, TheUsualKeysWork)
{
    Start();
    Key(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("kalin"));
    Key(QStringLiteral("shift+Home ctrl+b End"));
    Key(QStringLiteral("ctrl+z ctrl+y")); // the bold undone and done again
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    Type(Path(QStringLiteral("bir")));
    Key(QStringLiteral("Return"));
    const QString first = Path(QStringLiteral("bir.txt"));
    ASSERT_TRUE(Reads(first, QStringLiteral("kalin")));
    TRichEdit read;
    read.Lines().LoadFromFile(first);
    EXPECT_EQ(BoldText(*read.document()), QStringLiteral("kalin"));

    // A second window; Ctrl+F6 goes back to the first, Ctrl+F4 closes it,
    // and the second has the keyboard.
    Key(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("iki"));
    Key(QStringLiteral("ctrl+F6"));
    Type(QStringLiteral(" son"));
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(Reads(first, QStringLiteral("kalin son")));
    Key(QStringLiteral("ctrl+F4"));
    Type(QStringLiteral(" ek"));
    // Shift+F10 opens the popup menu at the caret; K is its Kes.
    Key(QStringLiteral("ctrl+a shift+F10"));
    Key(QStringLiteral("k"));
    Key(QStringLiteral("ctrl+v ctrl+v"));
    Key(QStringLiteral("ctrl+shift+s"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    Type(Path(QStringLiteral("iki")));
    Key(QStringLiteral("Return"));
    EXPECT_TRUE(Reads(Path(QStringLiteral("iki.txt")), QStringLiteral("iki ekiki ek")));
}

// --- a file already open is not opened twice -----------------------------------------

class OpenTwice : public Desktop, public ::testing::WithParamInterface<bool> { };

TEST_P(OpenTwice, ShowsTheWindowWithItsChanges)
{
    const bool handedOver = GetParam();
    const QString path = Path(QStringLiteral("tek.txt"));
    WriteBytes(path, "{\\rtf1 metin\\par}");
    Start();
    OpenWith("F3", path);
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral("A"));
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("baska"));
    // A second copy would show the file as it is on disk, without the A.
    if (handedOver) {
        ASSERT_EQ(SecondStart({ path }), 0);
    } else {
        OpenWith("F3", path);
    }
    ASSERT_TRUE(WaitForActive(kMainTitle));
    // The file opens when the program gets to it: until then keys go to
    // the new document, which Escape-ended saves leave unsaved.
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    Type(QStringLiteral("B"));
    Key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(Reads(path, QStringLiteral("ABmetin")));
}

INSTANTIATE_TEST_SUITE_P(Desktop, OpenTwice, ::testing::Bool(),
    [](const auto& info) { return info.param ? "SecondStart" : "OpenDialog"; });

// --- a pasted password has no line break -------------------------------------------

class PastedPassword : public Desktop, public ::testing::WithParamInterface<const char*> { };

TEST_P(PastedPassword, OpensTheDocument)
{
    const QString kpz
        = MakeKpz(QStringLiteral("m.kpz"), QStringLiteral("gizli"), QStringLiteral("metin"));
    Start();
    Clipboard clipboard(QString::fromUtf8(GetParam()));
    OpenWith("F4", kpz);
    ASSERT_TRUE(WaitForActive(kPasswordTitle));
    Key(QStringLiteral("ctrl+v"));
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle)) << "the pasted password was refused";
    EXPECT_TRUE(TypeAndSaveProtected(
        kpz, QStringLiteral("Z"), { QStringLiteral("gizli"), QStringLiteral("Zmetin") }));
}

INSTANTIATE_TEST_SUITE_P(Desktop, PastedPassword, ::testing::Values("gizli\n", "gi\nzli"),
    [](const auto& info) { return info.index == 0 ? "TrailingBreak" : "InnerBreak"; });

// --- formatted text through the clipboard, both ways -------------------------------

TEST_F(Desktop, RtfOnTheClipboardPastesAndCopiesWithItsFormatting)
{
    const QString text = QStringLiteral("düz kalın ŞİĞ");
    const QString bold = QStringLiteral("kalın ŞİĞ");
    const QString path = Path(QStringLiteral("pano.txt"));
    Start();
    // What a word processor offers: RTF alone, Turkish in Windows-1254.
    Clipboard clipboard(QStringLiteral("{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss"
                                       "\\fcharset162 Arial;}}\\f0\\fs24 d\\'fcz \\b kal\\'fdn "
                                       "\\'de\\'dd\\'d0\\b0\\par}"),
        QStringLiteral("text/rtf"));
    Key(QStringLiteral("F2"));
    Key(QStringLiteral("ctrl+v"));
    SaveAs(Path(QStringLiteral("pano")));
    ASSERT_TRUE(Reads(path, text));
    QTextDocument saved;
    ASSERT_TRUE(rtf::Read(ReadBytes(path), saved));
    EXPECT_EQ(BoldText(saved), bold);

    // Copied in the program, the text is offered as RTF to other programs.
    Key(QStringLiteral("ctrl+a"));
    Key(QStringLiteral("ctrl+c"));
    const auto offered = [](const QString& type) {
        return desktop::Run(QStringLiteral("xclip"),
            { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), type });
    };
    ASSERT_TRUE(WaitFor([&] {
        return offered(QStringLiteral("TARGETS"))
            .split(QLatin1Char('\n'))
            .contains(QStringLiteral("text/rtf"));
    })) << offered(QStringLiteral("TARGETS")).toStdString();
    QTextDocument copied;
    ASSERT_TRUE(rtf::Read(offered(QStringLiteral("text/rtf")).toUtf8(), copied));
    EXPECT_EQ(copied.toPlainText(), text);
    EXPECT_EQ(BoldText(copied), bold);
    // Qt's own forms are still there beside it.
    EXPECT_EQ(offered(QStringLiteral("UTF8_STRING")), text);
    EXPECT_TRUE(offered(QStringLiteral("text/html")).contains(QStringLiteral("kalın")));
}

// --- Turkish letters from the Turkish keyboard layout ----------------------------

class TurkishKeyboard : public Desktop {
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        int code = -1;
        desktop::Run(QStringLiteral("setxkbmap"), { QStringLiteral("tr") }, &code);
        ASSERT_EQ(code, 0) << "setxkbmap tr failed";
    }
    void TearDown() override
    {
        Desktop::TearDown();
        desktop::Run(QStringLiteral("setxkbmap"), { QStringLiteral("us") });
    }
};

TEST_F(TurkishKeyboard, LettersSurviveSaveAndReopen)
{
    const QString letters = QStringLiteral("çğıöşüÇĞİÖŞÜ");
    const QString path = Path(QStringLiteral("turkce.txt"));
    Start();
    Key(QStringLiteral("F2"));
    Key(QStringLiteral("ccedilla gbreve idotless odiaeresis scedilla udiaeresis "
                       "Ccedilla Gbreve Iabovedot Odiaeresis Scedilla Udiaeresis"));
    SaveAs(Path(QStringLiteral("turkce")));
    ASSERT_TRUE(Reads(path, letters));
    Key(QStringLiteral("F5"));
    OpenWith("F3", path);
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral("!"));
    Save();
    EXPECT_TRUE(Reads(path, QLatin1Char('!') + letters));
}

// --- a save with no file descriptor left ----------------------------------------

// The lowest descriptor `pid` has free: with its limit there, it can open none.
rlim_t LowestFreeDescriptor(qint64 pid)
{
    QList<int> open;
    for (const QString& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files))
        open << fd.toInt();
    rlim_t lowest = 0;
    while (open.contains(int(lowest)))
        ++lowest;
    return lowest;
}

// Kaydet with no descriptor left says it could not write, in a box the
// program can still show, and the program goes on; with descriptors back,
// the same key saves.
TEST_F(Desktop, SaveWithNoDescriptorLeftSaysSo)
{
    const QString path = Path(QStringLiteral("belge.txt"));
    WriteBytes(path, "{\\rtf1 eski}");
    Start({ path });
    ASSERT_TRUE(WaitUntilOpenedAndActive(path));
    Type(QStringLiteral("YENI "));
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    const QByteArray before = ReadBytes(path);
    rlimit limit {};
    ASSERT_EQ(::prlimit(pid_t(app->Pid()), RLIMIT_NOFILE, nullptr, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = LowestFreeDescriptor(app->Pid());
    ASSERT_EQ(::prlimit(pid_t(app->Pid()), RLIMIT_NOFILE, &none, nullptr), 0);
    Key(QStringLiteral("ctrl+s"));
    const bool told = WaitForActive(QStringLiteral("^Vema Yazmira$"));
    ::prlimit(pid_t(app->Pid()), RLIMIT_NOFILE, &limit, nullptr);
    ASSERT_TRUE(told) << "no error box";
    EXPECT_EQ(ReadBytes(path), before);
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    EXPECT_TRUE(app->Running());
    Key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(Reads(path, QStringLiteral("YENI eski")));
}

} // namespace
