#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

// One program per desktop session: a second start hands its files to the
// running one over a local socket in a folder only the user can enter.
// (Plain sockets: Qt's local sockets would bring the network module, and
// with it Kerberos and proxy libraries, into every start.)
//
// Whatever connects, the socket must not cost the program its descriptors
// or its event loop: a few starts are served at once and the rest wait in
// the listen queue; each has a short span to say what it came for; and the
// listener rests, rather than spin, while descriptors are short.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Starts served at once, and the span each gets, from its accept, to
    // send its message (and again for its closing "!"). A real start sends
    // everything at once, so only a stalled or hostile client meets either.
    static constexpr std::size_t kMaxClients = 16;
    static constexpr int kClientDeadlineMs = 2000;
    // Descriptors the hand-over never takes: saving and dialogs need them.
    static constexpr long kReservedDescriptors = 64;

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
    // A full listen queue (a burst of starts) is waited out within the
    // time-out, not taken for an empty socket.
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
    void Expire();
    // Rests the listener for a while: accepting now would fail again.
    void Pause();
    // Listens while there is room for a client and no pause; times the
    // next deadline.
    void Settle();

    int m_listener = -1;
    QString m_path;
    QSocketNotifier* m_accepting = nullptr;
    QTimer m_resume;
    QTimer m_expiry;
    std::map<int, std::unique_ptr<Client>> m_clients;
    std::function<void(const QStringList&)> m_open;
};
