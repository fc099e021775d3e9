#include "gui_support.h"
#include "platform/handover.h"
#include "platform/openfile.h"
#include "shell/instance.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The program's accepts pass through here, to be counted, or failed with
// the error a test asks for.
namespace {
std::atomic<int> g_accepts { 0 };
std::atomic<int> g_acceptError { 0 };
} // namespace

extern "C" int accept4(int fd, sockaddr* address, socklen_t* size, int flags)
{
    ++g_accepts;
    if (const int error = g_acceptError.load()) {
        errno = error;
        return -1;
    }
    using Accept4 = int (*)(int, sockaddr*, socklen_t*, int);
    static const auto real = reinterpret_cast<Accept4>(::dlsym(RTLD_NEXT, "accept4"));
    return real(fd, address, size, flags);
}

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

sockaddr_un AddressOf(const QString& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    EXPECT_LT(static_cast<size_t>(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(),
        std::min(static_cast<size_t>(native.size()), sizeof address.sun_path - 1));
    return address;
}

// Leaves a socket file behind as a crashed program would.
void MakeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_un address = AddressOf(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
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
    const sockaddr_un address = AddressOf(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 8), 0); // listens, never accepts: busy

    EXPECT_EQ(SingleInstance::SendToRunning({ QStringLiteral("/tmp/a.txt") }),
        SingleInstance::Handed::Unreachable);
    SingleInstance second;
    EXPECT_FALSE(second.Listen([](const QStringList&) {}));
    EXPECT_TRUE(QFile::exists(path));
    ::close(fd);
}

// The running program's side, keeping what each start hands over.
class RunningProgram : public SecondInstance {
protected:
    SingleInstance instance;
    QList<QStringList> received;
    void SetUp() override
    {
        SecondInstance::SetUp();
        g_accepts = 0;
        ASSERT_TRUE(instance.Listen([this](const QStringList& files) { received << files; }));
    }
    // A start is done once its "!" is sent; the program reads it on a later
    // turn of its loop.
    bool Arrived(qsizetype count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, 10000);
    }
    void TearDown() override
    {
        g_acceptError = 0;
        SecondInstance::TearDown();
    }
};

// A start speaking the hand-over by hand, one part at a time.
class RawStart {
public:
    RawStart()
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        const sockaddr_un address = AddressOf(SingleInstance::SocketPath());
        connected = m_fd >= 0
            && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawStart() { ::close(m_fd); }
    RawStart(const RawStart&) = delete;
    RawStart& operator=(const RawStart&) = delete;

    bool Send(const QByteArray& bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    enum class Heard { Nothing, Taken, HungUp };
    // What the program said since the last look.
    Heard Listen()
    {
        char answer = 0;
        const ssize_t got = ::recv(m_fd, &answer, 1, MSG_DONTWAIT);
        if (got == 1 && answer == '+')
            return Heard::Taken;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Heard::Nothing
                                                                    : Heard::HungUp;
    }

    bool connected = false;

private:
    int m_fd;
};

int OpenDescriptors()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return int(std::distance(begin(entries), end(entries)));
}

// Lowers the soft descriptor limit so that `spare` numbers stay free below
// it, for as long as it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        int free = 0;
        for (int number = 0;; ++number)
            if (::fcntl(number, F_GETFD) == -1 && free++ == spare) {
                lowered.rlim_cur = rlim_t(number);
                break;
            }
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~DescriptorLimit() { Restore(); }
    void Restore() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    static int Spare()
    {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        int free = 0;
        for (int number = 0; rlim_t(number) < limit.rlim_cur; ++number)
            free += ::fcntl(number, F_GETFD) == -1 ? 1 : 0;
        return free;
    }

private:
    rlimit m_saved {};
};

template <typename T> bool Ready(const std::future<T>& result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A start that stalls keeps its place for a moment only: the program hangs
// up on it, and what it sent is not opened.
struct StallCase {
    const char* name;
    std::function<void(RawStart&)> stall;
};

void PrintTo(const StallCase& stall, std::ostream* out)
{
    *out << stall.name;
}

class Stalling : public RunningProgram, public ::testing::WithParamInterface<StallCase> { };

TEST_P(Stalling, IsHungUpOn)
{
    RawStart start;
    ASSERT_TRUE(start.connected);
    GetParam().stall(start);
    EXPECT_TRUE(QTest::qWaitFor([&] { return start.Listen() == RawStart::Heard::HungUp; },
        20 * SingleInstance::kClientDeadlineMs));
    EXPECT_TRUE(received.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SecondInstance, Stalling,
    ::testing::Values(StallCase { "Silent", [](RawStart&) {} },
        StallCase { "HalfAMessage",
            [](RawStart& s) {
                ASSERT_TRUE(s.Send(handover::Encode({ QStringLiteral("/a.txt") }).left(10)));
            } },
        StallCase { "NeverConfirms",
            [](RawStart& s) {
                ASSERT_TRUE(s.Send(handover::Encode({ QStringLiteral("/a.txt") })));
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return s.Listen() == RawStart::Heard::Taken; }, 10000));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// Starts that connect and say nothing, more of them than are served at
// once: the rest wait their turn in the queue rather than take descriptors,
// all are hung up on in the end, and a real start then gets through.
TEST_F(RunningProgram, IdleStartsAreServedAFewAtATime)
{
    const int before = OpenDescriptors();
    constexpr int kIdle = int(SingleInstance::kMaxClients) + 8;
    std::vector<std::unique_ptr<RawStart>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<RawStart>());
        ASSERT_TRUE(idle.back()->connected) << i;
    }
    int most = 0;
    std::vector<bool> hungUp(kIdle, false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            most = std::max(most, OpenDescriptors());
            for (int i = 0; i < kIdle; ++i)
                hungUp[size_t(i)]
                    = hungUp[size_t(i)] || idle[size_t(i)]->Listen() == RawStart::Heard::HungUp;
            return std::all_of(hungUp.begin(), hungUp.end(), [](bool h) { return h; });
        },
        20 * SingleInstance::kClientDeadlineMs));
    EXPECT_LE(most - before, kIdle + int(SingleInstance::kMaxClients));

    auto handed = std::async(std::launch::async,
        [] { return SingleInstance::SendToRunning({ QStringLiteral("/belgeler/mektup.txt") }); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready(handed); }, 20000));
    EXPECT_EQ(handed.get(), SingleInstance::Handed::Delivered);
    EXPECT_TRUE(Arrived(1));
    EXPECT_EQ(received, QList<QStringList> { { QStringLiteral("/belgeler/mektup.txt") } });
}

// However accepting fails for want of resources, the program waits rather
// than try again at once, and serves the start waiting once it can.
class AcceptFailing : public RunningProgram, public ::testing::WithParamInterface<int> { };

TEST_P(AcceptFailing, RestsThenServes)
{
    g_acceptError = GetParam();
    RawStart start;
    ASSERT_TRUE(start.connected);
    ASSERT_TRUE(start.Send(handover::Encode({ QStringLiteral("/a.txt") })));
    QTest::qWait(1000);
    EXPECT_LT(g_accepts, 10) << "accepting again and again";

    g_acceptError = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return start.Listen() == RawStart::Heard::Taken; }, 10000));
    ASSERT_TRUE(start.Send("!"));
    EXPECT_TRUE(Arrived(1));
    EXPECT_EQ(received, QList<QStringList> { { QStringLiteral("/a.txt") } });
}

INSTANTIATE_TEST_SUITE_P(SecondInstance, AcceptFailing,
    ::testing::Values(EMFILE, ENFILE, ENOBUFS, ENOMEM),
    [](const auto& info) { return std::string(strerrorname_np(info.param)); });

// With descriptors short, starts wait: what is left stays for saving and
// dialogs, the listener does not spin, and the start is served once
// descriptors are back.
class DescriptorsShort : public RunningProgram, public ::testing::WithParamInterface<int> { };

TEST_P(DescriptorsShort, StartsWaitAndTheRestIsKept)
{
    QTemporaryDir docs;
    RawStart start;
    ASSERT_TRUE(start.connected);
    ASSERT_TRUE(start.Send(handover::Encode({ QStringLiteral("/a.txt") })));
    std::vector<std::unique_ptr<RawStart>> idle;
    for (int i = 0; i < 5; ++i)
        idle.push_back(std::make_unique<RawStart>());

    DescriptorLimit limit(GetParam());
    QTest::qWait(1000);
    EXPECT_LT(g_accepts, 10) << "accepting again and again";
    EXPECT_EQ(DescriptorLimit::Spare(), GetParam());
    if (GetParam() > 0) {
        QSaveFile saved(docs.filePath(QStringLiteral("kayıt.txt")));
        EXPECT_TRUE(
            saved.open(QIODevice::WriteOnly) && saved.write("metin") == 5 && saved.commit());
    }

    limit.Restore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start.Listen() == RawStart::Heard::Taken; }, 10000));
    ASSERT_TRUE(start.Send("!"));
    EXPECT_TRUE(Arrived(1));
    EXPECT_EQ(received, QList<QStringList> { { QStringLiteral("/a.txt") } });
}

INSTANTIATE_TEST_SUITE_P(
    SecondInstance, DescriptorsShort, ::testing::Values(0, 3), [](const auto& info) {
        return info.param == 0 ? std::string("NoneLeft") : std::string("AFewLeft");
    });

// Many starts at once (a file manager opening a selection) while the
// program is busy: each hands over its file, and each file arrives once.
TEST_F(RunningProgram, BurstOfStartsAllDeliver)
{
    constexpr int kStarts = 30;
    std::latch ready(kStarts + 1);
    std::vector<std::future<SingleInstance::Handed>> handed;
    QStringList sent;
    for (int i = 0; i < kStarts; ++i) {
        sent << QStringLiteral("/belgeler/c%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        handed.push_back(std::async(std::launch::async, [&ready, file = sent.last()] {
            ready.arrive_and_wait();
            return SingleInstance::SendToRunning({ file });
        }));
    }
    ready.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // busy: nothing accepted
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(handed.begin(), handed.end(), Ready<SingleInstance::Handed>); },
        60000));
    for (auto& result : handed)
        EXPECT_EQ(result.get(), SingleInstance::Handed::Delivered);
    EXPECT_TRUE(Arrived(kStarts));
    QStringList arrived;
    for (const QStringList& files : received)
        arrived << files;
    arrived.sort();
    EXPECT_EQ(arrived, sent);
}

// A program whose listen queue is full for a moment is waited for, not
// taken for absent. (Its socket is set aside while one that accepts nothing
// and has a full queue holds the name, then comes back.)
TEST_F(RunningProgram, FullQueueIsWaitedOut)
{
    const QString path = SingleInstance::SocketPath();
    const QString aside = path + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(path, aside));
    const int blocker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(path);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 0), 0);
    std::vector<std::unique_ptr<RawStart>> queued;
    do
        queued.push_back(std::make_unique<RawStart>());
    while (queued.back()->connected && queued.size() < 64);
    ASSERT_FALSE(queued.back()->connected) << "the queue never filled";

    std::latch started(2);
    auto handed = std::async(std::launch::async, [&started] {
        started.arrive_and_wait();
        return SingleInstance::SendToRunning({ QStringLiteral("/a.txt") });
    });
    started.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
    ::close(blocker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready(handed); }, 20000));
    EXPECT_EQ(handed.get(), SingleInstance::Handed::Delivered);
    EXPECT_TRUE(Arrived(1));
    EXPECT_EQ(received, QList<QStringList> { { QStringLiteral("/a.txt") } });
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
