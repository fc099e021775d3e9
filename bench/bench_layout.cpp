// Hostile documents whose symptom is time: a very tall one (paragraphs in the
// largest font) and one line without a break opportunity. Each is loaded
// into a shown, wrapping editor and laid out whole, at four sizes: time per
// item should stay flat as the size doubles. A key press in a large,
// wrapped, fully laid out document: the editor beside a plain QTextEdit and a
// QPlainTextEdit holding the same text. And the longest the event loop waits
// while a large document is laid out after it opens, beside a QTextEdit, and
// while a long table opens and is laid out.
#include "platform/richedit.h"
#include "platform/rtf/reader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <functional>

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

// About 5 MB of RTF: paragraphs of Turkish text with a few formatted runs.
QByteArray LargeRtf()
{
    QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}";
    const QByteArray line
        = "D\\'fczenleyici b\\'fcy\\'fck belgelerde {\\b kal\\'fdn} ve {\\i\\f1 e\\'f0ik} "
          "s\\'f6zc\\'fckleri bir arada g\\'f6sterir; sayfa sayfa dizilir.";
    while (rtf.size() < (5 << 20))
        rtf += "\\pard " + line + ' ' + line + "\\par\n";
    return rtf + '}';
}

// The longest time between two turns of the event loop, from showing a
// freshly loaded document (or from `open`, which loads one into the shown
// control) until its last paragraph is laid out.
template <typename Edit>
void LongestLayoutPass(benchmark::State& state, Edit& edit, const std::function<void()>& open = {})
{
    edit.resize(560, 380);
    edit.show();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    int turns = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        ++turns;
    });
    tick.start(0);
    if (open) {
        open();
        state.counters["open_ms"] = double(clock.elapsed());
    }
    const QTextDocument& doc = *edit.document();
    while (doc.lastBlock().layout()->lineCount() == 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["whole_ms"] = double(clock.elapsed());
    state.counters["turns"] = turns;
    for (auto _ : state)
        state.SetIterationTime(double(longest) / 1e9);
}

// Argument 0: the editor, 1: QTextEdit.
void LayoutAfterOpening(benchmark::State& state)
{
    static const QByteArray rtf = LargeRtf();
    if (state.range(0) == 0) {
        TRichEdit edit;
        edit.SetWordWrap(true);
        edit.LoadBytes(rtf);
        LongestLayoutPass(state, edit);
    } else {
        // Read aside and then shown, as the editor does.
        QTextDocument doc;
        rtf::Read(rtf, doc);
        QTextEdit edit;
        edit.setDocument(&doc);
        LongestLayoutPass(state, edit);
    }
}

// A long table as the old control writes one: a definition and three cells
// a row, about 70 bytes a row.
QByteArray LongTableRtf(int rows)
{
    QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\n";
    for (int r = 0; r < rows; ++r) {
        rtf += "\\trowd\\trgaph108\\trleft-108\\cellx1500\\cellx4500\\cellx6000"
               "\\pard\\intbl\\f0\\fs20 sat\\'fdr "
            + QByteArray::number(r) + "\\cell\\b \\'f6\\'f0renci\\b0\\cell\\qr "
            + QByteArray::number(r * 7) + ",50\\cell\\row\n";
    }
    return rtf + "\\pard son\\par}";
}

// The longest wait of the event loop while the editor, shown, opens a long
// table (read on a worker thread) and lays it out.
void LongTableAfterOpening(benchmark::State& state)
{
    const QByteArray rtf = LongTableRtf(int(state.range(0)));
    TRichEdit edit;
    edit.SetWordWrap(true);
    LongestLayoutPass(state, edit, [&] { edit.LoadBytes(rtf); });
}

} // namespace

BENCHMARK(LongTableAfterOpening)
    ->ArgName("rows")
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(LayoutAfterOpening)
    ->ArgName("widget")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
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
