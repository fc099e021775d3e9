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
    throw YazmiraError(QStringLiteral("Cannot open file %1: it is larger than %2 MB")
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
        ThrowFileError("Cannot open file %1", path);
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ThrowFileError("Cannot open file %1", path);
    }
    if (info.st_size > kMaxDocumentBytes) {
        ::close(fd);
        ThrowTooLarge(path);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowFileError("Cannot open file %1", path);
    }
}

QByteArray ReadDocumentFile(QFile& file, const QString& path)
{
    QByteArray bytes;
    bytes.reserve(std::min(file.size(), kMaxDocumentBytes) + 1);
    constexpr qint64 kChunk = 1 << 16;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + kChunk);
        const qint64 got = file.read(bytes.data() + had, kChunk);
        if (got < 0)
            throw YazmiraError(QStringLiteral("Failed to Load Stream"));
        bytes.resize(had + got);
        if (bytes.size() > kMaxDocumentBytes)
            ThrowTooLarge(path);
        if (got == 0)
            return bytes;
    }
}
