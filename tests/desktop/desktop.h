#pragma once

// The desktop a person uses, for tests: an X server (Xvfb) on a free display
// with a window manager (openbox), the real program on it, and real X input
// through xdotool. Everything here is started by the tests and ended by PID.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace desktop {

// Runs a command to its end; its standard output, trimmed.
QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr);

// Polls `condition` until it holds or `timeoutMs` pass.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// The X server and the window manager, shared by all tests of a run.
class Session {
public:
    // Starts both; false (with `why`) when they cannot be started here.
    static bool Start(QString* why);
    static void Stop();
    static const QString& Display();
    // For programs on this desktop: the display, a home and runtime folder of
    // their own (so they never talk to another running copy), C locale.
    static QProcessEnvironment Environment();
    // The programs' state folder (XDG_STATE_HOME), where recovery copies go.
    static QString StateFolder();
};

// X input and window state, through xdotool.
QString Xdo(const QStringList& arguments);
void Key(const QString& keys); // "F2", "alt+d", "ctrl+v"; several apart by spaces
void Type(const QString& text);
QString ActiveWindowName();
// Waits until the active window's title matches `pattern` (a regular expression).
bool WaitForActive(const QString& pattern, int timeoutMs = 10000);
// Waits until no visible window of `pid` has a title matching `pattern`.
bool WaitForNoWindow(qint64 pid, const QString& pattern, int timeoutMs = 10000);

// Waits until the process `pid` has used no processor time for a while: the
// work the last input started (a layout, a save) is done.
bool WaitUntilIdle(qint64 pid, int timeoutMs = 60000);

// The inside of the window with id `window` (no frame), in screen pixels.
QRect ClientGeometry(const QString& window);
void ClickAt(const QPoint& at, int button = 1, int times = 1);

// The program under test.
class Yazmira {
public:
    // Each start begins without the recovery copies earlier programs left
    // (tests end them by killing them), unless `keepRecoveryCopies`.
    explicit Yazmira(const QStringList& files = {}, bool keepRecoveryCopies = false);
    ~Yazmira();
    qint64 Pid() const;
    bool Running() const;
    // Its main window is shown and active.
    bool Ready(int timeoutMs = 15000);
    QString MainWindow() const;
    // The program's standard error so far.
    QString Errors();

private:
    std::unique_ptr<QProcess> m_process;
};

// Starts a second copy of the program with `files`, as the file manager
// would, and waits for it to hand them over and end; its exit code.
int SecondStart(const QStringList& files);

// After a failed test: what the program said, and what the screen showed as
// desktop-failure-TEST.png (where ImageMagick is at hand).
void ReportFailure(Yazmira& app);

// The main window's title, as WaitForActive takes it.
inline const QString kMainTitle = QStringLiteral("^VEMA Yazmira 2003$");
// An ordinary document's text as the program reads it back; empty when it
// cannot be read.
QString DocumentText(const QString& path);
// Whether the process has ended (gone, or a zombie not yet reaped): no event
// loop runs here for QProcess to notice it.
bool Ended(qint64 pid);

// Owns the clipboard with `text` until the object goes (xclip, ended by PID),
// offered as `type` alone when one is given, else as plain text.
class Clipboard {
public:
    explicit Clipboard(const QString& text, const QString& type = QString());
    ~Clipboard();

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace desktop
