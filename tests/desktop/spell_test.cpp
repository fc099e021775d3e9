// Spell checking on the real desktop: the red line on the screen, a
// suggestion taken from the popup by keyboard, a word added to the personal
// list by mouse that is still known after a restart.
#include "desktop.h"
#include "editor/save_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

const QString kMainTitle = QStringLiteral("^VEMA Yazmira 2003$");

QString DocumentText(const QString& path)
{
    TRichEdit edit;
    edit.SetWordWrap(false);
    try {
        edit.Lines().LoadFromFile(path);
    } catch (const std::exception&) {
        return {};
    }
    return edit.Text();
}

// The red pixels on the screen now, and the box round them.
struct Red {
    int count = 0;
    QRect box;
};

Red RedOnScreen(const QString& shot)
{
    QFile::remove(shot);
    desktop::Run(
        QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), shot });
    const QImage image(shot);
    Red red;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 80 && c.red() > c.blue() + 80) {
                ++red.count;
                red.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return red;
}

class SpellOnDesktop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;

    static QString PersonalList()
    {
        return QDir(Session::Environment().value(QStringLiteral("HOME")))
            .filePath(QStringLiteral(".local/share/Vema/Yazmira/sozluk.txt"));
    }
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/share/hunspell/tr_TR.aff")))
            GTEST_SKIP() << "hunspell-tr is not installed";
        QString why;
        ASSERT_TRUE(Session::Start(&why)) << why.toStdString();
        QFile::remove(PersonalList());
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure()) {
            std::cerr << "program's messages:\n" << app->Errors().toStdString();
            desktop::Run(QStringLiteral("import"),
                { QStringLiteral("-window"), QStringLiteral("root"),
                    QStringLiteral("desktop-failure-spell.png") });
        }
        app.reset();
        QFile::remove(PersonalList());
    }
    void Start(const QStringList& files)
    {
        app = std::make_unique<Yazmira>(files);
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
    }
    Red WaitForRed(bool wanted)
    {
        Red red;
        WaitFor(
            [&] {
                red = RedOnScreen(dir.filePath(QStringLiteral("shot.png")));
                return (red.count > 10) == wanted;
            },
            15000);
        return red;
    }
};

TEST_F(SpellOnDesktop, ASuggestionIsTakenByKeyboardAndAWordAddedByMouseStaysKnown)
{
    const QString path = dir.filePath(QStringLiteral("yazim.txt"));
    WriteBytes(path, "{\\rtf1\\ansi\\ansicpg1254 iyi merhabaa g\\'fcn\\par}");
    Start({ path });
    const Red marked = WaitForRed(true);
    ASSERT_GT(marked.count, 10) << "no red line under the misspelt word";
    // A line under a word, not a red area.
    EXPECT_LE(marked.box.height(), 6);
    EXPECT_GT(marked.box.width(), 20);

    // To the misspelt word and its popup: the last items are Yoksay and
    // Sözlüğe Ekle, the five suggestions before them, the best first.
    Key(QStringLiteral("ctrl+Right"));
    Key(QStringLiteral("shift+F10"));
    QThread::msleep(400);
    for (int i = 0; i < 7; ++i)
        Key(QStringLiteral("Up"));
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(WaitFor([&] { return DocumentText(path) == QStringLiteral("iyi merhaba gün"); }))
        << DocumentText(path).toStdString();
    WaitForRed(false);

    // A word of one's own, added with the mouse.
    Key(QStringLiteral("ctrl+End"));
    Type(QStringLiteral(" Zeyrekoğlu "));
    const Red name = WaitForRed(true);
    ASSERT_GT(name.count, 10);
    ClickAt(QPoint(name.box.center().x(), name.box.top() - 6), 3);
    QThread::msleep(500);
    const QString popup = Xdo({ QStringLiteral("getactivewindow") });
    const QRect menu = ClientGeometry(popup);
    ASSERT_GT(menu.height(), 100) << "no popup";
    ClickAt(QPoint(menu.center().x(), menu.bottom() - 8));
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(PersonalList()) == "Zeyrekoğlu\n"; }))
        << ReadBytes(PersonalList()).toStdString();
    EXPECT_EQ(WaitForRed(false).count, 0);
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(WaitFor([&] { return DocumentText(path).contains(QStringLiteral("Zeyrekoğlu")); }));
    Key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(WaitFor([&] { return !app->Running(); }));
    app.reset();

    Start({ path });
    // Shown again, nothing is red: the word was kept.
    QThread::msleep(1500);
    EXPECT_TRUE(WaitUntilIdle(app->Pid()));
    EXPECT_EQ(RedOnScreen(dir.filePath(QStringLiteral("again.png"))).count, 0);
}

} // namespace
