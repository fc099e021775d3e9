/*
 * Finds text in a document paragraph by paragraph, ignoring case if asked, and gives matches as
 * positions in the original text. Fold turns a text into its case-folded form with a map back to
 * the original, Pattern looks for its folded needle there and maps each hit back, and
 * DocumentSearch keeps the folded form of each paragraph between searches. Its searches call Check
 * first, since paragraph numbers index the kept entries directly. Long paragraphs may be stored as
 * several blocks, so matches over a break between two pieces are looked for separately and merged
 * with those inside the blocks.
 */
#include "platform/textsearch.h"

#include "platform/pieces.h"

#include <QTextBlock>
#include <QTextDocument>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>

namespace textsearch {

// The C locale and AnyLanguage name no language of their own and get the Turkish folding too.
Folding FoldingFor(QLocale::Language language)
{
    switch (language) {
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
    case QLocale::C:
    case QLocale::AnyLanguage:
        return Folding::Turkish;
    default:
        return Folding::Unicode;
    }
}

Folding SystemFolding()
{
    return FoldingFor(QLocale::system().language());
}

namespace {

// ICU's folding of every code unit outside the surrogates, asked once: a
// document of megabytes is folded letter by letter, and a call into ICU per
// letter would cost more than the search.
class FoldTable {
public:
    // An entry below kLonger is the folded unit itself. Otherwise a flag bit says what to do:
    // kLonger carries an index into m_longer for a letter that folds to several units, as "ß" does
    // to "ss", and kSurrogate means the unit cannot be folded without its partner. If ICU fails,
    // the letter stands for itself.
    explicit FoldTable(uint32_t icuOptions)
        : m_options(icuOptions)
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (U16_IS_SURROGATE(c)) {
                m_units[c] = kSurrogate;
                continue;
            }
            const UChar in = static_cast<UChar>(c);
            std::array<UChar, 8> out {};
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length
                = u_strFoldCase(out.data(), out.size(), &in, 1, m_options, &status);
            if (U_SUCCESS(status) && length == 1) {
                m_units[c] = out[0];
            } else if (U_SUCCESS(status) && length > 1) {
                m_units[c] = kLonger | static_cast<uint32_t>(m_longer.size());
                m_longer.emplace_back(reinterpret_cast<const char16_t*>(out.data()), length);
            } else {
                m_units[c] = in;
            }
        }
    }

    static constexpr uint32_t kLonger = 0x10000;
    static constexpr uint32_t kSurrogate = 0x20000;

    uint32_t Unit(char16_t c) const { return m_units[c]; }
    // The mask takes the flag off. An index fits in 16 bits because each code unit adds at most
    // one string.
    const std::u16string& Longer(uint32_t entry) const { return m_longer[entry & 0xFFFF]; }
    // A letter beyond the basic plane, folded by ICU itself.
    std::u16string FoldPair(const char16_t* pair) const
    {
        std::array<UChar, 8> out {};
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(
            out.data(), out.size(), reinterpret_cast<const UChar*>(pair), 2, m_options, &status);
        if (U_FAILURE(status) || length <= 0)
            return std::u16string(pair, 2);
        return std::u16string(reinterpret_cast<const char16_t*>(out.data()), length);
    }

private:
    uint32_t m_options;
    std::array<uint32_t, 0x10000> m_units;
    std::vector<std::u16string> m_longer;
};

const FoldTable& TableFor(Folding folding)
{
    if (folding == Folding::Turkish) {
        static const auto turkish = std::make_unique<FoldTable>(U_FOLD_CASE_EXCLUDE_SPECIAL_I);
        return *turkish;
    }
    static const auto unicode = std::make_unique<FoldTable>(U_FOLD_CASE_DEFAULT);
    return *unicode;
}

bool EndsParagraph(QChar c)
{
    return c == QChar::ParagraphSeparator || c == u'\n' || c == u'\r';
}

// An apostrophe ends a word for a Turkish reader ("Ankara'da" is Ankara and
// its suffix); Unicode's word rules keep letters around it together.
bool IsApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

// Unicode's word boundaries in one text at a time, the iterator kept: making
// one loads ICU's rules.
class WordBounds {
public:
    // `at` lies between two units, so both neighbours are tested for an apostrophe before
    // Unicode's rules are asked. Either end of the text is a boundary. Without an iterator, other
    // places count as none, and a whole-word search then finds only words set off by apostrophes
    // or the text's ends.
    bool IsBoundary(QStringView text, int at)
    {
        if (at <= 0 || at >= text.size())
            return true;
        if (IsApostrophe(text[at - 1]) || IsApostrophe(text[at]))
            return true;
        if (!m_iterator)
            return false;
        // The iterator reads the caller's buffer in place, so the text has to outlive the calls
        // made for it. Address and size tell whether it is still the same one, which is why each
        // search calls Forget before its first question.
        if (text.data() != m_data || text.size() != m_size) {
            UErrorCode status = U_ZERO_ERROR;
            utext_openUChars(&m_text, reinterpret_cast<const UChar*>(text.utf16()),
                static_cast<int64_t>(text.size()), &status);
            m_iterator->setText(&m_text, status);
            if (U_FAILURE(status)) {
                m_data = nullptr;
                return false;
            }
            m_data = text.data();
            m_size = text.size();
        }
        return m_iterator->isBoundary(at);
    }

    // The text given last may be gone: a new one at the same address must
    // be read again.
    void Forget() { m_data = nullptr; }

    static WordBounds& Instance()
    {
        // One per thread, because the iterator holds the text it is at.
        thread_local WordBounds bounds;
        return bounds;
    }

private:
    WordBounds()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            m_iterator.reset();
    }
    ~WordBounds() { utext_close(&m_text); }

    std::unique_ptr<icu::BreakIterator> m_iterator;
    UText m_text = UTEXT_INITIALIZER;
    const QChar* m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace

// "aßb" folds to "assb" with origin 0, 1, -2, 2, 3. Folded position 1 is original 1, position 2
// lies inside a letter and gives -1, and the extra last entry lets the end of the text, position
// 4, be mapped to 3. An empty origin means that positions are the same in both.
int Folded::Original(qsizetype at) const
{
    if (origin.empty())
        return static_cast<int>(at);
    const int o = origin[static_cast<std::size_t>(at)];
    return o >= 0 ? o : -1;
}

// The way back rounds up: a position in the middle of a surrogate pair gives the folded start of
// the next letter. For "aßb", original 2 gives folded 3. Undoing -o - 1 makes the entries ascend,
// as the binary search needs.
qsizetype Folded::FoldedAt(int at) const
{
    if (origin.empty())
        return std::clamp<qsizetype>(at, 0, text.size());
    // The units that start a letter are in the order of the original.
    const auto found = std::partition_point(
        origin.begin(), origin.end(), [at](int o) { return (o >= 0 ? o : -o - 1) < at; });
    auto i = found;
    while (i != origin.end() && *i < 0)
        ++i;
    return i - origin.begin();
}

Folded Fold(QStringView text, const Options& options)
{
    Folded out;
    out.originalLength = static_cast<int>(text.size());
    if (options.matchCase) {
        out.text = text.toString();
        return out;
    }
    const FoldTable& table = TableFor(options.folding);
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    out.text.resize(n);
    auto* dst = reinterpret_cast<char16_t*>(out.text.data());
    qsizetype i = 0;
    // The common case: every letter folds to as many units as it has.
    for (; i < n; ++i) {
        const uint32_t unit = table.Unit(in[i]);
        if (unit >= FoldTable::kLonger)
            break;
        dst[i] = static_cast<char16_t>(unit);
    }
    if (i == n)
        return out;

    // From the first letter that does not, each unit says where it came from.
    const qsizetype prefix = i;
    std::u16string rest;
    rest.reserve(static_cast<std::size_t>(n - i) + 16);
    out.origin.reserve(static_cast<std::size_t>(n) + 16);
    for (qsizetype k = 0; k < i; ++k)
        out.origin.push_back(static_cast<int>(k));
    bool sameLengths = true;
    const auto put = [&](std::u16string_view folded, qsizetype from, qsizetype length) {
        sameLengths = sameLengths && static_cast<qsizetype>(folded.size()) == length;
        // Only the first unit of a folded letter can start or end a match. The others hold -from -
        // 1, where the 1 keeps an inner unit of the letter at position 0 apart from a start.
        for (std::size_t k = 0; k < folded.size(); ++k)
            out.origin.push_back(k == 0 ? static_cast<int>(from) : -static_cast<int>(from) - 1);
        rest.append(folded);
    };
    while (i < n) {
        const char16_t c = in[i];
        const uint32_t unit = table.Unit(c);
        if (unit < FoldTable::kLonger) {
            out.origin.push_back(static_cast<int>(i));
            rest.push_back(static_cast<char16_t>(unit));
            ++i;
        } else if (unit & FoldTable::kLonger) {
            // The two flags are separate bits, so a surrogate's entry does not pass this test.
            put(table.Longer(unit), i, 1);
            ++i;
        } else if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(in[i + 1])) {
            put(table.FoldPair(in + i), i, 2);
            i += 2;
        } else {
            // A lone surrogate stays as it is.
            out.origin.push_back(static_cast<int>(i));
            rest.push_back(c);
            ++i;
        }
    }
    // One entry more than the folded text has units, so that the end of a match at the very end
    // can be mapped.
    out.origin.push_back(static_cast<int>(n));
    out.text.truncate(prefix);
    out.text.append(QStringView(rest.data(), static_cast<qsizetype>(rest.size())));
    if (sameLengths) {
        // Letters beyond the basic plane that fold to letters of two units:
        // the positions are the original's after all.
        out.origin.clear();
    }
    return out;
}

// A needle holding a paragraph's end stays empty, since the search goes one paragraph at a time.
// The needle is folded with the options kept here, and the texts searched have to be folded with
// the same ones to compare equal.
Pattern::Pattern(const QString& text, const Options& options)
    : m_options(options)
{
    if (std::any_of(text.begin(), text.end(), EndsParagraph))
        return;
    m_needle = Fold(text, options).text;
}

// The length comes from the mapped ends, not from the needle: "ss" found in "ß" gives a range of
// length 1. `text` is read for whole words only, and then it must be the original that `folded`
// was made from, as the boundaries are asked at original positions.
std::optional<Range> Pattern::Accept(QStringView text, const Folded& folded, qsizetype at) const
{
    const int start = folded.Original(at);
    const int end = folded.Original(at + m_needle.size());
    // Half of a letter's folding ("s" of the "ss" that is "ß") is not the letter.
    if (start < 0 || end < 0)
        return std::nullopt;
    if (m_options.wholeWords) {
        WordBounds& bounds = WordBounds::Instance();
        if (!bounds.IsBoundary(text, start) || !bounds.IsBoundary(text, end))
            return std::nullopt;
    }
    return Range { start, end - start };
}

std::optional<Range> Pattern::First(QStringView text, const Folded& folded, int from) const
{
    if (FindsNothing())
        return std::nullopt;
    WordBounds::Instance().Forget();
    const QStringView haystack(folded.text);
    // After a hit that Accept turns down the search moves on by one unit, not by the needle's
    // length, so a good match overlapping the bad one is not missed.
    for (qsizetype at = haystack.indexOf(m_needle, folded.FoldedAt(from)); at >= 0;
         at = haystack.indexOf(m_needle, at + 1)) {
        if (auto match = Accept(text, folded, at))
            return match;
    }
    return std::nullopt;
}

std::optional<Range> Pattern::Last(QStringView text, const Folded& folded, int to) const
{
    if (FindsNothing())
        return std::nullopt;
    WordBounds::Instance().Forget();
    const QStringView haystack(folded.text);
    // The last folded start whose match can end by `to`.
    qsizetype limit = folded.FoldedAt(std::min(to, folded.originalLength)) - m_needle.size();
    // A negative start would make lastIndexOf count from the end of the text. The loop below stops
    // after position 0 for the same reason, instead of passing -1.
    if (limit < 0)
        return std::nullopt;
    for (qsizetype at = haystack.lastIndexOf(m_needle, limit); at >= 0;
         at = at == 0 ? -1 : haystack.lastIndexOf(m_needle, at - 1)) {
        auto match = Accept(text, folded, at);
        // FoldedAt rounds up, so with `to` inside a surrogate pair a match may still reach past
        // it; such a match is passed over for an earlier one.
        if (match && match->end() <= to)
            return match;
    }
    return std::nullopt;
}

std::vector<Range> Pattern::All(QStringView text, const Folded& folded) const
{
    std::vector<Range> matches;
    // The loop needs a needle of at least one unit, as an accepted empty one would not move `at`
    // on. Matches taken here do not overlap: "aa" in "aaaa" is found at 0 and 2.
    if (FindsNothing())
        return matches;
    WordBounds::Instance().Forget();
    const QStringView haystack(folded.text);
    for (qsizetype at = haystack.indexOf(m_needle); at >= 0;) {
        if (auto match = Accept(text, folded, at)) {
            matches.push_back(*match);
            at = haystack.indexOf(m_needle, at + m_needle.size());
        } else {
            at = haystack.indexOf(m_needle, at + 1);
        }
    }
    return matches;
}

// --- documents -------------------------------------------------------------------

struct DocumentSearch::Entry {
    // The revision, case and folding say what the folded text was made from; Kept compares them
    // before it is used again. An empty slot in m_entries stands for a paragraph not folded yet.
    int revision = -1;
    bool matchCase = false;
    Folding folding = Folding::Turkish;
    // The paragraph goes on from the block before: a piece of a long one.
    bool continues = false;
    Folded folded;
};

// One search per document, made when first asked for. It is a child of the document and is deleted
// with it, so the caller does not own it.
DocumentSearch& DocumentSearch::Of(QTextDocument& doc)
{
    if (auto* own = doc.findChild<DocumentSearch*>(QString(), Qt::FindDirectChildrenOnly))
        return *own;
    return *new DocumentSearch(doc);
}

DocumentSearch::DocumentSearch(QTextDocument& doc)
    : QObject(&doc)
    , m_doc(doc)
{
    m_entries.resize(static_cast<std::size_t>(doc.blockCount()));
    connect(&doc, &QTextDocument::contentsChange, this, &DocumentSearch::Changed);
}

// Defined here because Entry is complete only in this file, and deleting the kept entries needs
// that.
DocumentSearch::~DocumentSearch() = default;

void DocumentSearch::Changed(int position, int, int added)
{
    // Formats may have been dropped and their indices given to others.
    m_continues.clear();
    // The paragraphs after the change keep what was kept for them, moved
    // by as many paragraphs as the change made or took away.
    const int count = m_doc.blockCount();
    const int first = std::max(0, m_doc.findBlock(position).blockNumber());
    // Slots are added or taken away right after the first changed paragraph. Enter in paragraph 3
    // of 10 puts one empty slot at 4, what was at 4 moves to 5, and then 3 and 4 are cleared as
    // changed.
    const auto at = m_entries.begin() + std::min<std::ptrdiff_t>(first + 1, m_entries.size());
    const int grown = count - static_cast<int>(m_entries.size());
    if (grown > 0) {
        std::vector<std::unique_ptr<Entry>> made(static_cast<std::size_t>(grown));
        m_entries.insert(
            at, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    } else if (grown < 0)
        m_entries.erase(at, at + std::min<std::ptrdiff_t>(-grown, m_entries.end() - at));
    m_entries.resize(static_cast<std::size_t>(count));
    const QTextBlock last = m_doc.findBlock(position + added);
    const int lastNumber = last.isValid() ? last.blockNumber() : count - 1;
    for (int i = first; i <= lastNumber && i < count; ++i)
        m_entries[static_cast<std::size_t>(i)].reset();
}

// `number` has to be the block's own and below the size of m_entries. With matchCase no folding
// was applied, so a text kept that way serves either folding.
bool DocumentSearch::Kept(const QTextBlock& block, int number, const Options& options) const
{
    const auto& slot = m_entries[static_cast<std::size_t>(number)];
    return slot && slot->revision == block.revision() && slot->matchCase == options.matchCase
        && (options.matchCase || slot->folding == options.folding);
}

bool DocumentSearch::Continues(const QTextBlock& block)
{
    // A document has few paragraph formats and keeps each at its index:
    // asked once each, not once a paragraph.
    const int format = block.blockFormatIndex();
    const auto known = m_continues.find(format);
    if (known != m_continues.end())
        return known->second;
    // One answer per format is right only as long as pieces::Continues depends on nothing but the
    // block's format.
    return m_continues[format] = pieces::Continues(block);
}

void DocumentSearch::Keep(
    const QTextBlock& block, int number, QStringView text, const Options& options)
{
    auto& slot = m_entries[static_cast<std::size_t>(number)];
    if (!slot)
        slot = std::make_unique<Entry>();
    slot->revision = block.revision();
    slot->matchCase = options.matchCase;
    slot->folding = options.folding;
    slot->continues = Continues(block);
    slot->folded = Fold(text, options);
}

// Folds a whole run starting here if that pays, else this paragraph alone, so the second test is
// needed. The reference stays good while other paragraphs are folded, since each Entry has its own
// allocation; a change to this paragraph ends it.
const DocumentSearch::Entry& DocumentSearch::At(
    const QTextBlock& block, int number, const Options& options)
{
    // The number is counted by the caller: the block would look it up.
    if (!Kept(block, number, options)) {
        FoldAhead(block, number, options);
        if (!Kept(block, number, options))
            Keep(block, number, block.text(), options);
    }
    return *m_entries[static_cast<std::size_t>(number)];
}

void DocumentSearch::FoldAhead(QTextBlock block, int number, const Options& options)
{
    // Taking each paragraph's text apart costs Qt several times what copying
    // the whole document does: a long run of paragraphs not kept is read
    // from one copy.
    const QTextBlock first = block;
    const int firstNumber = number;
    int length = 0;
    int blocks = 0;
    for (; block.isValid() && !Kept(block, number, options);
         block = block.next(), ++number, ++blocks)
        length += block.length();
    // A short run is not worth a copy of the whole document; nothing is kept here then, and At
    // folds its one paragraph itself.
    if (blocks < 2 || length < m_doc.characterCount() / 4)
        return;
    const QString text = m_doc.toRawText();
    // A block's length includes its separator, and the raw text lacks only the last one. "ab" and
    // "cde" have lengths 3 and 4, characterCount 7 and a raw text of 6, read at 0 for 2 units and
    // at 3 for 3. With any other size these positions could not be relied on.
    if (text.size() != m_doc.characterCount() - 1)
        return;
    block = first;
    number = firstNumber;
    int at = first.position();
    for (int i = 0; i < blocks; ++i, block = block.next(), ++number) {
        Keep(block, number, QStringView(text).mid(at, block.length() - 1), options);
        at += block.length();
    }
}

void DocumentSearch::FoldBehind(QTextBlock block, int number, const Options& options)
{
    // Going back, the run not kept is read from its start.
    constexpr int kBehind = 1 << 18;
    int length = 0;
    // Going up one by one, the paragraph after each is already kept, so FoldAhead would see runs
    // of a single paragraph and read each on its own. Stepping back first, until some 262144
    // characters are gathered, gives it a long run.
    for (QTextBlock before = block.previous();
         before.isValid() && length < kBehind && !Kept(before, number - 1, options);
         before = before.previous()) {
        block = before;
        --number;
        length += block.length();
    }
    FoldAhead(block, number, options);
}

void DocumentSearch::Prepare(const Options& options)
{
    Check();
    int number = 0;
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next(), ++number)
        At(block, number, options);
}

void DocumentSearch::Check()
{
    // Whatever changed the document without saying so, nothing kept is trusted.
    const auto count = static_cast<std::size_t>(m_doc.blockCount());
    if (m_entries.size() != count) {
        m_entries.clear();
        m_entries.resize(count);
    }
}

namespace {

// The paragraph's own text when the search needs it (whole words), else none.
QString TextFor(const QTextBlock& block, const QString& folded, const Options& options)
{
    if (!options.wholeWords)
        return QString();
    // With matchCase the folded text is the paragraph's text unchanged, which saves taking it from
    // the block again.
    return options.matchCase ? folded : block.text();
}

} // namespace

// The seam leaves out the separator between the blocks, the document does not, so each length
// grows by 1. With "foo ba" at 100, "r baz" after it and the needle "bar", reach is 5, the seam
// "oo bar baz" and base 101; the match at 3 becomes start 104, length 4. Matches come in order of
// their start and may overlap.
std::vector<Range> DocumentSearch::Across(
    const Pattern& pattern, const QTextBlock& before, const QTextBlock& after) const
{
    // Far enough either side of the break for any match over it, and for
    // the words around it.
    const qsizetype reach = pattern.FoldedLength() + 2 + (pattern.options().wholeWords ? 32 : 0);
    const QString first = before.text();
    const QString second = after.text();
    const qsizetype tail = std::min(first.size(), reach);
    const QString seam = first.right(tail) + second.left(std::min(second.size(), reach));
    const Folded folded = Fold(seam, pattern.options());
    const int base = before.position() + static_cast<int>(first.size() - tail);
    std::vector<Range> found;
    for (auto m = pattern.First(seam, folded, 0); m && m->start < tail;
         m = pattern.First(seam, folded, m->start + 1)) {
        // The break between the pieces lies inside the match.
        if (m->end() > tail)
            found.push_back(Range { base + m->start, m->length + 1 });
    }
    return found;
}

std::optional<Range> DocumentSearch::Next(
    const Pattern& pattern, int from, bool wrap, bool* wrapped)
{
    if (wrapped != nullptr)
        *wrapped = false;
    if (pattern.FindsNothing())
        return std::nullopt;
    Check();
    const Options& options = pattern.options();
    const QTextBlock start = m_doc.findBlock(std::max(0, from));
    if (!start.isValid())
        return std::nullopt;
    const int count = m_doc.blockCount();
    QTextBlock block = start;
    int number = start.blockNumber();
    // One turn more than there are paragraphs: starting in 1 of 3 and wrapping, it visits 1, 2, 0
    // and 1 again, the last time for what lies before `from`. `wrapped` is set on passing the end,
    // even if nothing is found after that.
    for (int turn = 0; turn <= count; ++turn, ++number) {
        if (!block.isValid()) {
            if (!wrap)
                break;
            block = m_doc.begin();
            number = 0;
            if (wrapped != nullptr)
                *wrapped = true;
        }
        const Entry& entry = At(block, number, options);
        const int within = turn == 0 ? from - block.position() : 0;
        std::optional<Range> found;
        if (auto m
            = pattern.First(TextFor(block, entry.folded.text, options), entry.folded, within))
            found = Range { block.position() + m->start, m->length };
        const QTextBlock next = block.next();
        // A match over the break to the next piece can start before the first one found inside
        // this block, so the earlier of the two wins. Across gives them by start, so the first
        // that is not before `from` is enough.
        if (next.isValid() && At(next, number + 1, options).continues) {
            for (const Range& r : Across(pattern, block, next)) {
                if (r.start < from && turn == 0)
                    continue;
                if (!found || r.start < found->start)
                    found = r;
                break;
            }
        }
        // Back in the first paragraph, only what lies before where it began.
        if (found && turn > 0 && block == start && found->start >= from)
            found.reset();
        if (found)
            return found;
        block = next;
    }
    return std::nullopt;
}

// The mirror of Next, going by where matches end: the one wanted ends latest without passing `to`.
// A match over a break belongs to the block it ends in, so it is this block's own `continues` that
// is asked.
std::optional<Range> DocumentSearch::Previous(
    const Pattern& pattern, int to, bool wrap, bool* wrapped)
{
    if (wrapped != nullptr)
        *wrapped = false;
    if (pattern.FindsNothing())
        return std::nullopt;
    Check();
    const Options& options = pattern.options();
    const QTextBlock start = m_doc.findBlock(std::clamp(to, 0, m_doc.characterCount() - 1));
    if (!start.isValid())
        return std::nullopt;
    const int count = m_doc.blockCount();
    QTextBlock block = start;
    int number = start.blockNumber();
    for (int turn = 0; turn <= count; ++turn, --number) {
        if (!block.isValid()) {
            if (!wrap)
                break;
            block = m_doc.lastBlock();
            number = count - 1;
            if (wrapped != nullptr)
                *wrapped = true;
        }
        // This has to come before At, which reads only forward from the paragraph it is given.
        if (!Kept(block, number, options))
            FoldBehind(block, number, options);
        const Entry& entry = At(block, number, options);
        const int within = turn == 0 ? to - block.position() : entry.folded.originalLength;
        std::optional<Range> found;
        if (auto m = pattern.Last(TextFor(block, entry.folded.text, options), entry.folded, within))
            found = Range { block.position() + m->start, m->length };
        const QTextBlock previous = block.previous();
        if (entry.continues && previous.isValid()) {
            const std::vector<Range> across = Across(pattern, previous, block);
            for (auto r = across.rbegin(); r != across.rend(); ++r) {
                if (r->end() > to && turn == 0)
                    continue;
                if (!found || r->end() > found->end())
                    found = *r;
                break;
            }
        }
        // Back in the first paragraph, the match found is the one that ends last. If even that
        // ends by `to`, none lies after it, and the first turn has already looked at the rest.
        if (found && turn > 0 && block == start && found->end() <= to)
            found.reset();
        if (found)
            return found;
        block = previous;
    }
    return std::nullopt;
}

std::vector<Range> DocumentSearch::All(const Pattern& pattern)
{
    std::vector<Range> matches;
    if (pattern.FindsNothing())
        return matches;
    Check();
    const Options& options = pattern.options();
    int number = 0;
    int taken = 0; // where the last match taken ends
    std::vector<Range> here;
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next(), ++number) {
        const Entry& entry = At(block, number, options);
        here.clear();
        for (const Range& r : pattern.All(TextFor(block, entry.folded.text, options), entry.folded))
            here.push_back(Range { block.position() + r.start, r.length });
        const QTextBlock next = block.next();
        if (next.isValid() && At(next, number + 1, options).continues) {
            for (const Range& r : Across(pattern, block, next))
                here.push_back(r);
            std::stable_sort(here.begin(), here.end(),
                [](const Range& a, const Range& b) { return a.start < b.start; });
        }
        // Overlaps are settled from the top down, over breaks too. For "aa" in the pieces "aaa"
        // and "aa", the match at 0 is taken, then the one over the break from 2 to 5; the one at 4
        // in the second piece starts before 5 and is dropped. This relies on `here` being in order
        // of start.
        for (const Range& r : here) {
            if (r.start >= taken) {
                matches.push_back(r);
                taken = r.end();
            }
        }
    }
    return matches;
}

} // namespace textsearch
