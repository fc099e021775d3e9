#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

// The hand-over message: a magic, the count of names, then each name as its
// length and its UTF-8 bytes (little-endian 32-bit numbers), so that any
// file name, line breaks included, arrives exactly.
namespace handover {

inline constexpr qsizetype kMaxMessage = qsizetype(1) << 20;
inline constexpr quint32 kMaxNames = 10000;

QByteArray Encode(const QStringList& files);

enum class Parsed { Incomplete, Complete, Invalid };
// Reads one message from the start of `bytes`; on Complete, `files` holds
// its names and `used` the bytes it took.
Parsed Decode(const QByteArray& bytes, QStringList* files, qsizetype* used);

} // namespace handover

// One program per desktop session: a second start hands its files to the
// running one over a local socket in a folder only the user can enter.
// (Plain sockets: Qt's local sockets would bring the network module, and
// with it Kerberos and proxy libraries, into every start.)
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path, or empty when no private folder can be had for it
    // (one that exists but is not the user's alone is refused).
    static QString SocketPath();

    enum class Handed {
        Delivered, // a running program took the files
        NoneRunning, // nothing listens: this start is the first
        Unreachable // something is there but did not answer in time
    };
    static Handed SendToRunning(const QStringList& files);

    // Starts answering later starts; `open` gets the files each one sends.
    // A socket that refuses connections (left by a crashed program) is
    // removed first; one that may belong to a busy program never is.
    bool Listen(std::function<void(const QStringList&)> open);

private:
    struct Client;
    void Accept();
    void Receive(int fd);
    void Drop(int fd);

    int m_listener = -1;
    QString m_path;
    QSocketNotifier* m_accepting = nullptr;
    std::map<int, std::unique_ptr<Client>> m_clients;
    std::function<void(const QStringList&)> m_open;
};

// The files named on the command line, made absolute against `folder`.
QStringList FilesFromArguments(const QStringList& arguments, const QString& folder);
