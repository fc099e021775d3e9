/*
 * Keeps the submenus of recent files in step with one shared list. A change goes through the
 * store, which saves it once settings are in use and then emits Changed; each submenu answers by
 * discarding its items and building them anew. Choosing an item hands its path to the callback
 * given for that submenu.
 */
#include "platform/recentmenu.h"

#include "platform/guard.h"
#include "platform/settings.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>

namespace {

void Fill(QMenu* menu, QWidget* owner, const std::function<void(const QString&)>& open)
{
    // The item chosen may still be emitting when the list changes.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    const QStringList& paths = RecentFilesStore::Shared().Paths();
    const QStringList captions = RecentCaptions(paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QString caption = captions[i];
        // Doubled, so that "R&D.rtf" shows its ampersand instead of underlining the D.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The caption goes in last, so a "%1" within a file name is not taken for a placeholder.
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        item->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        const QString path = paths[i];
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(QDir::toNativeSeparators(path));
        OnTriggered(item, owner, [open, path] { open(path); });
    }
    menu->menuAction()->setEnabled(!paths.isEmpty());
}

} // namespace

RecentFilesStore& RecentFilesStore::Shared()
{
    static RecentFilesStore store;
    return store;
}

void RecentFilesStore::UseSettings()
{
    m_persistent = true;
    // Replaces whatever was gathered in memory; nothing is written back until the next change.
    m_list.Load(*UserSettings());
    emit Changed();
}

void RecentFilesStore::Add(const QString& path)
{
    // A refused path leaves the list as it was: no write, and no menu is rebuilt.
    if (m_list.Add(path))
        Store();
}

void RecentFilesStore::Remove(const QString& path)
{
    if (m_list.Remove(path))
        Store();
}

void RecentFilesStore::Clear()
{
    m_list.Clear();
    Store();
}

void RecentFilesStore::Store()
{
    if (m_persistent) {
        const std::unique_ptr<QSettings> settings = UserSettings();
        m_list.Save(*settings);
        SyncPrivately(*settings);
    }
    emit Changed();
}

QMenu* AddRecentFilesMenu(QMenu* file, QWidget* owner, std::function<void(const QString&)> open)
{
    auto* menu = new QMenu(QStringLiteral("&Son Açılanlar"), file);
    menu->setObjectName(QStringLiteral("RecentFiles1"));
    menu->menuAction()->setObjectName(QStringLiteral("RecentFiles1"));
    menu->setToolTipsVisible(true);
    file->addMenu(menu);
    // With the menu as context, the connection ends when the menu is destroyed, so later changes
    // cannot reach a dead pointer.
    QObject::connect(&RecentFilesStore::Shared(), &RecentFilesStore::Changed, menu,
        [menu, owner, open] { Fill(menu, owner, open); });
    Fill(menu, owner, open);
    return menu;
}
