// What the status bar costs while typing: a key press in the middle of a
// 5 MB document, wrapped and laid out, in a document window of the main
// window whose status bar follows it, beside the same window whose status is
// not shown. Typed in a burst, the count waits for a pause; typed with a
// pause after every key, each key is followed by the count catching up. And
// a whole 5 MB document counted, in the slices the window counts it in.
#include "platform/richedit.h"
#include "platform/textcount.h"
#include "shell/MDIFrame.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray FiveMegabytes()
{
    const QString line = QStringLiteral("Ali'nin defteri masada, Ayşe'nin kitabı çantada duruyor; "
                                        "durum çubuğu sözcükleri ve karakterleri sayar.\n");
    QString text;
    while (text.size() < (5 << 20))
        text += line;
    return text.toUtf8();
}

// Lays the whole document out, as scrolling through it once would.
void LayOutWhole(QTextDocument& doc)
{
    (void)doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    QCoreApplication::processEvents();
}

void PressKey(QWidget& edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&edit, &press);
    // What the key press leaves for the event loop (layout, painting).
    QCoreApplication::processEvents();
}

struct Window {
    TFrameForm frame;
    TEditForm* editor;
    explicit Window(bool statusShown)
    {
        static const QByteArray bytes = FiveMegabytes();
        frame.resize(900, 700);
        frame.show();
        editor = frame.NewEditor();
        editor->Editor->LoadBytes(bytes);
        LayOutWhole(*editor->Editor->document());
        QTextCursor middle(editor->Editor->document());
        middle.setPosition(editor->Editor->document()->characterCount() / 2);
        editor->Editor->setTextCursor(middle);
        editor->SetStatusShown(statusShown);
        // The first count of the whole document is over before typing.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QCoreApplication::processEvents();
    }
    ~Window() { editor->Editor->SetModified(false); }
};

// Argument 0: the status bar follows the window, 1: it does not.
void TypingInABurst(benchmark::State& state)
{
    Window window(state.range(0) == 0);
    for (auto _ : state)
        PressKey(*window.editor->Editor);
}

// The same, the status brought up to date after every key, as after a pause.
void TypingWithPauses(benchmark::State& state)
{
    Window window(state.range(0) == 0);
    for (auto _ : state) {
        PressKey(*window.editor->Editor);
        window.editor->SetStatusShown(state.range(0) == 0);
    }
}

// A fresh count of 5 MB as the window makes it, a slice a turn; the longest
// slice beside the whole.
void CountingAWholeDocument(benchmark::State& state)
{
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(FiveMegabytes()));
    textcount::DocumentCounter counter;
    qint64 longest = 0;
    for (auto _ : state) {
        counter.SetDocument(&doc);
        QElapsedTimer slice;
        bool done = false;
        while (!done) {
            slice.start();
            done = counter.Recount(qsizetype(1) << 16);
            longest = std::max(longest, slice.nsecsElapsed());
        }
        benchmark::DoNotOptimize(counter.Totals());
    }
    state.counters["longest_slice_ms"] = double(longest) / 1e6;
    state.SetBytesProcessed(state.iterations() * (5 << 20));
}

// What a catch-up is made of: the caret's display line in the middle of the
// laid-out 5 MB (argument 0) or its paragraph, unwrapped (1); the totals.
void CaretPlaceInTheMiddle(benchmark::State& state)
{
    Window window(false);
    QTextDocument& doc = *window.editor->Editor->document();
    const int middle = doc.characterCount() / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(textcount::CaretPlace(doc, middle, state.range(0) == 0));
}

// The worst for the place: 5 MB of short lines, the caret on the last one.
void CaretPlaceAfterManyShortLines(benchmark::State& state)
{
    TRichEdit edit;
    edit.resize(560, 380);
    edit.SetWordWrap(true);
    edit.show();
    edit.SetText(QStringLiteral("kelime\n").repeated((5 << 20) / 7));
    LayOutWhole(*edit.document());
    const int end = edit.document()->characterCount() - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(textcount::CaretPlace(*edit.document(), end, true));
    state.counters["paragraphs"] = edit.document()->blockCount();
}

void Totals(benchmark::State& state)
{
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(FiveMegabytes()));
    textcount::DocumentCounter counter;
    counter.SetDocument(&doc);
    while (!counter.Recount(qsizetype(1) << 20)) { }
    for (auto _ : state)
        benchmark::DoNotOptimize(counter.Totals());
}

} // namespace

BENCHMARK(TypingInABurst)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypingWithPauses)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(CountingAWholeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(CaretPlaceInTheMiddle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(CaretPlaceAfterManyShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(Totals)->Unit(benchmark::kMicrosecond);

YAZMIRA_BENCHMARK_MAIN()
