// Spell checking's cost where a person feels it: a key press in a large,
// wrapped document with checking on, beside the same key press with it off;
// and the whole document checked in the background, beside reading it.
#include "platform/richedit.h"
#include "platform/spellmarks.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

// About 5 MB of Turkish text: stems with suffixes give thousands of distinct
// words, a few misspelt, as a long document has them.
QString LargeText()
{
    const QStringList stems { QStringLiteral("kitap"), QStringLiteral("ev"), QStringLiteral("göz"),
        QStringLiteral("yol"), QStringLiteral("okul"), QStringLiteral("şehir"),
        QStringLiteral("bilgisayar"), QStringLiteral("ağaç"), QStringLiteral("dağ"),
        QStringLiteral("masa"), QStringLiteral("kalem"), QStringLiteral("deniz"),
        QStringLiteral("bilgisyar"), QStringLiteral("merhabaa"), QStringLiteral("İstanbul'da"),
        QStringLiteral("ISTANBUL") };
    const QStringList suffixes { QString(), QStringLiteral("ler"), QStringLiteral("lar"),
        QStringLiteral("de"), QStringLiteral("da"), QStringLiteral("den"), QStringLiteral("imiz"),
        QStringLiteral("ımız"), QStringLiteral("lerimizden"), QStringLiteral("larımızdan"),
        QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("ı") };
    QString text;
    text.reserve((5 << 20) + 1000);
    quint32 seed = 12345;
    int inLine = 0;
    while (text.size() < (5 << 20)) {
        seed = seed * 1103515245 + 12345;
        text += stems[(seed >> 8) % stems.size()] + suffixes[(seed >> 16) % suffixes.size()];
        if (++inLine == 60) {
            text += u'\n';
            inLine = 0;
        } else {
            text += u' ';
        }
    }
    return text;
}

const QByteArray& LargeDocument()
{
    static const QByteArray bytes = LargeText().toUtf8();
    return bytes;
}

void LayOutWhole(QTextDocument& doc)
{
    (void)doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    QCoreApplication::processEvents();
}

// Argument 0: checking off, 1: on.
void KeyPressWithChecking(benchmark::State& state)
{
    TRichEdit edit;
    edit.resize(560, 380);
    edit.SetWordWrap(true);
    edit.show();
    edit.LoadBytes(LargeDocument());
    SpellMarks marks(edit);
    // Both ways the text has been checked whole first, so that the two start
    // from the same state of the program (the dictionary and the words seen
    // in memory, the layout the checking's turns of the event loop did);
    // only then is checking turned off for the baseline.
    marks.SetEnabled(true);
    marks.Finish();
    marks.SetEnabled(state.range(0) == 1);
    LayOutWhole(*edit.document());
    QTextCursor middle(edit.document());
    middle.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(middle);
    edit.ensureCursorVisible();
    QCoreApplication::processEvents();
    bool type = true;
    for (auto _ : state) {
        // A letter, then taking it back: the text stays as it was.
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
            type ? QStringLiteral("a") : QString());
        QApplication::sendEvent(&edit, &press);
        type = !type;
        // What the key press leaves for the event loop: layout, painting and
        // the check of the changed paragraph.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    state.counters["marked"] = double(marks.Shown().size());
}

// Argument 0: reading the document alone, 1: reading it and checking all of
// it, slice by slice, with the event loop turning between slices. The first
// run of each meets every word for the first time.
void WholeDocument(benchmark::State& state)
{
    TRichEdit edit;
    edit.resize(560, 380);
    edit.SetWordWrap(true);
    edit.show();
    SpellMarks marks(edit);
    if (state.range(0) == 1) {
        marks.SetEnabled(true);
        SpellMarks::Shared(true); // the dictionary's loading is not the check
    }
    qint64 longest = 0;
    for (auto _ : state) {
        edit.LoadBytes(LargeDocument());
        const auto connection = QObject::connect(&marks, &SpellMarks::sliceDone, &marks,
            [&](qint64 nsecs) { longest = std::max(longest, nsecs); });
        while (!marks.Done())
            QCoreApplication::processEvents();
        QObject::disconnect(connection);
    }
    state.counters["longest_slice_ms"] = double(longest) / 1e6;
}

} // namespace

BENCHMARK(KeyPressWithChecking)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(WholeDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

YAZMIRA_BENCHMARK_MAIN()
