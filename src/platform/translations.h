#pragma once

class QLocale;
class QTranslator;

// Loads and installs Qt's own translations for `locale`, so the standard
// dialogs and the message boxes' buttons speak the system's language.
// Returns the installed catalog (owned by the application), or nullptr when
// there is none for it, as for English.
QTranslator* LoadQtTranslations(const QLocale& locale);

// Loads and installs our own catalog for `locale`: the program's platform
// texts (errors, the save prompt's title) and what Qt's catalog leaves
// untranslated in the dialogs we show. Installed after Qt's, it is asked
// first. Returns it (owned by the application), or nullptr when there is none
// for `locale`: English texts are the sources themselves.
QTranslator* LoadOwnTranslations(const QLocale& locale);
