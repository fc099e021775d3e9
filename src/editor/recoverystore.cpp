/*
 * Builds and reads recovery copies, prepares their folder and gathers what ended programs left
 * there. EncodeHead writes the layout that MetaEnd reads, so a change to one must be made in the
 * other. Files are tied to a program by the 16 hex digits that begin their names. FindOrphans
 * sorts the folder by those digits and takes a program's lock before it removes or offers its
 * files, which leaves a running program's files alone.
 */
#include "editor/recoverystore.h"

#include "platform/openfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <map>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

constexpr char kMagic[] = "YAZMIRA-KURTARMA 1\n";
// sizeof counts the terminating zero, which is not in the file: the magic is 19 bytes, the length
// stands at offset 19 and the JSON begins at 23.
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
// What a copy says of itself is a few names: more is not a copy.
constexpr quint32 kMaxMeta = 64 * 1024;

const char* FormName(Form form)
{
    switch (form) {
    case Form::Legacy:
        return "legacy";
    case Form::Strong:
        return "strong";
    case Form::Ordinary:
        break;
    }
    return "ordinary";
}

const char* BindingName(Binding binding)
{
    switch (binding) {
    case Binding::File:
        return "file";
    case Binding::Unlocked:
        return "unlocked";
    case Binding::Untitled:
        break;
    }
    return "untitled";
}

// Goes through FormName, so each spelling stands in one place. A form missing from this list would
// be written but not read back.
std::optional<Form> FormNamed(const QString& name)
{
    for (Form form : { Form::Ordinary, Form::Legacy, Form::Strong }) {
        if (name == QLatin1String(FormName(form)))
            return form;
    }
    return std::nullopt;
}

std::optional<Binding> BindingNamed(const QString& name)
{
    for (Binding binding : { Binding::Untitled, Binding::File, Binding::Unlocked }) {
        if (name == QLatin1String(BindingName(binding)))
            return binding;
    }
    return std::nullopt;
}

// The JSON's length and the JSON, when the head holds them whole.
std::optional<qsizetype> MetaEnd(const QByteArray& head, Meta* meta)
{
    if (head.size() < kMagicSize + 4 || !head.startsWith(QByteArrayView(kMagic, kMagicSize)))
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(head.constData() + kMagicSize);
    // The check above leaves at least 0 here, so the subtraction cannot go negative. A file of 100
    // bytes has 77 left for the JSON: a stored length of 77 passes, 78 is refused.
    if (size > kMaxMeta || head.size() - kMagicSize - 4 < qsizetype(size))
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument json
        = QJsonDocument::fromJson(head.mid(kMagicSize + 4, qsizetype(size)), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonObject object = json.object();
    const std::optional<Form> form = FormNamed(object.value(QLatin1String("form")).toString());
    const std::optional<Binding> binding
        = BindingNamed(object.value(QLatin1String("binding")).toString());
    // A missing or non-string value reads as an empty string, which names no form and no binding,
    // so it ends here too.
    if (!form || !binding)
        return std::nullopt;
    meta->form = *form;
    meta->binding = *binding;
    meta->path = object.value(QLatin1String("path")).toString();
    meta->caption = object.value(QLatin1String("caption")).toString();
    meta->taken
        = QDateTime::fromString(object.value(QLatin1String("taken")).toString(), Qt::ISODateWithMs);
    // An untitled document has no path and the other bindings need one; a head that says otherwise
    // is refused. An unreadable time is let through as an invalid QDateTime.
    if ((meta->binding == Binding::Untitled) != meta->path.isEmpty())
        return std::nullopt;
    return kMagicSize + 4 + qsizetype(size);
}

// Makes `folder` with mode 0700 if it is missing; false when it cannot be.
bool Make(const QString& folder)
{
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST;
}

std::optional<QByteArray> ReadBounded(const QString& file, qint64 limit)
{
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO of that name from holding up the open
    // until a writer comes.
    const int fd = ::open(QFile::encodeName(file).constData(),
        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat info { };
    // Asks about the open descriptor, not the name, so the file checked is the file read. From
    // here on `in` closes it on every return.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray bytes = in.read(std::min<qint64>(limit, info.st_size));
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

const QRegularExpression& CopyName()
{
    // Twenty digits are enough for the largest quint64, 18446744073709551615.
    static const QRegularExpression name(
        QStringLiteral("^([0-9a-f]{16})-([0-9]{1,20})\\.kurtarma$"));
    return name;
}

} // namespace

QByteArray EncodeHead(const Meta& meta)
{
    QJsonObject object;
    object.insert(QLatin1String("binding"), QLatin1String(BindingName(meta.binding)));
    object.insert(QLatin1String("path"), meta.path);
    object.insert(QLatin1String("caption"), meta.caption);
    object.insert(QLatin1String("form"), QLatin1String(FormName(meta.form)));
    object.insert(QLatin1String("taken"), meta.taken.toUTC().toString(Qt::ISODateWithMs));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray head;
    head.reserve(kMagicSize + 4 + json.size());
    head.append(kMagic, kMagicSize);
    char size[4];
    qToLittleEndian(quint32(json.size()), size);
    head.append(size, 4);
    head.append(json);
    return head;
}

QByteArray Encode(const Meta& meta, const QByteArray& body)
{
    return EncodeHead(meta) + body;
}

std::optional<Meta> DecodeMeta(const QByteArray& head)
{
    Meta meta;
    if (!MetaEnd(head, &meta))
        return std::nullopt;
    return meta;
}

std::optional<Decoded> Decode(const QByteArray& file)
{
    Decoded decoded;
    const std::optional<qsizetype> end = MetaEnd(file, &decoded.meta);
    if (!end)
        return std::nullopt;
    decoded.body = file.mid(*end);
    return decoded;
}

QString DefaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG says a relative path there is to be ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/yazmira/recovery");
}

FolderState PrepareFolder(const QString& folder)
{
    // For ~/.local/state/yazmira/recovery, mkpath makes ~/.local/state and Make the two folders
    // below it, the outer one first, since mkdir makes a single level.
    const QString parent = QFileInfo(folder).absolutePath();
    // The state folder itself may be shared the usual way; ours are made here.
    if (!QDir().mkpath(QFileInfo(parent).absolutePath()) || !Make(parent) || !Make(folder))
        return FolderState::Unavailable;
    if (!OwnFolder(parent, false) || !OwnFolder(folder))
        return FolderState::Unsafe;
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return FolderState::Unavailable;
    return FolderState::Ready;
}

Lock::Lock(int fd, QString path, QString program)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_program(std::move(program))
{
}

Lock::~Lock()
{
    ::close(m_fd);
}

std::unique_ptr<Lock> Lock::Take(const QString& folder, const QString& program)
{
    const QString path = folder + QLatin1Char('/') + program + QStringLiteral(".lock");
    const QByteArray native = QFile::encodeName(path);
    // A program clearing away a lock file between our open and our lock would
    // leave us holding a file no one else sees: the lock is then taken again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_CREAT lets a program be claimed even when its copies are there and its lock file is
        // not.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return nullptr;
        // Held by the open file description, not the process: two programs
        // in one process (the tests) are told apart too, and the kernel lets
        // go of it however the program ends.
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            ::close(fd);
            return nullptr;
        }
        // The lock belongs to the inode, not the name. If the name now leads to another inode or
        // to none, this lock keeps no one out, so it is let go and the file opened anew.
        struct stat held { };
        struct stat named { };
        if (::fstat(fd, &held) == 0 && ::lstat(native.constData(), &named) == 0
            && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return std::unique_ptr<Lock>(new Lock(fd, path, program));
        ::close(fd);
    }
    return nullptr;
}

// The lock stays on the nameless file until destruction; a program that had opened it earlier
// finds the mismatch in Take and tries again.
void Lock::Remove()
{
    ::unlink(QFile::encodeName(m_path).constData());
}

// The padding matters: a value of ff becomes 00000000000000ff, and a shorter name would match
// neither pattern used to find files.
QString NewProgramName()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16)
        .rightJustified(16, QLatin1Char('0'));
}

QString CopyPath(const QString& folder, const QString& program, quint64 number)
{
    return folder + QLatin1Char('/') + program + QLatin1Char('-') + QString::number(number)
        + QLatin1String(kSuffix);
}

Orphans FindOrphans(const QString& folder, const QString& own)
{
    Orphans orphans;
    const QDir dir(folder);
    // Every program named by a file: its copies, its lock, what a write cut
    // short left (QSaveFile's temporary "<copy>.XXXXXX").
    static const QRegularExpression named(QStringLiteral("^([0-9a-f]{16})[-.]"));
    std::map<QString, QStringList> byProgram;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = named.match(name);
        if (match.hasMatch() && match.captured(1) != own)
            byProgram[match.captured(1)] << name;
    }
    for (const auto& [program, files] : byProgram) {
        std::unique_ptr<Lock> lock = Lock::Take(folder, program);
        if (!lock)
            continue; // still running, in this session or another
        const QString lockName = program + QStringLiteral(".lock");
        bool copies = false;
        for (const QString& name : files) {
            const QString path = dir.filePath(name);
            if (name == lockName)
                continue;
            // With the lock held no writer is at work, so a name such as
            // 00000000000000ff-3.kurtarma.AbCdEf is a leftover and can go.
            if (!CopyName().match(name).hasMatch()) {
                QFile::remove(path);
                continue;
            }
            const QFileInfo info(path);
            // A link or special file with a copy's name is neither offered nor removed, and does
            // not count as a copy.
            if (info.isSymLink() || !info.isFile())
                continue;
            Found found;
            found.file = path;
            found.size = info.size();
            found.modified = info.lastModified();
            // The extra 64 bytes hold the 23 of magic and length, so the largest allowed JSON
            // still comes whole. A copy whose head cannot be read is listed all the same, without
            // meta.
            if (const std::optional<QByteArray> head = ReadBounded(found.file, kMaxMeta + 64))
                found.meta = DecodeMeta(*head);
            orphans.copies.push_back(std::move(found));
            copies = true;
        }
        // The lock goes along with the copies, or they would look free to another program; without
        // copies the lock file goes, even one that Take made just now.
        if (copies)
            orphans.locks.push_back(std::move(lock));
        else
            lock->Remove();
    }
    return orphans;
}

std::optional<Decoded> ReadCopy(const QString& file)
{
    const std::optional<QByteArray> bytes = ReadBounded(file, kMaxCopyBytes);
    if (!bytes)
        return std::nullopt;
    return Decode(*bytes);
}

} // namespace recovery
