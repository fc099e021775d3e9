#include "gui_support.h"
#include "shell/instance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(CommandLine, FilesBecomeAbsolute)
{
    EXPECT_EQ(FilesFromArguments({ QStringLiteral("a.txt"), QStringLiteral("../b.kpz"),
                                     QStringLiteral("/abs/c.txt"), QString() },
                  QStringLiteral("/srv/ayse/belgeler")),
        (QStringList { QStringLiteral("/srv/ayse/belgeler/a.txt"),
            QStringLiteral("/srv/ayse/b.kpz"), QStringLiteral("/abs/c.txt") }));
}

TEST(CommandLine, FilesOpenAsIfDropped)
{
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("b.TXT"))).open(QIODevice::WriteOnly);
    Program p;
    p.frame.OpenDroppedFiles(
        FilesFromArguments({ QStringLiteral("a.txt"), QStringLiteral("b.TXT") }, dir.path()));
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_EQ(p.frame.ActiveEditor()->TargetPath(), dir.filePath(QStringLiteral("a.txt")));
}

// A file sent while the password dialog is open waits until it closes.
TEST(CommandLine, FilesWaitForAnOpenDialog)
{
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly);
    Program p;
    int windowsWhileModal = -1;
    WhenModal([&](QWidget* modal) {
        p.frame.OpenFilesWhenIdle({ dir.filePath(QStringLiteral("a.txt")) });
        QTest::qWait(300);
        windowsWhileModal = p.WindowCount();
        qobject_cast<QDialog*>(modal)->reject();
    });
    p.form2.exec();
    EXPECT_EQ(windowsWhileModal, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.WindowCount() == 1; }, 5000));
}

// Leaves a socket file behind as a crashed program would.
void MakeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

class SecondInstance : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", oldRuntime); }

    // Starts the program as a user's second start would, and waits for it.
    int StartSecond(const QStringList& arguments, const QString& folder)
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(folder);
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(QStringLiteral(YAZMIRA_BINARY), arguments);
        if (!QTest::qWaitFor([&] { return finished.count() > 0; }, 20000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }
};

TEST_F(SecondInstance, HandsItsFilesToTheRunningOne)
{
    QTemporaryDir docs;
    QFile file(docs.filePath(QStringLiteral("mektup.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 merhaba}");
    file.close();

    Program p;
    SingleInstance instance;
    QStringList received;
    ASSERT_TRUE(instance.Listen([&](const QStringList& files) {
        received = files;
        p.frame.OpenFilesWhenIdle(files);
    }));
    EXPECT_EQ(StartSecond({ QStringLiteral("mektup.txt") }, docs.path()), 0);
    EXPECT_EQ(received, QStringList { docs.filePath(QStringLiteral("mektup.txt")) });
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QStringLiteral("merhaba"));
}

TEST_F(SecondInstance, StaleSocketIsReplaced)
{
    MakeStaleSocket(SingleInstance::SocketPath());
    EXPECT_FALSE(SingleInstance::SendToRunning({}));
    SingleInstance instance;
    int calls = 0;
    ASSERT_TRUE(instance.Listen([&](const QStringList&) { ++calls; }));
    EXPECT_EQ(StartSecond({}, runtime.path()), 0);
    EXPECT_EQ(calls, 1);
}

// The program on a machine without a desktop session: information options
// work, a start says plainly what is missing and fails.
struct NoDisplayCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* output; // in its standard output or error
};

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> { };

TEST_P(WithoutDisplay, AnswersPlainly)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(YAZMIRA_BINARY), GetParam().arguments);
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString output
        = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8(GetParam().output))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Reinstalling"))) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CommandLine, WithoutDisplay,
    ::testing::Values(NoDisplayCase { "Start", {}, 1, "neither DISPLAY nor WAYLAND_DISPLAY" },
        NoDisplayCase { "StartWithFiles", { QStringLiteral("a.txt") }, 1, "xvfb-run" },
        NoDisplayCase { "Version", { QStringLiteral("--version") }, 0, "Vema Yazmira 1.0.0" },
        NoDisplayCase { "Help", { QStringLiteral("--help") }, 0, "[dosya...]" },
        NoDisplayCase {
            "UnknownOption", { QStringLiteral("--yok"), QStringLiteral("-h") }, 1, "yok" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecondInstance, NoneRunningMeansNoAnswer)
{
    EXPECT_FALSE(SingleInstance::SendToRunning({ QStringLiteral("/tmp/a.txt") }));
}

} // namespace
