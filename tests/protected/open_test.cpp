/*
 * Drives the real windows of the editor through menu actions, key presses and mouse clicks, and
 * checks what opening and saving password-protected files does to the screen, the dialogs and the
 * bytes on disk. A test queues the dialog answers first, then triggers a menu action, while a
 * callback registered beforehand works the password dialog during that call. The old form is
 * covered first; the strong form adds key derivation on a separate thread, which tests slow down,
 * hold or fail through a process-wide hook. That hook and the save parameters outlive a single
 * test, so the strong fixture resets them at teardown.
 */
#include "editor/save_support.h"
#include "platform/background.h"
#include "platform/errors.h"
#include "protected/strong.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty directory and a new
// Program, with no windows or dialog answers left over from the test before.
class ProtectedOpen : public ::testing::Test {
protected:
    // Declared before the Program so that it is destroyed after it: the directory still exists
    // while the windows are being torn down.
    QTemporaryDir dir;
    Program p;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Opens `path` from the menu and runs `inDialog` while the password dialog is up.
    void OpenWith(const QString& path, std::function<void(TForm1&)> inDialog)
    {
        // Both the file dialog's answer and the modal callback must be in place before the
        // trigger, because the trigger returns only after the password dialog has closed. That is
        // also why the callback may hold references to locals of this function.
        p.dialogs.openAnswers = { path };
        bool shown = false;
        WhenModal([&](QWidget* modal) {
            shown = true;
            EXPECT_EQ(modal, &p.form1);
            // A callback may leave the dialog open, for instance after a refused password. The
            // reject that follows then closes it, as otherwise the modal loop would keep the
            // trigger from returning.
            inDialog(p.form1);
            if (p.form1.isVisible())
                p.form1.reject();
        });
        p.frame.ifreliDosyaA1->trigger();
        EXPECT_TRUE(shown);
    }
};

// Types the password and presses Enter; returns once it has been tried.
void Enter(TForm1& form, const QString& password)
{
    // The wait runs the event loop, so a result posted from the deriving thread can reach the
    // form. If no try is running the wait ends at once; otherwise it gives up after 20 seconds and
    // the expectation fails.
    form.LabeledEdit1->setText(password);
    QTest::keyClick(form.LabeledEdit1, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Trying(); }, 20000));
}

// Writes, saves, closes and reopens one old-form document. The bytes of the first save are kept
// and compared twice more: after saving again in the same form, and after saving the document as
// ordinary text.
TEST_F(ProtectedOpen, TheRoundTripAUserMakes)
{
    TEditForm* writer = p.frame.NewEditor();
    writer->Editor->setFocus();
    Type(
        writer->Editor, QStringLiteral("Sevgili Ayşe,\n\nGüzel günler görmek dileğiyle.\n\nÇağrı"));
    UseProtectedMode(writer, QStringLiteral("Gizli"));
    // The answer has no extension, yet the file is read back as mektup.kpz: the save adds the
    // extension that belongs to the chosen mode.
    p.dialogs.saveAnswers = { Path("mektup") };
    writer->Save1->trigger();
    writer->Close1->trigger();
    Settle();
    ASSERT_EQ(p.WindowCount(), 0);
    const QByteArray written = ReadBytes(Path("mektup.kpz"));

    OpenWith(Path("mektup.kpz"), [&](TForm1& form) {
        EXPECT_EQ(form.size(), QSize(152, 86));
        EXPECT_EQ(form.LabeledEdit1Label->text(), QStringLiteral("Dosya Şifresi:"));
        EXPECT_EQ(form.SpeedButton1->text(), QStringLiteral("Tamam"));
        EXPECT_EQ(form.SpeedButton2->text(), QStringLiteral("İptal"));
        // A refused password must leave the dialog open with an empty field, so that the next try
        // can follow in the same dialog. The three tries here go in by Enter, by the button and by
        // Enter again.
        Enter(form, QStringLiteral("yanlış"));
        EXPECT_EQ(p.dialogs.asked.last(), QStringLiteral("message|Girdiğiniz Şifre Yanlış"));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.LabeledEdit1->text().isEmpty());
        form.LabeledEdit1->setText(QStringLiteral("gizli")); // case differs
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        Enter(form, QStringLiteral("Gizli"));
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    EXPECT_EQ(editor->Editor->Text(),
        QStringLiteral("Sevgili Ayşe,\r\n\r\nGüzel günler görmek dileğiyle.\r\n\r\nÇağrı"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("mektup.kpz"));
    // The document path is a fixed name, not the file that was opened. The real location is in
    // TargetPath, and the save further down goes there without asking.
    EXPECT_EQ(editor->DocPath(), QStringLiteral("Şifreli Dosya.kpz"));
    EXPECT_TRUE(editor->RadioButton2->isChecked());
    EXPECT_TRUE(editor->Edit2->isEnabled());
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("Gizli"));
    EXPECT_EQ(editor->TargetPath(), Path("mektup.kpz"));
    EXPECT_EQ(editor->Editor->SelStart(), 0);
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(p.frame.RichEdit1()->Text(), QString()) << "the decoded payload is not kept";

    p.dialogs.asked.clear();
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
    // The old form has no random part, so saving an unchanged document gives the same bytes. The
    // strong form differs here: its test expects new bytes from each save.
    EXPECT_EQ(ReadBytes(Path("mektup.kpz")), written);

    // Saved as ordinary, it goes beside the protected file, which stays as it was.
    editor->RadioButton1->setChecked(true);
    editor->Save1->trigger();
    TRichEdit plain;
    plain.Lines().LoadFromFile(Path("mektup.txt"));
    EXPECT_EQ(plain.Text(), editor->Editor->Text());
    EXPECT_EQ(ReadBytes(Path("mektup.kpz")), written);
}

// Undo never brings the password back: not after the open, not after a
// protected save; the user's typing after them stays undoable.
TEST_F(ProtectedOpen, UndoNeverShowsThePassword)
{
    // The payload's first paragraph is the password, so opening has to take "Gizli" out of the
    // text and leave "metin". If that removal were an ordinary edit, Ctrl+Z would put the
    // paragraph back.
    WriteBytes(Path("m.kpz"), Kpz("{\\rtf1 Gizli\\par metin}"));
    OpenWith(Path("m.kpz"), [&](TForm1& form) { Enter(form, QStringLiteral("Gizli")); });
    TEditForm* editor = p.frame.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // Twenty presses are far more than the steps this short document could have gathered, so a
    // password paragraph left in the undo history would come to light.
    const auto undoAll = [editor] {
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(editor->Editor, Qt::Key_Z, Qt::ControlModifier);
    };
    editor->Editor->setFocus();
    undoAll();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));

    editor->Save1->trigger();
    // Confirms that the save did write the password as the first line of the payload. The undo
    // presses after it then check that this left no trace in the editor's history.
    ASSERT_EQ(PayloadLines(Path("m.kpz")),
        (QStringList { QStringLiteral("Gizli"), QStringLiteral("metin") }));
    undoAll();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));

    QTest::keyClick(editor->Editor, Qt::Key_End, Qt::ControlModifier);
    Type(editor->Editor, QStringLiteral(" ek"));
    QTest::keyClick(editor->Editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));
}

// The old form keeps the formatting: a save leaves the window as it was and
// writes the document whole after the password paragraph; the open gives
// back exactly that, the first paragraph's format included.
TEST_F(ProtectedOpen, OldFormKeepsTheFormatting)
{
    TEditForm* writer = p.frame.NewEditor();
    writer->Editor->SetText(QStringLiteral("Başlık\nmetin"));
    // The first paragraph gets the special format because it directly follows the password
    // paragraph in the saved payload. Adding or removing that paragraph would damage its bold,
    // colour or alignment before anything else.
    BoldRedFirstParagraph(*writer->Editor->document());
    writer->Editor->SetSelStart(0);
    writer->Center1->trigger();
    // Taken after the formatting and before protected mode is chosen. The same bytes must come out
    // of the writer after its save and out of the reader after the open, so this one snapshot
    // checks both directions.
    const QByteArray shown = writer->Editor->SaveBytes();
    UseProtectedMode(writer, QStringLiteral("pw"));
    p.dialogs.saveAnswers = { Path("bicimli") };
    writer->Save1->trigger();
    EXPECT_EQ(writer->Editor->SaveBytes(), shown);
    EXPECT_FALSE(writer->Editor->Modified());
    EXPECT_EQ(PayloadLines(Path("bicimli.kpz")),
        (QStringList { QStringLiteral("pw"), QStringLiteral("Başlık"), QStringLiteral("metin") }));
    writer->Close1->trigger();
    Settle();

    OpenWith(Path("bicimli.kpz"), [&](TForm1& form) { Enter(form, QStringLiteral("pw")); });
    TEditForm* reader = p.frame.ActiveEditor();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Editor->SaveBytes(), shown);
}

TEST_F(ProtectedOpen, CancelOpensNothingAndSaysNothing)
{
    // A lone terminator decodes to an empty payload, which is enough for the password dialog to
    // appear. Cancelling must not count as a wrong password: the open dialog stays the single
    // entry in the log.
    WriteBytes(Path("a.kpz"), "`\r\n");
    OpenWith(
        Path("a.kpz"), [](TForm1& form) { QTest::mouseClick(form.SpeedButton2, Qt::LeftButton); });
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_EQ(p.dialogs.asked.size(), 1); // the open dialog only
}

struct KpzCase {
    const char* name;
    QByteArray file;
    const char* password;
    const char* text;
};

// ProtectedOpen is already a test class, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class ProtectedFiles : public ProtectedOpen, public ::testing::WithParamInterface<KpzCase> { };

TEST_P(ProtectedFiles, OpenWithTheirPassword)
{
    WriteBytes(Path("f.kpz"), GetParam().file);
    OpenWith(
        Path("f.kpz"), [](TForm1& form) { Enter(form, QString::fromUtf8(GetParam().password)); });
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QString::fromUtf8(GetParam().text));
}

// An empty payload has an empty password and empty text. Byte FD reads as "ı" and FE as "ş", in
// plain text as well as in RTF escapes. The closing \par of the last case adds no line: "a", an
// empty paragraph and "b" give "a\r\n\r\nb".
INSTANTIATE_TEST_SUITE_P(ProtectedOpen, ProtectedFiles,
    ::testing::Values(KpzCase { "TerminatorOnly", "`\r\n", "", "" },
        KpzCase { "PlainTextPayload", Kpz("pw\r\nmetin"), "pw", "metin" },
        KpzCase { "LfOnlyLines", Kpz("pw\r\nsat\xfdr", "\n"), "pw", "satır" },
        KpzCase { "RtfPayload", Kpz("{\\rtf1 \\'fe\\par a\\par\\par b\\par}"), "ş", "a\r\n\r\nb" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtectedOpen, UnreadableFileShowsTheErrorAndNoDialog)
{
    // OpenWith does not fit here because it expects the password dialog to appear. A file that
    // cannot be read must be reported before that point, with its path in the platform's own
    // notation.
    p.dialogs.openAnswers = { Path("yok.kpz") };
    p.frame.ifreliDosyaA1->trigger();
    EXPECT_EQ(p.dialogs.Errors(),
        QStringList { QStringLiteral("error|Cannot open file %1.")
                          .arg(QDir::toNativeSeparators(Path("yok.kpz"))) });
    EXPECT_EQ(p.WindowCount(), 0);
}

// --- the strong form ------------------------------------------------------------

class StrongProtection : public ProtectedOpen {
protected:
    // Small parameters keep the tests fast; real files get the defaults.
    static constexpr strong::KdfParams kQuick { 1, 8 };
    // Applies to saves made through the windows. Files built by StrongFile get the same parameters
    // passed directly and do not depend on this setting.
    void SetUp() override { strong::SetSaveKdf(kQuick); }
    void TearDown() override
    {
        strong::SetSaveKdf(strong::kDefaultKdf);
        // Takes out whatever hook the test installed, so the next test derives its keys without
        // it. The wait after it matters too: tests compare the number of detached threads with
        // exact values, and a leftover thread would be counted in the next one.
        strong::SetBeforeDerive({});
        // No derivation a test walked away from outlives it.
        EXPECT_TRUE(QTest::qWaitFor([] { return DetachedThreadsRunning() == 0; }, 30000));
    }

    // Builds a strong file in memory without going through an editor, so a test can damage or
    // patch the bytes before writing them to disk.
    static QByteArray StrongFile(const QByteArray& rtf, const QString& password)
    {
        QByteArray file;
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        strong::Write(out, rtf, password, kQuick);
        return file;
    }

    // Opens `path` from the menu with `password`; the window it opened in.
    TEditForm* Open(const QString& path, const QString& password)
    {
        OpenWith(path, [&](TForm1& form) { Enter(form, password); });
        // This is whichever editor is active once the dialog has closed, so the tests that call
        // Open check it for null before using it.
        return p.frame.ActiveEditor();
    }
};

// Whether any four characters of `text` in a row stand in `bytes`.
bool SharesARun(const QByteArray& bytes, const QString& text)
{
    // Slides a window of four characters over the text and looks for its UTF-8 bytes. "Çok gizli"
    // has nine characters and gives six windows, from "Çok " to "izli". A text shorter than four
    // characters has no window and gives false, so it would prove nothing.
    for (qsizetype i = 0; i + 4 <= text.size(); ++i) {
        if (bytes.contains(text.mid(i, 4).toUtf8()))
            return true;
    }
    return false;
}

TEST_F(StrongProtection, SavedThenOpenedWithTheRightPasswordOnly)
{
    const QString text = QStringLiteral("Toplantı perşembe saat onda.\nKasa şifresi 4711.");
    const QString password = QStringLiteral("Çok gizli");
    TEditForm* writer = p.frame.NewEditor();
    writer->Editor->setFocus();
    Type(writer->Editor, text);
    QTest::mouseClick(writer->RadioButton3, Qt::LeftButton);
    writer->Edit2->setText(password);
    p.dialogs.saveAnswers = { Path("not") };
    writer->Save1->trigger();
    // A new document saved in the strong form brings up the save dialog and no question. The
    // question about readable passwords belongs to the change from strong to old form.
    EXPECT_EQ(p.dialogs.asked, QStringList { QStringLiteral("save|Şifreli Dosya(.kpz)|*.kpz") });
    EXPECT_FALSE(writer->Editor->Modified());
    EXPECT_EQ(
        writer->Editor->Text(), QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    writer->Close1->trigger();
    Settle();
    ASSERT_EQ(p.WindowCount(), 0);

    const QByteArray written = ReadBytes(Path("not.kpz"));
    EXPECT_TRUE(strong::IsStrong(written));
    EXPECT_FALSE(SharesARun(written, text));
    EXPECT_FALSE(SharesARun(written, password));
    // Qt keeps each class of permission in its own hex digit, with group and others in the last
    // two. Mode 0600 reads as 0x6600 and leaves 0 under the mask; mode 0644 reads as 0x6644 and
    // would leave 0x44.
    EXPECT_EQ(QFileInfo(Path("not.kpz")).permissions() & 0x0077, 0) << "owner only";
    QByteArray payload;
    ASSERT_EQ(strong::Read(written, password, &payload), strong::Result::Ok);
    EXPECT_TRUE(payload.startsWith("{\\rtf1"));
    EXPECT_FALSE(SharesARun(payload, password)) << "the password is not in the payload";

    p.dialogs.asked.clear();
    OpenWith(Path("not.kpz"), [&](TForm1& form) {
        // Differs from the right password in the case of its first letter alone. The refusal must
        // open no window and leave the dialog ready for the correct try that follows.
        Enter(form, QStringLiteral("çok gizli"));
        EXPECT_EQ(p.dialogs.asked.last(), QStringLiteral("message|Girdiğiniz Şifre Yanlış"));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.LabeledEdit1->text().isEmpty());
        EXPECT_EQ(p.WindowCount(), 0);
        Enter(form, password);
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    EXPECT_EQ(
        editor->Editor->Text(), QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    EXPECT_TRUE(editor->RadioButton3->isChecked());
    EXPECT_TRUE(editor->Edit2->isEnabled());
    EXPECT_EQ(editor->Edit2->text(), password);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("not.kpz"));
    EXPECT_EQ(editor->TargetPath(), Path("not.kpz"));
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(p.frame.RichEdit1()->Text(), QString());

    // Saving again keeps the form (a fresh salt: new bytes, same text).
    p.dialogs.asked.clear();
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
    const QByteArray again = ReadBytes(Path("not.kpz"));
    EXPECT_NE(again, written);
    QByteArray payloadAgain;
    ASSERT_EQ(strong::Read(again, password, &payloadAgain), strong::Result::Ok);
    EXPECT_EQ(payloadAgain, payload);
}

// While the key is derived, the window in use says so in words, for the
// keyboard user who sees no busy pointer: the editor when saving, the
// password dialog when opening; afterwards the words go.
TEST_F(StrongProtection, DerivingTheKeyShowsInTheWindow)
{
    // Slow enough to be seen at work.
    const strong::KdfParams slow { 2, 32 * 1024 };
    strong::SetSaveKdf(slow);
    // The timer below keeps firing after the editor is closed. Should the window be deleted
    // meanwhile, the QPointer becomes null and the check in the callback skips it.
    QPointer<TEditForm> editor = p.frame.NewEditor();
    editor->Editor->SetText(QStringLiteral("metin"));
    editor->RadioButton3->setChecked(true);
    editor->Edit2->setText(QStringLiteral("pw"));
    QStringList seen;
    QTimer watch;
    // The words are on screen only while the key is being derived, so they are sampled every
    // millisecond and looked up afterwards. This works because the save keeps the event loop
    // running; a save that blocked it would leave no samples.
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (editor != nullptr && editor->BusyLabel->isVisible())
            seen << QStringLiteral("editor:") + editor->BusyLabel->text();
        if (p.form1.isVisible())
            seen << QStringLiteral("dialog:") + p.form1.LabeledEdit1Label->text();
    });
    watch.start();
    p.dialogs.saveAnswers = { Path("yavas") };
    editor->Save1->trigger();
    Settle();
    EXPECT_TRUE(seen.contains(QStringLiteral("editor:Şifreleniyor…")));
    EXPECT_FALSE(editor->BusyLabel->isVisible());
    editor->Close1->trigger();
    Settle();

    // Forgets the samples from the save, so what is checked next was seen during the open.
    seen.clear();
    OpenWith(Path("yavas.kpz"), [&](TForm1& form) {
        form.LabeledEdit1->setText(QStringLiteral("pw"));
        form.SpeedButton1->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Trying(); }, 20000));
    });
    EXPECT_TRUE(seen.contains(QStringLiteral("dialog:Şifre sınanıyor…")));
    EXPECT_EQ(p.form1.LabeledEdit1Label->text(), QStringLiteral("Dosya Şifresi:"));
    EXPECT_EQ(p.WindowCount(), 1);
}

TEST_F(StrongProtection, KeepsTheFormatting)
{
    WriteBytes(Path("b.kpz"),
        StrongFile(
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 d\\b\\'fc\\b0 z\\par}", QStringLiteral("pw")));
    TEditForm* editor = Open(Path("b.kpz"), QStringLiteral("pw"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("düz"));
    QTextCursor cursor(editor->Editor->document());
    // A cursor reports the format of the character before it. Position 2 in "düz" therefore tests
    // the "ü", the one letter between \b and \b0.
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(StrongProtection, OldFormUpgradesInPlace)
{
    WriteBytes(Path("eski.kpz"), Kpz("{\\rtf1 Gizli\\par eski metin\\par}"));
    TEditForm* editor = Open(Path("eski.kpz"), QStringLiteral("Gizli"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->RadioButton2->isChecked());
    // Changing the form alone is enough: the password field still holds what was typed at the
    // open. Going from old to strong raises no question, and the file is replaced under its own
    // name.
    editor->RadioButton3->setChecked(true);
    p.dialogs.asked.clear();
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
    const QByteArray upgraded = ReadBytes(Path("eski.kpz"));
    ASSERT_TRUE(strong::IsStrong(upgraded));
    EXPECT_FALSE(upgraded.contains("Gizli"));
    editor->Close1->trigger();
    Settle();

    editor = Open(Path("eski.kpz"), QStringLiteral("Gizli"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("eski metin"));
    EXPECT_TRUE(editor->RadioButton3->isChecked());
}

class StrongDowngrade : public StrongProtection, public ::testing::WithParamInterface<bool> { };

TEST_P(StrongDowngrade, AsksBeforeTheOldForm)
{
    const bool yes = GetParam();
    const QByteArray strongBytes = StrongFile("{\\rtf1 metin\\par}", QStringLiteral("pw"));
    WriteBytes(Path("d.kpz"), strongBytes);
    TEditForm* editor = Open(Path("d.kpz"), QStringLiteral("pw"));
    ASSERT_NE(editor, nullptr);
    editor->RadioButton2->setChecked(true);
    p.dialogs.asked.clear();
    p.dialogs.yesNoAnswers = { yes };
    // The return value tells whether the save took place, so it matches the answer: Yes saves and
    // gives true, No gives false.
    EXPECT_EQ(editor->Save1Click(), yes);
    EXPECT_EQ(p.dialogs.asked,
        QStringList { QStringLiteral(
            "yesno|Bu belge güçlü şifreli açıldı. Eski biçimde kaydedilirse şifre dosyada "
            "okunabilir olur. Devam edilsin mi?") });
    if (!yes) {
        // Equal bytes prove that nothing was written at all. Even a save in the strong form would
        // have changed the file, because each one takes a fresh salt.
        EXPECT_EQ(ReadBytes(Path("d.kpz")), strongBytes);
        return;
    }
    EXPECT_EQ(PayloadLines(Path("d.kpz")),
        (QStringList { QStringLiteral("pw"), QStringLiteral("metin") }));
    // Asked once: the file is in the old form now.
    p.dialogs.asked.clear();
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(StrongProtection, StrongDowngrade, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST_F(StrongProtection, DroppedFileAsksForThePassword)
{
    WriteBytes(Path("surukle.kpz"), StrongFile("{\\rtf1 b\\'fdrak\\par}", QStringLiteral("pw")));
    WriteBytes(Path("yan.txt"), "{\\rtf1 yan\\par}");
    // The files come in by dropping, not from the menu, so the modal callback is registered here
    // directly. The ordinary file opens without a dialog; the protected one comes last and ends up
    // as the active window.
    WhenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, &p.form1);
        Enter(p.form1, QStringLiteral("pw"));
    });
    p.frame.OpenDroppedFiles({ Path("yan.txt"), Path("surukle.kpz") });
    ASSERT_EQ(p.WindowCount(), 2);
    TEditForm* editor = p.frame.ActiveEditor();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("bırak"));
    EXPECT_TRUE(editor->RadioButton3->isChecked());
}

// The damage function changes a well-formed strong file in place. The flag says whether the fault
// may show only after a password has been tried, or must stop the open before the dialog.
struct BadStrongCase {
    const char* name;
    std::function<void(QByteArray&)> damage;
    const char* said; // what the user is told
    bool dialogShown;
};

class BadStrongFiles : public StrongProtection,
                       public ::testing::WithParamInterface<BadStrongCase> { };

// Nothing of a damaged file is shown; a file from a newer program is refused
// before any password is asked for.
TEST_P(BadStrongFiles, OpenNothing)
{
    QByteArray file = StrongFile("{\\rtf1 metin\\par}", QStringLiteral("pw"));
    GetParam().damage(file);
    WriteBytes(Path("k.kpz"), file);
    if (GetParam().dialogShown) {
        OpenWith(Path("k.kpz"), [](TForm1& form) { Enter(form, QStringLiteral("pw")); });
    } else {
        p.dialogs.openAnswers = { Path("k.kpz") };
        p.frame.ifreliDosyaA1->trigger();
        EXPECT_FALSE(p.form1.isVisible());
    }
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_EQ(p.dialogs.asked.last(), QString::fromUtf8(GetParam().said));
}

// A flipped bit near the end or a missing last byte cannot be told from a wrong password, so both
// give that message. A version of 3 at byte 8, or a memory field at byte 14 filled with ones, is
// refused from the header alone, before a key is derived.
INSTANTIATE_TEST_SUITE_P(StrongProtection, BadStrongFiles,
    ::testing::Values(BadStrongCase { "FlippedBit", [](QByteArray& f) { f[f.size() - 3] ^= 1; },
                          "message|Girdiğiniz Şifre Yanlış", true },
        BadStrongCase {
            "Cut", [](QByteArray& f) { f.chop(1); }, "message|Girdiğiniz Şifre Yanlış", true },
        BadStrongCase {
            "NewerVersion", [](QByteArray& f) { f[8] = 3; }, "error|Desteklenmeyen dosya.", false },
        BadStrongCase { "HugeMemory",
            [](QByteArray& f) { qToLittleEndian<quint32>(0xffffffffu, f.data() + 14); },
            "error|Desteklenmeyen dosya.", false }),
    [](const auto& info) { return std::string(info.param.name); });

// --- a key that takes long to derive ----------------------------------------------

// Holds the first derivation until let go; later ones pass. Shared with the
// deriving thread, which may outlive the dialog that started it.
struct Gate {
    // Guards the two fields below, which the test's thread and the deriving thread both use. Each
    // waiter checks its own condition under this lock, so a notification sent before the wait
    // begins is not lost.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool open = false;

    static std::shared_ptr<Gate> Install()
    {
        auto gate = std::make_shared<Gate>();
        // The hook holds its own shared pointer, so the gate stays alive after the test has let go
        // of it, for as long as the hook is kept.
        strong::SetBeforeDerive([gate] { gate->Pass(); });
        return gate;
    }
    void Pass()
    {
        std::unique_lock lock(mutex);
        // The count is raised before the decision: the first caller sees 0 and goes on to wait,
        // the second sees 1 and returns at once. So the second try in a test gets through even
        // while the first is still held.
        if (arrived++ > 0)
            return;
        changed.notify_all();
        // Waiting releases the mutex, which lets Held and Open take it. The limit of 60 seconds
        // ends the wait even if a failed test never opens the gate.
        changed.wait_for(lock, std::chrono::seconds(60), [this] { return open; });
    }
    // Blocks the calling thread without running its event loop, so it can succeed only when the
    // derivation runs on another thread. False means that none arrived within 20 seconds.
    bool Held()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return arrived > 0; });
    }
    void Open()
    {
        const std::lock_guard lock(mutex);
        // The flag stays set, so opening the gate before a derivation reaches it also works: the
        // wait then finds its condition true and ends at once.
        open = true;
        changed.notify_all();
    }
};

bool DerivationsEnd()
{
    return QTest::qWaitFor([] { return DetachedThreadsRunning() == 0; }, 30000);
}

// İptal leaves at once while the key is derived; the result that comes
// later is thrown away, also when it arrives while the dialog is up again
// for the next open.
TEST_F(StrongProtection, IptalLeavesWhileTheKeyIsDerived)
{
    const QString path = Path("uzun.kpz");
    WriteBytes(path, StrongFile("{\\rtf1 gizli\\par}", QStringLiteral("pw")));
    const auto gate = Gate::Install();
    OpenWith(path, [&](TForm1& form) {
        form.LabeledEdit1->setText(QStringLiteral("pw"));
        // The key is pressed directly because the Enter helper waits for the try to finish, which
        // cannot happen while the gate is closed.
        QTest::keyClick(form.LabeledEdit1, Qt::Key_Return);
        ASSERT_TRUE(gate->Held());
        EXPECT_TRUE(form.Trying());
        EXPECT_EQ(form.LabeledEdit1Label->text(), QStringLiteral("Şifre sınanıyor…"));
        EXPECT_FALSE(form.SpeedButton1->isEnabled());
        QTest::keyClick(form.LabeledEdit1, Qt::Key_Return); // one try at a time
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_FALSE(p.form1.Trying());
    EXPECT_EQ(p.form1.LabeledEdit1Label->text(), QStringLiteral("Dosya Şifresi:"));
    EXPECT_TRUE(p.form1.SpeedButton1->isEnabled());
    EXPECT_EQ(DetachedThreadsRunning(), 1) << "left while the key was still being derived";

    OpenWith(path, [&](TForm1& form) {
        // The first derivation is released only now, with the same form on screen for a second
        // open. Its result must be recognised as belonging to the earlier open, though it carries
        // the right password.
        gate->Open();
        ASSERT_TRUE(DerivationsEnd());
        Settle();
        EXPECT_TRUE(form.isVisible()) << "the earlier open's result closes nothing";
        EXPECT_EQ(p.WindowCount(), 0);
        Enter(form, QStringLiteral("pw"));
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QStringLiteral("gizli"));
    EXPECT_EQ(p.dialogs.asked,
        (QStringList { QStringLiteral("open|Şifreli Dosya(*.kpz)|*.kpz"),
            QStringLiteral("open|Şifreli Dosya(*.kpz)|*.kpz") }));
    // One derivation belongs to each open. Had the Enter pressed during the first try started
    // another, the count would be 3.
    EXPECT_EQ(gate->arrived, 2) << "the Enter pressed while trying tried nothing";
}

// A dialog destroyed while its key is derived hears nothing of it.
TEST_F(StrongProtection, DialogGoneBeforeTheKey)
{
    const QString path = Path("uzun.kpz");
    WriteBytes(path, StrongFile("{\\rtf1 gizli\\par}", QStringLiteral("pw")));
    const auto gate = Gate::Install();
    // Created on the heap so that it can be deleted at a chosen moment, between the start of the
    // derivation and its end. The payload has to be loaded before the button is clicked.
    auto* form = new TForm1(&p.frame, *p.frame.RichEdit1());
    form->LoadPayload(path);
    form->LabeledEdit1->setText(QStringLiteral("pw"));
    form->SpeedButton1Click();
    ASSERT_TRUE(gate->Held());
    delete form;
    gate->Open();
    ASSERT_TRUE(DerivationsEnd());
    Settle();
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
}

// The program ends while a key it walked away from is still being derived:
// it neither waits for the derivation nor falls over.
TEST_F(StrongProtection, ProgramEndsWithoutWaitingForAKey)
{
    // In this style the child process runs the test binary anew up to the death test, instead of
    // continuing from a fork of a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = Path("uzun.kpz");
    WriteBytes(path, StrongFile("{\\rtf1 gizli\\par}", QStringLiteral("pw")));
    // The child ends with the test's application still up: a leak check
    // would count what that leaves to the system (fontconfig's) as leaks.
    const bool hadOptions = qEnvironmentVariableIsSet("LSAN_OPTIONS");
    const QByteArray options = qgetenv("LSAN_OPTIONS");
    // Must be in the environment before the child starts, since the sanitizer reads its options at
    // startup. The guard below puts the old state back and keeps an unset variable apart from an
    // empty one.
    qputenv("LSAN_OPTIONS", options + ":detect_leaks=0");
    const auto restore = qScopeGuard([&] {
        if (hadOptions)
            qputenv("LSAN_OPTIONS", options);
        else
            qunsetenv("LSAN_OPTIONS");
    });
    // The hook is set inside the child, so the parent derives nothing. The form is destroyed at
    // the end of the inner block, while its thread still sleeps for an hour, and then the child
    // exits. If the exit waited for that thread, the alarm would kill the child after 60 seconds
    // and the expected exit code 0 would not come.
    EXPECT_EXIT(
        {
            ::alarm(60); // a hang ends in a signal
            strong::SetBeforeDerive([] { std::this_thread::sleep_for(std::chrono::hours(1)); });
            {
                TForm1 form(&p.frame, *p.frame.RichEdit1());
                form.LoadPayload(path);
                form.LabeledEdit1->setText(QStringLiteral("pw"));
                form.SpeedButton1Click();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file asking far more than our own saves (over four times their memory,
// or their time: passes times memory) is asked about once, before its
// password; No derives nothing and opens nothing.
TEST_F(StrongProtection, CostlyFilesAreAskedAboutOnceBeforeAnyDerivation)
{
    struct Case {
        const char* name;
        quint32 opslimit;
        quint32 memlimitKiB;
        bool asked;
        bool yes;
    };
    // The base is 3 passes over 262144 KiB, a product of 786432. Twelve passes make exactly four
    // times that and are not asked about; thirteen are. One pass over 1048576 KiB is exactly four
    // times the memory, and 1024 KiB more brings the question although the time is still low. The
    // quick save parameters set by the fixture do not shift these limits.
    const Case cases[] = { { "our own", 3, 256 << 10, false, false },
        { "four times the time", 12, 256 << 10, false, false },
        { "more time", 13, 256 << 10, true, true },
        { "four times the memory", 1, 1 << 20, false, false },
        { "more memory", 1, (1 << 20) + 1024, true, false },
        { "the most, declined", 16, 2 << 20, true, false },
        { "the most, agreed", 16, 2 << 20, true, true } };
    const QString path = Path("pahali.kpz");
    const QByteArray made = StrongFile("{\\rtf1 metin\\par}", QStringLiteral("pw"));
    // No test spends what such a file asks: each derivation fails at once.
    std::atomic<int> derivations { 0 };
    // The hook runs on the deriving thread, hence the atomic counter. Its exception ends the try
    // before any real work and reaches the user as an error message, so the number of errors can
    // be compared with the number of tries.
    strong::SetBeforeDerive([&derivations] {
        ++derivations;
        throw YazmiraError(QStringLiteral("durduruldu"));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = made;
        // Overwrites the two cost fields in the header of a cheap file, in little-endian order.
        // The file now claims the cost of the case although it was made with the quick parameters.
        qToLittleEndian(c.opslimit, file.data() + 10);
        qToLittleEndian(c.memlimitKiB, file.data() + 14);
        WriteBytes(path, file);
        derivations = 0;
        p.dialogs.asked.clear();
        p.dialogs.yesNoAnswers = { c.yes };
        p.dialogs.openAnswers = { path };
        bool shown = false;
        QTimer poll;
        poll.setInterval(5);
        // In the declined cases the password dialog never appears, so the test polls for it
        // instead of expecting it. The poll stops before typing starts, because Enter runs the
        // event loop and the timer would otherwise fire again inside it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &p.form1)
                return;
            poll.stop();
            shown = true;
            // Two tries in one dialog give two derivations and two errors but still at most one
            // question: the consent covers the open, not each try. The form stays up after an
            // error, so it is then closed by hand.
            Enter(p.form1, QStringLiteral("pw"));
            Enter(p.form1, QStringLiteral("pw"));
            p.form1.reject();
        });
        poll.start();
        p.frame.ifreliDosyaA1->trigger();
        poll.stop();

        const QStringList questions = p.dialogs.asked.filter(QStringLiteral("yesno|"));
        ASSERT_EQ(questions.size(), c.asked ? 1 : 0);
        const bool opened = !c.asked || c.yes;
        EXPECT_EQ(shown, opened);
        EXPECT_EQ(derivations, opened ? 2 : 0);
        EXPECT_EQ(p.dialogs.Errors().size(), opened ? 2 : 0);
        EXPECT_EQ(p.WindowCount(), 0);
        // Both cases with 16 passes are asked about, so the first question exists here. Their cost
        // is 16 × 2097152 against 3 × 262144, about 42.7 times, which the message rounds to 43.
        if (c.opslimit == 16) {
            EXPECT_EQ(questions[0],
                QStringLiteral(
                    "yesno|pahali.kpz olağandışı güçlü bir şifreleme istiyor: her şifre denemesi "
                    "2.0\u00A0GB bellek kullanır ve yaklaşık 21 saniye sürer (olağan şifreli "
                    "belgelerin 43 katı). Sürerken bilgisayar yavaşlayabilir. Dosya açılsın mı?"));
        }
    }
}

} // namespace
