#include "platform/savefile.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QSaveFile>

void SaveFileAtomically(
    const QString& path, const std::function<void(QIODevice&)>& write, bool ownerOnly)
{
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(QT_TRANSLATE_NOOP("Errors", "Cannot create file %1"), path);
    // Narrowed before a byte is written, so no one else can open it.
    if (isNew && ownerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        ThrowFileError(QT_TRANSLATE_NOOP("Errors", "Cannot create file %1"), path);
    write(file);
    // QSaveFile does not notice a failure of the last flush, the one inside
    // commit(): a small file (all of it still buffered) would be put in place
    // empty on a full disk. Flushed here, such a failure is seen.
    if (!file.flush() || !file.commit())
        ThrowFileError(QT_TRANSLATE_NOOP("Errors", "Cannot create file %1"), path);
}
