/*
 * Runs commands so that what they throw becomes an error box, and wires menu items and buttons to
 * commands run that way, ignoring whether they failed.
 */
#include "platform/guard.h"

#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QAction>

bool Guard(QWidget* parent, const std::function<void()>& command)
{
    QString message;
    try {
        command();
        return true;
    } catch (const YazmiraError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    Dialogs().ErrorBox(parent, ErrorBoxText(message));
    return false;
}

void OnTriggered(QAction* action, QWidget* parent, std::function<void()> command)
{
    // With parent as the context, destroying it ends the connection, so the captured pointer is
    // not used afterwards.
    QObject::connect(action, &QAction::triggered, parent,
        [parent, command = std::move(command)] { Guard(parent, command); });
}

void OnClicked(QAbstractButton* button, QWidget* parent, std::function<void()> command)
{
    QObject::connect(button, &QAbstractButton::clicked, parent,
        [parent, command = std::move(command)] { Guard(parent, command); });
}
