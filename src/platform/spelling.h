#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;

namespace spelling {

// A stretch of a paragraph's text, in UTF-16 units.
struct Span {
    int start;
    int length;
    friend bool operator==(const Span&, const Span&) = default;
};

// The words of a paragraph worth checking, by Unicode word boundaries: words
// with a digit, web and e-mail addresses are left out.
std::vector<Span> WordsToCheck(QStringView text);

// "tr" or "en": the system's language when a dictionary serves it, Turkish
// otherwise (and for the C locale).
QString SystemLanguage();
// Where dictionaries are looked for: hunspell/ under the data folders, or
// the folders set here (tests, and a missing dictionary tried on purpose).
QStringList DictionaryFolders();
void SetDictionaryFolders(const QStringList& folders);
// The .aff file of `language`'s dictionary, empty when none is installed.
QString DictionaryFor(const QString& language);
// The user's own words: one a line, UTF-8, in the program's data folder.
QString PersonalListPath();

// One language's checker, with a second dictionary beside it when one is
// installed: a word either knows is correct, so that English names and terms
// in a Turkish text are not marked. Holds nothing but memory; the personal
// list gets only what AddToPersonal is given.
class Checker {
public:
    // Null when no dictionary for `language` is installed. Slow (a tenth of
    // a second): call it off the GUI thread.
    static std::unique_ptr<Checker> Load(const QString& language);
    ~Checker();

    QString Language() const { return m_language; }
    bool IsCorrect(QStringView word);
    // Up to `count` replacements, best first, in the word's case.
    QStringList Suggestions(QStringView word, int count = 5);
    // Correct from now on, until the program ends.
    void Ignore(const QString& word);
    // Correct from now on and in the personal list on disk; throws when the
    // list cannot be written (it is then left as it was).
    void AddToPersonal(const QString& word);

private:
    struct Dictionary;
    Checker() = default;
    bool Known(const QString& word) const;
    bool KnownAsWritten(const QString& word) const;

    QString m_language;
    std::vector<std::unique_ptr<Dictionary>> m_dictionaries; // the language's first
    QSet<QString> m_ignored;
    QSet<QString> m_personal;
    QHash<QString, bool> m_known;
};

} // namespace spelling
