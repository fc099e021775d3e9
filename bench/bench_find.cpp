// Finding in a 20 MB document beside QTextDocument::find, and replacing
// 100 000 matches beside the same replacements made by QTextDocument::find
// and QTextCursor::insertText.
#include "editor/findbar.h"
#include "platform/textsearch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

using textsearch::DocumentSearch;
using textsearch::Pattern;

constexpr int kDocumentChars = 20 * 1024 * 1024;

// Paragraphs of Turkish prose, about 20 million characters, the one "Iğdır"
// in the last hundred.
const QString& BigText()
{
    static const QString text = [] {
        const QString line = QStringLiteral(
            "Çarşıda ılık bir rüzgâr esiyor, İstanbul'un ağaçları sararıyor; satır %1.\n");
        QString t;
        t.reserve(kDocumentChars + 200);
        int i = 0;
        while (t.size() < kDocumentChars)
            t += line.arg(i++);
        const auto at = t.lastIndexOf(QLatin1Char('\n'), t.size() - 4000);
        t.insert(at + 1, QStringLiteral("Yol Iğdır'a gider.\n"));
        return t;
    }();
    return text;
}

QTextDocument& BigDocument()
{
    static QTextDocument* doc = [] {
        auto* d = new QTextDocument;
        d->setPlainText(BigText());
        d->setUndoRedoEnabled(false);
        return d;
    }();
    return *doc;
}

const textsearch::Options kFolded { false, false, textsearch::Folding::Turkish };

// From the start to the match near the end, each paragraph's folding kept
// from the search before.
void FindNextFolded(benchmark::State& state)
{
    QTextDocument& doc = BigDocument();
    const Pattern pattern(QStringLiteral("ığdır"), kFolded);
    DocumentSearch& search = DocumentSearch::Of(doc);
    if (!search.Next(pattern, 0, false))
        state.SkipWithError("not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(search.Next(pattern, 0, false));
}

// The same, each paragraph folded afresh: the first search after opening.
void FindNextFoldedFirstTime(benchmark::State& state)
{
    QTextDocument& doc = BigDocument();
    const Pattern pattern(QStringLiteral("ığdır"), kFolded);
    for (auto _ : state) {
        state.PauseTiming();
        delete &DocumentSearch::Of(doc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(DocumentSearch::Of(doc).Next(pattern, 0, false));
    }
}

// Qt's own, case insensitive as Qt folds: I is i to it, so it is given the
// dotted i to find "Iğdır" at all.
void QtFindBaseline(benchmark::State& state)
{
    QTextDocument& doc = BigDocument();
    const QString needle = QStringLiteral("iğdır");
    if (doc.find(needle, 0).isNull())
        state.SkipWithError("not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.find(needle, 0));
}

void QtFindCaseSensitiveBaseline(benchmark::State& state)
{
    QTextDocument& doc = BigDocument();
    const QString needle = QStringLiteral("Iğdır");
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.find(needle, 0, QTextDocument::FindCaseSensitively));
}

// 100 000 matches, two in each of 50 000 paragraphs.
const QString& ReplaceText()
{
    static const QString text = [] {
        QString t;
        for (int i = 0; i < 50000; ++i)
            t += QStringLiteral("Kış geldi, bu kış soğuk; satır %1\n").arg(i);
        return t;
    }();
    return text;
}

void ReplaceAll(benchmark::State& state)
{
    QTextEdit edit;
    FindBar bar(edit, nullptr);
    bar.FindField->setText(QStringLiteral("KIŞ"));
    bar.ReplaceField->setText(QStringLiteral("yaz"));
    for (auto _ : state) {
        state.PauseTiming();
        edit.setPlainText(ReplaceText());
        state.ResumeTiming();
        if (bar.ReplaceAll() != 100000)
            state.SkipWithError("not all replaced");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void QtFindAndInsertBaseline(benchmark::State& state)
{
    QTextEdit edit;
    for (auto _ : state) {
        state.PauseTiming();
        edit.setPlainText(ReplaceText());
        state.ResumeTiming();
        QTextDocument* doc = edit.document();
        QTextCursor edits(doc);
        edits.beginEditBlock();
        int count = 0;
        for (QTextCursor found = doc->find(QStringLiteral("kış"), 0); !found.isNull();
             found = doc->find(QStringLiteral("kış"), found)) {
            found.insertText(QStringLiteral("yaz"));
            ++count;
        }
        edits.endEditBlock();
        if (count != 100000)
            state.SkipWithError("not all replaced");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

} // namespace

BENCHMARK(QtFindBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(QtFindCaseSensitiveBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextFolded)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextFoldedFirstTime)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(QtFindAndInsertBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);

YAZMIRA_BENCHMARK_MAIN()
