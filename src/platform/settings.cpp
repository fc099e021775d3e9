/*
 * Opens the per-user settings store and, once a sync has written its file, narrows that file to
 * its owner.
 */
#include "platform/settings.h"

#include <QFile>
#include <QSettings>

std::unique_ptr<QSettings> UserSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("Vema"), QStringLiteral("Yazmira"));
}

void SyncPrivately(QSettings& settings)
{
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}
