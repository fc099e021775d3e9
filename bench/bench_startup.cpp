// Start-up: the real program from exec to the first paint of its main window
// beside a bare Qt program with the same kind of window, both offscreen and
// built alike; and a new document window beside a plain QTextEdit in an MDI
// sub-window.
#include "about/about.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTextEdit>

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Runs `program` to its end; false when it failed.
bool RunToEnd(const char* program)
{
    char* const argv[] = { const_cast<char*>(program), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double MillisecondsToRun(const char* program)
{
    QElapsedTimer timer;
    timer.start();
    if (!RunToEnd(program))
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two programs in turn, so that both meet the same load on a busy
// machine; the medians and their ratio are reported.
void StartUp(benchmark::State& state)
{
    // Its own runtime folder: no hand-over socket of a real session is met.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    std::vector<double> bare;
    std::vector<double> ours;
    for (auto _ : state) {
        bare.push_back(MillisecondsToRun(YAZMIRA_STARTUP_BARE));
        ours.push_back(MillisecondsToRun(YAZMIRA_STARTUP_PROGRAM));
        if (bare.back() < 0 || ours.back() < 0)
            state.SkipWithError("a program failed");
    }
    state.counters["bare_ms"] = Median(bare);
    state.counters["yazmira_ms"] = Median(ours);
    state.counters["ratio"] = Median(ours) / Median(bare);
}

void PlainSubWindow(benchmark::State& state)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    for (auto _ : state) {
        QMdiSubWindow* window = area.addSubWindow(new QTextEdit);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(566, 415);
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}

void DocumentWindow(benchmark::State& state)
{
    TFrameForm frame;
    TForm1 form1(&frame, *frame.RichEdit1, [&frame] { return frame.NewEditor(); });
    TForm2 form2(&frame);
    frame.SetDialogs(&form1, &form2);
    frame.show();
    for (auto _ : state) {
        TEditForm* editor = frame.NewEditor();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete editor->parentWidget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(PlainSubWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentWindow)->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN()
