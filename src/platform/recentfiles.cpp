#include "platform/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const QString kKey = QStringLiteral("RecentFiles/files");

QString Cleaned(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool Acceptable(const QString& path)
{
    return !path.isEmpty() && path.size() <= RecentFiles::kLongestPath && QDir::isAbsolutePath(path)
        && !path.contains(QChar::Null);
}

QStringList FolderParts(const QString& folder)
{
    return folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The last `count` folders of `folder`: "a/b" for count 2, the whole
// folder from the root once that is all of it.
QString FolderTail(const QString& folder, qsizetype count)
{
    const QStringList parts = FolderParts(folder);
    if (count >= parts.size())
        return QLatin1Char('/') + parts.join(QLatin1Char('/'));
    return parts.mid(parts.size() - count).join(QLatin1Char('/'));
}

// Whether the last `count` folders of both are the same, as a person reads them.
bool SameTail(const QString& a, const QString& b, qsizetype count)
{
    const QStringList left = FolderParts(a);
    const QStringList right = FolderParts(b);
    return left.mid(std::max<qsizetype>(0, left.size() - count))
        == right.mid(std::max<qsizetype>(0, right.size() - count));
}

const QChar kEllipsis(0x2026);

// The first `count` characters of `text`, never half a surrogate pair.
qsizetype Head(const QString& text, qsizetype count)
{
    return count > 0 && text.at(count - 1).isHighSurrogate() ? count - 1 : count;
}
qsizetype Tail(const QString& text, qsizetype count)
{
    return count > 0 && text.at(text.size() - count).isLowSurrogate() ? count - 1 : count;
}

QString CutInTheMiddle(const QString& text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    const qsizetype head = Head(text, (longest - 1) / 2);
    const qsizetype tail = Tail(text, longest - 1 - (longest - 1) / 2);
    return text.left(head) + kEllipsis + text.right(tail);
}

QString CutAtTheStart(const QString& text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    return kEllipsis + text.right(Tail(text, longest - 1));
}

} // namespace

QString RecentKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? Cleaned(path) : canonical;
}

bool RecentFiles::Add(const QString& path)
{
    if (!Acceptable(Cleaned(path)))
        return false;
    const QString entry = Cleaned(path);
    const QString key = RecentKey(entry);
    QStringList paths { entry };
    for (const QString& old : std::as_const(m_paths)) {
        if (paths.size() < kLimit && RecentKey(old) != key)
            paths << old;
    }
    if (paths == m_paths)
        return false;
    m_paths = paths;
    return true;
}

bool RecentFiles::Remove(const QString& path)
{
    const QString key = RecentKey(path);
    const QString cleaned = Cleaned(path);
    // An entry whose file went away since matches by its cleaned path.
    return m_paths.removeIf([&](const QString& old) {
        return old == cleaned || RecentKey(old) == key;
    }) > 0;
}

void RecentFiles::Load(const QSettings& settings)
{
    m_paths.clear();
    const QVariant value = settings.value(kKey);
    QStringList stored;
    if (value.typeId() == QMetaType::QStringList)
        stored = value.toStringList();
    else if (value.typeId() == QMetaType::QString)
        stored = QStringList { value.toString() };
    // Compared as written, without looking at the disk: a folder on a
    // network that does not answer must not hold up the start. The list was
    // written with one entry per file.
    for (const QString& path : std::as_const(stored)) {
        if (m_paths.size() >= kLimit)
            break;
        if (!Acceptable(path))
            continue;
        const QString entry = QDir::cleanPath(path);
        if (!m_paths.contains(entry))
            m_paths << entry;
    }
}

void RecentFiles::Save(QSettings& settings) const
{
    if (m_paths.isEmpty())
        settings.remove(kKey);
    else
        settings.setValue(kKey, m_paths);
}

QStringList RecentCaptions(const QStringList& paths, qsizetype longest)
{
    QStringList names;
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        names << info.fileName();
        folders << QDir::cleanPath(info.path());
    }
    QStringList captions;
    for (const QString& name : std::as_const(names))
        captions << CutInTheMiddle(name, longest);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QList<qsizetype> alike;
        for (qsizetype j = 0; j < paths.size(); ++j) {
            if (j != i && names[j] == names[i])
                alike << j;
        }
        if (alike.isEmpty())
            continue;
        // As many folders as it takes for this entry's tail to differ from
        // every other's of the same name; the whole folder at most.
        const qsizetype depth = FolderParts(folders[i]).size();
        qsizetype count = 1;
        for (; count < depth; ++count) {
            bool unique = true;
            for (const qsizetype j : alike)
                unique = unique && !SameTail(folders[i], folders[j], count);
            if (unique)
                break;
        }
        captions[i] = QStringLiteral("%1 (%2)").arg(
            captions[i], CutAtTheStart(FolderTail(folders[i], count), longest));
    }
    return captions;
}
