// Line numbering of a long document beside setPlainText of the numbered text.
#include "editor/MDIEdit.h"

#include <QApplication>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

// Empty commands let an editor form stand alone, without the frame window that would otherwise
// carry them out.
struct NoHost : TEditFormHost {
    void New1Click() override { }
    void Open1Click() override { }
    void ifreliDosyaA1Click() override { }
    void Exit1Click() override { }
    void OpenRecent(const QString&) override { }
};

QString Document(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("satır %1 biraz metin çiçek\n").arg(i);
    return text;
}

void Numbering(benchmark::State& state)
{
    NoHost host;
    TEditForm form(host);
    form.Wordwrap1->trigger(); // word wrap off: one line per paragraph
    const QString text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Numbering changes the document, so each pass starts again from the unnumbered text, put
        // back while the clock is stopped.
        form.Editor->SetText(text);
        state.ResumeTiming();
        form.SatrNumaralandr1Click();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline's text comes from the numbering command itself, run once before the timed loop, so
// both benchmarks end with the same content.
void SetPlainTextOfTheResult(benchmark::State& state)
{
    NoHost host;
    TEditForm form(host);
    form.Wordwrap1->trigger();
    form.Editor->SetText(Document(static_cast<int>(state.range(0))));
    form.SatrNumaralandr1Click();
    const QString numbered = form.Editor->toPlainText();
    TRichEdit edit;
    edit.SetWordWrap(false);
    for (auto _ : state)
        edit.setPlainText(numbered);
    // Items are lines, which makes 10 000 and 100 000 lines comparable: a flat rate means linear
    // cost.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(SetPlainTextOfTheResult)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Numbering)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN()
