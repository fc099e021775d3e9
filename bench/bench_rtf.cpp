// RTF write and read of a large formatted document beside setPlainText of the
// same text.
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QTextCursor>
#include <QTextDocument>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kParagraphs = 20000;

void BuildDocument(QTextDocument& doc)
{
    const QStringList families { QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"),
        QStringLiteral("Courier New") };
    const QStringList words { QStringLiteral("çalışkan"), QStringLiteral("öğrenci"),
        QStringLiteral("ŞİİR"), QStringLiteral("gül"), QStringLiteral("yazmira"),
        QStringLiteral("düzenleyici"), QStringLiteral("Ünlü"), QStringLiteral("α€") };
    QTextCursor cursor(&doc);
    for (int p = 0; p < kParagraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        block.setAlignment(p % 3 == 0 ? Qt::AlignLeft
                : p % 3 == 1          ? Qt::AlignHCenter
                                      : Qt::AlignRight);
        cursor.setBlockFormat(block);
        if (p % 10 == 9)
            continue; // blank line
        for (int r = 0; r < 8; ++r) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList { families[(p + r) % 3] });
            f.setFontPointSize(8 + (r % 4) * 2);
            f.setFontWeight(r % 2 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r % 3 == 0);
            f.setFontUnderline(r % 5 == 0);
            f.setFontStrikeOut(r == 7);
            if (r % 4 == 1)
                f.setForeground(QColor::fromRgb(static_cast<QRgb>(0x102030 * (r + p % 7))));
            QString text;
            for (int w = 0; w < 3; ++w)
                text += words[(p * 7 + r * 3 + w) % words.size()] + QLatin1Char(' ');
            cursor.insertText(text, f);
        }
    }
}

struct Fixture {
    QTextDocument doc;
    QByteArray rtf;
    QString plain;
    Fixture()
    {
        BuildDocument(doc);
        rtf = rtf::Write(doc);
        plain = doc.toPlainText();
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void SetPlainText(benchmark::State& state)
{
    const QString& plain = Shared().plain;
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        doc.setPlainText(plain);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.counters["MB"] = Shared().rtf.size() / 1e6;
}

void RtfRead(benchmark::State& state)
{
    const QByteArray& rtf = Shared().rtf;
    for (auto _ : state) {
        QTextDocument doc;
        rtf::Read(rtf, doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void RtfWrite(benchmark::State& state)
{
    const QTextDocument& doc = Shared().doc;
    for (auto _ : state) {
        QByteArray rtf = rtf::Write(doc);
        benchmark::DoNotOptimize(rtf.data());
    }
    state.SetBytesProcessed(state.iterations() * Shared().rtf.size());
}

} // namespace

BENCHMARK(SetPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfWrite)->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN()
