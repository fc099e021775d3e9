#pragma once

#include <QStringList>

class QSettings;

// The files last opened or saved, newest first: at most kLimit, one entry
// per file however its path is spelled. Knows nothing of menus or windows.
class RecentFiles {
public:
    static constexpr qsizetype kLimit = 8;
    // Longer entries in the settings are not paths anyone saved: dropped.
    static constexpr qsizetype kLongestPath = 4096;

    const QStringList& Paths() const { return m_paths; }
    bool IsEmpty() const { return m_paths.isEmpty(); }

    // Puts `path` first, dropping its older entry and the oldest beyond the
    // limit. Returns whether the list changed.
    bool Add(const QString& path);
    // Drops the entry for `path`. Returns whether there was one.
    bool Remove(const QString& path);
    void Clear() { m_paths.clear(); }

    // What the settings hold, taken as untrusted: entries that are not
    // absolute paths, too long, or repeated are skipped, and no more than
    // the limit is kept.
    void Load(const QSettings& settings);
    void Save(QSettings& settings) const;

private:
    QStringList m_paths;
};

// What tells two spellings of a path for the same file: the canonical path
// of a file that is there, the cleaned absolute path of one that is not.
QString RecentKey(const QString& path);

// The names a menu shows for `paths`: each file's name, followed by as much
// of its folder as tells it from other entries of the same name. Each of
// the two is cut to `longest` characters: the name in its middle, so that
// its ending shows, the folder at its start, so that its nearest part shows.
QStringList RecentCaptions(const QStringList& paths, qsizetype longest = 40);
