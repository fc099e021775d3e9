/*
 * Builds the translated texts that end a command as a thrown YazmiraError, and gives an error text
 * its closing full stop.
 */
#include "platform/errors.h"

#include <QDir>

void ThrowFileError(const char* format, const QString& path)
{
    throw YazmiraError(
        QCoreApplication::translate("Errors", format).arg(QDir::toNativeSeparators(path)));
}

void ThrowFileError(const char* format, const QString& path, const QString& reason)
{
    throw YazmiraError(
        QCoreApplication::translate("Errors", format).arg(QDir::toNativeSeparators(path), reason));
}

QString ErrorBoxText(const QString& message)
{
    // A closing ")" or "!" sorts before "." and so gets no stop.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
