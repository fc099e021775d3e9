// Feeds arbitrary bytes to the hand-over. As a message, whatever is taken
// whole must be exactly what encoding its names gives, and a part of it may
// never be judged otherwise than the whole. Sent in pieces to a listening
// program, the files open once exactly when the bytes are a message followed
// by the sender's "!".
#include "platform/handover.h"
#include "shell/instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QList<QStringList> g_opened;

// Everything sent is in the socket already: a few turns of the loop see it
// accepted, read and answered.
void Turn()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Connect()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(SingleInstance::SocketPath());
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::abort();
    return fd;
}

void CheckDecoding(const QByteArray& bytes)
{
    QStringList files;
    qsizetype used = 0;
    const handover::Parsed whole = handover::Decode(bytes, &files, &used);
    if (whole == handover::Parsed::Complete && handover::Encode(files) != bytes.left(used))
        std::abort();
    // The program decides on what has arrived so far.
    QStringList partFiles;
    qsizetype partUsed = 0;
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(quint8(bytes.back())) % bytes.size();
    const handover::Parsed part = handover::Decode(bytes.left(cut), &partFiles, &partUsed);
    if (part != handover::Parsed::Incomplete
        && (part != whole || (part == handover::Parsed::Complete && partUsed != used)))
        std::abort();
}

void CheckServing(const QByteArray& bytes, int pieces)
{
    QStringList files;
    qsizetype used = 0;
    const bool message = handover::Decode(bytes, &files, &used) == handover::Parsed::Complete
        && bytes.size() > used && bytes[used] == '!';
    g_opened.clear();
    const int fd = Connect();
    for (int i = 0; i < pieces; ++i) {
        const qsizetype from = bytes.size() * i / pieces;
        const qsizetype to = bytes.size() * (i + 1) / pieces;
        if (to > from)
            ::send(fd, bytes.constData() + from, static_cast<size_t>(to - from), MSG_NOSIGNAL);
        Turn();
    }
    ::close(fd);
    Turn();
    if (g_opened.size() != (message ? 1 : 0) || (message && g_opened.front() != files))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    static SingleInstance running;
    if (!running.Listen([](const QStringList& files) { g_opened << files; }))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckDecoding(bytes);
    // Its length says in how many pieces it arrives: the seeds stay whole.
    CheckServing(bytes, 1 + int(size % 4));
    return 0;
}
