#include "platform/savefile.h"

#include "platform/errors.h"

#include <QSaveFile>

void SaveFileAtomically(const QString& path, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError("Cannot create file %1", path);
    write(file);
    if (!file.commit())
        ThrowFileError("Cannot create file %1", path);
}
