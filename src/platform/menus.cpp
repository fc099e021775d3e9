#include "platform/menus.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>

QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption,
    const QKeySequence& shortcut, const char* themeIcon, QStyle::StandardPixmap fallback)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    if (themeIcon != nullptr) {
        const QString theme = QString::fromLatin1(themeIcon);
        action->setIcon(fallback == QStyle::SP_CustomBase
                ? QIcon::fromTheme(theme)
                : QIcon::fromTheme(theme, QApplication::style()->standardIcon(fallback)));
    }
    return action;
}

void AddMenuSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}
