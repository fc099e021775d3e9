/*
 * Drives editor windows through their menus, keys and save calls, then compares the bytes on disk,
 * the questions recorded in p.dialogs and the window's own state. A test fills the answer lists in
 * p.dialogs before it triggers the action, because the dialogs are answered from them while the
 * save runs. The parameterised suites derive from one fixture, which owns the temporary folder and
 * the program, and take their scenarios from tables of cases. The last group makes the disk, the
 * rename, the sync or the supply of descriptors fail, and expects the old file to survive and the
 * text to stay marked as modified.
 */
#include "editor/save_support.h"
#include "protected/strong.h"
#include "sync_calls.h"

#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Answer = DialogProvider::Answer;

// Runs a command; false when it could not be run or failed.
bool RunCommand(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // A program that does not start, runs past ten seconds, crashes or exits with a nonzero code
    // gives false. Tests that need root or a special file system use that to skip instead of
    // failing.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

class Saving : public ::testing::Test {
protected:
    // Declared before the program, so it is destroyed after it: the windows are gone by the time
    // the folder is removed.
    QTemporaryDir dir;
    Program p;
    QString mounted;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // A 64 KiB file system for the test, gone after it; empty where none can
    // be mounted (it takes root).
    QString MountSmallDisk()
    {
        const QString small = Path("small");
        QDir().mkpath(small);
        // Without root no mount is tried. `mounted` is set after the mount has succeeded, so
        // TearDown unmounts just what was really mounted. Callers have to test the result for
        // empty and skip, or they would write to the root folder.
        if (geteuid() != 0
            || !RunCommand(QStringLiteral("mount"),
                { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), small }))
            return {};
        mounted = small;
        return small;
    }
    void TearDown() override
    {
        // This runs before the members are destroyed. The folder is a mount point until umount has
        // finished, and QTemporaryDir could not remove it in that state.
        if (!mounted.isEmpty())
            RunCommand(QStringLiteral("umount"), { mounted });
    }
    // Opens `path` from the menu as a person would: a protected file with
    // the password "x".
    TEditForm* OpenFromMenu(const QString& path, bool protectedFile)
    {
        p.dialogs.openAnswers = { path };
        if (!protectedFile) {
            p.frame.Open1->trigger();
            return p.frame.ActiveEditor();
        }
        // The password form is modal and holds up the trigger below until it closes, so the code
        // that fills it in is handed over first. The password has to be "x", the first paragraph
        // of the protected files these tests build.
        WhenModal([](QWidget* modal) {
            auto* form = qobject_cast<TForm1*>(modal);
            form->LabeledEdit1->setText(QStringLiteral("x"));
            form->SpeedButton1->click();
        });
        p.frame.ifreliDosyaA1->trigger();
        return p.frame.ActiveEditor();
    }
    TEditForm* EditorWith(const QString& text)
    {
        TEditForm* editor = p.frame.NewEditor();
        editor->Editor->SetText(text);
        // Set after the text, so the window counts as changed whatever SetText does to the flag.
        // Tests that need an unchanged window clear it again themselves.
        editor->Editor->SetModified(true);
        return editor;
    }
};

TEST_F(Saving, UntitledOrdinaryAsksForANameAndWritesRtf)
{
    TEditForm* editor = EditorWith(QStringLiteral("ilk\n\nson"));
    // The name is given without an extension. The file, the caption and both paths below must all
    // carry ".txt".
    p.dialogs.saveAnswers = { Path("notlar") };
    editor->Save1->trigger();
    // The whole list is compared, so this also shows that no second question was put.
    EXPECT_EQ(p.dialogs.asked, QStringList { QStringLiteral("save|Normal Metin (*.txt)|*.txt") });
    EXPECT_TRUE(ReadBytes(Path("notlar.txt")).startsWith("{\\rtf1\\ansi\\ansicpg1254"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("notlar.txt"));
    EXPECT_EQ(editor->DocPath(), Path("notlar.txt"));
    EXPECT_EQ(editor->TargetPath(), Path("notlar.txt"));
    EXPECT_FALSE(editor->Editor->Modified());

    // A second edit reads the file back. The empty middle paragraph has to survive, and the breaks
    // typed as LF come back as CR LF.
    TRichEdit back;
    back.Lines().LoadFromFile(Path("notlar.txt"));
    EXPECT_EQ(back.Text(), QStringLiteral("ilk\r\n\r\nson"));
}

TEST_F(Saving, UntitledProtectedWritesTheKpzWithThePasswordFirst)
{
    TEditForm* editor = EditorWith(QStringLiteral("Sevgili Ayşe,\n\nnasılsın?"));
    UseProtectedMode(editor, QStringLiteral("Şifre1"));
    p.dialogs.saveAnswers = { Path("mektup") };
    editor->Save1->trigger();
    EXPECT_EQ(p.dialogs.asked, QStringList { QStringLiteral("save|Şifreli Dosya(.kpz)|*.kpz") });
    // The password takes the first paragraph of the payload and the text follows from the second,
    // with its empty paragraph kept as an empty string.
    EXPECT_EQ(PayloadLines(Path("mektup.kpz")),
        (QStringList { QStringLiteral("Şifre1"), QStringLiteral("Sevgili Ayşe,"), QString(),
            QStringLiteral("nasılsın?") }));
    // The password paragraph goes into the file alone: the text in the window must not gain it.
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("Sevgili Ayşe,\r\n\r\nnasılsın?"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("mektup.kpz"));
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_FALSE(QFileInfo::exists(Path("mektup.kpz.kpz")));
}

TEST_F(Saving, ProtectedFileLayout)
{
    // Long enough that the encoded payload runs over many lines, so the line length limit below is
    // really put to the test.
    TEditForm* editor = EditorWith(QString(300, u'ş'));
    UseProtectedMode(editor, QStringLiteral("x"));
    p.dialogs.saveAnswers = { Path("uzun.kpz") };
    editor->Save1->trigger();
    const QByteArray bytes = ReadBytes(Path("uzun.kpz"));
    ASSERT_TRUE(bytes.endsWith("\r\n`\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at LF leaves the CR at the end of a line, so the limit of 62 includes it and
    // leaves 61 characters of encoded text. The loop stops one short of the end because the last
    // piece is the empty one after the final line break.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r')) << i;
        ASSERT_LE(lines[i].size(), 62) << i;
        ASSERT_FALSE(lines[i].contains(' ')) << "zero is written as a backquote";
    }
}

// A new protected file is readable by its owner only; a replaced one keeps
// the mode it had. Ordinary documents get the usual mode.
TEST_F(Saving, FileModes)
{
    const auto mode = [](const QString& path) {
        // The mask drops the file type and keeps the permission bits. A file that cannot be
        // examined gives -1, which matches no mode, so a missing file fails the comparison.
        struct stat info { };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                       : -1;
    };
    // The usual mode depends on the umask: 0666 without the bits of 022 is 0644, the value
    // expected at the end. The mask belongs to the whole process, so the old one is put back for
    // the tests that follow.
    const mode_t oldMask = ::umask(022);
    TEditForm* editor = EditorWith(QStringLiteral("gizli metin"));
    UseProtectedMode(editor, QStringLiteral("x"));
    p.dialogs.saveAnswers = { Path("yeni") };
    editor->Saveas1->trigger();
    EXPECT_EQ(mode(Path("yeni.kpz")), 0600);

    WriteBytes(Path("eski.kpz"), "");
    // Mode 0640 is neither the 0600 of a new protected file nor the 0644 the umask would give.
    // Finding it after the save shows that it was taken over from the file that was replaced.
    ASSERT_TRUE(QFile::setPermissions(Path("eski.kpz"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    p.dialogs.saveAnswers = { Path("eski.kpz") };
    p.dialogs.replaceAnswers = { true };
    editor->Saveas1->trigger();
    EXPECT_EQ(mode(Path("eski.kpz")), 0640);

    // The same window goes on in the ordinary form under a new name, so the private mode must not
    // carry over from the protected saves before it.
    editor->RadioButton1->setChecked(true);
    p.dialogs.saveAnswers = { Path("duz") };
    editor->Saveas1->trigger();
    EXPECT_EQ(mode(Path("duz.txt")), 0644);
    ::umask(oldMask);
}

// A file another program changed after the window read or wrote it is not
// saved over without asking; No keeps the text in the window, unsaved.
struct ChangedCase {
    const char* name;
    bool protectedFile;
    // Whether the test writes to the file behind the window's back before the second save.
    bool changed;
    // The replies to the question about the change; empty where no question may come.
    std::vector<bool> answers;
    // Whether the file's bytes must differ after the save. The modified flag is expected to be the
    // opposite.
    bool written;
};

class ChangedOnDisk : public Saving, public ::testing::WithParamInterface<ChangedCase> { };

TEST_P(ChangedOnDisk, AsksBeforeSavingOver)
{
    const ChangedCase& c = GetParam();
    const QString path = Path(c.protectedFile ? "m.kpz" : "m.txt");
    // The first paragraph "x" is the password OpenFromMenu types, and "eski" is the text the
    // window then shows.
    WriteBytes(path, c.protectedFile ? Kpz("{\\rtf1 x\\par eski}") : QByteArray("eski"));
    TEditForm* editor = OpenFromMenu(path, c.protectedFile);
    ASSERT_NE(editor, nullptr);
    // This save brings the window's record of the file up to date with its own write. If it did
    // not, the second save would ask even in the unchanged case.
    editor->Save1->trigger(); // our own save is no change from outside
    ASSERT_TRUE(p.dialogs.asked.filter(QStringLiteral("yesno|")).isEmpty());

    editor->Editor->SetText(QStringLiteral("benim"));
    editor->Editor->SetModified(true);
    if (c.changed) {
        // Gives the modification time room to differ from that of the save just made, even where
        // file times are coarse.
        QThread::msleep(20);
        WriteBytes(path, "başkasının");
    }
    // Read after the outside change, so in the kept cases equal bytes mean that the other
    // program's text is still there, and not the text the window first opened.
    const QByteArray before = ReadBytes(path);
    p.dialogs.yesNoAnswers = { c.answers.begin(), c.answers.end() };
    editor->Save1->trigger();

    const QStringList asked = p.dialogs.asked.filter(QStringLiteral("yesno|"));
    // The earlier assertion found no such question, so the count belongs to the second save alone.
    ASSERT_EQ(asked.size(), c.changed ? 1 : 0);
    if (c.changed) {
        EXPECT_TRUE(asked[0].contains(path) && asked[0].contains(QStringLiteral("değiştirildi")))
            << asked[0].toStdString();
    }
    EXPECT_EQ(ReadBytes(path) != before, c.written);
    EXPECT_EQ(editor->Editor->Modified(), !c.written);
    // Whatever the answer, the window keeps its own text: No does not load the other program's
    // version.
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("benim"));
}

INSTANTIATE_TEST_SUITE_P(Saving, ChangedOnDisk,
    ::testing::Values(ChangedCase { "Unchanged", false, false, {}, true },
        ChangedCase { "ChangedKept", false, true, { false }, false },
        ChangedCase { "ChangedOverwritten", false, true, { true }, true },
        ChangedCase { "ProtectedChangedKept", true, true, { false }, false },
        ChangedCase { "ProtectedChangedOverwritten", true, true, { true }, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A file holding what cannot be kept: the first save asks, naming it; No
// writes nothing and leaves the text unsaved; Yes writes, and the window does
// not ask again. What is kept goes back into the file. A file with nothing
// lost never asks.
struct LossCase {
    const char* name;
    bool protectedFile;
    QByteArray body; // after the password paragraph of a protected file
    QString question; // empty: none
};

class NotKept : public Saving, public ::testing::WithParamInterface<LossCase> { };

TEST_P(NotKept, IsAskedAboutOnce)
{
    const LossCase& c = GetParam();
    const QString path = Path(c.protectedFile ? "word.kpz" : "word.txt");
    // The body brings the brace that closes the group opened here. In a protected case the text
    // before it supplies the RTF start and the password paragraph "x"; in an ordinary case the
    // body is the whole file.
    const QByteArray file = c.protectedFile ? Kpz("{\\rtf1 x\\par " + c.body) : c.body;
    WriteBytes(path, file);
    TEditForm* editor = OpenFromMenu(path, c.protectedFile);
    ASSERT_NE(editor, nullptr);
    // The list of questions grows over the whole test, so the counts below are totals and not the
    // questions of one save.
    const auto questions = [&] { return p.dialogs.asked.filter(QStringLiteral("yesno|")); };
    // Decodes a protected file first, so the same searches for RTF groups serve both forms.
    const auto written = [&] {
        const QByteArray bytes = ReadBytes(path);
        return c.protectedFile ? DecodeBytes(bytes) : bytes;
    };
    editor->Editor->SetModified(true);
    if (!c.question.isEmpty()) {
        p.dialogs.yesNoAnswers = { false };
        // Called directly instead of through the menu item because the result is checked too:
        // false when the user declines, true once the file is written.
        EXPECT_FALSE(editor->Save1Click());
        EXPECT_EQ(questions(), QStringList { QStringLiteral("yesno|") + c.question });
        // Compared with the original bytes, so No must leave even the parts the window cannot keep
        // untouched.
        EXPECT_EQ(ReadBytes(path), file);
        EXPECT_TRUE(editor->Editor->Modified());
        p.dialogs.yesNoAnswers = { true };
    }
    EXPECT_TRUE(editor->Save1Click());
    EXPECT_FALSE(editor->Editor->Modified());
    // The header and the footnote are carried through the save although the question is about
    // other content. The page width is among what the question announces as lost, so it must be
    // gone.
    EXPECT_TRUE(written().contains("{\\header ust}")) << written().toStdString();
    EXPECT_TRUE(written().contains("{\\footnote dip}")) << written().toStdString();
    EXPECT_FALSE(written().contains("paperw"));

    // Marked changed again so that a further save has something to write; the answer given before
    // must still hold for this window.
    editor->Editor->SetModified(true);
    EXPECT_TRUE(editor->Save1Click());
    // The two questions are the one answered No and the one answered Yes. The third save adds
    // none.
    EXPECT_EQ(questions().size(), c.question.isEmpty() ? 0 : 2);
}

// The first bullet answers to \paperw11906 in the cases below and the second to the PAGE field.
// The header and the footnote are kept, so they are not listed. The order of the bullets matters,
// since the whole string is compared.
const QString kLossQuestion
    = QStringLiteral("Bu dosyadaki şunlar Yazmira'da tutulamıyor ve kaydedilince kaybolacak:\n\n"
                     "• sayfa düzeni\n• alan kodları\n\nYine de kaydedilsin mi?");

// The first two rows hold the same content, once as a plain RTF file and once behind a password
// paragraph, and must ask the same question. The last row leaves out the page width and the field
// and adds hidden text, which counts as kept, so its question is empty and no dialog may appear.
INSTANTIATE_TEST_SUITE_P(Saving, NotKept,
    ::testing::Values(LossCase { "Ordinary", false,
                          "{\\rtf1\\paperw11906{\\header ust}a{\\footnote dip}"
                          "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}",
                          kLossQuestion },
        LossCase { "Protected", true,
            "\\paperw11906{\\header ust}a{\\footnote dip}"
            "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}",
            kLossQuestion },
        LossCase { "NothingLost", false, "{\\rtf1{\\header ust}a{\\footnote dip}{\\v gizli}\\par}",
            QString() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, LoadedTxtSavedProtectedWritesTheKpzBesideItAndBack)
{
    WriteBytes(Path("a.txt"), "eski metin");
    TEditForm* editor = p.frame.NewEditor();
    editor->LoadDocument(Path("a.txt"));
    editor->Editor->SetText(QStringLiteral("yeni metin"));
    UseProtectedMode(editor, QStringLiteral("gizli"));
    editor->Save1->trigger();
    // Nothing is asked because no a.kpz exists yet, and the name follows from a.txt by changing
    // the extension.
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
    EXPECT_EQ(PayloadLines(Path("a.kpz")),
        (QStringList { QStringLiteral("gizli"), QStringLiteral("yeni metin") }));
    // Saving in the other form leaves the file the text came from as it was, so both now exist
    // side by side with different text.
    EXPECT_EQ(ReadBytes(Path("a.txt")), "eski metin");
    // The window names the file it wrote.
    EXPECT_EQ(editor->State().BoundFile(), Path("a.kpz"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("a.kpz"));

    // Back to the ordinary form. The file a.txt exists, but this window has read it itself, so it
    // is written again without the question that another document's file would bring.
    editor->RadioButton1->setChecked(true);
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
    TRichEdit back;
    back.Lines().LoadFromFile(Path("a.txt"));
    EXPECT_EQ(back.Text(), QStringLiteral("yeni metin"));
    EXPECT_EQ(editor->State().BoundFile(), Path("a.txt"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("a.txt"));
    // The protected file keeps its content while the window moves its binding back to the text
    // file.
    EXPECT_EQ(PayloadLines(Path("a.kpz")),
        (QStringList { QStringLiteral("gizli"), QStringLiteral("yeni metin") }));
}

// Switching the form sends Save to the name with the other extension. A file
// there that the window never read or wrote is another document: it is
// replaced only when the user agrees, exactly as Save As asks.
struct SwitchCase {
    const char* name;
    bool fromProtected; // opened from notlar.kpz and switched to the ordinary form
    // Whether a file with the target's name exists that this window has neither read nor written.
    bool otherExists;
    std::vector<bool> replaceAnswers;
};

class FormSwitch : public Saving, public ::testing::WithParamInterface<SwitchCase> { };

TEST_P(FormSwitch, AsksBeforeReplacingAnotherFile)
{
    const SwitchCase& c = GetParam();
    // The target is the source's name with the other extension: notlar.kpz leads to notlar.txt,
    // and rapor.txt to rapor.kpz.
    const QString source = c.fromProtected ? Path("notlar.kpz") : Path("rapor.txt");
    const QString target = c.fromProtected ? Path("notlar.txt") : Path("rapor.kpz");
    WriteBytes(
        source, c.fromProtected ? Kpz("{\\rtf1 x\\par gizli metin\\par}") : QByteArray("rapor"));
    TEditForm* editor = OpenFromMenu(source, c.fromProtected);
    ASSERT_NE(editor, nullptr);
    // Opening a protected file leaves the window in the protected form, so the way back needs just
    // the radio button. The way there needs a password as well, or the save would be refused.
    if (c.fromProtected)
        editor->RadioButton1->setChecked(true);
    else
        UseProtectedMode(editor, QStringLiteral("x"));
    // Put there after the source was opened and before the save. Its content is not a document of
    // either form, so it is easy to recognise if it survives.
    if (c.otherExists)
        WriteBytes(target, "başka bir belge");
    editor->Editor->SetText(QStringLiteral("yeni"));
    editor->Editor->SetModified(true);
    // Kept for the No case, where the caption must still name the old file.
    const QString caption = editor->windowTitle();
    // Opening the source has already recorded its dialog. Clearing the list lets the comparison
    // below cover the save alone.
    p.dialogs.asked.clear();
    p.dialogs.replaceAnswers = { c.replaceAnswers.begin(), c.replaceAnswers.end() };
    editor->Save1->trigger();

    // The target is named in full, and neither a name dialog nor any other question may stand
    // beside it.
    EXPECT_EQ(p.dialogs.asked,
        c.otherExists ? QStringList { QStringLiteral("replace|") + target } : QStringList {});
    // The order of the two conditions matters: the rows without another file have no answers, and
    // front() on an empty vector is undefined.
    const bool written = !c.otherExists || c.replaceAnswers.front();
    if (!written) {
        EXPECT_EQ(ReadBytes(target), "başka bir belge");
        EXPECT_TRUE(editor->Editor->Modified());
        EXPECT_EQ(editor->windowTitle(), caption);
        return;
    }
    EXPECT_NE(ReadBytes(target), "başka bir belge");
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(editor->windowTitle(), QFileInfo(target).fileName());
    // The binding moves to the target once it has been written, which is what lets the next save
    // go there without a question.
    EXPECT_EQ(editor->State().BoundFile(), target);
    // The window wrote it: the next save does not ask again.
    p.dialogs.asked.clear();
    editor->Editor->SetModified(true);
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty()) << p.dialogs.asked.join(u' ').toStdString();
    EXPECT_FALSE(editor->Editor->Modified());
}

INSTANTIATE_TEST_SUITE_P(Saving, FormSwitch,
    ::testing::Values(SwitchCase { "ToProtectedNoOtherFile", false, false, {} },
        SwitchCase { "ToProtectedKeptOnNo", false, true, { false } },
        SwitchCase { "ToProtectedReplacedOnYes", false, true, { true } },
        SwitchCase { "ToOrdinaryNoOtherFile", true, false, {} },
        SwitchCase { "ToOrdinaryKeptOnNo", true, true, { false } },
        SwitchCase { "ToOrdinaryReplacedOnYes", true, true, { true } }),
    [](const auto& info) { return std::string(info.param.name); });

// A protected file the window wrote is never written over in clear: the
// ordinary form goes to the ".txt" beside it.
TEST_F(Saving, ProtectedFileIsNotOverwrittenInClear)
{
    TEditForm* editor = EditorWith(QStringLiteral("gizli metin"));
    UseProtectedMode(editor, QStringLiteral("x"));
    p.dialogs.saveAnswers = { Path("kasa") };
    editor->Save1->trigger();
    ASSERT_EQ(PayloadLines(Path("kasa.kpz")),
        (QStringList { QStringLiteral("x"), QStringLiteral("gizli metin") }));
    editor->RadioButton1->setChecked(true);
    // No name is scripted for this save. The window derives kasa.txt from the kasa.kpz it is bound
    // to, so the protected file is not touched.
    editor->Save1->trigger();
    EXPECT_EQ(PayloadLines(Path("kasa.kpz")),
        (QStringList { QStringLiteral("x"), QStringLiteral("gizli metin") }));
    EXPECT_TRUE(ReadBytes(Path("kasa.txt")).startsWith("{\\rtf1"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("kasa.txt"));
}

// A new password is a change the file does not hold yet.
TEST_F(Saving, TypedPasswordMarksTheDocumentChanged)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    // EditorWith leaves the window marked as changed. The flag is cleared so that the typed
    // password is what sets it.
    editor->Editor->SetModified(false);
    UseProtectedMode(editor, QString());
    EXPECT_FALSE(editor->Editor->Modified()) << "set from code, not typed";
    // These are key events to the field itself, unlike UseProtectedMode, which sets the text from
    // code and must leave the flag alone.
    QTest::keyClicks(editor->Edit2, QStringLiteral("yeni"));
    EXPECT_TRUE(editor->Editor->Modified());
}

// A document read as plain text is written back as plain text, in the
// encoding and line ends it was read with, while it has no formatting; once
// formatting was added, saving asks once which form to keep.
struct PlainCase {
    const char* name;
    QByteArray file;
    QString typed; // at the start of the text
    bool bold; // the whole text made bold first
    // The replies to the question about formatting; empty where no formatting was added and
    // nothing may be asked.
    std::vector<Answer> answers;
    QByteArray written; // empty: RTF
};

class PlainText : public Saving, public ::testing::WithParamInterface<PlainCase> { };

TEST_P(PlainText, StaysPlainUnlessTheUserKeepsTheFormatting)
{
    const PlainCase& c = GetParam();
    const QString path = Path("liste.txt");
    WriteBytes(path, c.file);
    TEditForm* editor = OpenFromMenu(path, false);
    ASSERT_NE(editor, nullptr);
    // The caret is at the start of a freshly opened document, so the typed text lands before the
    // first character, as the expected bytes show.
    editor->Editor->setFocus();
    Type(editor->Editor, c.typed);
    if (c.bold) {
        // The attributes go to the selection, so the whole text is selected first. The font is the
        // edit's own with the weight changed.
        editor->Editor->SelectAll();
        QFont bold = editor->Editor->font();
        bold.setBold(true);
        editor->Editor->SetSelAttributes(bold, QColor());
    }
    p.dialogs.confirmAnswers = { c.answers.begin(), c.answers.end() };
    editor->Save1->trigger();

    // There must be as many questions as scripted replies, so neither an extra question nor an
    // unused reply goes unnoticed.
    EXPECT_EQ(p.dialogs.asked.filter(QStringLiteral("confirm|")).size(), c.answers.size());
    // Cancel is settled here, before `written` is looked at. That row leaves `written` empty,
    // which in the other rows stands for RTF.
    const bool cancelled = !c.answers.empty() && c.answers.front() == Answer::Cancel;
    if (cancelled) {
        EXPECT_EQ(ReadBytes(path), c.file);
        EXPECT_TRUE(editor->Editor->Modified());
        return;
    }
    // Run after both saves, because the second one must give the same form as the first.
    const auto check = [&] {
        if (c.written.isEmpty())
            EXPECT_TRUE(ReadBytes(path).startsWith("{\\rtf1")) << ReadBytes(path).toStdString();
        else
            EXPECT_EQ(ReadBytes(path), c.written);
    };
    check();
    // Asked once: the next save keeps the form chosen.
    Type(editor->Editor, QString());
    // The empty string typed above sends no keys. The flag is set by hand so that the save has
    // work to do while the expected bytes stay the same.
    editor->Editor->SetModified(true);
    editor->Save1->trigger();
    EXPECT_EQ(p.dialogs.asked.filter(QStringLiteral("confirm|")).size(), c.answers.size());
    check();
}

// The typed text must come out in the file's own encoding and line ends: "x\n" in the CR LF file
// becomes "x\r\n" after the byte order mark, and ş in the Windows-1254 file becomes the byte FE.
// Several literals are split after an escape because a hex escape takes in every hex digit that
// follows it: "\xE7ek" would read the e as part of the number. The row answered No types "x" and
// then makes the text bold, so "xdüz\n" shows that the text is kept and the weight dropped.
INSTANTIATE_TEST_SUITE_P(Saving, PlainText,
    ::testing::Values(PlainCase { "Utf8Lf", "satır bir\nçiçek\n", QStringLiteral("x"), false, {},
                          "xsatır bir\nçiçek\n" },
        PlainCase { "Utf8BomCrLf",
            "\xEF\xBB\xBF"
            "a\r\nb",
            QStringLiteral("x\n"), false, {},
            "\xEF\xBB\xBF"
            "x\r\na\r\nb" },
        PlainCase { "Windows1254Cr",
            "\xE7i\xE7"
            "ek\rg\xFCl",
            QStringLiteral("ş"), false, {},
            "\xFE\xE7i\xE7"
            "ek\rg\xFCl" },
        // A byte the page leaves undefined comes back as it was.
        PlainCase { "Windows1254UndefinedByte", "g\xFCl\x81", QStringLiteral("x"), false, {},
            "xg\xFCl\x81" },
        // A letter the old page lacks: the text is not lost, it goes out as UTF-8.
        PlainCase { "Windows1254CannotHoldIt", "g\xFCl", QStringLiteral("ł"), false, {}, "łgül" },
        PlainCase {
            "BraceIsNotRtf", "{ \"a\": 1 }\n", QStringLiteral(" "), false, {}, " { \"a\": 1 }\n" },
        PlainCase { "FormattingKeptOnYes", "düz\n", QString(), true, { Answer::Yes }, {} },
        PlainCase { "PlainKeptOnNo", "düz\n", QStringLiteral("x"), true, { Answer::No }, "xdüz\n" },
        PlainCase { "CancelWritesNothing", "düz\n", QString(), true, { Answer::Cancel }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, RtfAndNewDocumentsStayRtf)
{
    // The file starts with \rtf1, so it is read as RTF and \'fc is ü. It has no \ansicpg1254, so
    // finding that afterwards shows that the file was really written again.
    WriteBytes(Path("belge.txt"), "{\\rtf1\\ansi d\\'fcz\\par}");
    TEditForm* opened = OpenFromMenu(Path("belge.txt"), false);
    opened->Editor->SetModified(true);
    opened->Save1->trigger();
    EXPECT_TRUE(ReadBytes(Path("belge.txt")).startsWith("{\\rtf1\\ansi\\ansicpg1254"));

    TEditForm* fresh = EditorWith(QStringLiteral("yeni"));
    p.dialogs.saveAnswers = { Path("yeni") };
    fresh->Save1->trigger();
    EXPECT_TRUE(ReadBytes(Path("yeni.txt")).startsWith("{\\rtf1\\ansi\\ansicpg1254"));
    // The question about keeping the formatting belongs to documents read as plain text. Neither
    // an RTF file nor a new document brings it.
    EXPECT_TRUE(p.dialogs.asked.filter(QStringLiteral("confirm|")).isEmpty());
}

// Save As settles the name it will write (the extension appended only when
// missing), then asks about replacing exactly that file, once.
struct SaveAsCase {
    const char* name;
    bool protectedMode;
    const char* existing; // a file already there
    // What the name dialog returns, with or without an extension.
    const char* typed;
    std::vector<bool> replaceAnswers;
    const char* asked; // the file asked about, or nullptr
    const char* written; // the file written, or nullptr
};

class SaveAs : public Saving, public ::testing::WithParamInterface<SaveAsCase> { };

TEST_P(SaveAs, AsksAboutTheFileItWritesAndOnlyThat)
{
    const SaveAsCase& c = GetParam();
    WriteBytes(Path(c.existing), "eski");
    TEditForm* editor = EditorWith(QStringLiteral("yeni"));
    if (c.protectedMode)
        UseProtectedMode(editor, QStringLiteral("x"));
    // One name is scripted. When No brings the dialog back, the list is used up, and that counts
    // as cancelling.
    p.dialogs.saveAnswers = { Path(c.typed) };
    p.dialogs.replaceAnswers = { c.replaceAnswers.begin(), c.replaceAnswers.end() };
    editor->Saveas1->trigger();

    // The name dialogs are recorded in the same list, so the replace questions are picked out
    // before they are compared.
    const QStringList replaceQuestions = p.dialogs.asked.filter(QStringLiteral("replace|"));
    if (c.asked != nullptr)
        EXPECT_EQ(replaceQuestions, QStringList { QStringLiteral("replace|") + Path(c.asked) });
    else
        EXPECT_TRUE(replaceQuestions.isEmpty()) << replaceQuestions.join(u' ').toStdString();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    if (c.written == nullptr) {
        // No: the name is asked for again, the one typed already there;
        // cancelling that writes nothing.
        EXPECT_EQ(p.dialogs.asked.filter(QStringLiteral("save|")).size(), 2);
        // The first dialog opens empty because the document is untitled. The second is given the
        // name as it was typed, so "rapor.v2" comes back without the ".txt" that was added to it
        // for the question.
        EXPECT_EQ(p.dialogs.savePresets, (QStringList { QString(), Path(c.typed) }));
        EXPECT_EQ(files, QStringList { QString::fromUtf8(c.existing) });
        EXPECT_TRUE(editor->Editor->Modified());
        // A refused name must not stick: the document is as untitled as before.
        EXPECT_EQ(editor->DocPath(), Document::kUntitled);
    } else {
        EXPECT_TRUE(QFileInfo::exists(Path(c.written))) << files.join(u' ').toStdString();
        EXPECT_EQ(editor->DocPath(), Path(c.written));
        // Compared as strings, because two const char pointers would compare addresses and not
        // names. Where another name was written, the file that was already there must be
        // untouched.
        if (QString::fromUtf8(c.written) != QString::fromUtf8(c.existing)) {
            EXPECT_EQ(ReadBytes(Path(c.existing)), "eski");
        }
    }
}

// The ending ".v2" is not the one the form needs, so "rapor.v2" becomes "rapor.v2.txt" and the
// question names that file. In the protected form "notlar.txt" becomes "notlar.txt.kpz"; the
// existing notlar.txt is not going to be written, so nothing is asked about it.
INSTANTIATE_TEST_SUITE_P(Saving, SaveAs,
    ::testing::Values(
        SaveAsCase { "SameNameReplacedOnYes", false, "a.txt", "a.txt", { true }, "a.txt", "a.txt" },
        SaveAsCase { "SameNameKeptOnNo", false, "a.txt", "a.txt", { false }, "a.txt", nullptr },
        SaveAsCase { "DottedNameAskedWithItsExtension", false, "rapor.v2.txt", "rapor.v2",
            { false }, "rapor.v2.txt", nullptr },
        SaveAsCase { "BareNameAskedWithItsExtension", true, "mektup.kpz", "mektup", { true },
            "mektup.kpz", "mektup.kpz" },
        SaveAsCase { "OtherExtensionNotAskedAbout", true, "notlar.txt", "notlar.txt", {}, nullptr,
            "notlar.txt.kpz" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, CancelledSaveAsWritesNothing)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    // No name is scripted, so the dialog comes back cancelled. The document must keep its untitled
    // mark and its changed flag, and the folder must stay empty.
    editor->Saveas1->trigger();
    EXPECT_EQ(editor->DocPath(), QStringLiteral("Adsız"));
    EXPECT_TRUE(editor->Editor->Modified());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// --- the save prompt ---------------------------------------------------------

struct PromptCase {
    const char* name;
    std::vector<Answer> answers;
    // Whether the name dialog gets a name or comes back cancelled.
    bool nameGiven;
    bool closes;
    bool written;
};

class SavePrompt : public Saving, public ::testing::WithParamInterface<PromptCase> { };

TEST_P(SavePrompt, AnswersDecide)
{
    // The guarded pointer goes null when the window is destroyed. That tells a closed window from
    // one kept open, where a plain pointer would be left dangling.
    QPointer<TEditForm> editor = EditorWith(QStringLiteral("değişti"));
    p.dialogs.confirmAnswers = { GetParam().answers.begin(), GetParam().answers.end() };
    if (GetParam().nameGiven)
        p.dialogs.saveAnswers = { Path("kayit") };
    editor->Close1->trigger();
    Settle();
    // value(0) gives an empty string when nothing was asked, so a missing prompt fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(p.dialogs.asked.value(0),
        QStringLiteral("confirm|Adsız içindeki değişiklikler kaydedilsin mi?"));
    EXPECT_EQ(editor.isNull(), GetParam().closes);
    EXPECT_EQ(QFileInfo::exists(Path("kayit.txt")), GetParam().written);
    if (!GetParam().closes) {
        EXPECT_EQ(editor->Editor->Text(), QStringLiteral("değişti"));
    }
}

// Cancel and No have a name ready as well, so a file would appear if either went on to save. In
// the last row Yes is followed by a cancelled name dialog: the text has not been saved, so the
// window must stay open as if the prompt itself had been cancelled.
INSTANTIATE_TEST_SUITE_P(Saving, SavePrompt,
    ::testing::Values(PromptCase { "Cancel", { Answer::Cancel }, true, false, false },
        PromptCase { "No", { Answer::No }, true, true, false },
        PromptCase { "Yes", { Answer::Yes }, true, true, true },
        PromptCase { "YesThenCancelledSaveAs", { Answer::Yes }, false, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, UnmodifiedWindowClosesWithoutAsking)
{
    QPointer<TEditForm> editor = p.frame.NewEditor();
    editor->Editor->SetText(QStringLiteral("yüklenmiş"));
    // The flag decides, not the text: the window holds text but counts as unchanged, so closing it
    // loses nothing that needs a question.
    editor->Editor->SetModified(false);
    editor->Close1->trigger();
    Settle();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
}

// A protected document is never written without its password, whichever
// way the save comes: the user is told, nothing is written, the window
// stays with the keyboard in the password field.
enum class Way { SaveItem, SaveKey, SaveAsItem, SaveAsKey, KeyAfterMenu, Prompt, FrameClose, Exit };

struct NoPasswordCase {
    Way way;
    // RadioButton3 when true and RadioButton2 when false; both forms need a password.
    bool strongForm;
    bool bound; // to a protected file on disk, rather than untitled
};

class NoPassword : public Saving, public ::testing::WithParamInterface<NoPasswordCase> { };

TEST_P(NoPassword, IsSaidAndNothingIsWritten)
{
    const NoPasswordCase& c = GetParam();
    strong::SetSaveKdf({ 1, 8 });
    // The setting is not part of the fixture and would carry over into later tests. The guard puts
    // the default back even when a failed assertion leaves the test early.
    const auto restore = qScopeGuard([] { strong::SetSaveKdf(strong::kDefaultKdf); });
    const QString kpz = Path("eski.kpz");
    const QByteArray old = Kpz("{\\rtf1 x\\par eski}");
    QPointer<TEditForm> editor = EditorWith(QStringLiteral("metin"));
    if (c.bound) {
        WriteBytes(kpz, old);
        // The window is bound to the file without opening it through the menu. That route would go
        // through the password form, while this test needs the password field to stay empty.
        Document state = Document::Opened(kpz);
        state.NoteFile(kpz, true);
        editor->Bind(*editor->Editor, state);
        editor->Editor->SetModified(true);
    }
    (c.strongForm ? editor->RadioButton3 : editor->RadioButton2)->setChecked(true);
    ASSERT_TRUE(editor->Edit2->text().isEmpty());
    // The keyboard starts in the text, so finding it in the password field at the end shows that
    // the refused save moved it there.
    editor->Editor->setFocus();
    QPointer<TEditForm> other;
    if (c.way == Way::Exit) {
        // A second changed window, put in front so that Exit asks about it first. It is answered
        // No and the one under test Yes. The refused save then has to stop the whole exit, and the
        // second window must still be open although its changes were given up.
        other = EditorWith(QStringLiteral("başka"));
        p.frame.ActivateEditor(other);
    }
    // A name is ready although none may be asked for. A save that got that far would leave a file
    // in the folder, and the listing below would show it.
    p.dialogs.saveAnswers = { Path("bos") };
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        // Sent to the widget that has the keyboard, as a real key press would be, so the shortcut
        // has to work from the text itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, modifiers);
    };
    switch (c.way) {
    case Way::SaveItem:
        editor->Save1->trigger();
        break;
    case Way::SaveKey:
        press(Qt::ControlModifier);
        break;
    case Way::SaveAsItem:
        editor->Saveas1->trigger();
        break;
    case Way::SaveAsKey:
        press(Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Way::KeyAfterMenu:
        // The menu greys its items; the keys still say what is missing.
        editor->File1->popup(editor->mapToGlobal(QPoint()));
        // The menu has just been opened, and without a password its Save item is disabled, so the
        // item cannot be used to report what is missing. The shortcut has to do that.
        EXPECT_FALSE(editor->Save1->isEnabled());
        editor->File1->close();
        Settle();
        // Closing the menu does not by itself guarantee that the frame is active again. The key
        // press needs a focused widget, so the frame is activated and the text focused before it
        // is sent.
        QApplication::setActiveWindow(&p.frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p.frame));
        editor->Editor->setFocus();
        press(Qt::ControlModifier);
        break;
    case Way::Prompt:
        p.dialogs.confirmAnswers = { Answer::Yes };
        editor->Close1->trigger();
        break;
    case Way::FrameClose:
        p.dialogs.confirmAnswers = { Answer::Yes };
        // Closes the widget that holds the editor, not the editor through its own menu item, and
        // must meet the same prompt and the same refusal.
        editor->parentWidget()->close();
        break;
    case Way::Exit:
        p.dialogs.confirmAnswers = { Answer::No, Answer::Yes };
        p.frame.Exit1->trigger();
        break;
    }
    Settle();

    ASSERT_FALSE(editor.isNull()) << "the window stays";
    const QStringList messages = p.dialogs.asked.filter(QStringLiteral("message|"));
    // One message and no more, even on the ways that pass through the save prompt first.
    EXPECT_EQ(messages,
        QStringList { QStringLiteral("message|Şifre girilmedi. Şifreli kaydetmek için önce şifre "
                                     "kutusuna bir şifre yazın.") });
    EXPECT_TRUE(p.dialogs.asked.filter(QStringLiteral("save|")).isEmpty()) << "no name asked";
    EXPECT_TRUE(p.dialogs.Errors().isEmpty());
    // An untitled document must leave the folder empty. A bound one leaves its old file as the
    // single entry, so a temporary file would show up too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
        c.bound ? QStringList { QStringLiteral("eski.kpz") } : QStringList {});
    if (c.bound) {
        EXPECT_EQ(ReadBytes(kpz), old);
    }
    EXPECT_TRUE(editor->Editor->Modified());
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));
    EXPECT_EQ(QApplication::focusWidget(), editor->Edit2);
    if (c.way == Way::Exit) {
        EXPECT_TRUE(p.frame.isVisible());
        EXPECT_FALSE(other.isNull());
    }
}

std::vector<NoPasswordCase> NoPasswordCases()
{
    std::vector<NoPasswordCase> cases;
    for (const Way way : { Way::SaveItem, Way::SaveKey, Way::SaveAsItem, Way::SaveAsKey,
             Way::KeyAfterMenu, Way::Prompt, Way::FrameClose, Way::Exit }) {
        // Eight ways, two forms and two kinds of binding give 32 cases.
        for (const bool strongForm : { false, true }) {
            for (const bool bound : { false, true })
                cases.push_back({ way, strongForm, bound });
        }
    }
    return cases;
}

std::string NoPasswordName(const ::testing::TestParamInfo<NoPasswordCase>& info)
{
    // Indexed by the value of Way, so the order must follow the enum. A new way needs an entry
    // here and in the list in NoPasswordCases; with the entry missing, the index would run past
    // the array.
    static const char* const ways[] = { "SaveItem", "SaveKey", "SaveAsItem", "SaveAsKey",
        "KeyAfterMenu", "Prompt", "FrameClose", "Exit" };
    return std::string(ways[int(info.param.way)]) + (info.param.strongForm ? "Strong" : "OldForm")
        + (info.param.bound ? "Bound" : "Untitled");
}

INSTANTIATE_TEST_SUITE_P(
    Saving, NoPassword, ::testing::ValuesIn(NoPasswordCases()), NoPasswordName);

TEST_F(Saving, ExitStopsAtTheFirstCancel)
{
    TEditForm* first = EditorWith(QStringLiteral("bir"));
    TEditForm* second = EditorWith(QStringLiteral("iki"));
    (void)first;
    (void)second;
    // A single reply for two changed windows: the first Cancel has to end the exit, so the second
    // window is not asked about and both stay open.
    p.dialogs.confirmAnswers = { Answer::Cancel };
    p.frame.Exit1->trigger();
    Settle();
    EXPECT_EQ(p.dialogs.asked.size(), 1);
    EXPECT_EQ(p.WindowCount(), 2);
    EXPECT_TRUE(p.frame.isVisible());

    p.dialogs.asked.clear();
    // The exit starts over from the beginning. The cancelled attempt has settled nothing, so both
    // windows are asked about again, and after two times No the frame closes.
    p.dialogs.confirmAnswers = { Answer::No, Answer::No };
    p.frame.Exit1->trigger();
    EXPECT_EQ(p.dialogs.asked.size(), 2);
    EXPECT_FALSE(p.frame.isVisible());
}

// Two untitled windows are told apart in the prompt; the document path
// stays the untitled mark.
TEST_F(Saving, PromptNamesTheUntitledWindowByItsCaption)
{
    EditorWith(QStringLiteral("bir"));
    // The first window has the caption "Adsız", so this one becomes "Adsız 2". The prompt uses the
    // caption, while the path is the same untitled mark in both.
    TEditForm* second = EditorWith(QStringLiteral("iki"));
    p.dialogs.confirmAnswers = { Answer::Cancel };
    second->Close1->trigger();
    EXPECT_EQ(p.dialogs.asked,
        QStringList { QStringLiteral("confirm|Adsız 2 içindeki değişiklikler kaydedilsin mi?") });
    EXPECT_EQ(second->DocPath(), QStringLiteral("Adsız"));
}

// On Exit each changed document comes to the front before it is asked
// about, the topmost first; an unchanged one is not asked about.
TEST_F(Saving, ExitBringsEachDocumentItAsksAboutToTheFront)
{
    TEditForm* first = EditorWith(QStringLiteral("bir"));
    TEditForm* second = EditorWith(QStringLiteral("iki"));
    p.frame.NewEditor();
    TEditForm* fourth = EditorWith(QStringLiteral("dört"));
    // The windows were made in the order first, second, an unchanged one, fourth. Bringing the
    // second to the front makes the order from the top second, fourth, unchanged, first. The
    // unchanged one is passed over, which leaves the sequence expected below.
    p.frame.ActivateEditor(second);
    QList<TEditForm*> inFront;
    // Runs while a question is open and notes which window is in front at that moment. Looking
    // after the exit would be too late to tell.
    p.dialogs.whileConfirming = [&](const QString&) { inFront << p.frame.ActiveEditor(); };
    p.dialogs.confirmAnswers = { Answer::No, Answer::No, Answer::No };
    p.frame.Exit1->trigger();
    EXPECT_EQ(inFront, (QList<TEditForm*> { second, fourth, first }));
    ASSERT_EQ(p.dialogs.asked.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The caption comes from the window that was in front for that question, so the question
        // and the window shown must belong together.
        EXPECT_EQ(p.dialogs.asked[i],
            QStringLiteral("confirm|%1 içindeki değişiklikler kaydedilsin mi?")
                .arg(inFront[i]->windowTitle()));
    }
    EXPECT_FALSE(p.frame.isVisible());
}

// --- faults: the old file survives and the user is told --------------------

TEST_F(Saving, MissingFolderIsReported)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    // The folder "yok" does not exist, and saving must not create it. The error names the path
    // with the extension already added.
    p.dialogs.saveAnswers = { Path("yok/notlar") };
    editor->Save1->trigger();
    EXPECT_EQ(p.dialogs.Errors(),
        QStringList { QStringLiteral("error|Cannot create file %1: No such file or directory.")
                          .arg(QDir::toNativeSeparators(Path("yok/notlar.txt"))) });
    EXPECT_TRUE(editor->Editor->Modified());
}

TEST_F(Saving, FolderAsTargetIsReported)
{
    for (const bool protectedMode : { false, true }) {
        // A folder already has the name the save will arrive at, k.txt or k.kpz, so the file
        // cannot be put there.
        ASSERT_TRUE(QDir(dir.path())
                        .mkpath(protectedMode ? QStringLiteral("k.kpz") : QStringLiteral("k.txt")));
        TEditForm* editor = EditorWith(QStringLiteral("metin"));
        if (protectedMode)
            UseProtectedMode(editor, QStringLiteral("x"));
        // Both rounds use the same program and its list of dialogs. Without clearing it, the
        // second round would count the first one's error as well.
        p.dialogs.asked.clear();
        p.dialogs.saveAnswers = { Path("k") };
        editor->Save1->trigger();
        EXPECT_EQ(p.dialogs.Errors().size(), 1) << protectedMode;
        EXPECT_TRUE(editor->Editor->Modified()) << protectedMode;
        EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));
    }
}

TEST_F(Saving, FullDiskKeepsTheOldFile)
{
    const QString small = MountSmallDisk();
    if (small.isEmpty())
        GTEST_SKIP() << "a small file system cannot be mounted here (it takes root)";
    const QString target = small + QStringLiteral("/eski.txt");
    const QString kpz = small + QStringLiteral("/eski.kpz");
    WriteBytes(target, "eski metin");
    // These bytes are just compared after the failed save; the test does not open them as a
    // document.
    WriteBytes(kpz, "#86)C\r\n`\r\n");

    QString big;
    // The 4000 lines come to about 119,000 characters, well over the 65,536 bytes of the small
    // disk, so the new version cannot fit.
    for (int i = 0; i < 4000; ++i)
        big += QStringLiteral("satır %1 çok uzun bir metin\n").arg(i);
    TEditForm* editor = EditorWith(big);
    Document state = Document::Opened(target);
    // Tells the window that the protected file is known to it. After the switch of form, the save
    // then goes on to the disk instead of stopping to ask about replacing another document.
    state.NoteFile(kpz, true);
    editor->Bind(*editor->Editor, state);
    editor->Editor->SetModified(true);
    editor->Save1->trigger();
    EXPECT_EQ(p.dialogs.Errors().size(), 1);
    EXPECT_EQ(ReadBytes(target), "eski metin");
    EXPECT_TRUE(editor->Editor->Modified());

    UseProtectedMode(editor, QStringLiteral("x"));
    editor->Save1->trigger();
    // The errors add up over the test: one from the ordinary save and one from the protected save.
    EXPECT_EQ(p.dialogs.Errors().size(), 2);
    EXPECT_EQ(ReadBytes(kpz), "#86)C\r\n`\r\n");
    EXPECT_TRUE(editor->Editor->Modified());
}

// A small document fits the file's write buffer: the disk is written only
// when the file is closed, and a failure there must still be reported, the
// name left untouched.
class FullDiskSmallSave : public Saving, public ::testing::WithParamInterface<int> { };

TEST_P(FullDiskSmallSave, IsReportedAndWritesNothing)
{
    const QString small = MountSmallDisk();
    if (small.isEmpty())
        GTEST_SKIP() << "a small file system cannot be mounted here (it takes root)";
    // Every block taken.
    RunCommand(QStringLiteral("dd"),
        { QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + small + QStringLiteral("/dolu"),
            QStringLiteral("bs=4k") });
    strong::SetSaveKdf({ 1, 8 });
    TEditForm* editor = EditorWith(QStringLiteral("kısa metin"));
    const QList<QRadioButton*> modes { editor->RadioButton1, editor->RadioButton2,
        editor->RadioButton3 };
    // The parameter counts from 1, so 1, 2 and 3 choose the ordinary form and the two protected
    // ones. The password is filled in for the three alike, so a protected save is not refused
    // before it reaches the disk.
    modes[GetParam() - 1]->setChecked(true);
    editor->Edit2->setText(QStringLiteral("x"));
    p.dialogs.saveAnswers = { small + QStringLiteral("/yeni") };
    editor->Saveas1->trigger();
    EXPECT_EQ(p.dialogs.Errors().size(), 1);
    // The file that fills the disk must be the one entry: neither the new name nor a temporary
    // file may remain.
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList { QStringLiteral("dolu") });
    EXPECT_TRUE(editor->Editor->Modified());
    // No check since the setting was changed ends the test early, so a plain call is enough to put
    // the default back.
    strong::SetSaveKdf(strong::kDefaultKdf);
}

INSTANTIATE_TEST_SUITE_P(
    Saving, FullDiskSmallSave, ::testing::Values(1, 2, 3), [](const auto& info) {
        return std::string(info.param == 1 ? "Ordinary" : info.param == 2 ? "OldForm" : "Strong");
    });

TEST_F(Saving, FailedRenameKeepsTheOldFile)
{
    const QString target = Path("kilitli.txt");
    WriteBytes(target, "eski metin");
    // An immutable file cannot be replaced, while its folder still takes new files.
    if (!RunCommand(QStringLiteral("chattr"), { QStringLiteral("+i"), target }))
        GTEST_SKIP() << "chattr +i is not available here";
    TEditForm* editor = EditorWith(QStringLiteral("yeni metin"));
    editor->Bind(*editor->Editor, Document::Opened(target));
    editor->Editor->SetModified(true);
    editor->Save1->trigger();
    // Taken off before the checks, so that the folder can be removed afterwards whatever they
    // find.
    RunCommand(QStringLiteral("chattr"), { QStringLiteral("-i"), target });
    EXPECT_EQ(p.dialogs.Errors().size(), 1);
    EXPECT_EQ(ReadBytes(target), "eski metin");
    EXPECT_TRUE(editor->Editor->Modified());
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("kilitli.txt") })
        << "no temporary file is left behind";
}

// --- on the disk, and said when it cannot be --------------------------------

enum class Form { Ordinary = 1, OldForm, Strong };

std::string FormName(Form form)
{
    return form == Form::Ordinary ? "Ordinary" : form == Form::OldForm ? "OldForm" : "Strong";
}

// A window bound to `target`, holding `text` changed, in `form`.
TEditForm* BoundEditor(Program& p, const QString& target, Form form, const QString& text)
{
    TEditForm* editor = p.frame.NewEditor();
    editor->Editor->SetText(text);
    Document state = Document::Opened(target);
    // Notes the file as it is now as known to the window, so the save does not stop to ask about
    // it. The callers therefore write the file before they come here.
    state.NoteFile(target, form != Form::Ordinary);
    editor->Bind(*editor->Editor, state);
    editor->Editor->SetModified(true);
    if (form != Form::Ordinary) {
        (form == Form::Strong ? editor->RadioButton3 : editor->RadioButton2)->setChecked(true);
        // Without a password a protected save would be refused before it touched the disk, and the
        // failures these tests set up would not be reached.
        editor->Edit2->setText(QStringLiteral("x"));
    }
    return editor;
}

// A save is on the disk before it takes the file's name, and the folder is
// synced after the rename. A failed sync of the file is a failed save: the
// old file stays, the user is told why. A failed sync of the folder comes
// after the document is in place, and fails nothing.
// A save of `target` (which held "eski") that failed for `reason`: said so,
// the old file intact, no temporary file left, the text still unsaved.
void ExpectFailedSave(Program& p, TEditForm& editor, const QString& target, const QString& reason)
{
    // Compared with the whole list of errors, so the failed save must be the first one in its
    // test. The message adds the full stop, so `reason` comes without one.
    EXPECT_EQ(p.dialogs.Errors(),
        QStringList { QStringLiteral("error|Cannot create file %1: %2.")
                          .arg(QDir::toNativeSeparators(target), reason) });
    EXPECT_EQ(ReadBytes(target), "eski");
    EXPECT_TRUE(editor.Editor->Modified());
    // The folder must hold the target and nothing else, so a test may not keep other files beside
    // it.
    EXPECT_EQ(QFileInfo(target).dir().entryList(QDir::Files),
        QStringList { QFileInfo(target).fileName() })
        << "no temporary file is left behind";
}

struct DurableCase {
    Form form;
    const char* failing; // the call that fails, or nullptr
};

class Durable : public Saving, public ::testing::WithParamInterface<DurableCase> { };

TEST_P(Durable, SyncsBeforeAndAfterTheRename)
{
    const DurableCase& c = GetParam();
    strong::SetSaveKdf({ 1, 8 });
    const QString target = Path(c.form == Form::Ordinary ? "belge.txt" : "belge.kpz");
    WriteBytes(target, "eski");
    TEditForm* editor = BoundEditor(p, target, c.form, QStringLiteral("yeni metin"));
    // Recording starts after the file and the window have been set up, so the calls seen below
    // belong to the save.
    sync_calls::Watch();
    if (c.failing != nullptr)
        sync_calls::Fail(c.failing, EIO);
    editor->Save1->trigger();
    // The failure is switched off before the checks, so it cannot reach what the rest of the test
    // does.
    sync_calls::Fail(nullptr, 0);
    strong::SetSaveKdf(strong::kDefaultKdf);

    // The recorded calls are compared with the resolved path. The temporary folder may lie behind
    // a symbolic link, and the two spellings would then not match.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString canonicalTarget = folder + QStringLiteral("/") + QFileInfo(target).fileName();
    const QStringList seen = sync_calls::Seen();
    const auto renamed = std::find_if(seen.cbegin(), seen.cend(), [&](const QString& call) {
        // An entry ends with the destination, after a space. Looking for the target there finds
        // the rename onto the document and leaves out renames to other names.
        return call.startsWith(QStringLiteral("rename ")) && call.endsWith(u' ' + canonicalTarget);
    });
    // The search stops at the rename, so a sync that comes later does not count, and finding none
    // gives back `renamed` itself. If no rename happened, that is the end of the list and the
    // whole of it is searched, which the failed file sync relies on. The temporary file's name is
    // not known here, so a sync of any file in the folder is accepted.
    const auto synced = std::find_if(seen.cbegin(), renamed, [&](const QString& call) {
        return call.startsWith(QStringLiteral("fdatasync ") + folder + u'/');
    });
    EXPECT_NE(synced, renamed) << "the file synced before the rename: "
                               << seen.join(u'|').toStdString();
    // The sync was tried and failed, so there must be no rename at all: the old file still has the
    // name, and the user sees the system's reason.
    if (c.failing != nullptr && std::string(c.failing) == "fdatasync") {
        EXPECT_EQ(renamed, seen.cend()) << seen.join(u'|').toStdString();
        ExpectFailedSave(p, *editor, target, QStringLiteral("Input/output error"));
        return;
    }
    ASSERT_NE(renamed, seen.cend()) << seen.join(u'|').toStdString();
    // Searched from the rename onwards, because syncing the folder earlier would not cover the new
    // name. The call is expected in the rows where it fails too, and there no error may be shown,
    // because the document is already in place.
    EXPECT_TRUE(std::find(renamed, seen.cend(), QStringLiteral("fsync ") + folder) != seen.cend())
        << "the folder synced after the rename: " << seen.join(u'|').toStdString();
    EXPECT_TRUE(p.dialogs.Errors().isEmpty()) << p.dialogs.Errors().join(u'|').toStdString();
    EXPECT_NE(ReadBytes(target), "eski");
    EXPECT_FALSE(editor->Editor->Modified());
}

INSTANTIATE_TEST_SUITE_P(Saving, Durable,
    ::testing::Values(DurableCase { Form::Ordinary, nullptr },
        DurableCase { Form::OldForm, nullptr }, DurableCase { Form::Strong, nullptr },
        DurableCase { Form::Ordinary, "fdatasync" }, DurableCase { Form::OldForm, "fdatasync" },
        DurableCase { Form::Strong, "fdatasync" }, DurableCase { Form::Ordinary, "fsync" },
        DurableCase { Form::Strong, "fsync" }),
    [](const auto& info) {
        // May be null for the rows where nothing fails, so it is tested before it is made into a
        // string for the comparison.
        const char* failing = info.param.failing;
        return FormName(info.param.form)
            + (failing == nullptr                     ? ""
                    : std::string(failing) == "fsync" ? "FolderSyncFails"
                                                      : "FileSyncFails");
    });

// Every descriptor the process may have taken, until they are given back.
class NoDescriptorsLeft {
public:
    NoDescriptorsLeft()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        // Starts at the last of the three standard streams, so the limit is sensible even if the
        // listing gives nothing higher.
        int highest = 2;
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files))
            highest = std::max(highest, fd.toInt());
        // Not many to take: just above what is open.
        rlimit low = m_limit;
        // Lowers the soft limit so that the loop below ends after a few steps. With 12 as the
        // highest open descriptor the limit becomes 28, and 27 is the last one that can be handed
        // out. The smaller of the two values is used, so the limit is not raised, and the hard
        // limit stays as it is so that the old soft limit can be set again without special rights.
        low.rlim_cur = std::min<rlim_t>(m_limit.rlim_cur, rlim_t(highest) + 16);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (;;) {
            // Also fills gaps between the descriptors already open, since the lowest free one is
            // handed out. The close-on-exec flag keeps them out of other programs started
            // meanwhile.
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            // The first refusal is the goal: from here on opening a file fails in the same way for
            // the save.
            if (fd < 0)
                break;
            m_taken.push_back(fd);
        }
    }
    ~NoDescriptorsLeft()
    {
        // Gives back exactly the descriptors taken by the constructor, then the limit that was in
        // force before it.
        for (const int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }
    // A copy would close the same numbers a second time, and by then they might belong to other
    // files.
    NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
    NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

private:
    rlimit m_limit {};
    std::vector<int> m_taken;
};

// With no descriptor left, a save writes nothing and says why; once there
// are descriptors again, it saves.
class OutOfDescriptors : public Saving, public ::testing::WithParamInterface<Form> { };

TEST_P(OutOfDescriptors, SaveSaysWhy)
{
    strong::SetSaveKdf({ 1, 8 });
    // The assertions in this test may leave early, so the default is put back by a guard.
    const auto restore = qScopeGuard([] { strong::SetSaveKdf(strong::kDefaultKdf); });
    const QString target = Path(GetParam() == Form::Ordinary ? "belge.txt" : "belge.kpz");
    WriteBytes(target, "eski");
    TEditForm* editor = BoundEditor(p, target, GetParam(), QStringLiteral("yeni metin"));
    {
        // Held for the save alone. The checks after this block open files and list the folder
        // themselves, so the descriptors must be free again by then.
        const NoDescriptorsLeft none;
        editor->Save1->trigger();
    }
    ExpectFailedSave(p, *editor, target, QStringLiteral("Too many open files"));

    // The same window tries again with nothing set up anew, which shows that the failed attempt
    // left it able to save.
    editor->Save1->trigger();
    // Still the one error from before: the second save adds none.
    EXPECT_EQ(p.dialogs.Errors().size(), 1);
    EXPECT_NE(ReadBytes(target), "eski");
    EXPECT_FALSE(editor->Editor->Modified());
}

INSTANTIATE_TEST_SUITE_P(Saving, OutOfDescriptors,
    ::testing::Values(Form::Ordinary, Form::OldForm, Form::Strong),
    [](const auto& info) { return FormName(info.param); });

} // namespace
