#include "platform/savefile.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kCannotCreate = QT_TRANSLATE_NOOP("Errors", "Cannot create file %1");
const char* const kCannotCreateBecause = QT_TRANSLATE_NOOP("Errors", "Cannot create file %1: %2");

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    if (reason.isEmpty())
        ThrowFileError(kCannotCreate, path);
    ThrowFileError(kCannotCreateBecause, path, reason);
}

// The rename is in the folder's own data: until that reaches the disk too,
// a power cut may bring back the old file, or none. The document is at its
// name already, and a save that took place is not reported as failed; a
// file system that cannot sync a folder (EINVAL) has nothing to be told.
void SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL)
        qWarning("Cannot sync folder %s: %s", folder.constData(), qPrintable(qt_error_string()));
    ::close(fd);
}

} // namespace

void SaveFileAtomically(
    const QString& path, const std::function<void(QIODevice&)>& write, bool ownerOnly)
{
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(path, file.errorString());
    // Narrowed before a byte is written, so no one else can open it.
    if (isNew && ownerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        Fail(path, file.errorString());
    write(file);
    // QSaveFile does not notice a failure of the last flush, the one inside
    // commit(): a small file (all of it still buffered) would be put in place
    // empty on a full disk. Flushed here, such a failure is seen.
    if (!file.flush())
        Fail(path, file.errorString());
    // On the disk before it takes the name, so that after a power cut the
    // name does not stand for an empty or half-written file. commit() syncs
    // too, but overlooks a failure; here one keeps the old file and is told.
    if (::fdatasync(file.handle()) != 0)
        Fail(path, qt_error_string());
    if (!file.commit())
        Fail(path, file.errorString());
    SyncFolderOf(path);
}
