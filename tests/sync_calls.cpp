/*
 * Defines fdatasync, fsync and rename ahead of the C library's, so that tests can watch, fail,
 * skip or time them. Both syncs share one path: the call is noted, then a requested failure is
 * checked, then skipping, and only then does the real sync run and get timed. The settings and
 * records are globals under one mutex, through which the sync_calls functions set and read them.
 */
#include "sync_calls.h"

#include <QHash>
#include <QString>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
bool g_watching = false;
QStringList g_seen;
QByteArray g_failing;
int g_error = 0;
bool g_skip = false;
QHash<QByteArray, std::chrono::nanoseconds> g_syncTime;

template <typename F> F Next(const char* name)
{
    // RTLD_NEXT passes over the definition in this binary; finding that one again would recurse
    // without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

QString PathOf(int fd)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    // readlink adds no terminating NUL, so its returned length bounds the text.
    return size < 0 ? QString() : QString::fromLocal8Bit(target, size);
}

int Sync(const char* name, int (*real)(int), int fd)
{
    {
        const std::lock_guard lock(g_mutex);
        if (g_watching)
            g_seen << QString::fromLatin1(name) + u' ' + PathOf(fd);
        // The call is already noted, so a failed one is still seen, and failing wins over
        // skipping.
        if (g_failing == name) {
            errno = g_error;
            return -1;
        }
        if (g_skip)
            return 0;
    }
    // The mutex is free here, so a slow sync does not hold up calls from other threads.
    const auto start = std::chrono::steady_clock::now();
    const int result = real(fd);
    const auto spent = std::chrono::steady_clock::now() - start;
    const std::lock_guard lock(g_mutex);
    g_syncTime[name] += spent;
    return result;
}

} // namespace

extern "C" int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    return Sync("fdatasync", real, fd);
}

extern "C" int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    return Sync("fsync", real, fd);
}

extern "C" int rename(const char* from, const char* to)
{
    {
        const std::lock_guard lock(g_mutex);
        if (g_watching)
            g_seen << QStringLiteral("rename ") + QString::fromLocal8Bit(from) + u' '
                    + QString::fromLocal8Bit(to);
    }
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

namespace sync_calls {

void Watch()
{
    const std::lock_guard lock(g_mutex);
    g_watching = true;
    g_seen.clear();
}

QStringList Seen()
{
    const std::lock_guard lock(g_mutex);
    return g_seen;
}

void Fail(const char* name, int error)
{
    const std::lock_guard lock(g_mutex);
    g_failing = error != 0 ? QByteArray(name) : QByteArray();
    g_error = error;
}

void SkipSyncs(bool skip)
{
    const std::lock_guard lock(g_mutex);
    g_skip = skip;
}

std::chrono::nanoseconds TakeSyncTime(const char* name)
{
    const std::lock_guard lock(g_mutex);
    // Taking removes the entry, so the next reading starts from zero.
    return g_syncTime.take(name);
}

} // namespace sync_calls
