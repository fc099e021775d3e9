// Hostile documents whose symptom is time: a very tall one (paragraphs in the
// largest font) and one line without a break opportunity. Each is loaded
// into a shown, wrapping editor and laid out whole, at four sizes: time per
// item should stay flat as the size doubles.
#include "platform/richedit.h"

#include <QAbstractTextDocumentLayout>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

void LoadAndLayOut(benchmark::State& state, const QByteArray& bytes, qint64 items)
{
    TRichEdit edit;
    edit.resize(560, 380);
    edit.SetWordWrap(true);
    edit.show();
    for (auto _ : state) {
        edit.LoadBytes(bytes);
        benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void TallParagraphs(benchmark::State& state)
{
    QByteArray rtf = "{\\rtf1\\fs3276 ";
    for (qint64 i = 0; i < state.range(0); ++i)
        rtf += "x\\par ";
    rtf += "}";
    LoadAndLayOut(state, rtf, state.range(0));
}

void OneLongLine(benchmark::State& state)
{
    LoadAndLayOut(state, QByteArray(state.range(0), 'a'), state.range(0));
}

} // namespace

BENCHMARK(TallParagraphs)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OneLongLine)
    ->Arg(128 << 10)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN()
