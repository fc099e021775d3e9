// Start-up: the real program from exec to the first paint of its main window
// beside a bare Qt program with the same kind of window, both offscreen and
// built alike; and a new document window beside a plain QTextEdit in an MDI
// sub-window.
#include "about/about.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"
#include "shell/program.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTextEdit>

#include "bench_main.h"
#include "run_program.h"

#include <benchmark/benchmark.h>

namespace {

// The two programs in turn, so that both meet the same load on a busy
// machine; the medians and their ratio are reported.
void StartUp(benchmark::State& state)
{
    // Its own runtime folder: no hand-over socket of a real session is met.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    std::vector<double> bare, bareCpu, ours, oursCpu;
    bool bareFirst = true;
    for (auto _ : state) {
        // Each goes first every other turn: the first of a pair pays more.
        ProgramRun b, o;
        if (bareFirst) {
            b = RunProgram({ YAZMIRA_STARTUP_BARE });
            o = RunProgram({ YAZMIRA_STARTUP_PROGRAM });
        } else {
            o = RunProgram({ YAZMIRA_STARTUP_PROGRAM });
            b = RunProgram({ YAZMIRA_STARTUP_BARE });
        }
        bareFirst = !bareFirst;
        if (b.wallMs < 0 || o.wallMs < 0)
            state.SkipWithError("a program failed");
        bare.push_back(b.wallMs);
        bareCpu.push_back(b.cpuMs);
        ours.push_back(o.wallMs);
        oursCpu.push_back(o.cpuMs);
    }
    state.counters["bare_ms"] = Median(bare);
    state.counters["yazmira_ms"] = Median(ours);
    state.counters["ratio"] = Median(ours) / Median(bare);
    state.counters["cpu_ratio"] = Median(oursCpu) / Median(bareCpu);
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
    ProgramWindows windows;
    TFrameForm& frame = windows.Frame();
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

BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(PlainSubWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentWindow)->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN()
