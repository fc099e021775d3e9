/*
 * Opens documents by raw descriptor, reads them with a size cap, checks folder ownership and
 * resolves command-line names. OpenDocumentFile must succeed before ReadDocumentFile, which reads
 * through the QFile it opened. The size is tested twice, by fstat at opening and by the bytes that
 * really arrive, and both tests end in the same error.
 */
#include "platform/openfile.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowTooLarge(const QString& path)
{
    throw YazmiraError(
        QCoreApplication::translate("Errors", "Cannot open file %1: it is larger than %2 MB")
            .arg(QDir::toNativeSeparators(path))
            .arg(kMaxDocumentBytes >> 20));
}

} // namespace

void OpenDocumentFile(QFile& file, const QString& path)
{
    // Non-blocking, so that opening a FIFO returns at once instead of
    // waiting for a writer; what it is, is asked of the open descriptor.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(QT_TRANSLATE_NOOP("Errors", "Cannot open file %1"), path);
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ThrowFileError(QT_TRANSLATE_NOOP("Errors", "Cannot open file %1"), path);
    }
    if (info.st_size > kMaxDocumentBytes) {
        ::close(fd);
        ThrowTooLarge(path);
    }
    // Non-blocking mode was needed only for the opening; the flag is cleared before QFile takes
    // over the descriptor and, with AutoCloseHandle, the duty to close it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowFileError(QT_TRANSLATE_NOOP("Errors", "Cannot open file %1"), path);
    }
}

QByteArray ReadUpTo(QIODevice& stream, qint64 limit)
{
    QByteArray bytes;
    if (!stream.isSequential())
        bytes.reserve(std::clamp<qint64>(stream.size() - stream.pos(), 0, limit) + 1);
    constexpr qint64 kChunk = 1 << 16;
    while (bytes.size() <= limit) {
        const qsizetype had = bytes.size();
        // The one byte past the limit marks an overlong stream: with a limit of 65536 the reads
        // ask for 65536 bytes, then 1, and a size of 65537 ends the loop.
        const qint64 want = std::min(kChunk, limit + 1 - had);
        bytes.resize(had + want);
        const qint64 got = stream.read(bytes.data() + had, want);
        if (got < 0)
            throw YazmiraError(QCoreApplication::translate("Errors", "Failed to Load Stream"));
        bytes.resize(had + got);
        if (got == 0)
            break;
    }
    return bytes;
}

QByteArray ReadDocumentFile(QFile& file, const QString& path)
{
    QByteArray bytes = ReadUpTo(file, kMaxDocumentBytes);
    if (bytes.size() > kMaxDocumentBytes)
        ThrowTooLarge(path);
    return bytes;
}

bool OwnFolder(const QString& folder, bool closed)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // Mode 0755 passes the 022 mask but fails 077; 0700 passes both.
    const mode_t others = closed ? 077 : 022;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & others) == 0;
}

QStringList FilesFromArguments(const QStringList& arguments, const QString& folder)
{
    QStringList files;
    const QDir base(folder);
    for (const QString& argument : arguments) {
        // An empty name would resolve to the folder itself.
        if (argument.isEmpty())
            continue;
        files << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    return files;
}
