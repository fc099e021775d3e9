// The status bar, the modified mark and zoom on the real desktop: real keys
// and the real wheel, what the screen shows compared picture with picture.

#include "desktop.h"
#include "editor/save_support.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

class DesktopStatus : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;
    QString window;
    int shots = 0;

    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(Session::Start(&why)) << why.toStdString();
        ASSERT_FALSE(desktop::Run(QStringLiteral("which"), { QStringLiteral("import") }).isEmpty())
            << "ImageMagick's import is needed to see the screen";
        app = std::make_unique<Yazmira>();
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
        window = app->MainWindow();
        Xdo({ QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QStringLiteral("900"),
            QStringLiteral("700") });
        ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QRect Client() const { return ClientGeometry(window); }

    // What the main window shows once the program has done what it was told,
    // or only its status bar.
    enum class Area { Whole, StatusBar };
    QImage Shown(Area area)
    {
        EXPECT_TRUE(WaitUntilIdle(app->Pid()));
        // The status is counted a moment after the last change.
        QThread::msleep(400);
        const QString file = dir.filePath(QStringLiteral("shot%1.png").arg(++shots));
        desktop::Run(QStringLiteral("import"), { QStringLiteral("-window"), window, file });
        QImage image(file);
        if (area == Area::StatusBar && !image.isNull())
            image = image.copy(0, image.height() - 24, image.width(), 24);
        return image.convertToFormat(QImage::Format_RGB32);
    }
};

// How many pixels two pictures of the same size differ in: the blinking
// caret alone makes a few dozen.
qsizetype Differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return std::numeric_limits<qsizetype>::max();
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

constexpr qsizetype kCaretOnly = 300;
constexpr qsizetype kChanged = 2000;

TEST_F(DesktopStatus, ZoomByKeysAndWheelChangesTheViewNotTheFile)
{
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("Buyuk harfler ve kucuk harfler, yakinlastirma denemesi."));
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    Type(Path(QStringLiteral("yakin")));
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^VEMA Yazmira 2003$")));
    const QString file = Path(QStringLiteral("yakin.txt"));
    ASSERT_TRUE(WaitFor([&] { return !ReadBytes(file).isEmpty(); }));
    const QByteArray saved = ReadBytes(file);
    const QImage actual = Shown(Area::Whole);
    const QImage actualStatus = Shown(Area::StatusBar);

    Key(QStringLiteral("ctrl+plus"));
    const QImage larger = Shown(Area::Whole);
    EXPECT_GT(Differing(actual, larger), kChanged) << "Ctrl++ did not zoom";
    EXPECT_GT(Differing(actualStatus, Shown(Area::StatusBar)), 0) << "the zoom is not shown";
    Key(QStringLiteral("ctrl+plus ctrl+equal"));
    const QImage largest = Shown(Area::Whole);
    EXPECT_GT(Differing(larger, largest), kChanged) << "Ctrl+= did not zoom on";
    Key(QStringLiteral("ctrl+0"));
    EXPECT_LT(Differing(actual, Shown(Area::Whole)), kCaretOnly) << "Ctrl+0 is not 100 %";

    // The wheel with Ctrl held, over the text.
    const QRect client = Client();
    Xdo({ QStringLiteral("mousemove"), QString::number(client.x() + 250),
        QString::number(client.y() + 250) });
    Xdo({ QStringLiteral("keydown"), QStringLiteral("ctrl") });
    Xdo({ QStringLiteral("click"), QStringLiteral("4") });
    Xdo({ QStringLiteral("keyup"), QStringLiteral("ctrl") });
    EXPECT_GT(Differing(actual, Shown(Area::Whole)), kChanged) << "Ctrl+wheel did not zoom";
    Xdo({ QStringLiteral("keydown"), QStringLiteral("ctrl") });
    Xdo({ QStringLiteral("click"), QStringLiteral("5") });
    Xdo({ QStringLiteral("keyup"), QStringLiteral("ctrl") });
    EXPECT_LT(Differing(actual, Shown(Area::Whole)), kCaretOnly) << "Ctrl+wheel did not zoom back";

    // Zoomed, the document is unchanged: saving writes what was there.
    Key(QStringLiteral("ctrl+minus"));
    Key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(WaitUntilIdle(app->Pid()));
    EXPECT_EQ(ReadBytes(file), saved);
    Type(QStringLiteral("!"));
    Key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(file) != saved; })) << "typing was not taken";
}

TEST_F(DesktopStatus, ThePlaceFollowsClicksAndKeys)
{
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("bir iki\nuc dort bes\nalti"));
    Key(QStringLiteral("ctrl+Home"));
    const QImage start = Shown(Area::StatusBar);
    Key(QStringLiteral("ctrl+End"));
    const QImage end = Shown(Area::StatusBar);
    ASSERT_GT(Differing(start, end), 0) << "the status bar did not follow the keys";
    Key(QStringLiteral("ctrl+Home"));
    ASSERT_EQ(Differing(start, Shown(Area::StatusBar)), 0);

    // Below the last line the click puts the caret at the end, as Ctrl+End did.
    const QRect client = Client();
    ClickAt(QPoint(client.x() + 250, client.y() + 300));
    EXPECT_EQ(Differing(end, Shown(Area::StatusBar)), 0) << "the click's place is not shown";
    // And keys take it back to the start.
    Key(QStringLiteral("Up Up Up Home"));
    EXPECT_EQ(Differing(start, Shown(Area::StatusBar)), 0);
}

TEST_F(DesktopStatus, AMaximisedModifiedWindowIsMarkedInTheCaption)
{
    Key(QStringLiteral("F2"));
    // The document window's title bar, at the top of the window area.
    const QRect client = Client();
    ClickAt(QPoint(client.x() + 200, client.y() + 35), 1, 2);
    ASSERT_TRUE(WaitForActive(QStringLiteral("^VEMA Yazmira 2003 - \\[Adsız\\]$")))
        << ActiveWindowName().toStdString();
    Type(QStringLiteral("a"));
    EXPECT_TRUE(WaitForActive(QStringLiteral("^VEMA Yazmira 2003 - \\[Adsız\\*\\]$")))
        << ActiveWindowName().toStdString();
    Key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(WaitForActive(QStringLiteral("^VEMA Yazmira 2003 - \\[Adsız\\]$")))
        << ActiveWindowName().toStdString();
}

} // namespace
