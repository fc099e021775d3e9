#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Recovery copies on disk: the folder, the file layout, and which copies
// belong to no running program. No widgets.
//
// A copy is "<program>-<n>.kurtarma" in the folder, where <program> names
// the running program that wrote it; that program holds an open file
// description lock on "<program>.lock" for as long as it runs, so a copy
// whose lock can be taken belongs to a program that is gone (ended, killed,
// or its machine lost power).
//
// Layout: the line "YAZMIRA-KURTARMA 1\n", a little-endian u32 length and
// that many bytes of JSON (what the copy is of), then the body: the RTF of
// an ordinary document (or its plain text, for one read as plain text and
// not formatted since), or a strong protected file holding the same for
// either protected form. Nothing of a protected document's text or password is in the JSON.
namespace recovery {

enum class Form { Ordinary, Legacy, Strong };
enum class Binding { Untitled, File, Unlocked };

// What a copy is of.
struct Meta {
    Binding binding = Binding::Untitled;
    QString path; // the document's file; empty while untitled
    QString caption; // the window's caption: "Adsız 2" for an untitled one
    Form form = Form::Ordinary;
    QDateTime taken;
    bool operator==(const Meta&) const = default;
};

inline constexpr char kSuffix[] = ".kurtarma";
// The largest copy read back: a document of the largest size that opens,
// written as RTF with room to spare.
inline constexpr qint64 kMaxCopyBytes = qint64(128) << 20;

// What comes before the body.
QByteArray EncodeHead(const Meta& meta);
QByteArray Encode(const Meta& meta, const QByteArray& body);
struct Decoded {
    Meta meta;
    QByteArray body;
};
// Nothing for bytes that are not a whole copy's head (or whole copy).
std::optional<Meta> DecodeMeta(const QByteArray& head);
std::optional<Decoded> Decode(const QByteArray& file);

// $XDG_STATE_HOME/yazmira/recovery, else ~/.local/state/yazmira/recovery.
QString DefaultFolder();

enum class FolderState {
    Ready,
    Unsafe, // a link, another user's, or open to others: not used
    Unavailable // cannot be made
};
// Makes the folder (mode 0700) and checks it and its parent: each a real
// folder, not a link, the user's own; the folder closed to all others, the
// parent writable by the user alone.
FolderState PrepareFolder(const QString& folder);

// A lock held on "<program>.lock" in the folder; let go when destroyed.
class Lock {
public:
    // Takes the lock for `program` without waiting; nothing when another
    // holds it or the file cannot be had.
    static std::unique_ptr<Lock> Take(const QString& folder, const QString& program);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    const QString& Program() const { return m_program; }
    // Removes the lock file while still holding it: nothing of the program
    // is left.
    void Remove();

private:
    Lock(int fd, QString path, QString program);
    int m_fd;
    QString m_path;
    QString m_program;
};

// A new program's name: random, unlike any other's.
QString NewProgramName();
// "<program>-<n>.kurtarma" in the folder.
QString CopyPath(const QString& folder, const QString& program, quint64 number);

// A copy left by a program that is gone.
struct Found {
    QString file;
    qint64 size = 0; // of the whole file
    QDateTime modified;
    std::optional<Meta> meta; // nothing: damaged, not readable as a copy
};
// The copies of programs no longer running, other than `own`, with the
// locks of those programs, taken: while held, no other program offers the
// same copies. Half-written files those programs left are removed, and the
// lock files of those that left no copy.
struct Orphans {
    std::vector<Found> copies;
    std::vector<std::unique_ptr<Lock>> locks;
};
Orphans FindOrphans(const QString& folder, const QString& own);

// Reads a whole copy (a regular file, not a link, of bounded size).
std::optional<Decoded> ReadCopy(const QString& file);

} // namespace recovery
