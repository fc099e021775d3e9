#pragma once

#include <QCoreApplication> // messages are translated where they are thrown
#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;

// A failure that ends the current command; its message is shown to the user.
class YazmiraError : public std::runtime_error {
public:
    explicit YazmiraError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// "Cannot open file %1" and friends, in the user's language, with the path in
// native separators. `format` is marked QT_TRANSLATE_NOOP("Errors", …) where
// it is written; messages thrown directly use QCoreApplication::translate
// with the same context.
[[noreturn]] void ThrowFileError(const char* format, const QString& path);
// The same with the system's reason as %2.
[[noreturn]] void ThrowFileError(const char* format, const QString& path, const QString& reason);

// The text the error box shows: the message, with a full stop appended when
// its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// Runs one command. An exception never crosses the event loop: it ends the
// command and is shown in a critical message box titled with the
// application's name. Returns false when the command failed.
bool Guard(QWidget* parent, const std::function<void()>& command);

class QAction;
class QAbstractButton;

// Connects a menu item or button to `command`, run inside the guard.
void OnTriggered(QAction* action, QWidget* parent, std::function<void()> command);
void OnClicked(QAbstractButton* button, QWidget* parent, std::function<void()> command);
