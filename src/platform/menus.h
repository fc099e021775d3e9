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

// Gives `action` one more shortcut after those it has; the menu shows the first.
void AddShortcut(QAction* action, const QKeySequence& shortcut);

// The items both windows' File menus open with: New (F2), Open (F3), a
// separator named `separator`, and the protected open (F4).
struct DocumentItems {
    QAction* New1;
    QAction* Open1;
    QAction* ifreliDosyaA1; // "Şifreli Dosya Aç", its name without the Turkish letters
};
DocumentItems AddDocumentItems(QMenu* file, const char* separator);
