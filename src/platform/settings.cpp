#include "platform/settings.h"

#include <QSettings>

std::unique_ptr<QSettings> UserSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("Vema"), QStringLiteral("Yazmira"));
}
