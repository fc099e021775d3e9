#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// What the dialogs we show still say in English under Qt's Turkish catalog,
// found by opening each of them under it. Our catalog translates these under
// Qt's own contexts; they are listed here only so that lupdate keeps them.
struct QtText {
    const char* source;
    const char* comment; // Qt's disambiguation
};
[[maybe_unused]] const QtText kQtTextsLeftInEnglish[] = {
    QT_TRANSLATE_NOOP3("QFontDialog", "Stri&keout", ""),
    QT_TRANSLATE_NOOP3("QColorDialog", "&Val:", ""),
    // The file dialogs' Type column.
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Shortcut", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
    // Writing systems in the font dialog whose Turkish names differ.
    QT_TRANSLATE_NOOP3("QFontDatabase", "Bengali", ""),
    QT_TRANSLATE_NOOP3("QFontDatabase", "Gujarati", ""),
    QT_TRANSLATE_NOOP3("QFontDatabase", "Khmer", ""),
    QT_TRANSLATE_NOOP3("QFontDatabase", "Myanmar", ""),
    QT_TRANSLATE_NOOP3("QFontDatabase", "Sinhala", ""),
};

// Installs folder/name_LANGUAGE.qm for `locale`, if there is one.
QTranslator* Install(const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace

QTranslator* LoadQtTranslations(const QLocale& locale)
{
    return Install(
        locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTranslator* LoadOwnTranslations(const QLocale& locale)
{
    // Embedded by the build (qt_add_translations).
    return Install(locale, QStringLiteral("yazmira"), QStringLiteral(":/i18n"));
}
