#pragma once

class QLocale;
class QTranslator;

// Loads and installs Qt's own translations for `locale`, so the standard
// dialogs and the message boxes' buttons speak the system's language.
// Returns the installed catalog (owned by the application), or nullptr when
// there is none for it, as for English.
QTranslator* LoadQtTranslations(const QLocale& locale);
