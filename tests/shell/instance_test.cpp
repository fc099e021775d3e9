#include "gui_support.h"
#include "shell/instance.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.WindowCount() == 1; }, 5000));
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QStringLiteral("merhaba"));
}

TEST_F(SecondInstance, StaleSocketIsReplaced)
{
    MakeStaleSocket(SingleInstance::SocketPath());
    EXPECT_EQ(SingleInstance::SendToRunning({}), SingleInstance::Handed::NoneRunning);
    SingleInstance instance;
    int calls = 0;
    ASSERT_TRUE(instance.Listen([&](const QStringList&) { ++calls; }));
    EXPECT_EQ(StartSecond({}, runtime.path()), 0);
    EXPECT_EQ(calls, 1);
}

// A program that is there but too busy to answer keeps its socket: the
// second start neither removes it nor takes it over.
TEST_F(SecondInstance, BusyProgramKeepsItsSocket)
{
    const QString path = SingleInstance::SocketPath();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 8), 0); // listens, never accepts: busy

    EXPECT_EQ(SingleInstance::SendToRunning({ QStringLiteral("/tmp/a.txt") }),
        SingleInstance::Handed::Unreachable);
    SingleInstance second;
    EXPECT_FALSE(second.Listen([](const QStringList&) {}));
    EXPECT_TRUE(QFile::exists(path));
    ::close(fd);
}

// File names of any shape arrive exactly, line breaks included.
TEST_F(SecondInstance, NamesArriveExactly)
{
    QTemporaryDir docs;
    const QStringList names { QStringLiteral("nl\nb.txt"), QStringLiteral("boşluk ve çiçek.txt"),
        QStringLiteral("nl") };
    Program p;
    SingleInstance instance;
    QStringList received;
    ASSERT_TRUE(instance.Listen([&](const QStringList& files) { received = files; }));
    EXPECT_EQ(StartSecond(names, docs.path()), 0);
    EXPECT_EQ(received, FilesFromArguments(names, docs.path()));
}

// The socket's folder is the user's alone: without a runtime folder the
// fallback in the temporary folder is made private, and one that someone
// else prepared (open to others, or a link) is refused.
struct FolderCase {
    const char* name;
    std::function<void(const QString& fallback)> prepare;
    bool usable;
};

class SocketFolder : public ::testing::TestWithParam<FolderCase> { };

TEST_P(SocketFolder, IsPrivateOrRefused)
{
    QTemporaryDir temp;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString fallback = temp.filePath(QStringLiteral("yazmira-%1").arg(::getuid()));
    GetParam().prepare(fallback);
    const QString path = SingleInstance::SocketPath();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("TMPDIR", oldTemp);
    if (!GetParam().usable) {
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        return;
    }
    EXPECT_EQ(QFileInfo(path).absolutePath(), fallback);
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(SecondInstance, SocketFolder,
    ::testing::Values(FolderCase { "Created", [](const QString&) {}, true },
        FolderCase { "OpenToOthers",
            [](const QString& f) {
                ::mkdir(QFile::encodeName(f).constData(), 0777);
                ::chmod(QFile::encodeName(f).constData(), 0777);
            },
            false },
        FolderCase {
            "Link", [](const QString& f) { QFile::link(QFileInfo(f).absolutePath(), f); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The message: names framed by their length, anything else refused whole.
TEST(HandOver, RoundTripsAndRefusesDamage)
{
    const QStringList names { QStringLiteral("/a/nl\nb.txt"), QStringLiteral("/ç/ş.kpz") };
    const QByteArray message = handover::Encode(names);
    QStringList files;
    qsizetype used = 0;
    ASSERT_EQ(handover::Decode(message, &files, &used), handover::Parsed::Complete);
    EXPECT_EQ(files, names);
    EXPECT_EQ(used, message.size());
    for (qsizetype cut = 0; cut < message.size(); ++cut)
        EXPECT_EQ(handover::Decode(message.left(cut), &files, &used), handover::Parsed::Incomplete)
            << cut;

    const auto damaged = [&](qsizetype at, char value) {
        QByteArray copy = message;
        copy[at] = value;
        return handover::Decode(copy, &files, &used);
    };
    EXPECT_EQ(damaged(0, 'X'), handover::Parsed::Invalid) << "magic";
    EXPECT_EQ(damaged(7, char(0x7f)), handover::Parsed::Invalid) << "too many names";
    EXPECT_EQ(damaged(12, '\0'), handover::Parsed::Invalid) << "NUL in a name";
    EXPECT_EQ(damaged(12, char(0xff)), handover::Parsed::Invalid) << "not UTF-8";
    QByteArray huge = handover::Encode({ QStringLiteral("x") });
    huge[8] = char(0xff);
    huge[9] = char(0xff);
    huge[10] = char(0xff);
    EXPECT_EQ(handover::Decode(huge, &files, &used), handover::Parsed::Invalid) << "name too long";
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
    EXPECT_EQ(SingleInstance::SendToRunning({ QStringLiteral("/tmp/a.txt") }),
        SingleInstance::Handed::NoneRunning);
}

// Many files at once open one a turn, and more than 50 only when the user
// says so.
TEST(CommandLine, ManyFilesAskFirstAndOpenOneATurn)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 51; ++i) {
        paths << dir.filePath(QStringLiteral("%1.txt").arg(i));
        QFile(paths.last()).open(QIODevice::WriteOnly);
    }
    Program p;
    p.frame.OpenFilesWhenIdle(paths);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.frame.IsOpeningFiles(); }, 5000));
    EXPECT_EQ(p.dialogs.asked,
        QStringList { QStringLiteral("yesno|51 dosya birden açılacak. Devam edilsin mi?") });
    EXPECT_EQ(p.WindowCount(), 0);

    p.dialogs.yesNoAnswers = { true };
    p.frame.OpenFilesWhenIdle(paths.mid(0, 3));
    QApplication::processEvents();
    EXPECT_LE(p.WindowCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.WindowCount() == 3; }, 5000));
    // The three already open are not opened a second time.
    p.frame.OpenFilesWhenIdle(paths);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.frame.IsOpeningFiles(); }, 20000));
    EXPECT_EQ(p.WindowCount(), 51);
}

} // namespace
