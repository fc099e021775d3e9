#pragma once

#include "platform/recentfiles.h"

#include <QObject>

#include <functional>

class QMenu;
class QWidget;

// The one list of recent files every window shows. Held in memory until
// UseSettings(): from then on read from and written to the user's settings
// at every change, so that the next start finds it.
class RecentFilesStore : public QObject {
    Q_OBJECT
public:
    static RecentFilesStore& Shared();

    void UseSettings();
    const QStringList& Paths() const { return m_list.Paths(); }
    void Add(const QString& path);
    void Remove(const QString& path);
    void Clear();

signals:
    void Changed();

private:
    void Store();

    RecentFiles m_list;
    bool m_persistent = false;
};

// Adds the "Son Açılanlar" submenu (its menu and item named RecentFiles1) to
// `file`, showing the shared list as it changes, greyed while empty.
// Choosing an entry runs `open` with its path inside the error guard.
QMenu* AddRecentFilesMenu(QMenu* file, QWidget* owner, std::function<void(const QString&)> open);
