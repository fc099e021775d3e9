// Find and replace in the real program, typed on the Turkish keyboard layout;
// what it found is read back from the file it saved.

#include "desktop.h"
#include "editor/save_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

class FindOnTurkishKeyboard : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;
    QString path;

    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(Session::Start(&why)) << why.toStdString();
        int code = -1;
        desktop::Run(QStringLiteral("setxkbmap"), { QStringLiteral("tr") }, &code);
        ASSERT_EQ(code, 0) << "setxkbmap tr failed";
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
        desktop::Run(QStringLiteral("setxkbmap"), { QStringLiteral("us") });
    }

    // The program with a plain-text file holding `text` open, the keyboard
    // in it: it saves the file as plain text again.
    void Open(const QString& text)
    {
        path = dir.filePath(QStringLiteral("belge.txt"));
        WriteBytes(path, text.toUtf8());
        app = std::make_unique<Yazmira>(QStringList { path });
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
        ASSERT_TRUE(WaitForActive(kMainTitle));
        ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    }

    // Saves with Ctrl+S and waits until the file reads `expected`.
    ::testing::AssertionResult SavedAs(const QString& expected)
    {
        Settle();
        Key(QStringLiteral("ctrl+s"));
        if (WaitFor([&] { return QString::fromUtf8(ReadBytes(path)) == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "it reads \"" << QString::fromUtf8(ReadBytes(path)).toStdString() << '"';
    }
    void Settle() { WaitUntilIdle(app->Pid()); }
};

// Ctrl+F, Turkish letters typed into the field, Enter: the dotless word is
// found in capitals, not its dotted neighbour; Escape gives the text the
// keyboard, and what is typed goes over the match.
TEST_F(FindOnTurkishKeyboard, EnterFindsEscapeReturnsToTheText)
{
    Open(QStringLiteral("iğdir değil\nbu IĞDIR ve ığdır\n"));
    Key(QStringLiteral("ctrl+f"));
    Key(QStringLiteral("idotless gbreve d idotless r"));
    Key(QStringLiteral("Return"));
    Key(QStringLiteral("Escape"));
    Key(QStringLiteral("V a n"));
    EXPECT_TRUE(SavedAs(QStringLiteral("iğdir değil\nbu Van ve ığdır\n")));

    // Ctrl+G from the text goes on to the next with the same text.
    Key(QStringLiteral("ctrl+g"));
    Key(QStringLiteral("K a r s"));
    EXPECT_TRUE(SavedAs(QStringLiteral("iğdir değil\nbu Van ve Kars\n")));
}

// Replace all from the keyboard alone, then one Ctrl+Z brings all of it back.
TEST_F(FindOnTurkishKeyboard, ReplaceAllThenOneUndo)
{
    const QString text = QStringLiteral("İstanbul, istanbul'da\nISTANBUL değil, İSTANBUL evet\n");
    Open(text);
    Key(QStringLiteral("ctrl+h"));
    Key(QStringLiteral("Iabovedot s t a n b u l"));
    Key(QStringLiteral("Tab"));
    Key(QStringLiteral("I z m i r"));
    Key(QStringLiteral("alt+t"));
    Settle();
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(SavedAs(QStringLiteral("Izmir, Izmir'da\nISTANBUL değil, Izmir evet\n")));
    Key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(SavedAs(text));
}

} // namespace
