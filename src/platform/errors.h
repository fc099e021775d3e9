#pragma once

#include <QCoreApplication> // messages are translated where they are thrown
#include <QString>

#include <stdexcept>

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
