// Recovery copies as a person meets them: type, the program is killed, the
// next start offers what was typed.

#include "desktop.h"
#include "editor/save_support.h"
#include "format_support.h"
#include "protected/strong.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

const QString kPassword = QStringLiteral("cok gizli 7");
// Words found nowhere else, to look for on disk.
const QString kLockedText = QStringLiteral("kasadakisir");
// Like the other search words this is plain ASCII, so RTF keeps it as it stands and a byte search
// can find it; a Turkish letter would be written as an escape and missed.
const QString kTypedLocked = QStringLiteral("gizemlikelime");
// Typed into the unprotected document, so it is left out of the secrets looked for: its recovery
// copy may hold it readable.
const QString kTypedOrdinary = QStringLiteral("kalinkelime");

// The files under `folder` holding any of `secrets`, in UTF-8 or UTF-16.
QStringList Holding(const QString& folder, const QStringList& secrets)
{
    QStringList found;
    for (const QString& file : FilesUnder(folder)) {
        const QByteArray bytes = ReadBytes(file);
        for (const QString& secret : secrets) {
            // The string's own 16-bit units taken as bytes, in the machine's byte order: the 11
            // letters of "kasadakisir" give 22 bytes. The size must be doubled, or only the first
            // half would be searched for.
            const QByteArray utf16(
                reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
            if (bytes.contains(secret.toUtf8()) || bytes.contains(utf16))
                found << file + QStringLiteral(": ") + secret;
        }
    }
    return found;
}

QString RecoveryFolder()
{
    return Session::StateFolder() + QStringLiteral("/yazmira/recovery");
}

int CopiesOnDisk()
{
    // Counts by file ending, so whatever else lies in the folder does not disturb the waits for
    // exactly 2 or 0.
    return FilesUnder(RecoveryFolder())
        .filter(QRegularExpression(QStringLiteral("\\.kurtarma$")))
        .size();
}

class RecoveryDesktop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;

    void TearDown() override
    {
        // The report needs the program, so it comes before the reset that ends it.
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
    }

    void Open(const char* key, const QString& path)
    {
        Key(QString::fromLatin1(key));
        ASSERT_TRUE(WaitForActive(QStringLiteral("^Open$")));
        Type(path);
        Key(QStringLiteral("Return"));
    }
    void GivePassword()
    {
        ASSERT_TRUE(WaitForActive(QStringLiteral("^Vema Yazmira$"))) << "no password dialog";
        Type(kPassword);
        Key(QStringLiteral("Return"));
        // The main title becoming active again is the sign that the password was accepted; keys
        // sent earlier could land in the dialog.
        ASSERT_TRUE(WaitForActive(kMainTitle)) << "the password was not taken";
    }
};

TEST_F(RecoveryDesktop, WhatWasTypedBeforeAKillComesBackAndNothingSecretIsOnDisk)
{
    const QString txt = dir.filePath(QStringLiteral("mektup.txt"));
    const QString kpz = dir.filePath(QStringLiteral("kasa.kpz"));
    WriteBytes(txt, "{\\rtf1\\ansi diskteki metin\\par}");
    {
        QByteArray file;
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        strong::Write(out, "{\\rtf1 " + kLockedText.toUtf8() + "\\par}", kPassword, { 1, 8 });
        WriteBytes(kpz, file);
    }
    // Kept for two checks: recovery must leave both files byte for byte the same, and a later
    // difference shows that the save has happened.
    const QByteArray txtBefore = ReadBytes(txt);
    const QByteArray kpzBefore = ReadBytes(kpz);
    const QStringList secrets { kLockedText, kTypedLocked, kPassword };

    app = std::make_unique<Yazmira>(QStringList { txt });
    ASSERT_TRUE(app->Ready());
    Key(QStringLiteral("ctrl+End"));
    // The space goes in before bold is switched on, so the bold text is exactly the typed word.
    Type(QStringLiteral(" "));
    Key(QStringLiteral("ctrl+b"));
    Type(kTypedOrdinary);
    Open("F4", kpz);
    GivePassword();
    // The caret is not moved first, so this lands before the stored text; the space keeps the two
    // words apart.
    Type(kTypedLocked + QLatin1Char(' '));
    // A copy of each, the protected one once its key is derived.
    ASSERT_TRUE(WaitFor([] { return CopiesOnDisk() == 2; }, 30000)) << CopiesOnDisk();
    // Lets the program finish its work before the folder is searched.
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    EXPECT_EQ(Holding(Session::StateFolder(), secrets), QStringList());

    app.reset(); // SIGKILL
    // Ready() is not asked here, since the recovery dialog, not the main window, is expected to be
    // active first.
    app = std::make_unique<Yazmira>(QStringList {}, true);
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Kurtarılan Belgeler$")))
        << ActiveWindowName().toStdString();
    Key(QStringLiteral("Return")); // Aç, the default
    GivePassword();
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    EXPECT_EQ(ReadBytes(txt), txtBefore) << "not written until saved";
    EXPECT_EQ(ReadBytes(kpz), kpzBefore);
    // The windows' own copies now, rewritten a while after they opened.
    ASSERT_TRUE(WaitFor([] { return CopiesOnDisk() == 2; }, 30000));
    // Copies left from before the kill can already make the count 2, so the count alone does not
    // show a rewrite; the pause leaves time for one.
    QThread::sleep(4);
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    const QString home = Session::Environment().value(QStringLiteral("HOME"));
    // This time all of the home folder is searched, after the recovered documents have had time to
    // write copies of their own.
    EXPECT_EQ(Holding(home, secrets), QStringList());

    // Saved, each file holds what was typed before the kill.
    Key(QStringLiteral("ctrl+s"));
    // Moves to the other document. Which one is saved first does not matter, as the wait below
    // needs both files changed.
    Key(QStringLiteral("ctrl+F6"));
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(
        WaitFor([&] { return ReadBytes(txt) != txtBefore && ReadBytes(kpz) != kpzBefore; }, 30000))
        << "not saved";
    TRichEdit ordinary;
    ordinary.LoadBytes(ReadBytes(txt));
    EXPECT_EQ(ordinary.toPlainText(), QStringLiteral("diskteki metin ") + kTypedOrdinary);
    EXPECT_EQ(BoldText(*ordinary.document()), kTypedOrdinary);
    QByteArray payload;
    // Reading with the same password shows that the save kept the file protected by it.
    ASSERT_EQ(strong::Read(ReadBytes(kpz), kPassword, &payload), strong::Result::Ok);
    TRichEdit locked;
    locked.LoadBytes(payload);
    EXPECT_EQ(locked.toPlainText(), kTypedLocked + QLatin1Char(' ') + kLockedText);
    // Saved, the copies are gone.
    EXPECT_TRUE(WaitFor([] { return CopiesOnDisk() == 0; }));
}

} // namespace
