#pragma once

// The calls that put a save on the disk and in its place, as a binary built
// with sync_calls.cpp sees them: it defines fdatasync, fsync and rename
// itself, ahead of the C library's (Qt's calls included), and passes them on
// unless told otherwise. Safe from any thread.

#include <QStringList>

#include <chrono>

namespace sync_calls {

// From now on each call is noted: "fdatasync PATH", "fsync PATH",
// "rename FROM TO"; a file without a name shows as its folder's "#…".
void Watch();
QStringList Seen();
// Calls to `name` ("fdatasync" or "fsync") fail with `error`; 0: none do.
void Fail(const char* name, int error);
// The syncs return at once without syncing: a baseline for benchmarks.
void SkipSyncs(bool skip);
// The time spent in `name` ("fdatasync" or "fsync") since the last call.
std::chrono::nanoseconds TakeSyncTime(const char* name);

} // namespace sync_calls
