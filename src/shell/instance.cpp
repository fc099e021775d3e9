#include "shell/instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int kTimeoutMs = 3000;
constexpr qint64 kMaxMessage = 1 << 20;

QByteArray Encode(const QStringList& files)
{
    return files.join(QLatin1Char('\n')).toUtf8() + '\0';
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::SocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/org.example.vema.Yazmira.socket");
}

bool SingleInstance::SendToRunning(const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(Encode(files));
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    // The answer says the files arrived whole.
    return socket.waitForReadyRead(kTimeoutMs) && socket.read(1) == "+";
}

bool SingleInstance::Listen(std::function<void(const QStringList&)> open)
{
    m_open = std::move(open);
    const QString path = SocketPath();
    if (!m_server->listen(path)) {
        // Nobody answered on it, or we would not be here: it is stale.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, this, [this, client] {
                m_pending.remove(client);
                client->deleteLater();
            });
            connect(client, &QLocalSocket::readyRead, this, [this, client] { Receive(client); });
        }
    });
    return true;
}

void SingleInstance::Receive(QLocalSocket* client)
{
    QByteArray& pending = m_pending[client];
    pending += client->readAll();
    if (pending.size() > kMaxMessage) {
        client->abort();
        return;
    }
    if (!pending.endsWith('\0'))
        return;
    pending.chop(1);
    const QStringList files
        = QString::fromUtf8(pending).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    pending.clear();
    client->write("+");
    client->flush();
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
