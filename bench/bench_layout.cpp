// Hostile documents whose symptom is time: a very tall one (paragraphs in the
// largest font) and one line without a break opportunity. Each is loaded
// into a shown, wrapping editor and laid out whole, at four sizes: time per
// item should stay flat as the size doubles. And a key press in a large,
// wrapped, fully laid out document: the editor beside a plain QTextEdit and a
// QPlainTextEdit holding the same text.
#include "platform/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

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

QString LargeText()
{
    const QString line = QStringLiteral(
        "Bu satır düzenleyicinin büyük belgelerde tuşlara ne kadar çabuk yanıt verdiğini ölçer.\n");
    QString text;
    text.reserve((20 << 20) + line.size());
    while (text.size() < (20 << 20))
        text += line;
    return text;
}

// Lays the whole document out, as scrolling through it once would.
void LayOutWhole(QTextDocument& doc)
{
    (void)doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    QCoreApplication::processEvents();
}

template <typename Edit> void KeyPresses(benchmark::State& state, Edit& edit)
{
    edit.resize(560, 380);
    edit.show();
    LayOutWhole(*edit.document());
    QTextCursor middle(edit.document());
    middle.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(middle);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&edit, &press);
        // What the key press leaves for the event loop (layout, painting).
        QCoreApplication::processEvents();
    }
}

// Argument 0: the editor, 1: QTextEdit, 2: QPlainTextEdit.
void KeyPressInALargeDocument(benchmark::State& state)
{
    static const QString text = LargeText();
    switch (state.range(0)) {
    case 0: {
        TRichEdit edit;
        edit.SetWordWrap(true);
        edit.LoadBytes(text.toUtf8());
        KeyPresses(state, edit);
        break;
    }
    case 1: {
        QTextEdit edit;
        edit.setPlainText(text);
        KeyPresses(state, edit);
        break;
    }
    default: {
        QPlainTextEdit edit;
        edit.setPlainText(text);
        KeyPresses(state, edit);
        break;
    }
    }
}

} // namespace

BENCHMARK(KeyPressInALargeDocument)
    ->ArgName("widget")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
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
