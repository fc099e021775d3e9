#include "shell/instance.h"

#include "platform/handover.h"
#include "platform/openfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 3000;
// How long the listener rests when accepting fails for want of resources.
constexpr int kRestMs = 500;
QString PrivateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && OwnFolder(QFile::decodeName(runtime)))
        return QFile::decodeName(runtime);
    // Anyone can create names in the temporary folder: the one we use must
    // turn out to be ours, however it came to be there.
    const QByteArray fallback
        = QFile::encodeName(QDir::tempPath()) + "/yazmira-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return OwnFolder(QFile::decodeName(fallback)) ? QFile::decodeName(fallback) : QString();
}

bool SameUser(int fd)
{
    struct ucred peer { };
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// False when the path does not fit a socket address.
bool AddressOf(const QString& path, sockaddr_un* address)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof address->sun_path)
        return false;
    *address = {};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, native.constData(), static_cast<size_t>(native.size()));
    return true;
}

// Waits at most the time-out for `fd` to be ready for `events`.
bool WaitFor(int fd, short events)
{
    pollfd watched { fd, events, 0 };
    int ready;
    do
        ready = ::poll(&watched, 1, kTimeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (watched.revents & (events | POLLHUP | POLLERR)) != 0;
}

enum class Connection { Made, Nobody, NoAnswer };

Connection Connect(int fd, const QString& path)
{
    sockaddr_un address;
    if (!AddressOf(path, &address))
        return Connection::NoAnswer;
    // EAGAIN is a full listen queue: a program busy with a burst of starts,
    // which is there all the same. A few tries within the time-out.
    const QDeadlineTimer deadline(kTimeoutMs);
    std::chrono::nanoseconds rest = std::chrono::milliseconds(5);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return Connection::Made;
        if (errno != EAGAIN || deadline.hasExpired())
            break;
        std::this_thread::sleep_for(std::min(rest, deadline.remainingTimeAsDuration()));
        rest = std::min<std::chrono::nanoseconds>(rest * 2, std::chrono::milliseconds(100));
    }
    if (errno == ENOENT || errno == ECONNREFUSED)
        return Connection::Nobody;
    if (errno == EINPROGRESS && WaitFor(fd, POLLOUT)) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0)
            return error == 0           ? Connection::Made
                : error == ECONNREFUSED ? Connection::Nobody
                                        : Connection::NoAnswer;
    }
    // EAGAIN still: a program too busy to accept all this while.
    return Connection::NoAnswer;
}

bool SendAll(int fd, const QByteArray& bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t sent = ::send(
            fd, bytes.constData() + at, static_cast<size_t>(bytes.size() - at), MSG_NOSIGNAL);
        if (sent > 0)
            at += sent;
        else if (sent < 0 && errno == EINTR)
            continue;
        else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT))
            continue;
        else
            return false;
    }
    return true;
}

// Nothing listens there: connecting is refused outright.
bool Refused(const QString& path)
{
    const int fd = NewSocket();
    if (fd < 0)
        return false;
    const Connection connection = Connect(fd, path);
    ::close(fd);
    return connection == Connection::Nobody;
}

// How many more descriptors the process may open: the numbers below the
// soft limit not in use. A table too full to list itself has none left.
long FreeDescriptors()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(LONG_MAX))
        return LONG_MAX;
    DIR* const folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return errno == EMFILE || errno == ENFILE ? 0 : LONG_MAX;
    long free = long(limit.rlim_cur);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && number < long(limit.rlim_cur))
            --free;
    }
    ::closedir(folder);
    return free + 1; // the listing's own descriptor
}

// Accepting failed for want of something that will still be wanting on the
// next try; only these few say that one connection alone was the trouble.
bool AcceptFailureRepeats(int error)
{
    return error != EINTR && error != ECONNABORTED && error != EPROTO && error != EPERM;
}

} // namespace

struct SingleInstance::Client {
    QSocketNotifier* notifier = nullptr;
    QDeadlineTimer deadline { SingleInstance::kClientDeadlineMs };
    QByteArray bytes;
    QStringList files;
    bool answered = false;
};

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] { Settle(); });
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, [this] { Expire(); });
}

SingleInstance::~SingleInstance()
{
    while (!m_clients.empty())
        Drop(m_clients.begin()->first);
    if (m_listener >= 0) {
        delete m_accepting;
        ::close(m_listener);
        QFile::remove(m_path);
    }
}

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
    const int fd = NewSocket();
    if (fd < 0)
        return Handed::Unreachable;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    switch (Connect(fd, path)) {
    case Connection::Nobody:
        return Handed::NoneRunning;
    case Connection::NoAnswer:
        return Handed::Unreachable;
    case Connection::Made:
        break;
    }
    // "+" says the files arrived whole, "!" that we know it: a program too
    // busy to answer in time drops them once it sees we have gone.
    char answer = 0;
    if (!SendAll(fd, handover::Encode(files)) || !WaitFor(fd, POLLIN)
        || ::recv(fd, &answer, 1, 0) != 1 || answer != '+' || !SendAll(fd, "!"))
        return Handed::Unreachable;
    return Handed::Delivered;
}

bool SingleInstance::Listen(std::function<void(const QStringList&)> open)
{
    m_open = std::move(open);
    const QString path = SocketPath();
    sockaddr_un address;
    if (path.isEmpty() || !AddressOf(path, &address) || m_listener >= 0)
        return false;
    // Only a socket that refuses connections is left over; one that answers
    // slowly belongs to a busy program and stays.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (!Refused(path))
            return false;
        QFile::remove(path);
    }
    const int fd = NewSocket();
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // A burst of starts (a file manager opening many files) queues whole.
    if (::chmod(address.sun_path, 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        QFile::remove(path);
        return false;
    }
    m_listener = fd;
    m_path = path;
    m_accepting = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void SingleInstance::Accept()
{
    while (m_clients.size() < kMaxClients) {
        if (FreeDescriptors() < kReservedDescriptors) {
            Pause();
            return;
        }
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break; // none left waiting
            if (AcceptFailureRepeats(errno)) {
                Pause();
                return;
            }
            continue;
        }
        if (!SameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(client->notifier, &QSocketNotifier::activated, this, [this, fd] {
            Receive(fd);
            Settle();
        });
        m_clients[fd] = std::move(client);
    }
    Settle();
}

void SingleInstance::Pause()
{
    // Those waiting stay in the queue; the notifier stays off, as the
    // queue would wake it at once, again and again.
    m_resume.start(kRestMs);
    Settle();
}

void SingleInstance::Settle()
{
    if (m_accepting != nullptr)
        m_accepting->setEnabled(m_clients.size() < kMaxClients && !m_resume.isActive());
    if (m_clients.empty()) {
        m_expiry.stop();
        return;
    }
    qint64 next = std::numeric_limits<qint64>::max();
    for (const auto& [fd, client] : m_clients)
        next = std::min(next, client->deadline.remainingTime());
    m_expiry.start(int(std::clamp<qint64>(next, 0, kClientDeadlineMs)));
}

void SingleInstance::Expire()
{
    std::vector<int> late;
    for (const auto& [fd, client] : m_clients)
        if (client->deadline.hasExpired())
            late.push_back(fd);
    for (const int fd : late) {
        // What arrived just now still counts: a "!" already sent must not
        // be lost.
        Receive(fd);
        const auto found = m_clients.find(fd);
        if (found != m_clients.end() && found->second->deadline.hasExpired())
            Drop(fd);
    }
    Settle();
}

void SingleInstance::Drop(int fd)
{
    const auto found = m_clients.find(fd);
    if (found == m_clients.end())
        return;
    // Called from the notifier's own signal: it goes later, and off first so
    // that a new client may get the same descriptor meanwhile.
    found->second->notifier->setEnabled(false);
    found->second->notifier->deleteLater();
    ::close(fd);
    m_clients.erase(found);
    // A descriptor is free again: the listener need not rest any longer.
    m_resume.stop();
}

void SingleInstance::Receive(int fd)
{
    const auto found = m_clients.find(fd);
    if (found == m_clients.end())
        return;
    Client& client = *found->second;
    // What has arrived, up to a byte more than a message may hold.
    bool closed = false;
    char chunk[4096];
    while (client.bytes.size() <= handover::kMaxMessage) {
        const qsizetype room = handover::kMaxMessage + 1 - client.bytes.size();
        const ssize_t got
            = ::recv(fd, chunk, static_cast<size_t>(std::min<qsizetype>(room, sizeof chunk)), 0);
        if (got > 0)
            client.bytes.append(chunk, got);
        else if (got < 0 && errno == EINTR)
            continue;
        else {
            closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
    }
    if (!client.answered) {
        qsizetype used = 0;
        switch (handover::Decode(client.bytes, &client.files, &used)) {
        case handover::Parsed::Incomplete:
            if (closed || client.bytes.size() > handover::kMaxMessage)
                Drop(fd);
            return;
        case handover::Parsed::Invalid:
            Drop(fd);
            return;
        case handover::Parsed::Complete:
            client.bytes.remove(0, used);
            client.answered = true;
            client.deadline.setRemainingTime(kClientDeadlineMs);
            if (::send(fd, "+", 1, MSG_NOSIGNAL) != 1) {
                Drop(fd);
                return;
            }
            break;
        }
    }
    if (client.bytes.isEmpty()) {
        if (closed)
            Drop(fd);
        return;
    }
    if (client.bytes.front() != '!') {
        Drop(fd);
        return;
    }
    const QStringList files = client.files;
    Drop(fd);
    m_open(files);
}
