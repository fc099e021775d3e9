#include "shell/instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 3000;
constexpr char kMagic[4] = { 'Y', 'Z', 'H', '1' };
constexpr qsizetype kHeader = 8;

void AppendNumber(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 NumberAt(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A folder of the user's alone: a real folder (no link), theirs, closed to
// everyone else.
bool Private(const QByteArray& folder)
{
    struct stat info { };
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString PrivateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && Private(runtime))
        return QFile::decodeName(runtime);
    // Anyone can create names in the temporary folder: the one we use must
    // turn out to be ours, however it came to be there.
    const QByteArray fallback
        = QFile::encodeName(QDir::tempPath()) + "/yazmira-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return Private(fallback) ? QFile::decodeName(fallback) : QString();
}

bool SameUser(const QLocalSocket* client)
{
    struct ucred peer { };
    socklen_t size = sizeof peer;
    return ::getsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && peer.uid == ::getuid();
}

// Nothing listens there: connecting is refused outright.
bool Refused(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kTimeoutMs))
        return false;
    return probe.error() == QLocalSocket::ConnectionRefusedError;
}

} // namespace

namespace handover {

QByteArray Encode(const QStringList& files)
{
    QByteArray out(kMagic, sizeof kMagic);
    AppendNumber(out, quint32(files.size()));
    for (const QString& file : files) {
        const QByteArray name = file.toUtf8();
        AppendNumber(out, quint32(name.size()));
        out += name;
    }
    return out;
}

Parsed Decode(const QByteArray& bytes, QStringList* files, qsizetype* used)
{
    const qsizetype magic = std::min<qsizetype>(bytes.size(), sizeof kMagic);
    if (std::memcmp(bytes.constData(), kMagic, size_t(magic)) != 0)
        return Parsed::Invalid;
    if (bytes.size() < kHeader)
        return Parsed::Incomplete;
    const quint32 count = NumberAt(bytes, 4);
    if (count > kMaxNames)
        return Parsed::Invalid;
    QStringList names;
    qsizetype at = kHeader;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() < at + 4)
            return Parsed::Incomplete;
        const quint32 length = NumberAt(bytes, at);
        if (length == 0 || length > quint32(kMaxMessage)
            || at + 4 + qsizetype(length) > kMaxMessage)
            return Parsed::Invalid;
        at += 4;
        if (bytes.size() < at + qsizetype(length))
            return Parsed::Incomplete;
        const QByteArrayView raw(bytes.constData() + at, length);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8(raw);
        // No file name holds a NUL, and the name must be exact UTF-8.
        if (utf8.hasError() || raw.contains('\0'))
            return Parsed::Invalid;
        names << name;
        at += length;
    }
    *files = names;
    *used = at;
    return Parsed::Complete;
}

} // namespace handover

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::SocketPath()
{
    const QString folder = PrivateFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/org.example.vema.Yazmira.socket");
}

SingleInstance::Handed SingleInstance::SendToRunning(const QStringList& files)
{
    const QString path = SocketPath();
    if (path.isEmpty())
        return Handed::Unreachable;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kTimeoutMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError
                || error == QLocalSocket::ConnectionRefusedError
            ? Handed::NoneRunning
            : Handed::Unreachable;
    }
    socket.write(handover::Encode(files));
    // "+" says the files arrived whole, "!" that we know it: a program too
    // busy to answer in time drops them once it sees we have gone.
    if (!socket.waitForBytesWritten(kTimeoutMs) || !socket.waitForReadyRead(kTimeoutMs)
        || socket.read(1) != "+") {
        socket.abort();
        return Handed::Unreachable;
    }
    socket.write("!");
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return Handed::Unreachable;
    socket.disconnectFromServer();
    return Handed::Delivered;
}

bool SingleInstance::Listen(std::function<void(const QStringList&)> open)
{
    m_open = std::move(open);
    const QString path = SocketPath();
    if (path.isEmpty())
        return false;
    // Only a socket that refuses connections is left over; one that answers
    // slowly belongs to a busy program and stays. (QLocalServer would put its
    // own in place of either.)
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (!Refused(path))
            return false;
        QLocalServer::removeServer(path);
    }
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, this, [this, client] {
                m_pending.remove(client);
                client->deleteLater();
            });
            if (!SameUser(client)) {
                client->abort();
                continue;
            }
            connect(client, &QLocalSocket::readyRead, this, [this, client] { Receive(client); });
        }
    });
    return true;
}

void SingleInstance::Receive(QLocalSocket* client)
{
    Pending& pending = m_pending[client];
    pending.bytes += client->read(handover::kMaxMessage + 1 - pending.bytes.size());
    if (!pending.answered) {
        qsizetype used = 0;
        switch (handover::Decode(pending.bytes, &pending.files, &used)) {
        case handover::Parsed::Incomplete:
            if (pending.bytes.size() > handover::kMaxMessage)
                client->abort();
            return;
        case handover::Parsed::Invalid:
            client->abort();
            return;
        case handover::Parsed::Complete:
            pending.bytes.remove(0, used);
            pending.answered = true;
            client->write("+");
            client->flush();
            break;
        }
    }
    if (pending.bytes.isEmpty())
        return;
    if (pending.bytes.front() != '!') {
        client->abort();
        return;
    }
    const QStringList files = pending.files;
    m_pending.remove(client);
    client->disconnectFromServer();
    m_open(files);
}

QStringList FilesFromArguments(const QStringList& arguments, const QString& folder)
{
    QStringList files;
    const QDir base(folder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        files << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    return files;
}
