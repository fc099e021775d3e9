/*
 * Supplies a macro that expands to a whole main(), which runs the registered benchmarks under a
 * QApplication and then a closing statement given by the user of the macro.
 */
#pragma once

// main() for benchmarks that need Qt's GUI classes, offscreen.

#include <QApplication>

#include <benchmark/benchmark.h>

// The platform variable must be set before QApplication is constructed, which reads it. The
// argument runs while the application still exists, so widgets kept in globals can be destroyed
// there in time; left out, it becomes an empty statement.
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
