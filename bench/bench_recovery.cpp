// What a recovery copy of a 5 MB formatted document costs the GUI thread,
// beside what other ways of taking the document would cost there: its plain
// text (the baseline), a clone of the QTextDocument, a walk over its
// fragments. "Copy" is the whole of a copy's GUI-thread part, from its timer
// to the job queued (the RTF taken); the writing thread's part (encryption
// for a protected one, the file, its sync) is "CopyWritten", measured apart.
#include "editor/recovery.h"
#include "protected/strong.h"
#include "shell/MDIFrame.h"
#include "shell/program.h"
#include "shell/recovered.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

struct Setup {
    Setup()
    {
        strong::SetSaveKdf({ 1, 8 });
        // No pause: the copy is due at the first turn of the event loop.
        copies.SetDelays({ 0ms, 0ms, 0ms, 0ms });
        ConnectRecovery(frame, copies);
        ordinary = frame.NewEditor();
        secret = frame.NewEditor();
        for (TEditForm* editor : { ordinary, secret })
            FillFormatted(*editor->Editor->document());
        secret->RadioButton3->setChecked(true);
        secret->Edit2->setText(QStringLiteral("anahtar"));
        // Both copied once: the protected one's key is there.
        while (copies.CopyOf(*ordinary).isEmpty() || copies.CopyOf(*secret).isEmpty()
            || !QFileInfo::exists(copies.CopyOf(*secret))) {
            QApplication::processEvents();
            copies.Flush();
        }
    }
    ~Setup()
    {
        for (TEditForm* editor : frame.Editors())
            editor->Editor->SetModified(false);
        strong::SetSaveKdf(strong::kDefaultKdf);
    }
    QTemporaryDir dir;
    RecoveryCopies copies { dir.filePath(QStringLiteral("yazmira/recovery")) };
    ProgramWindows windows;
    TFrameForm& frame = windows.Frame();
    TEditForm* ordinary;
    TEditForm* secret;
};
std::unique_ptr<Setup> g_setup;
Setup& S()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void PlainText(benchmark::State& state)
{
    Setup& s = S();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.ordinary->Editor->document()->toPlainText());
}

void Clone(benchmark::State& state)
{
    Setup& s = S();
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> clone(s.ordinary->Editor->document()->clone());
        benchmark::DoNotOptimize(clone.get());
        state.PauseTiming();
        clone.reset();
        state.ResumeTiming();
    }
}

void FragmentWalk(benchmark::State& state)
{
    Setup& s = S();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (QTextBlock block = s.ordinary->Editor->document()->begin(); block.isValid();
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                chars += it.fragment().text().size();
        }
        benchmark::DoNotOptimize(chars);
    }
}

void RtfWrite(benchmark::State& state)
{
    Setup& s = S();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray rtf = s.ordinary->Editor->SaveBytes();
        size = rtf.size();
    }
    state.counters["rtf_MB"] = double(size) / 1e6;
}

// Takes a copy of `editor` after a change: the time spent in the event loop
// (the GUI thread) until the copy is queued, and, apart, until it is written.
struct CopyTimes {
    double gui;
    double written;
};
CopyTimes TakeCopy(Setup& s, TEditForm* editor)
{
    QTextCursor end(editor->Editor->document());
    end.movePosition(QTextCursor::End);
    const QString path = s.copies.CopyOf(*editor);
    const qint64 before = QFileInfo(path).size();
    end.insertText(QStringLiteral("a"));
    CopyTimes times { 0, 0 };
    QElapsedTimer clock;
    for (;;) {
        clock.start();
        QApplication::processEvents();
        times.gui += double(clock.nsecsElapsed()) / 1e9;
        clock.start();
        s.copies.Flush();
        times.written += double(clock.nsecsElapsed()) / 1e9;
        if (QFileInfo(path).size() != before)
            return times;
    }
}

// One copy's GUI-thread part: the turns of the event loop in which its timer
// fires and the snapshot is taken and queued.
void Copy(benchmark::State& state)
{
    Setup& s = S();
    TEditForm* editor = state.range(0) == 0 ? s.ordinary : s.secret;
    for (auto _ : state)
        state.SetIterationTime(TakeCopy(s, editor).gui);
}

// The writing thread's part of a copy (encryption, the file, its sync).
void CopyWritten(benchmark::State& state)
{
    Setup& s = S();
    TEditForm* editor = state.range(0) == 0 ? s.ordinary : s.secret;
    for (auto _ : state)
        state.SetIterationTime(TakeCopy(s, editor).written);
}

} // namespace

BENCHMARK(PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(Clone)->Unit(benchmark::kMillisecond);
BENCHMARK(FragmentWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(Copy)
    ->ArgName("protected")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CopyWritten)
    ->ArgName("protected")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN(g_setup.reset())
