#pragma once

#include <exception>
#include <functional>
#include <memory>

class QObject;

// Runs `work` on a worker thread and waits for it; meanwhile the event loop
// runs without user input, so the windows repaint but no command can start.
// A busy cursor shows. Rethrows what `work` threw.
void RunInBackground(const std::function<void()>& work);

// Whether some work is running that way: closing and newly arrived files wait.
bool BusyInBackground();

// Marks the GUI thread busy while it lives, as RunInBackground does, for one
// long edit that lets the event loop run between its slices: nothing that
// waits for that may act on a document half changed.
class BusyInForeground {
public:
    BusyInForeground();
    ~BusyInForeground();
    BusyInForeground(const BusyInForeground&) = delete;
    BusyInForeground& operator=(const BusyInForeground&) = delete;
};

// Work on a thread of its own that no one waits for: the user may walk away
// from it. Start returns at once; once `work` is done, `done` runs in the
// GUI thread with what `work` threw, if anything, unless the task was dropped
// (or destroyed) before. A dropped task's thread runs on to its end and its
// result is thrown away; at program exit it is not waited for, so `work`
// must own all it touches.
class DetachedTask {
public:
    DetachedTask() = default;
    DetachedTask(const DetachedTask&) = delete;
    DetachedTask& operator=(const DetachedTask&) = delete;
    ~DetachedTask();

    // `context` lives in the GUI thread and outlives the task (owns it).
    // Drops the task started before, if any.
    void Start(
        QObject* context, std::function<void()> work, std::function<void(std::exception_ptr)> done);
    void Drop();
    // Started, and neither done nor dropped.
    bool Running() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Threads of detached tasks not yet ended, dropped ones included.
int DetachedThreadsRunning();
