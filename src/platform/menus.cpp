/*
 * Creates named menu items whose glyphs are loaded late, and from them the first items of a File
 * menu. AddMenuItem sets an item's main shortcut and AddShortcut appends to it, so they must run
 * in that order. The menu owns the actions, so the returned pointers must not outlive it.
 */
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
        // Looked up when the menu first opens: finding every item's glyph in
        // the theme and the style costs more at start than building the menus.
        const QString theme = QString::fromLatin1(themeIcon);
        // Each item has its own connection, which ends after the first opening, or earlier if the
        // action is destroyed.
        QObject::connect(
            menu, &QMenu::aboutToShow, action,
            [action, theme, fallback] {
                // SP_CustomBase means no fallback: the item then has no glyph if the theme lacks
                // one.
                action->setIcon(fallback == QStyle::SP_CustomBase
                        ? QIcon::fromTheme(theme)
                        : QIcon::fromTheme(theme, QApplication::style()->standardIcon(fallback)));
            },
            Qt::SingleShotConnection);
    }
    return action;
}

DocumentItems AddDocumentItems(QMenu* file, const char* separator)
{
    DocumentItems items;
    items.New1 = AddMenuItem(
        file, "New1", QStringLiteral("&Yeni"), Qt::Key_F2, "document-new", QStyle::SP_FileIcon);
    AddShortcut(items.New1, QKeySequence(Qt::CTRL | Qt::Key_N));
    items.Open1 = AddMenuItem(file, "Open1", QStringLiteral("&Aç..."), Qt::Key_F3, "document-open",
        QStyle::SP_DialogOpenButton);
    AddShortcut(items.Open1, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddMenuSeparator(file, separator);
    items.ifreliDosyaA1 = AddMenuItem(
        file, "ifreliDosyaA1", QStringLiteral("Şifreli Dosya Aç"), Qt::Key_F4, "document-decrypt");
    return items;
}

void AddMenuSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void AddShortcut(QAction* action, const QKeySequence& shortcut)
{
    // setShortcuts replaces the whole list, so the present ones are read first: F2 with Ctrl+N
    // added becomes F2, Ctrl+N.
    QList<QKeySequence> shortcuts = action->shortcuts();
    shortcuts << shortcut;
    action->setShortcuts(shortcuts);
}
