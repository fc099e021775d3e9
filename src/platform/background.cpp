/*
 * Runs work off the GUI thread, either waited for in a nested event loop or detached. A detached
 * task and its thread share a State, so either may outlive the other; its `wanted` flag, changed
 * under the mutex, settles whether the result is delivered or thrown away. g_running counts the
 * work that makes the GUI busy, g_detached the threads no one waits for.
 */
#include "platform/background.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {
int g_running = 0;
}

void RunInBackground(const std::function<void()>& work)
{
    std::exception_ptr failure;
    QEventLoop loop;
    ++g_running;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // Also runs when the thread cannot be started or the failure is rethrown, so the cursor and
    // the count do not stay behind.
    const auto restore = qScopeGuard([] {
        QGuiApplication::restoreOverrideCursor();
        --g_running;
    });
    // A plain thread: a QThread makes an event dispatcher, which takes a file
    // descriptor; a save must be able to fail, and say so, when none is left.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, as quit() on a loop not yet running is lost: work that ends before exec() still
        // ends it.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool BusyInBackground()
{
    return g_running > 0;
}

BusyInForeground::BusyInForeground()
{
    ++g_running;
}

BusyInForeground::~BusyInForeground()
{
    --g_running;
}

struct DetachedTask::State {
    std::mutex mutex;
    bool wanted = true;
};

namespace {
std::atomic<int> g_detached { 0 };
}

DetachedTask::~DetachedTask()
{
    Drop();
}

void DetachedTask::Start(
    QObject* context, std::function<void()> work, std::function<void(std::exception_ptr)> done)
{
    Drop();
    auto state = std::make_shared<State>();
    m_state = state;
    ++g_detached;
    // Undoes the count and the state if std::thread throws for want of a thread.
    auto unstarted = qScopeGuard([this] {
        --g_detached;
        m_state.reset();
    });
    std::thread([state, context, work = std::move(work), done = std::move(done)]() mutable {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;
        {
            // Held while posting: the owner cannot drop the task, and so
            // cannot be destroyed, before the call is queued; Qt discards a
            // queued call whose context is gone by then.
            const std::lock_guard lock(state->mutex);
            if (state->wanted) {
                QMetaObject::invokeMethod(
                    context,
                    [state, done = std::move(done), failure] {
                        {
                            // Drop may have come after the call was queued.
                            const std::lock_guard lock(state->mutex);
                            if (!state->wanted)
                                return;
                            // Cleared before `done` runs, and the mutex released, so `done` may
                            // start the task anew: Start calls Drop, which takes the same mutex.
                            state->wanted = false;
                        }
                        done(failure);
                    },
                    Qt::QueuedConnection);
            }
        }
        done = nullptr;
        state.reset();
        --g_detached;
    }).detach();
    unstarted.dismiss();
}

void DetachedTask::Drop()
{
    if (!m_state)
        return;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->wanted = false;
    }
    m_state.reset();
}

bool DetachedTask::Running() const
{
    if (!m_state)
        return false;
    // m_state outlives delivery, so the flag tells, not the pointer.
    const std::lock_guard lock(m_state->mutex);
    return m_state->wanted;
}

int DetachedThreadsRunning()
{
    return g_detached;
}
