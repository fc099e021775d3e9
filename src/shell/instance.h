#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One program per desktop session: a second start hands its files to the
// running one over a local socket in the user's private runtime folder.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: per user, in the runtime folder only they can enter.
    static QString SocketPath();

    // Hands `files` to a running program. False when none answers.
    static bool SendToRunning(const QStringList& files);

    // Starts answering later starts; `open` gets the files each one sends.
    // A socket left behind by a crashed program is removed first.
    bool Listen(std::function<void(const QStringList&)> open);

private:
    void Receive(QLocalSocket* client);

    QLocalServer* m_server;
    QHash<QLocalSocket*, QByteArray> m_pending;
    std::function<void(const QStringList&)> m_open;
};

// The files named on the command line, made absolute against `folder`.
QStringList FilesFromArguments(const QStringList& arguments, const QString& folder);
