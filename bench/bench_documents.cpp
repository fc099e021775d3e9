// Opening and saving a 5 MB formatted document, as an ordinary, an old-form
// protected and a strongly protected document, file I/O included; each save
// also without waiting for the disk. The strong form's key derivation is set
// to libsodium's least here, so what remains beside the old form is the
// cipher (bench_codec measures the derivation).
#include "about/about.h"
#include "protected/codec.h"
#include "protected/sifegiris.h"
#include "protected/strong.h"
#include "shell/MDIFrame.h"
#include "shell/program.h"
#include "sync_calls.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Setup {
    // A protected file holding the same formatted text as belge.txt, apart
    // from belge.kpz, which the saves write.
    void WriteFormattedKpz()
    {
        TRichEdit payload;
        payload.LoadBytes(formatted);
        QFile file(formattedKpz);
        file.open(QIODevice::WriteOnly);
        UuEncodeBody(QByteArrayView(payload.SaveBytesAfter(u"şifre")), file);
    }

    QTemporaryDir dir;
    ProgramWindows windows;
    TFrameForm& frame = windows.Frame();
    TEditForm* source; // ordinary and old-form saves
    TEditForm* strongSource; // strong saves
    QString txt = dir.filePath(QStringLiteral("belge.txt"));
    // The same document for the opens: belge.txt is bound to the window the
    // saves use, and opening a file already open only shows its window.
    QString opened = dir.filePath(QStringLiteral("acilan.txt"));
    QString kpz = dir.filePath(QStringLiteral("belge.kpz"));
    // Apart from belge.kpz, which the saves write: the editor would ask
    // before overwriting a file changed behind its back.
    QString formattedKpz = dir.filePath(QStringLiteral("bicimli.kpz"));
    QString strongKpz = dir.filePath(QStringLiteral("guclu.kpz"));
    QByteArray formatted;

    Setup()
    {
        source = frame.NewEditor();
        FillFormatted(*source->Editor->document());
        formatted = source->Editor->SaveBytes();
        source->Editor->Lines().SaveToFile(txt);
        source->Editor->Lines().SaveToFile(opened);
        // Its own file, as if it had been opened: saved over without a question.
        source->Bind(*source->Editor, Document::Opened(txt));
        source->Edit2->setText(QStringLiteral("şifre"));
        source->RadioButton2->setChecked(true);
        source->Save1Click(); // writes belge.kpz
        WriteFormattedKpz();
        strong::SetSaveKdf({ 1, 8 });
        strongSource = frame.NewEditor();
        strongSource->Editor->LoadBytes(formatted);
        strongSource->Bind(*strongSource->Editor, Document::Opened(strongKpz));
        strongSource->Edit2->setText(QStringLiteral("şifre"));
        strongSource->RadioButton3->setChecked(true);
        strongSource->Save1Click(); // writes guclu.kpz
    }
};

std::unique_ptr<Setup> g_setup;

Setup& Shared()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

// Form 0: ordinary, 1: old-form protected, 2: strongly protected. Synced 1:
// the save waits for the disk, as the program's do; 0: the syncs return at
// once, what a save would cost without them.
void Save(benchmark::State& state)
{
    Setup& s = Shared();
    TEditForm* editor = state.range(0) == 2 ? s.strongSource : s.source;
    if (state.range(0) < 2)
        (state.range(0) == 0 ? s.source->RadioButton1 : s.source->RadioButton2)->setChecked(true);
    sync_calls::SkipSyncs(state.range(1) == 0);
    for (const char* call : { "fdatasync", "fsync" })
        sync_calls::TakeSyncTime(call);
    // No save changes the document in the window: the same text each time.
    for (auto _ : state)
        editor->Save1Click();
    sync_calls::SkipSyncs(false);
    // The file's syncs (its data goes to the disk in the first), the folder's.
    const auto spent = [](const char* call) {
        return benchmark::Counter(
            std::chrono::duration<double, std::milli>(sync_calls::TakeSyncTime(call)).count(),
            benchmark::Counter::kAvgIterations);
    };
    state.counters["file_sync_ms"] = spent("fdatasync");
    state.counters["folder_sync_ms"] = spent("fsync");
    const QString written = state.range(0) == 0 ? s.txt : state.range(0) == 1 ? s.kpz : s.strongKpz;
    state.counters["MB"] = QFileInfo(written).size() / 1e6;
}

// Each open in a window of its own, as the protected open below.
void OpenOrdinary(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        s.frame.OpenDocument(s.opened);
        state.PauseTiming();
        delete s.frame.ActiveEditor()->parentWidget();
        state.ResumeTiming();
    }
}

// Argument 1: old form, 2: strong.
void OpenProtected(benchmark::State& state)
{
    Setup& s = Shared();
    const QString path = state.range(0) == 2 ? s.strongKpz : s.formattedKpz;
    for (auto _ : state) {
        s.windows.PasswordDialog().LoadPayload(path);
        s.windows.PasswordDialog().LabeledEdit1->setText(QStringLiteral("şifre"));
        s.windows.PasswordDialog().SpeedButton1Click();
        while (s.windows.PasswordDialog().Trying())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        delete s.frame.ActiveEditor()->parentWidget();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(Save)
    ->ArgNames({ "form", "synced" })
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOrdinary)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenProtected)->ArgName("form")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN(g_setup.reset())
