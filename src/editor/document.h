#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Which version of a file the window last read or wrote.
struct FileStamp {
    bool exists = false;
    qint64 modifiedNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// What a document window holds besides its text: the file it is bound to,
// the form it is saved in, the password, and the versions of files it has
// read or written. Every change goes through a member function, so the
// window's fields can only show it.
class Document {
public:
    static const QString kUntitled; // "Adsız"
    static const QString kProtectedName; // "Şifreli Dosya.kpz"

    enum class Form { Ordinary, Legacy, Strong };

    // A new window's document: untitled, ordinary, no password.
    Document() = default;
    // An ordinary file just read from `path`.
    static Document Opened(const QString& path);
    // A protected file at `path` opened with `password`: the window names it
    // by the marker, and its saves go back to the file.
    static Document Unlocked(const QString& path, Form form, const QString& password);

    bool IsUntitled() const { return m_binding == Binding::Untitled; }
    // The text was decoded from the protected file Target().
    bool IsUnlocked() const { return m_binding == Binding::Unlocked; }
    // "Adsız", the file's path, or the marker of an opened protected file.
    QString DocPath() const;
    // Where the next save writes; empty while untitled.
    const QString& Target() const { return m_target; }
    // Target() without its last four characters (its extension).
    QString Base() const;
    // The file the window reads from and saves to; empty while untitled.
    QString BoundFile() const { return m_target; }

    Form form() const { return m_form; }
    // Either protected form: they differ only in the bytes written.
    bool IsProtected() const { return m_form != Form::Ordinary; }
    const QString& Password() const { return m_password; }
    // The document came from, or was last written to, a strongly protected
    // file: a save in the old form asks first.
    bool StrongOnDisk() const { return m_strongOnDisk; }
    // The user chose to keep a plain text plain, formatting added or not.
    bool KeepsPlain() const { return m_keepPlain; }
    // The user agreed that saving loses what the file held that cannot be
    // kept: the window does not ask again.
    bool LossAccepted() const { return m_lossAccepted; }

    void SetForm(Form form) { m_form = form; }
    void SetPassword(const QString& password) { m_password = password; }
    void KeepPlain() { m_keepPlain = true; }
    void AcceptLoss() { m_lossAccepted = true; }

    // Save As chose `path`: the document is named after it from now on.
    void Name(const QString& path);
    // A save wrote the document to `path` in `form`: the window names the
    // file really written (an opened protected file keeps its marker).
    void Wrote(const QString& path, Form form);

    // Remembers the file as it is now, and whether it holds the document in
    // a protected form: saving over it later asks first when another program
    // has changed it since.
    void NoteFile(const QString& path, bool protectedForm = false);
    struct KnownFile {
        FileStamp stamp;
        bool protectedForm = false;
    };
    // What was noted of `path`, if anything.
    std::optional<KnownFile> Known(const QString& path) const;
    // Whether `path`, once noted, has been changed since by someone else.
    bool ChangedOnDisk(const QString& path) const;

private:
    enum class Binding { Untitled, File, Unlocked };

    Binding m_binding = Binding::Untitled;
    QString m_target;
    Form m_form = Form::Ordinary;
    QString m_password;
    bool m_strongOnDisk = false;
    bool m_keepPlain = false;
    bool m_lossAccepted = false;
    QHash<QString, KnownFile> m_seen;
};

// What tells one version of a file from the next.
FileStamp StampOf(const QString& path);
