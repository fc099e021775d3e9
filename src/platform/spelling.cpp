/*
 * Turns paragraph text into word spans, finds the Hunspell dictionaries on disk and judges or
 * corrects single words. Checker::Load gathers up to two dictionaries and the personal list; after
 * that IsCorrect answers from its memory of verdicts or goes through Known, which tries other
 * cases and stems, to KnownAsWritten, which asks the engines. Ignore and AddToPersonal change what
 * is known, so they must also correct the remembered verdicts. The folder override is shared
 * between threads behind a mutex, while a Checker takes no lock of its own.
 */
#include "platform/spelling.h"

#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell/hunspell.hxx>

namespace spelling {

namespace {

// Longer "words" are no one's words (a pasted hash, a long run of letters):
// Hunspell refuses them anyway, and looking for suggestions would take long.
constexpr int kLongestWord = 64;
// Distinct words remembered with their verdict; past this the memory starts
// over, so a huge document of distinct words cannot grow it without bound.
constexpr qsizetype kRemembered = 1 << 18;

// Case is changed through this locale because QString's own toUpper and toLower ignore the
// language: they would make "I" of "i", where Turkish needs "İ".
const QLocale& Turkish()
{
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

bool IsAddress(QStringView token)
{
    if (token.contains(u"://") || token.startsWith(u"www.", Qt::CaseInsensitive)
        || token.startsWith(u"mailto:", Qt::CaseInsensitive))
        return true;
    const qsizetype at = token.indexOf(u'@');
    return at > 0 && token.indexOf(u'.', at) > at + 1;
}

bool HasDigit(QStringView text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

bool HasLetter(QStringView text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// One character replaces one, so the length stays. Both spellings of "İzmir'e" then share one
// entry in the sets and the remembered verdicts.
QString WithPlainApostrophes(QStringView word)
{
    QString plain = word.toString();
    plain.replace(QChar(0x2019), u'\'');
    return plain;
}

// The comparison with the lower case rules out scripts that have no case, whose words equal their
// own upper case.
bool AllCapitals(const QString& word)
{
    return HasLetter(word) && Turkish().toUpper(word) == word && Turkish().toLower(word) != word;
}

QString Titled(const QString& lower)
{
    return Turkish().toUpper(lower.left(1)) + lower.mid(1);
}

// Hands out a reference to shared state: hold FoldersLock for as long as it is used.
QStringList& FoldersSet()
{
    static QStringList folders;
    return folders;
}

QMutex& FoldersLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

// Text is cut at white space first, so that an address is judged whole, before the word boundaries
// would break it into harmless-looking pieces. "Bir ev" gives {0, 3} and {4, 2}.
std::vector<Span> WordsToCheck(QStringView text)
{
    std::vector<Span> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // An embedded object's placeholder parts words just as a space does.
        while (i < n && (text[i].isSpace() || text[i] == QChar::ObjectReplacementCharacter))
            ++i;
        qsizetype end = i;
        while (end < n && !text[end].isSpace() && text[end] != QChar::ObjectReplacementCharacter)
            ++end;
        const QStringView token = text.mid(i, end - i);
        if (!token.isEmpty() && HasLetter(token) && !IsAddress(token)) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Word, token.data(), int(token.size()));
            int from = 0;
            // The finder counts from the token's start, hence `i + from` below, and returns -1
            // past the last boundary, which ends the loop.
            for (int to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
                const QStringView word = token.mid(from, to - from);
                // Boundaries also enclose punctuation: "ev,araba" comes as "ev", "," and "araba",
                // and the letter test drops the comma.
                if (word.size() <= kLongestWord && HasLetter(word) && !HasDigit(word))
                    words.push_back({ int(i + from), int(word.size()) });
                from = to;
            }
        }
        i = end;
    }
    return words;
}

// Turkish is the answer even when its dictionary is absent, so the caller still has to ask
// DictionaryFor.
QString SystemLanguage()
{
    const QLocale::Language system = QLocale::system().language();
    if (system == QLocale::English && !DictionaryFor(QStringLiteral("en")).isEmpty())
        return QStringLiteral("en");
    return QStringLiteral("tr");
}

// The first source that has anything wins outright: the folders set, then the environment
// variable, then the data folders. Setting an empty list brings back the other two.
QStringList DictionaryFolders()
{
    {
        const QMutexLocker locked(&FoldersLock());
        if (!FoldersSet().isEmpty())
            return FoldersSet();
    }
    // A folder to try the program without a dictionary, or with another one.
    const QString chosen = qEnvironmentVariable("YAZMIRA_DICTIONARIES");
    if (!chosen.isEmpty())
        return chosen.split(u':', Qt::SkipEmptyParts);
    return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("hunspell"), QStandardPaths::LocateDirectory);
}

void SetDictionaryFolders(const QStringList& folders)
{
    const QMutexLocker locked(&FoldersLock());
    FoldersSet() = folders;
}

// The first folder holding both files wins; an .aff without its .dic is passed over. Any language
// but "en" is taken as Turkish.
QString DictionaryFor(const QString& language)
{
    const QString name = language == u"en" ? QStringLiteral("en_US") : QStringLiteral("tr_TR");
    for (const QString& folder : DictionaryFolders()) {
        const QDir dir(folder);
        const QString aff = dir.filePath(name + QStringLiteral(".aff"));
        if (QFileInfo(aff).isFile()
            && QFileInfo(dir.filePath(name + QStringLiteral(".dic"))).isFile())
            return aff;
    }
    return {};
}

QString PersonalListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Vema/Yazmira/sozluk.txt"));
}

// The converters keep state between calls, so each dictionary owns its pair and must leave them
// reset after an error.
struct Checker::Dictionary {
    std::unique_ptr<Hunspell> engine;
    // The dictionary's own encoding, for what it is asked and what it says.
    QStringEncoder encode;
    QStringDecoder decode;

    std::optional<std::string> Encoded(const QString& word)
    {
        const QByteArray bytes = encode(word);
        if (encode.hasError()) {
            // The error flag stays up until reset; without this each later word would be refused
            // too.
            encode.resetState();
            return std::nullopt; // letters it cannot hold: it does not know the word
        }
        return bytes.toStdString();
    }
};

std::unique_ptr<Checker> Checker::Load(const QString& language)
{
    const QString first = DictionaryFor(language);
    if (first.isEmpty())
        return nullptr;
    // The constructor is private, out of make_unique's reach.
    std::unique_ptr<Checker> checker(new Checker);
    checker->m_language = language;
    QStringList affs { first };
    const QString other
        = DictionaryFor(language == u"en" ? QStringLiteral("tr") : QStringLiteral("en"));
    // The order matters: the asked language is added first, and lookups and suggestions follow it.
    // The other one is optional.
    if (!other.isEmpty())
        affs << other;
    for (const QString& aff : affs) {
        // Swaps the four characters of ".aff": "tr_TR.aff" becomes "tr_TR.dic".
        const QString dic = aff.chopped(4) + QStringLiteral(".dic");
        auto engine = std::make_unique<Hunspell>(
            QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        const char* encoding = engine->get_dict_encoding().c_str();
        QStringEncoder encode(encoding);
        QStringDecoder decode(encoding);
        // Without a converter for its encoding a dictionary cannot be asked anything, so it is
        // left out; loading fails only when none remains.
        if (!encode.isValid() || !decode.isValid())
            continue;
        checker->m_dictionaries.push_back(std::unique_ptr<Dictionary>(
            new Dictionary { std::move(engine), std::move(encode), std::move(decode) }));
    }
    if (checker->m_dictionaries.empty())
        return nullptr;

    // A list that cannot be opened, as before the first word is added, just leaves the set empty.
    QFile list(PersonalListPath());
    if (list.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(list.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const QString word = line.trimmed();
            if (!word.isEmpty())
                checker->m_personal.insert(word);
        }
    }
    return checker;
}

// Defined here because destroying the dictionaries needs the complete Dictionary type, which the
// header only declares.
Checker::~Checker() = default;

bool Checker::KnownAsWritten(const QString& word) const
{
    for (std::size_t d = 0; d < m_dictionaries.size(); ++d) {
        // The other language maps I's case its own way: "ISTANBUL" is
        // "Istanbul" in English but no Turkish word.
        if (d > 0 && (word.contains(u'I') || word.contains(QChar(0x130))))
            continue;
        Dictionary& dictionary = *m_dictionaries[d];
        const std::optional<std::string> encoded = dictionary.Encoded(word);
        if (encoded && dictionary.engine->spell(*encoded))
            return true;
    }
    return false;
}

// The personal set matches exactly, so the case variants Hunspell would accept by itself are tried
// here by hand.
bool Checker::Known(const QString& word) const
{
    if (m_ignored.contains(word) || m_personal.contains(word) || KnownAsWritten(word))
        return true;
    if (AllCapitals(word)) {
        // Hunspell lowers capitals the English way; Turkish lowers İ to i and I to ı.
        const QString lower = Turkish().toLower(word);
        // The titled form serves names: "İZMİR" lowers to "izmir", which is no word, but "İzmir"
        // is.
        if (m_personal.contains(lower) || m_personal.contains(Titled(lower))
            || KnownAsWritten(lower) || KnownAsWritten(Titled(lower)))
            return true;
    } else if (word.size() > 1 && word[0].isUpper()) {
        // A listed "kod" also covers "Kod" at the start of a sentence; a listed "Kod" does not
        // cover "kod".
        if (m_personal.contains(Turkish().toLower(word.left(1)) + word.mid(1)))
            return true;
    }
    // A proper name's suffix after an apostrophe: the dictionary holds some
    // names with their suffixes ("Ankara'da") but not all ("İzmir'e"); the
    // name itself decides, when it is one.
    const qsizetype apostrophe = word.indexOf(u'\'');
    if (apostrophe > 0 && word[0].isUpper()) {
        const QString stem = word.left(apostrophe);
        const QStringView suffix = QStringView(word).mid(apostrophe + 1);
        bool letters = !suffix.isEmpty();
        for (const QChar c : suffix)
            letters = letters && c.isLetter();
        // The stem ends before the first apostrophe, so this recursion goes one level deep at
        // most. "İzmir'e" asks for "İzmir" with the suffix "e".
        if (letters && Known(stem))
            return true;
    }
    return false;
}

bool Checker::IsCorrect(QStringView written)
{
    const QString word = WithPlainApostrophes(written);
    const auto remembered = m_known.constFind(word);
    if (remembered != m_known.cend())
        return *remembered;
    const bool known = Known(word);
    // Emptying the memory loses no decision: ignored and personal words live in their own sets and
    // are found again by Known.
    if (m_known.size() >= kRemembered)
        m_known.clear();
    m_known.insert(word, known);
    return known;
}

// Capitals are asked about in lower case and the answers raised again: "KİTPA" is looked up as
// "kitpa", and "kitap" comes back as "KİTAP".
QStringList Checker::Suggestions(QStringView written, int count)
{
    const QString word = WithPlainApostrophes(written);
    const bool capitals = AllCapitals(word);
    const QString asked = capitals ? Turkish().toLower(word) : word;
    QStringList found;
    // Dictionaries are asked in order, so the second one only fills the places the first left
    // free.
    for (const auto& dictionary : m_dictionaries) {
        const std::optional<std::string> encoded = dictionary->Encoded(asked);
        if (!encoded)
            continue;
        for (const std::string& suggestion : dictionary->engine->suggest(*encoded)) {
            QString text = dictionary->decode(QByteArray::fromStdString(suggestion));
            dictionary->decode.resetState();
            if (capitals)
                text = Turkish().toUpper(text);
            // Both dictionaries may offer the same word, and raising to capitals can make two
            // suggestions equal.
            if (!text.isEmpty() && text != word && !found.contains(text))
                found << text;
            if (found.size() >= count)
                return found;
        }
    }
    return found;
}

void Checker::Ignore(const QString& word)
{
    const QString plain = WithPlainApostrophes(word);
    m_ignored.insert(plain);
    // IsCorrect looks here before the ignored set, so an earlier "wrong" verdict has to be
    // overwritten.
    m_known.insert(plain, true);
}

void Checker::AddToPersonal(const QString& word)
{
    // The list holds one word a line; a line break inside would turn one entry into two.
    const QString plain = WithPlainApostrophes(word).trimmed();
    if (plain.isEmpty() || plain.contains(u'\n'))
        return;
    const QString path = PersonalListPath();
    // Words another copy of the program added meanwhile are kept.
    QStringList words;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(old.readAll()).split(u'\n')) {
            const QString kept = line.trimmed();
            if (!kept.isEmpty() && !words.contains(kept))
                words << kept;
        }
        old.close();
    }
    if (!words.contains(plain))
        words << plain;
    // The folder may not exist yet, and the temporary file is created in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveFileAtomically(
        path,
        [&words](QIODevice& out) {
            for (const QString& kept : std::as_const(words))
                out.write((kept + u'\n').toUtf8());
        },
        true);
    // Reached only if the save did not throw, so memory never claims a word the disk lacks. Words
    // read from the file are taken in as well.
    for (const QString& kept : std::as_const(words))
        m_personal.insert(kept);
    // One new word can change other verdicts: a name just added also makes its forms with an
    // apostrophe and suffix correct.
    m_known.clear();
}

} // namespace spelling
