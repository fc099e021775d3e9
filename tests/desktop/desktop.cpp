/*
 * Runs a private X desktop and drives the program on it from outside, through command-line tools
 * such as xdotool, xwininfo and xclip. Session::Start fills the one shared session, which supplies
 * the environment for the tools and for the program, so it has to succeed before the program is
 * started or input is sent. No event loop runs here: waiting is done by polling, with WaitFor
 * calling a condition again and again, and the conditions mostly launch a tool or read /proc.
 * Input functions only send; callers wait for a window, a file or an idle process to learn that
 * the input took effect.
 */
#include "desktop.h"

#include "platform/richedit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace desktop {

namespace {

// Owns the temporary folder, which is removed with it, so the processes using that folder have to
// be ended before it is deleted.
struct SessionState {
    QTemporaryDir dir;
    QString display;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QProcess> windowManager;
};

// Null until the X server is up. Environment(), Display() and StateFolder() dereference it without
// a check.
SessionState* g_session = nullptr;

// Asks first and kills after 3 seconds without an end. The pointer is null afterwards, and a null
// one is accepted.
void EndProcess(std::unique_ptr<QProcess>& process)
{
    if (process == nullptr)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

// Waits up to 5 seconds for the start but returns the object even if the program could not be
// started; the caller finds out from state() or from what the program should bring about.
std::unique_ptr<QProcess> StartProcess(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProgram(program);
    process->setArguments(arguments);
    process->start();
    process->waitForStarted(5000);
    return process;
}

// A display number no X server uses: neither its lock file nor its socket exists.
bool DisplayFree(int number)
{
    return !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
        && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
}

QString Program()
{
    return QStringLiteral(YAZMIRA_BINARY);
}

} // namespace

// An exit code of -1 stands for no normal end: not started, crashed, or killed after 20 seconds.
// Without a normal start or within that limit the output is empty too.
QString Run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    if (g_session != nullptr)
        process.setProcessEnvironment(Session::Environment());
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(3000);
        if (exitCode != nullptr)
            *exitCode = -1;
        return {};
    }
    if (exitCode != nullptr)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The condition is tested before the deadline, so it runs at least once and gets a last try after
// the final sleep. A slow condition is not interrupted and can carry the wait past timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

// A second call finds the session and returns true at once, so each test may call it.
bool Session::Start(QString* why)
{
    if (g_session != nullptr)
        return true;
    auto state = std::make_unique<SessionState>();
    QDir home(state->dir.path());
    home.mkpath(QStringLiteral("home"));
    home.mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(state->dir.filePath(QStringLiteral("runtime")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Number 90 gives display ":90" and the socket /tmp/.X11-unix/X90; a display set in the state
    // ends the search.
    for (int number = 90; number < 300 && state->display.isEmpty(); ++number) {
        if (!DisplayFree(number))
            continue;
        const QString display = QStringLiteral(":%1").arg(number);
        state->server = StartProcess(QStringLiteral("Xvfb"),
            { display, QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset") },
            QProcessEnvironment::systemEnvironment());
        if (state->server->state() != QProcess::Running) {
            if (why != nullptr)
                *why = QStringLiteral("Xvfb could not be started (is the xvfb package installed?)");
            return false;
        }
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        const bool up = WaitFor(
            [&] { return state->server->state() != QProcess::Running || QFile::exists(socket); },
            10000);
        if (up && state->server->state() == QProcess::Running)
            state->display = display;
        else
            EndProcess(state->server); // another server took it first: try the next
    }
    if (state->display.isEmpty()) {
        if (why != nullptr)
            *why = QStringLiteral("no free X display");
        return false;
    }
    // From here on the session is global, because Environment() and Run() below read it. Until now
    // an early return freed everything through the unique_ptr; after this a failure has to go
    // through Stop().
    g_session = state.release();

    g_session->windowManager = StartProcess(QStringLiteral("openbox"), {}, Environment());
    // A window manager sets this property on the root window once it is in charge, and xprop then
    // prints a window id. This also catches an openbox that never started.
    const bool managed = WaitFor([] {
        return Run(QStringLiteral("xprop"),
            { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
            .contains(QStringLiteral("window id"));
    });
    if (!managed) {
        if (why != nullptr)
            *why = QStringLiteral("openbox did not start");
        Stop();
        return false;
    }
    return true;
}

void Session::Stop()
{
    if (g_session == nullptr)
        return;
    // The window manager is a client of the server, so it goes first. With g_session null again,
    // Start() can build a new session.
    EndProcess(g_session->windowManager);
    EndProcess(g_session->server);
    delete g_session;
    g_session = nullptr;
}

const QString& Session::Display()
{
    return g_session->display;
}

QString Session::StateFolder()
{
    return g_session->dir.filePath(QStringLiteral("home/.local/state"));
}

QProcessEnvironment Session::Environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), g_session->display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), g_session->dir.filePath(QStringLiteral("home")));
    environment.insert(
        QStringLiteral("XDG_RUNTIME_DIR"), g_session->dir.filePath(QStringLiteral("runtime")));
    // Unset, these two fall back to folders under HOME, which is the session's own.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), StateFolder());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QString Xdo(const QStringList& arguments)
{
    return Run(QStringLiteral("xdotool"), arguments);
}

// Each part between spaces is one key press: "ctrl+a shift+F10" sends two combinations, one after
// the other.
void Key(const QString& keys)
{
    Xdo(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60") }
        + keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    QThread::msleep(150);
}

// The text is a single argument, so its spaces are typed. At 40 ms a character, some 500
// characters reach the 20 second limit of Run(), which would cut the typing off.
void Type(const QString& text)
{
    Xdo({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text });
    QThread::msleep(150);
}

QString ActiveWindowName()
{
    return Xdo({ QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") });
}

bool WaitForActive(const QString& pattern, int timeoutMs)
{
    const QRegularExpression wanted(pattern);
    // The window manager names a window active a moment before the X input
    // focus moves to it; keys typed in between reach the window before.
    return WaitFor(
        [&] {
            // The title is tested first, so the two further xdotool calls are made only once it
            // matches.
            return wanted.match(ActiveWindowName()).hasMatch()
                && Xdo({ QStringLiteral("getwindowfocus") })
                == Xdo({ QStringLiteral("getactivewindow") });
        },
        timeoutMs);
}

bool WaitForNoWindow(qint64 pid, const QString& pattern, int timeoutMs)
{
    return WaitFor(
        [&] {
            // With --all a window must meet both the pid and the name; xdotool otherwise accepts
            // one that meets either.
            return Xdo({ QStringLiteral("search"), QStringLiteral("--all"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(pid), QStringLiteral("--name"), pattern })
                .isEmpty();
        },
        timeoutMs);
}

namespace {

// The processor time `pid` has used so far, in clock ticks; -1 once it is gone.
qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QByteArray line = stat.readAll();
    // The last parenthesis is used because the name may contain some itself. From "42 (a) b) S 1
    // ..." this leaves "S 1 ...", so field n of the line is at index n - 3: 14 becomes 11.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields; the state (3rd) is first here.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

} // namespace

// Four quiet polls in a row are needed, each 200 ms plus the 50 ms of WaitFor, so an idle program
// takes about a second to be recognised. One busy poll starts the count again.
bool WaitUntilIdle(qint64 pid, int timeoutMs)
{
    // A caret blinking costs less than a tick now and then; work costs many.
    constexpr int kQuietPolls = 4;
    constexpr qint64 kAllowedTicks = 2;
    int quiet = 0;
    qint64 before = CpuTicks(pid);
    return WaitFor(
        [&] {
            QThread::msleep(200);
            const qint64 now = CpuTicks(pid);
            // A process that is gone gives -1 and never counts as quiet, so the wait then ends
            // false at its timeout.
            quiet = now >= 0 && now - before <= kAllowedTicks ? quiet + 1 : 0;
            before = now;
            return quiet >= kQuietPolls;
        },
        timeoutMs);
}

QRect ClientGeometry(const QString& window)
{
    const QString info = Run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
    // Picks 473 out of "Width: 473". A minus sign is allowed for windows reaching past the left or
    // top edge; a label not found gives 0.
    const auto number = [&info](const char* label) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return line.match(info).captured(1).toInt();
    };
    return { number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
        number("Height") };
}

// Buttons are X numbers: 1 is the left one, 5 a wheel step down. Two clicks 30 ms apart arrive as
// a double click.
void ClickAt(const QPoint& at, int button, int times)
{
    Xdo({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) });
    Xdo({ QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
        QStringLiteral("--delay"), QStringLiteral("30"), QString::number(button) });
    QThread::msleep(150);
}

namespace {

// Returns the program's path so that the constructor can call it in its initialiser, where the
// folder is removed before the process starts.
QString ClearedUnless(bool keep)
{
    if (!keep)
        QDir(Session::StateFolder() + QStringLiteral("/yazmira/recovery")).removeRecursively();
    return Program();
}

} // namespace

Yazmira::Yazmira(const QStringList& files, bool keepRecoveryCopies)
    : m_process(StartProcess(ClearedUnless(keepRecoveryCopies), files, Session::Environment()))
{
}

// Killed without being asked to close, so a question about unsaved changes cannot hold up the
// test's end.
Yazmira::~Yazmira()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

qint64 Yazmira::Pid() const
{
    return m_process->processId();
}

bool Yazmira::Running() const
{
    return m_process->state() == QProcess::Running;
}

QString Yazmira::MainWindow() const
{
    // xdotool prints one window id a line; the first is taken, and the result is empty while there
    // is none.
    return Xdo({ QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--pid"), QString::number(Pid()), QStringLiteral("--name"),
                   QStringLiteral("^VEMA Yazmira 2003$") })
        .section(QLatin1Char('\n'), 0, 0);
}

// Each of the two waits has the whole timeout, so the default can take 30 seconds. The first ties
// the window to this process, the second looks at the active title alone.
bool Yazmira::Ready(int timeoutMs)
{
    return WaitFor([&] { return !MainWindow().isEmpty(); }, timeoutMs)
        && WaitForActive(QStringLiteral("^VEMA Yazmira 2003$"), timeoutMs);
}

QString Yazmira::Errors()
{
    return QString::fromUtf8(m_process->readAllStandardError());
}

// A copy that does not end within 20 seconds, for instance because it found no running one to hand
// over to, is killed and gives -1.
int SecondStart(const QStringList& files)
{
    int code = -1;
    Run(Program(), files, &code);
    return code;
}

namespace {

// Used for offering and for reading back, so both speak of the same type.
QStringList ClipboardArguments(const QString& type)
{
    QStringList arguments { QStringLiteral("-selection"), QStringLiteral("clipboard") };
    if (!type.isEmpty())
        arguments << QStringLiteral("-t") << type;
    return arguments;
}

} // namespace

// With -quiet xclip stays in the foreground instead of forking, so m_process is the process that
// holds the selection and killing it gives the selection up.
Clipboard::Clipboard(const QString& text, const QString& type)
    : m_process(StartProcess(QStringLiteral("xclip"),
        QStringList { QStringLiteral("-quiet") } + ClipboardArguments(type),
        Session::Environment()))
{
    m_process->write(text.toUtf8());
    m_process->waitForBytesWritten(5000); // no event loop runs here to do it
    // xclip reads to the end of its input, which it sees only when this side is closed.
    m_process->closeWriteChannel();
    // xclip owns the selection once it has read its input.
    WaitFor(
        [&type] {
            int code = -1;
            Run(QStringLiteral("xclip"),
                QStringList { QStringLiteral("-o") } + ClipboardArguments(type), &code);
            return code == 0;
        },
        5000);
}

Clipboard::~Clipboard()
{
    m_process->kill();
    m_process->waitForFinished(3000);
}

// A file that cannot be loaded yet gives an empty text instead of an exception, so callers can
// poll it while a save is under way. An empty document looks the same.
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

bool Ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the last parenthesis and a space; Z marks a zombie.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// Has to be called during a test, while the program and the session still exist. The slash in a
// parameterised name would point into a folder, so "TakesTheKeyboard/New" gives
// desktop-failure-TakesTheKeyboard-New.png.
void ReportFailure(Yazmira& app)
{
    std::cerr << "program's messages:\n" << app.Errors().toStdString();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    Run(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"),
            QStringLiteral("desktop-failure-%1.png")
                .arg(
                    QString::fromUtf8(test->name()).replace(QLatin1Char('/'), QLatin1Char('-'))) });
}

} // namespace desktop
