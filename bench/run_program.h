#pragma once

// Runs a program to its end for benchmarks that time whole processes.

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

struct ProgramRun {
    double wallMs = -1; // negative when the program failed
    double cpuMs = -1; // user and system time of the program: less noisy
};

inline ProgramRun RunProgram(std::vector<const char*> arguments)
{
    arguments.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, arguments[0], nullptr, nullptr,
            const_cast<char* const*>(arguments.data()), environ)
        != 0)
        return {};
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return { timer.nsecsElapsed() / 1e6, ms(usage.ru_utime) + ms(usage.ru_stime) };
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
