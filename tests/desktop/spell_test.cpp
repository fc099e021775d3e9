// Spell checking on the real desktop: the red line on the screen, a
// suggestion taken from the popup by keyboard and one by mouse, a word added
// to the personal list by mouse that is still known after a restart.
#include "desktop.h"
#include "editor/save_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

// The red pixels on the screen now, and the box round them.
struct Red {
    int count = 0;
    QRect box;
};

Red RedOnScreen(const QString& shot, const QRect& area)
{
    QFile::remove(shot);
    desktop::Run(
        QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), shot });
    const QImage image(shot);
    Red red;
    const QRect within = area & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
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
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
        QFile::remove(PersonalList());
    }
    void Start(const QStringList& files)
    {
        app = std::make_unique<Yazmira>(files);
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
    }
    // The top of the document window: its first lines, not the main
    // window's red signature under the windows.
    QRect TextArea() const
    {
        const QRect main = ClientGeometry(app->MainWindow());
        return QRect(main.left() + 8, main.top() + 90, main.width() - 40, 70);
    }
    // The popup is the program's window that opened where the click at
    // `click` was, the smallest that holds that point.
    QRect PopupAt(const QPoint& click) const
    {
        QRect menu;
        QString seen;
        WaitFor([&] {
            seen.clear();
            const QStringList windows
                = Xdo({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(app->Pid()) })
                      .split(u'\n', Qt::SkipEmptyParts);
            for (const QString& window : windows) {
                const QRect at = ClientGeometry(window);
                seen += QStringLiteral(" %1,%2 %3x%4")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height());
                if (at.top() >= click.y() - 2 && at.left() >= click.x() - 2 && at.height() > 100
                    && at.width() < 600)
                    menu = at;
            }
            return menu.isValid();
        });
        EXPECT_TRUE(menu.isValid())
            << "no popup at " << click.x() << ',' << click.y() << ":" << seen.toStdString();
        return menu;
    }
    // The height of one of the popup's items: the band the item under the
    // mouse is drawn in, the bottom one.
    int ItemHeight(const QRect& menu)
    {
        const QPoint bottom(menu.center().x(), menu.bottom() - 8);
        Xdo({ QStringLiteral("mousemove"), QString::number(bottom.x()),
            QString::number(bottom.y()) });
        int height = 0;
        WaitFor([&] {
            const QString shot = dir.filePath(QStringLiteral("menu.png"));
            QFile::remove(shot);
            desktop::Run(QStringLiteral("import"),
                { QStringLiteral("-window"), QStringLiteral("root"), shot });
            const QImage image(shot);
            const QColor under = image.pixelColor(menu.left() + 4, bottom.y());
            height = 0;
            for (int y = menu.top(); y <= menu.bottom(); ++y)
                height += image.pixelColor(menu.left() + 4, y) == under;
            return height > 10 && height < 60;
        });
        return height;
    }
    Red WaitForRed(bool wanted)
    {
        Red red;
        WaitFor(
            [&] {
                red = RedOnScreen(dir.filePath(QStringLiteral("shot.png")), TextArea());
                return (red.count > 10) == wanted;
            },
            15000);
        return red;
    }
};

TEST_F(SpellOnDesktop, SuggestionsAreTakenByKeyboardAndMouseAndAWordAddedStaysKnown)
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
    const QPoint word(name.box.center().x(), name.box.top() - 6);
    ClickAt(word, 3);
    const QRect menu = PopupAt(word);
    ASSERT_TRUE(menu.isValid());
    ClickAt(QPoint(menu.center().x(), menu.bottom() - 8));
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(PersonalList()) == "Zeyrekoğlu\n"; }))
        << ReadBytes(PersonalList()).toStdString();
    EXPECT_EQ(WaitForRed(false).count, 0);

    // A suggestion taken with the mouse: the middle one of the five, four
    // items above the bottom one; each of them mends the word.
    Type(QStringLiteral("merhabaa "));
    const Red typo = WaitForRed(true);
    ASSERT_GT(typo.count, 10);
    const QPoint second(typo.box.center().x(), typo.box.top() - 6);
    ClickAt(second, 3);
    const QRect popup = PopupAt(second);
    ASSERT_TRUE(popup.isValid());
    const int item = ItemHeight(popup);
    ASSERT_GT(item, 10) << "no item under the mouse";
    ClickAt(QPoint(popup.center().x(), popup.bottom() - 8 - 4 * item));
    EXPECT_EQ(WaitForRed(false).count, 0);
    Key(QStringLiteral("ctrl+s"));
    const QRegularExpression mended(QStringLiteral("Zeyrekoğlu merhaba\\w* $"));
    ASSERT_TRUE(WaitFor([&] {
        const QString text = DocumentText(path);
        return mended.match(text).hasMatch() && !text.contains(QStringLiteral("merhabaa"));
    })) << DocumentText(path).toStdString();
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(WaitFor([&] { return Ended(app->Pid()); }));
    app.reset();

    Start({ path });
    // Shown again, nothing is red: the word was kept.
    QThread::msleep(1500);
    EXPECT_TRUE(WaitUntilIdle(app->Pid()));
    EXPECT_EQ(RedOnScreen(dir.filePath(QStringLiteral("again.png")), TextArea()).count, 0);
}

} // namespace
