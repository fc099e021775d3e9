/*
 * Fills documents with repeatable sample text and gives each benchmark program its entry point.
 * FillFormatted derives each word and format from the paragraph and run index, so runs of the
 * program measure equal input. The macro makes the QApplication before the benchmarks run, so a
 * fixture built on first use may create widgets, and runs its arguments while the application
 * still lives.
 */
#pragma once

// main() for benchmarks that need Qt's GUI classes, offscreen, and the
// document they share.

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

// The same formatted Turkish text of 10 000 paragraphs (5 MB as RTF) for the
// benchmarks that open, save or copy a document.
inline void FillFormatted(QTextDocument& doc)
{
    const QStringList families { QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
        QStringLiteral("DejaVu Sans Mono") };
    const QStringList words { QStringLiteral("çalışkan"), QStringLiteral("öğrenci"),
        QStringLiteral("ŞİİR"), QStringLiteral("gül"), QStringLiteral("Ünlü") };
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (int p = 0; p < 10000; ++p) {
        // A new document already holds one empty paragraph, so a block is inserted only from the
        // second on.
        if (p > 0)
            cursor.insertBlock();
        for (int r = 0; r < 6; ++r) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList { families[(p + r) % 3] });
            // Sizes run from 9 to 14 points, so neighbouring runs always differ and stay separate
            // fragments.
            f.setFontPointSize(9 + r);
            f.setFontWeight(r % 2 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r % 3 == 0);
            if (r == 4)
                f.setForeground(QColor(200, 30, 30));
            QString text;
            for (int w = 0; w < 5; ++w)
                text += words[(p + r + w) % words.size()] + QLatin1Char(' ');
            cursor.insertText(text, f);
        }
    }
    cursor.endEditBlock();
}

// The argument is cleanup such as g_setup.reset(): widgets must be gone before app is destroyed.
// The platform is set first because QApplication reads it when constructed.
#define YAZMIRA_BENCHMARK_MAIN(...)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        __VA_ARGS__;                                                                               \
        return 0;                                                                                  \
    }
