// The Character menu's commands on the whole of a long document, beside Qt's
// own change of the same selection: bold merged into it, and a list made of
// it by QTextCursor::createList.
#include "editor/formatting.h"
#include "platform/richedit.h"

#include "bench_main.h"

#include <QTextCursor>
#include <QTextList>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// `paragraphs` lines of 70 characters: 75 000 of them are 5 MB.
QString Document(int paragraphs)
{
    QString text;
    text.reserve(paragraphs * 71);
    for (int i = 0; i < paragraphs; ++i)
        text
            += QStringLiteral("%1 satır biraz metin çiçek böcek yazı paragraf dört beş altı yedi\n")
                   .arg(i, 6, 10, QLatin1Char('0'));
    return text;
}

// Runs `command` on a fresh copy of the document, all of it selected.
void OnAll(benchmark::State& state, const std::function<void(TRichEdit&)>& command)
{
    const QString text = Document(static_cast<int>(state.range(0)));
    TRichEdit edit;
    for (auto _ : state) {
        state.PauseTiming();
        edit.SetText(text);
        edit.SelectAll();
        state.ResumeTiming();
        command(edit);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void QtBold(benchmark::State& state)
{
    OnAll(state, [](TRichEdit& edit) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        edit.textCursor().mergeCharFormat(bold);
    });
}

void Superscript(benchmark::State& state)
{
    OnAll(state,
        [](TRichEdit& edit) { formatting::ToggleScript(edit, QTextCharFormat::AlignSuperScript); });
}

void RemoveHighlight(benchmark::State& state)
{
    OnAll(state, [](TRichEdit& edit) { formatting::RemoveHighlight(edit); });
}

void Paragraph(benchmark::State& state)
{
    formatting::Paragraph change;
    change.left = 1134;
    change.spacing = formatting::LineSpacing { formatting::LineSpacing::Rule::Exactly, 280 };
    OnAll(state, [&change](TRichEdit& edit) { formatting::SetParagraph(edit, change); });
}

void IndentMore(benchmark::State& state)
{
    OnAll(state, [](TRichEdit& edit) { formatting::Indent(edit, 1); });
}

void QtCreateList(benchmark::State& state)
{
    OnAll(state, [](TRichEdit& edit) { edit.textCursor().createList(QTextListFormat::ListDisc); });
}

void Bullets(benchmark::State& state)
{
    OnAll(state,
        [](TRichEdit& edit) { formatting::ToggleList(edit, formatting::ListKind::Bullets); });
}

} // namespace

BENCHMARK(QtBold)->Arg(75000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Superscript)->Arg(75000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RemoveHighlight)->Arg(75000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Paragraph)->Arg(75000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(IndentMore)->Arg(75000)->Unit(benchmark::kMillisecond)->Iterations(3);
// A list grows at the square of its items in Qt itself: smaller documents.
BENCHMARK(QtCreateList)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// The command's lists are at most rtf::kMaxListItems long: linear, as bold is.
BENCHMARK(Bullets)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(75000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

YAZMIRA_BENCHMARK_MAIN()
