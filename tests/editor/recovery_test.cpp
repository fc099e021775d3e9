/*
 * Checks that unsaved documents are copied to a recovery folder while they are edited, that these
 * copies go away when they should, and that the next start offers those a killed program left
 * behind. The fixture runs a whole program on a temporary folder and connects a RecoveryCopies to
 * its frame, with delays of milliseconds. A test types, waits until the copy is on disk, and reads
 * it back with the decoder. To play a crash it calls LeaveAsKilled before it closes the windows,
 * since closing a window removes its copy; a newly started RecoveryCopies then finds the orphans.
 * Waits end with Flush, so that queued writing is done before files are looked at.
 */
#include "editor/recovery.h"
#include "editor/recoverystore.h"
#include "editor/save_support.h"
#include "gui_support.h"
#include "protected/strong.h"
#include "shell/recovered.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Settings for a quick key derivation, as many tests write protected copies. They apply to the
// whole process: SetUp installs them and TearDown puts kDefaultKdf back for the tests that follow.
constexpr strong::KdfParams kQuick { 1, 8 };

// The second value is `longest`, which WaitOut also goes by. If another delay is raised above it,
// WaitOut no longer waits long enough to show that no copy is due.
RecoveryCopies::Delays Quick()
{
    return { 40ms, 400ms, 20ms, 10ms };
}

// Text as typing puts it in, at the caret (QTest types ASCII alone).
void Type(TEditForm* editor, const QString& text)
{
    // textCursor returns a copy, so the caret has to be set again to stand behind the inserted
    // text; the next call then goes on from there.
    QTextCursor caret = editor->Editor->textCursor();
    caret.insertText(text);
    editor->Editor->setTextCursor(caret);
}

// Whether any file under `folder` holds `text` in any of the forms it may take
// on disk: UTF-8, UTF-16 or Windows-1254 as the RTF writer spells it.
QString FileHolding(const QString& folder, const QString& text)
{
    // The UTF-16 bytes are taken as they lie in memory, in the machine's own byte order and
    // without a byte order mark.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Returns the path of the first file that matches, so a failed check names the file. An empty
    // result means that no file holds the text.
    for (const QString& file : FilesUnder(folder)) {
        const QByteArray bytes = ReadBytes(file);
        if (bytes.contains(text.toUtf8()) || bytes.contains(utf16)
            || bytes.contains(text.toLatin1()))
            return file;
    }
    return {};
}

class Recovery : public ::testing::Test {
protected:
    // The order of these members matters. The folder's path is made from `home`, and destruction
    // runs backwards: first the copies, then the program whose frame they are connected to, and
    // the temporary folder last.
    QTemporaryDir home;
    QString folder = home.filePath(QStringLiteral("state/yazmira/recovery"));
    Program p;
    std::unique_ptr<RecoveryCopies> copies;

    void SetUp() override
    {
        strong::SetSaveKdf(kQuick);
        copies = Start();
    }
    void TearDown() override
    {
        // The tests leave windows with unsaved changes behind; they are marked unmodified before
        // the program is destroyed.
        for (TEditForm* editor : p.frame.Editors())
            editor->Editor->SetModified(false);
        strong::SetSaveKdf(strong::kDefaultKdf);
    }

    // A program's copies on the fixture's frame.
    std::unique_ptr<RecoveryCopies> Start(const QString& where = {})
    {
        // An empty `where` means the fixture's folder. Several may be connected to the same frame
        // at once, each standing for a separate program running beside the others.
        auto started = std::make_unique<RecoveryCopies>(where.isEmpty() ? folder : where);
        // The short delays are set before the frame is connected, so that no change is timed by
        // the normal ones.
        started->SetDelays(Quick());
        ConnectRecovery(p.frame, *started);
        return started;
    }

    // The text goes in as an edit, which makes the document modified and so due for a copy.
    TEditForm* Typed(const QString& text)
    {
        TEditForm* editor = p.frame.NewEditor();
        Type(editor, text);
        return editor;
    }

    // The window's copy once written.
    QString CopyWritten(TEditForm* editor, RecoveryCopies& by)
    {
        // Polls for up to five seconds, flushing each time, until the window has a path and the
        // file is there. If that fails, the failure is recorded and the path returned may be
        // empty.
        QString path;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                by.Flush();
                path = by.CopyOf(*editor);
                return !path.isEmpty() && QFile::exists(path);
            },
            5000));
        return path;
    }
    QString CopyWritten(TEditForm* editor) { return CopyWritten(editor, *copies); }

    // Waits past the delays and whatever they queued: no copy is due.
    void WaitOut(RecoveryCopies& by)
    {
        // With the quick delays this is 400 + 100 = 500 ms. Flush afterwards finishes writing that
        // has been queued but not done yet.
        QTest::qWait(int(Quick().longest.count()) + 100);
        by.Flush();
    }

    std::optional<recovery::Decoded> Copy(const QString& path) { return recovery::ReadCopy(path); }

    void MakeStrong(TEditForm* editor, const QString& password, bool legacy = false)
    {
        (legacy ? editor->RadioButton2 : editor->RadioButton3)->click();
        // setText alone does not emit textEdited, which Qt reserves for edits by the user. The
        // signal is sent by hand so that the form takes the password as typed.
        editor->Edit2->setText(password);
        editor->Edit2->textEdited(password);
    }
};

TEST_F(Recovery, AChangedDocumentIsCopiedAfterAPauseWithWhatItIs)
{
    TEditForm* editor = Typed(QStringLiteral("ilk satır"));
    // Looked at right after the typing, before the event loop has run and any delay could have
    // passed.
    EXPECT_TRUE(copies->CopyOf(*editor).isEmpty()) << "no copy while typing goes on";
    const QString path = CopyWritten(editor);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask removes the file type and leaves the permission bits. File and folder must be open
    // to their owner alone, whatever the umask is.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::optional<recovery::Decoded> copy = Copy(path);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->meta.binding, recovery::Binding::Untitled);
    EXPECT_EQ(copy->meta.caption, QStringLiteral("Adsız"));
    EXPECT_EQ(copy->meta.form, recovery::Form::Ordinary);
    // The time is compared in UTC and with a few seconds of play, for the copy was taken a little
    // earlier than this line runs.
    EXPECT_LE(qAbs(copy->meta.taken.secsTo(QDateTime::currentDateTimeUtc())), 5);
    TRichEdit back;
    back.LoadBytes(copy->body);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("ilk satır"));

    // Later changes replace it.
    Type(editor, QStringLiteral(" ve ikincisi"));
    // The same path is read until the new text shows up. A read that fails counts as empty text,
    // so the loop just tries again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            copies->Flush();
            copy = Copy(path);
            back.LoadBytes(copy ? copy->body : QByteArray());
            return back.toPlainText() == QStringLiteral("ilk satır ve ikincisi");
        },
        5000));
}

TEST_F(Recovery, TypingThatGoesOnIsCopiedAtARestPastTheLongestOrAtTwiceIt)
{
    // The pause is longer than anything this test waits for, so a copy can come only from the two
    // rules under test, the rest and twice the longest time.
    const RecoveryCopies::Delays delays { 2000ms, 600ms, 150ms, 10ms };
    copies->SetDelays(delays);
    QElapsedTimer clock;
    // Keys faster than any delay for `span`; whether a copy came meanwhile.
    const auto type = [&](TEditForm* editor, qint64 span) {
        clock.start();
        while (clock.elapsed() < span) {
            QTest::keyClick(editor->Editor, Qt::Key_A);
            QTest::qWait(30);
            copies->Flush();
            // Returns with the clock still running, so the caller can read from it when the copy
            // came.
            if (!copies->CopyOf(*editor).isEmpty())
                return true;
        }
        return false;
    };
    TEditForm* resting = p.frame.NewEditor();
    // Types for 600 + 100 = 700 ms, past the longest time. No copy may come, because the keys
    // leave no rest and twice the longest, 1200 ms, is not reached.
    EXPECT_FALSE(type(resting, delays.longest.count() + 100));
    // A rest longer than `rest`, ended before the pause or twice the longest.
    QTest::qWait(int(delays.rest.count()) * 2);
    copies->Flush();
    EXPECT_FALSE(copies->CopyOf(*resting).isEmpty());

    TEditForm* restless = p.frame.NewEditor();
    // Now the keys go on for up to 1700 ms. At twice the longest time a copy is made although the
    // typing has not stopped.
    EXPECT_TRUE(type(restless, delays.longest.count() * 2 + 500));
    EXPECT_GE(clock.elapsed(), delays.longest.count());
}

// One way for a document's unsaved changes to end. `dir` is the temporary home, where a case may
// save a file outside the recovery folder.
struct Ending {
    const char* name;
    std::function<void(Program&, TEditForm*, const QString& dir)> end;
};

class CopyEnds : public Recovery, public ::testing::WithParamInterface<Ending> { };

TEST_P(CopyEnds, WithTheUnsavedChanges)
{
    TEditForm* editor = Typed(QStringLiteral("kaydedilecek"));
    const QString path = CopyWritten(editor);
    GetParam().end(p, editor, home.path());
    // Gives the window time to save or close. The wait after it is long enough for a late timer to
    // write the copy again, which must not happen.
    QTest::qWait(50);
    WaitOut(*copies);
    EXPECT_FALSE(QFile::exists(path));
    // Counts the copies alone: the program still runs, so its lock may lie in the folder.
    EXPECT_EQ(FilesUnder(folder).filter(QStringLiteral(".kurtarma")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Recovery, CopyEnds,
    ::testing::Values(Ending { "Saved",
                          [](Program& p, TEditForm* editor, const QString& dir) {
                              p.dialogs.saveAnswers = { dir + QStringLiteral("/belge.txt") };
                              editor->Save1->trigger();
                          } },
        Ending { "ClosedWithNo",
            [](Program& p, TEditForm* editor, const QString&) {
                p.dialogs.confirmAnswers = { DialogProvider::Answer::No };
                editor->Close1->trigger();
            } },
        Ending { "UndoneToTheSavedText",
            [](Program&, TEditForm* editor, const QString&) {
                // Undoing may take several steps. With the last one the document is back at its
                // unmodified state and has nothing left to recover.
                while (editor->Editor->document()->isUndoAvailable())
                    editor->Editor->undo();
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, ANormalEndLeavesNothing)
{
    TEditForm* editor = Typed(QStringLiteral("açık kalan"));
    CopyWritten(editor);
    // Ends the copies while the window is still open and changed. The folder must then be empty,
    // the lock file included.
    copies.reset();
    EXPECT_EQ(FilesUnder(folder), QStringList());
}

TEST_F(Recovery, ACopyCutShortLeavesThePreviousOneAndIsSaidOnce)
{
    TEditForm* editor = Typed(QStringLiteral("önceki sürüm"));
    const QString path = CopyWritten(editor);

    // Files may grow no further than a few kilobytes: the next copy is cut
    // off half-way, as by a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The default action of SIGXFSZ would end the test program. With the signal ignored, a write
    // past the limit fails with an error that the code under test has to handle.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers just the soft limit. The hard limit stays, which is what lets the test raise the soft
    // one again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal handler belong to the process, so they must be put back even when
    // an ASSERT leaves the test early.
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    });
    // 20000 characters cannot fit into 4096 bytes, while the short text copied before did. Each of
    // the three changes that follow leads to one more failed try.
    const QString big(20000, QLatin1Char('x'));
    Type(editor, big);
    WaitOut(*copies);
    Type(editor, QStringLiteral("y"));
    WaitOut(*copies);
    Type(editor, QStringLiteral("z"));
    WaitOut(*copies);

    // This holds if a copy is written beside the old one and takes its place only when complete;
    // writing over the old file would have destroyed it.
    std::optional<recovery::Decoded> copy = Copy(path);
    ASSERT_TRUE(copy) << "the previous copy stays whole";
    TRichEdit back;
    back.LoadBytes(copy->body);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("önceki sürüm"));
    EXPECT_TRUE(p.frame.statusBar()->currentMessage().startsWith(
        QStringLiteral("Kurtarma kopyası yazılamıyor")))
        << p.frame.statusBar()->currentMessage().toStdString();
    // Said once: cleared by the user, it does not come back with each try.
    p.frame.statusBar()->clearMessage();
    // One more failed try with the status bar empty: if the message were given for each failure,
    // it would be back now.
    Type(editor, QStringLiteral("w"));
    WaitOut(*copies);
    EXPECT_EQ(p.frame.statusBar()->currentMessage(), QString());
    EXPECT_TRUE(editor->Editor->toPlainText().endsWith(QStringLiteral("yzw"))) << "editing goes on";
    // Room again: copies come back.
    ::setrlimit(RLIMIT_FSIZE, &old);
    Type(editor, QStringLiteral("v"));
    // The next change after the limit is lifted must be copied by itself, with everything typed
    // during the failures.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            copies->Flush();
            copy = Copy(path);
            back.LoadBytes(copy ? copy->body : QByteArray());
            return back.toPlainText().endsWith(QStringLiteral("yzwv"));
        },
        5000));
}

// One state of the disk in which the recovery folder must not be used.
struct BadFolder {
    const char* name;
    // Makes something of the state folder; returns the recovery folder to use.
    std::function<QString(const QString& home)> make;
};

class RefusedFolder : public Recovery, public ::testing::WithParamInterface<BadFolder> { };

TEST_P(RefusedFolder, TurnsRecoveryOffOnceAndEditingGoesOn)
{
    const QString where = GetParam().make(home.path());
    // Clears what the fixture's own start may have shown, so the message found below comes from
    // the refused start.
    p.frame.statusBar()->clearMessage();
    std::unique_ptr<RecoveryCopies> refused = Start(where);
    EXPECT_FALSE(refused->On());
    EXPECT_FALSE(p.frame.statusBar()->currentMessage().isEmpty());
    // Leaves out the files under the fixture's good folder, which change during the test because
    // its own copies follow the same window.
    const auto others = [this](QStringList files) {
        files.removeIf([this](const QString& file) { return file.startsWith(folder); });
        return files;
    };
    // Taken before the typing, so a file written anywhere else in the home would show as a
    // difference.
    const QStringList before = others(FilesUnder(home.path()));
    TEditForm* editor = Typed(QStringLiteral("yine de yazılır"));
    WaitOut(*refused);
    EXPECT_EQ(editor->Editor->toPlainText(), QStringLiteral("yine de yazılır"));
    EXPECT_TRUE(refused->CopyOf(*editor).isEmpty());
    EXPECT_TRUE(refused->FindOrphans().copies.empty());
    // The fixture's own copies go to the good folder; nothing else is written.
    EXPECT_EQ(others(FilesUnder(home.path())), before);
    refused.reset();
}

INSTANTIATE_TEST_SUITE_P(Recovery, RefusedFolder,
    ::testing::Values(BadFolder { "Link",
                          [](const QString& home) {
                              // The folder behind the link has the right permissions, so the link
                              // itself is the one reason to refuse.
                              QDir(home).mkpath(QStringLiteral("elsewhere"));
                              QDir(home).mkpath(QStringLiteral("bad/yazmira"));
                              QFile::link(home + QStringLiteral("/elsewhere"),
                                  home + QStringLiteral("/bad/yazmira/recovery"));
                              ::chmod(QFile::encodeName(home + QStringLiteral("/elsewhere")), 0700);
                              return home + QStringLiteral("/bad/yazmira/recovery");
                          } },
        BadFolder { "OpenToAll",
            [](const QString& home) {
                // The mode is set by chmod, as the umask would take bits away from what mkpath
                // creates.
                QDir(home).mkpath(QStringLiteral("bad/yazmira/recovery"));
                ::chmod(QFile::encodeName(home + QStringLiteral("/bad/yazmira/recovery")), 0777);
                return home + QStringLiteral("/bad/yazmira/recovery");
            } },
        BadFolder { "ParentWritableByOthers",
            [](const QString& home) {
                // The folder itself is closed to others, but its parent can be written by anyone,
                // who could then rename or replace the folder.
                QDir(home).mkpath(QStringLiteral("bad/yazmira/recovery"));
                ::chmod(QFile::encodeName(home + QStringLiteral("/bad/yazmira/recovery")), 0700);
                ::chmod(QFile::encodeName(home + QStringLiteral("/bad/yazmira")), 0777);
                return home + QStringLiteral("/bad/yazmira/recovery");
            } },
        BadFolder { "UnderAFile",
            [](const QString& home) {
                // A plain file stands where a folder is needed, so the folder cannot be created at
                // all. Opening the file for writing is enough to make it.
                QFile file(home + QStringLiteral("/plain"));
                file.open(QIODevice::WriteOnly);
                return home + QStringLiteral("/plain/yazmira/recovery");
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, ProgramsRunningAtOnceNeverTakeEachOthersCopies)
{
    TEditForm* editor = Typed(QStringLiteral("birincinin"));
    const QString path = CopyWritten(editor);
    std::unique_ptr<RecoveryCopies> second = Start();
    // The first program still runs and holds its claim, so its copy is no orphan even though the
    // file is there to be seen.
    EXPECT_TRUE(second->FindOrphans().copies.empty());
    EXPECT_TRUE(copies->FindOrphans().copies.empty()) << "nor its own";

    // Gives up the claim but leaves the files, as the end of a killed process would.
    copies->LeaveAsKilled();
    // `found` does more than list the copies: as long as it lives, it keeps them from being
    // offered elsewhere. Assigning an empty value further down lets them go, and the third can
    // then take them.
    recovery::Orphans found = second->FindOrphans();
    ASSERT_EQ(found.copies.size(), 1u);
    EXPECT_EQ(found.copies[0].file, path);
    // While the second offers them, a third is not offered the same.
    std::unique_ptr<RecoveryCopies> third = Start();
    EXPECT_TRUE(third->FindOrphans().copies.empty());
    // Kept for later, they come back to whoever starts next.
    found = {};
    EXPECT_EQ(third->FindOrphans().copies.size(), 1u);
    for (TEditForm* window : p.frame.Editors())
        window->Editor->SetModified(false);
}

TEST_F(Recovery, AnEndedProgramsLoneLockAndHalfWrittenFilesAreClearedAway)
{
    // The first name has a lock and nothing else. The second has a lock and the temporary file of
    // a copy that was not finished. Neither has a whole copy to offer, so looking for orphans must
    // clear both away.
    const QString dead = QStringLiteral("0123456789abcdef");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name :
        { dead + QStringLiteral(".lock"), QStringLiteral("fedcba9876543210.lock"),
            QStringLiteral("fedcba9876543210-1.kurtarma.Ab12Cd") }) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(copies->FindOrphans().copies.empty());
    QStringList left = QDir(folder).entryList(QDir::Files);
    // The running copies may have a lock of their own here; only names of the two ended programs
    // count.
    left.removeIf([](const QString& name) {
        return !name.startsWith(QStringLiteral("0123")) && !name.startsWith(QStringLiteral("fedc"));
    });
    EXPECT_EQ(left, QStringList());
}

struct ProtectedForm {
    const char* name;
    // Chooses the older form of protection for the document. Its copy must be written in the
    // strong form all the same, as strong::Read below shows for both cases.
    bool legacy;
};

class ProtectedCopy : public Recovery, public ::testing::WithParamInterface<ProtectedForm> { };

TEST_P(ProtectedCopy, HoldsNothingInClearAndOpensOnlyWithThePassword)
{
    const QString password = QStringLiteral("Parolam-Zeytin42");
    const QString words = QStringLiteral("kırmızıbalık zebercetkuyusu");
    // Counts key derivations. It is atomic, so the hook may be called on any thread.
    std::atomic<int> derived = 0;
    strong::SetBeforeDerive([&derived] { ++derived; });
    // The hook refers to the local counter and has to be gone before that is. As this guard is
    // declared later, it runs first, also when an ASSERT ends the test early.
    const auto unhook = qScopeGuard([] { strong::SetBeforeDerive({}); });

    TEditForm* editor = p.frame.NewEditor();
    // Protection is set before the first word is typed, so at no time is there a text for which a
    // copy in clear would be right.
    MakeStrong(editor, password, GetParam().legacy);
    Type(editor, words);
    const QString path = CopyWritten(editor);
    // Copied again and again under the one key.
    for (const char* more : { " bir", " iki", " üç" }) {
        Type(editor, QString::fromUtf8(more));
        WaitOut(*copies);
    }
    // Four copies have been written by now, with one derivation: the key is kept as long as the
    // password stays the same.
    EXPECT_EQ(derived.load(), 1);

    // The search covers the whole home, not just the recovery folder, and looks for parts of words
    // too, so that text cut at a block's edge is found as well.
    for (const QString& secret : { words.section(u' ', 1, 1), words.section(u' ', 0, 0),
             QStringLiteral("zeber"), password, QStringLiteral("Zeytin") })
        EXPECT_EQ(FileHolding(home.path(), secret), QString()) << secret.toStdString();
    std::optional<recovery::Decoded> copy = Copy(path);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->meta.form, GetParam().legacy ? recovery::Form::Legacy : recovery::Form::Strong);
    QByteArray rtf;
    // The same password in small letters must be refused: it is not folded before the key is made.
    EXPECT_EQ(strong::Read(copy->body, QStringLiteral("parolam-zeytin42"), &rtf),
        strong::Result::Refused);
    ASSERT_EQ(strong::Read(copy->body, password, &rtf), strong::Result::Ok);
    TRichEdit back;
    back.LoadBytes(rtf);
    EXPECT_EQ(back.toPlainText(), words + QStringLiteral(" bir iki üç"));
    EXPECT_FALSE(rtf.contains(password.toUtf8())) << "the password is not in the payload";

    // A new password: a new key, and the copy opens with the new one.
    const QByteArray before = ReadBytes(path);
    const int tried = derived;
    editor->Edit2->setText(QStringLiteral("yenisi"));
    editor->Edit2->textEdited(QStringLiteral("yenisi"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Compares the bytes instead of opening the copy, since each try to open it would
            // derive a key and spoil the count below.
            copies->Flush();
            return ReadBytes(path) != before;
        },
        5000));
    // Exactly one derivation for the new password. The count is checked before strong::Read is
    // called again.
    EXPECT_EQ(derived - tried, 1);
    copy = Copy(path);
    ASSERT_TRUE(copy);
    EXPECT_EQ(strong::Read(copy->body, QStringLiteral("yenisi"), &rtf), strong::Result::Ok);
}

INSTANTIATE_TEST_SUITE_P(Recovery, ProtectedCopy,
    ::testing::Values(ProtectedForm { "Strong", false }, ProtectedForm { "Legacy", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, ACopyInClearGoesAtOnceWhenTheDocumentIsProtected)
{
    TEditForm* editor = Typed(QStringLiteral("acikyazilmis"));
    const QString path = CopyWritten(editor);
    editor->RadioButton3->click();
    // Flushes without waiting for any delay: the copy in clear must go with the click, not with
    // the next copy.
    copies->Flush();
    EXPECT_FALSE(QFile::exists(path)) << "gone before any password is typed";
    // Without a password nothing can be written.
    Type(editor, QStringLiteral("x"));
    WaitOut(*copies);
    EXPECT_FALSE(QFile::exists(path));
    // Looks through the whole home for part of the word, so a left-over temporary file would be
    // found too, whatever its name.
    EXPECT_EQ(FileHolding(home.path(), QStringLiteral("yazilmis")), QString());
    MakeStrong(editor, QStringLiteral("sonunda"));
    // Once a password is there, copies are made again, and the same search must still find
    // nothing.
    CopyWritten(editor);
    EXPECT_EQ(FileHolding(home.path(), QStringLiteral("yazilmis")), QString());
}

// --- offering the copies at the next start ------------------------------------

class Offer : public Recovery {
protected:
    QString file = home.filePath(QStringLiteral("mektup.txt"));
    // The file's bytes before anything was recovered. The tests compare with them to show that
    // opening a copy does not write to the document's own file.
    QByteArray onDisk;

    // Copies as a killed program leaves them: a file's document with bold
    // text, an untitled one, a strongly protected one.
    void LeaveCopies()
    {
        {
            TRichEdit text;
            text.setPlainText(QStringLiteral("diskteki sürüm"));
            text.Lines().SaveToFile(file);
        }
        onDisk = ReadBytes(file);
        TEditForm* bound = p.frame.OpenDocument(file);
        QTextCursor cursor(bound->Editor->document());
        // A cursor on a document starts at its beginning, so it is moved to add the bold words
        // behind the text from the disk.
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral(" kalınek"), bold);
        // Each copy is waited for before the next window is made, so all three are whole when the
        // program is left as killed.
        CopyWritten(bound);
        CopyWritten(Typed(QStringLiteral("adsız metin")));
        TEditForm* secret = p.frame.NewEditor();
        MakeStrong(secret, QStringLiteral("anahtar"));
        Type(secret, QStringLiteral("saklı söz"));
        CopyWritten(secret);
        // Has to come before the windows close. The other way round, closing them would remove the
        // very copies that are to be found later.
        copies->LeaveAsKilled();
        for (TEditForm* editor : p.frame.Editors()) {
            // Unmodified windows close without asking, so no answers have to be prepared.
            editor->Editor->SetModified(false);
            editor->Close1->trigger();
        }
        Settle();
        // Stands for the program's next start, on the same folder and the same frame, which has no
        // windows now.
        copies = Start();
    }

    // Offers the copies and answers the dialog with `button`, choosing only
    // the rows `keep` leaves checked; then `password` to each password dialog.
    // `password`: none when no password dialog is to come; empty to cancel it.
    QStringList OfferAndAnswer(const char* button, std::function<bool(int)> keep = {},
        std::optional<QString> password = QStringLiteral("anahtar"))
    {
        // The first column of each row, in the order shown. It is returned for the caller to
        // compare after the dialog has gone.
        QStringList rows;
        // Must be set up before OfferRecovered, which shows the modal dialog and does not come
        // back until it is answered.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<RecoveredDialog*>(modal);
            EXPECT_NE(dialog, nullptr);
            if (dialog == nullptr) {
                modal->close();
                return;
            }
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kurtarılan Belgeler"));
            EXPECT_TRUE(dialog->OpenButton->isDefault());
            for (int i = 0; i < dialog->List->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = dialog->List->topLevelItem(i);
                rows << item->text(0);
                EXPECT_EQ(item->checkState(0), Qt::Checked);
                EXPECT_FALSE(item->text(1).isEmpty());
                EXPECT_FALSE(item->text(2).isEmpty());
                // Rows start out checked, as tested above, so a case needs to name only those it
                // wants to leave out.
                if (keep && !keep(i))
                    item->setCheckState(0, Qt::Unchecked);
            }
            // The button is found by its object name. After the click this handler can still set
            // up the next one, since the password dialog comes up only after this one has been
            // left.
            dialog->findChild<QPushButton*>(QString::fromUtf8(button))->click();
            if (password) {
                WhenModal([password](QWidget* next) {
                    auto* form = qobject_cast<TForm1*>(next);
                    EXPECT_NE(form, nullptr);
                    // An empty password closes the dialog without an answer. Without any value no
                    // handler is set, so a dialog that came up unexpectedly would not be answered.
                    if (form == nullptr || password->isEmpty()) {
                        next->close();
                        return;
                    }
                    form->LabeledEdit1->setText(*password);
                    QTest::keyClick(form->LabeledEdit1, Qt::Key_Return);
                });
            }
        });
        OfferRecovered(p.windows, *copies);
        copies->Flush();
        return rows;
    }

    int CopiesLeft() const
    {
        // Counts by the ending, which leaves out locks and temporary files.
        return QDir(folder).entryList({ QStringLiteral("*.kurtarma") }, QDir::Files).size();
    }
};

TEST_F(Offer, OpenBringsEachBackChangedAndBoundLeavingTheFilesAsTheyWere)
{
    LeaveCopies();
    const QStringList rows = OfferAndAnswer("OpenButton");
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.contains(QStringLiteral("mektup.txt")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Adsız")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Adsız 2 (şifreli)")));
    ASSERT_EQ(p.frame.Editors().size(), 3);
    // Windows are looked up by their text, as the order in which the copies are opened is not part
    // of the test. A missing text gives a null pointer, which the ASSERTs catch.
    std::map<QString, TEditForm*> byText;
    for (TEditForm* editor : p.frame.Editors()) {
        EXPECT_TRUE(editor->Editor->Modified());
        byText[editor->Editor->toPlainText()] = editor;
    }
    TEditForm* bound = byText[QStringLiteral("diskteki sürüm kalınek")];
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->State().BoundFile(), file);
    QTextCursor at(bound->Editor->document());
    // At the end of the text charFormat gives the format of the character before it, the last of
    // the bold words.
    at.setPosition(bound->Editor->toPlainText().size());
    EXPECT_GE(at.charFormat().fontWeight(), QFont::Bold);
    ASSERT_NE(byText[QStringLiteral("adsız metin")], nullptr);
    EXPECT_TRUE(byText[QStringLiteral("adsız metin")]->State().IsUntitled());
    TEditForm* secret = byText[QStringLiteral("saklı söz")];
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->State().form(), Document::Form::Strong);
    EXPECT_EQ(secret->State().Password(), QStringLiteral("anahtar"));
    EXPECT_EQ(ReadBytes(file), onDisk);

    // The copies are the windows' own now: gone with them, not offered again.
    EXPECT_EQ(CopiesLeft(), 3);
    // Another program started now finds nothing, because the copies belong to open windows. It is
    // a temporary and ends within this statement.
    EXPECT_TRUE(Start()->FindOrphans().copies.empty());
    // One "No" for each of the three recovered windows: they count as changed, so closing asks
    // about each.
    p.dialogs.confirmAnswers
        = { DialogProvider::Answer::No, DialogProvider::Answer::No, DialogProvider::Answer::No };
    for (TEditForm* editor : p.frame.Editors())
        editor->Close1->trigger();
    Settle();
    copies->Flush();
    EXPECT_EQ(CopiesLeft(), 0);
    EXPECT_EQ(ReadBytes(file), onDisk);
}

TEST_F(Offer, APlainTextComesBackPlainInItsEncodingAndLineEnds)
{
    const QString readme = home.filePath(QStringLiteral("OKUBENI.txt"));
    // The file is UTF-8 with line ends of carriage return and line feed. Both must survive the way
    // through the copy, although the editor holds the text in another form.
    WriteBytes(readme, "ilk sat\xc4\xb1r\r\nikinci\r\n");
    TEditForm* editor = p.frame.OpenDocument(readme);
    QTextCursor end(editor->Editor->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("üçüncü"));
    CopyWritten(editor);
    copies->LeaveAsKilled();
    editor->Editor->SetModified(false);
    editor->Close1->trigger();
    Settle();
    copies = Start();
    OfferAndAnswer("OpenButton", {}, std::nullopt);
    ASSERT_EQ(p.frame.Editors().size(), 1);
    p.frame.Editors()[0]->Save1->trigger();
    // The added word is in UTF-8, the old line ends are unchanged and no line end is added after
    // the last line.
    EXPECT_EQ(ReadBytes(readme),
        QByteArray("ilk sat\xc4\xb1r\r\nikinci\r\n\xc3\xbc\xc3\xa7\xc3\xbcnc\xc3\xbc"));
    EXPECT_EQ(p.dialogs.asked, QStringList()) << "saved without a question";
}

TEST_F(Offer, DeleteRemovesTheChosenAndLaterKeepsAll)
{
    LeaveCopies();
    OfferAndAnswer("LaterButton", {}, std::nullopt);
    // Choosing "later" opens and deletes nothing, so the folder still has the three copies.
    EXPECT_EQ(CopiesLeft(), 3);
    EXPECT_EQ(p.frame.Editors().size(), 0);
    // Offered again at the next start; the one not chosen stays.
    copies = Start();
    // Unchecks the second row, so two copies are deleted and that one is left.
    OfferAndAnswer(
        "DeleteButton", [](int row) { return row != 1; }, std::nullopt);
    EXPECT_EQ(CopiesLeft(), 1);
    EXPECT_EQ(p.frame.Editors().size(), 0);
    copies = Start();
    EXPECT_EQ(copies->FindOrphans().copies.size(), 1u);
}

TEST_F(Offer, AProtectedCopyWhosePasswordIsNotGivenStays)
{
    LeaveCopies();
    // Cancelled at the password: the other two opened, the protected copy kept.
    OfferAndAnswer("OpenButton", {}, QString());
    EXPECT_EQ(p.frame.Editors().size(), 2);
    copies = Start();
    // The copies that were opened now belong to their windows. What a new start finds is just the
    // one that was not opened, its details still readable.
    const recovery::Orphans left = copies->FindOrphans();
    ASSERT_EQ(left.copies.size(), 1u);
    ASSERT_TRUE(left.copies[0].meta);
    EXPECT_EQ(left.copies[0].meta->form, recovery::Form::Strong);
}

TEST_F(Offer, DamagedCopiesAreShownAndNeverOpened)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // A valid description of a protected file document. It is encoded with a body that is not in
    // the strong format, so the copy reads well until someone tries to open it.
    const recovery::Meta meta { recovery::Binding::File, home.filePath(QStringLiteral("x.txt")),
        QStringLiteral("x.txt"), recovery::Form::Strong, QDateTime::currentDateTimeUtc() };
    const QByteArray whole = recovery::Encode(meta, QByteArray(200, 'k'));
    // An empty file, one cut off after 30 bytes, 5000 bytes that are no copy at all, and a whole
    // one with an unusable body. No lock goes with them, and they must be offered even so.
    const std::pair<const char*, QByteArray> files[] {
        { "aaaaaaaaaaaaaaaa-1.kurtarma", QByteArray() },
        { "aaaaaaaaaaaaaaaa-2.kurtarma", whole.left(30) },
        { "aaaaaaaaaaaaaaaa-3.kurtarma", QByteArray(5000, '\xff') },
        { "aaaaaaaaaaaaaaaa-4.kurtarma", whole }, // a protected copy that is no strong file
    };
    for (const auto& [name, bytes] : files) {
        QFile out(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QStringList rows = OfferAndAnswer("OpenButton", {}, std::nullopt);
    EXPECT_EQ(rows.size(), 4);
    // The first three cannot be decoded and share one label. The fourth has readable details and
    // is listed by its caption.
    EXPECT_EQ(rows.filter(QStringLiteral("Okunamayan kopya")).size(), 3);
    EXPECT_EQ(p.frame.Editors().size(), 0);
    EXPECT_EQ(p.dialogs.Errors().size(), 1) << "the protected one says it cannot open";
    // Copies that could not be opened are kept: a failed try to open one must not delete it.
    EXPECT_EQ(CopiesLeft(), 4);
    copies = Start();
    // Deleting works without reading a copy, so damaged ones can be got rid of as well.
    OfferAndAnswer("DeleteButton", {}, std::nullopt);
    EXPECT_EQ(CopiesLeft(), 0);
}

} // namespace
