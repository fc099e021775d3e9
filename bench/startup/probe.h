#pragma once

// Ends the program once its main window has painted for the first time (any
// widget in it): the start-up benchmark times exec to that moment, for every
// program alike.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>

class ExitAtFirstPaint : public QObject {
public:
    explicit ExitAtFirstPaint(QWidget& window)
        : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &m_window)
            // After this turn's painting; no tear-down is timed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { std::_Exit(0); }, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& m_window;
};
