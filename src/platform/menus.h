#pragma once

#include <QKeySequence>
#include <QStyle>

class QAction;
class QMenu;

// Adds a menu item named `name` (its objectName, which tests look for) with a
// glyph from the desktop's icon theme, or the style's `fallback` where the
// theme has none.
QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption,
    const QKeySequence& shortcut = {}, const char* themeIcon = nullptr,
    QStyle::StandardPixmap fallback = QStyle::SP_CustomBase);

void AddMenuSeparator(QMenu* menu, const char* name);
