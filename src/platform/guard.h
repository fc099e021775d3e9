#pragma once

#include "platform/errors.h"

#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

// Runs one command. An exception never crosses the event loop: it ends the
// command and is shown in a critical message box titled with the
// application's name. Returns false when the command failed.
bool Guard(QWidget* parent, const std::function<void()>& command);

// Connects a menu item or button to `command`, run inside the guard.
void OnTriggered(QAction* action, QWidget* parent, std::function<void()> command);
void OnClicked(QAbstractButton* button, QWidget* parent, std::function<void()> command);
