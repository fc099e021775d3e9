#include "platform/background.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>

#include <exception>
#include <memory>

namespace {
int g_running = 0;
}

void RunInBackground(const std::function<void()>& work)
{
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    ++g_running;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    QGuiApplication::restoreOverrideCursor();
    --g_running;
    if (failure)
        std::rethrow_exception(failure);
}

bool BusyInBackground()
{
    return g_running > 0;
}
