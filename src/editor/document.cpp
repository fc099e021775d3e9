#include "editor/document.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

const QString Document::kUntitled = QStringLiteral("Adsız");
const QString Document::kProtectedName = QStringLiteral("Şifreli Dosya.kpz");

FileStamp StampOf(const QString& path)
{
    struct stat info { };
    // A failed stat for whatever reason yields the default stamp, with exists false.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Whole seconds and nanoseconds join in one number: 5 s and 7 ns give 5000000007.
    return { true, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        qint64(info.st_size), quint64(info.st_ino) };
}

Document Document::Opened(const QString& path)
{
    Document document;
    document.m_binding = Binding::File;
    document.m_target = path;
    document.NoteFile(path);
    return document;
}

Document Document::Unlocked(const QString& path, Form form, const QString& password)
{
    Document document;
    document.m_binding = Binding::Unlocked;
    document.m_target = path;
    document.m_form = form;
    document.m_password = password;
    document.m_strongOnDisk = form == Form::Strong;
    document.NoteFile(path, true);
    return document;
}

QString Document::DocPath() const
{
    switch (m_binding) {
    case Binding::Untitled:
        return kUntitled;
    case Binding::Unlocked:
        return kProtectedName;
    case Binding::File:
        break;
    }
    return m_target;
}

QString Document::Base() const
{
    // The name without its ending, whatever its length: a document opened as
    // "notlar.md" is protected as "notlar.kpz", not "notla.kpz". A name with
    // no ending keeps it whole.
    const QString name = QFileInfo(m_target).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        return m_target.left(m_target.size() - (name.size() - dot));
    return name.isEmpty() ? QString() : m_target;
}

void Document::Name(const QString& path)
{
    // Chosen by name and agreed to, a file is replaced as it is now.
    NoteFile(path);
    m_binding = Binding::File;
    m_target = path;
}

void Document::Wrote(const QString& path, Form form)
{
    // Stamped after the write, so the window's own save does not count as a change.
    NoteFile(path, form != Form::Ordinary);
    // An ordinary save leaves m_strongOnDisk as it was.
    if (form != Form::Ordinary)
        m_strongOnDisk = form == Form::Strong;
    // An opened protected file keeps its marker name: its target is the file.
    if (m_binding == Binding::Unlocked && path == m_target)
        return;
    m_binding = Binding::File;
    m_target = path;
}

void Document::NoteFile(const QString& path, bool protectedForm)
{
    m_seen.insert(path, { StampOf(path), protectedForm });
}

std::optional<Document::KnownFile> Document::Known(const QString& path) const
{
    const auto found = m_seen.constFind(path);
    if (found == m_seen.cend())
        return std::nullopt;
    return *found;
}

bool Document::ChangedOnDisk(const QString& path) const
{
    const std::optional<KnownFile> seen = Known(path);
    if (!seen)
        return false;
    const FileStamp now = StampOf(path);
    // A file now gone counts as unchanged; one absent when noted but present now counts as
    // changed.
    return now.exists && now != seen->stamp;
}
