// Son Açılanlar, the main window's place and the print preview on the real
// desktop: what a second start finds of the first, reached by keyboard,
// moved and sized through the window manager.
#include "desktop.h"
#include "editor/save_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

class Restart : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;

    // The program's settings in the desktop's home, shared by every test of
    // the run: each test here starts and ends without them.
    static QString SettingsFile()
    {
        return QDir(Session::Environment().value(QStringLiteral("HOME")))
            .filePath(QStringLiteral(".config/Vema/Yazmira.conf"));
    }

    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(Session::Start(&why)) << why.toStdString();
        QFile::remove(SettingsFile());
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
        QFile::remove(SettingsFile());
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    void Start(const QStringList& files = {})
    {
        app = std::make_unique<Yazmira>(files);
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
    }
    // Quits as a person does, through the window manager's close.
    void Quit()
    {
        ASSERT_TRUE(WaitForActive(kMainTitle));
        Key(QStringLiteral("alt+F4"));
        ASSERT_TRUE(WaitFor([&] { return Ended(app->Pid()); })) << "the program did not end";
        app.reset();
    }
    void Save()
    {
        Key(QStringLiteral("alt+d"));
        Key(QStringLiteral("k"));
    }
    ::testing::AssertionResult Reads(const QString& path, const QString& expected)
    {
        if (WaitFor([&] { return DocumentText(path) == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "it reads \"" << DocumentText(path).toStdString() << '"';
    }
    QRect MainGeometry() { return ClientGeometry(app->MainWindow()); }
    // The program has opened `path`: it is in the list it keeps.
    static bool Listed(const QString& path)
    {
        return ReadBytes(SettingsFile()).contains(QFile::encodeName(path));
    }
};

TEST_F(Restart, TheFileOpenedIsInSonAcilanlarAndOpensByKeyboard)
{
    const QString path = Path(QStringLiteral("liste.txt"));
    WriteBytes(path, "{\\rtf1 eski}");
    Start();
    Key(QStringLiteral("F3"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Open$")));
    Type(path);
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] { return Listed(path); }));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    // Closing the document leaves the main window's own File menu.
    Key(QStringLiteral("F5"));
    Quit();

    Start();
    Key(QStringLiteral("alt+d"));
    Key(QStringLiteral("s"));
    Key(QStringLiteral("1"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    Type(QStringLiteral("YENI "));
    Save();
    EXPECT_TRUE(Reads(path, QStringLiteral("YENI eski")));
}

TEST_F(Restart, TheMainWindowComesBackWhereItWas)
{
    Start();
    const QString window = app->MainWindow();
    Xdo({ QStringLiteral("windowsize"), window, QStringLiteral("640"), QStringLiteral("480") });
    Xdo({ QStringLiteral("windowmove"), window, QStringLiteral("120"), QStringLiteral("90") });
    ASSERT_TRUE(WaitFor([&] { return MainGeometry().size() == QSize(640, 480); }));
    QThread::msleep(300);
    const QRect placed = MainGeometry();
    Quit();

    Start();
    EXPECT_EQ(MainGeometry(), placed);
    // Maximised by a double click on the title bar, as openbox does it.
    ClickAt(QPoint(placed.x() + placed.width() / 2, placed.y() - 8), 1, 2);
    ASSERT_TRUE(WaitFor([&] { return MainGeometry().width() > 1000; }))
        << "not maximised: " << MainGeometry().width();
    const QRect maximised = MainGeometry();
    Quit();

    Start();
    EXPECT_EQ(MainGeometry(), maximised);
    // Back to normal, it has the size and place it had before.
    ClickAt(QPoint(maximised.center().x(), maximised.y() - 8), 1, 2);
    ASSERT_TRUE(WaitFor([&] { return MainGeometry().width() < 1000; }));
    EXPECT_EQ(MainGeometry(), placed);
}

TEST_F(Restart, PreviewOpensFromTheMenuAndClosesWithEscape)
{
    const QString path = Path(QStringLiteral("uzun.txt"));
    QByteArray text = "{\\rtf1 ";
    for (int i = 1; i <= 200; ++i)
        text += "Sat\\'fdr " + QByteArray::number(i) + "\\par ";
    WriteBytes(path, text + "}");
    Start({ path });
    ASSERT_TRUE(WaitFor([&] { return Listed(path); }));
    Key(QStringLiteral("alt+d"));
    Key(QStringLiteral("b"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Print Preview$"), 20000));
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitForActive(kMainTitle));
    EXPECT_TRUE(app->Running());
}

} // namespace
