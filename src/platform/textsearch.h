#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTextBlock>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextDocument;

// Finding text as its readers expect: case folded by the rules of their
// language (ICU's; Turkish keeps dotted and dotless i apart), whole words by
// Unicode's word boundaries, an apostrophe ending a word as a Turkish reader
// takes "Ankara'da". Matches never cross a paragraph's end; they do cross
// the breaks between the pieces of a long paragraph (platform/pieces.h),
// which a match's range then holds.
namespace textsearch {

enum class Folding {
    Turkish, // I ↔ ı, İ ↔ i
    Unicode, // I ↔ i; İ is i with a dot above
};

// The folding a language's readers expect: Turkish for Turkish and Azeri,
// and where no language is set (C, POSIX), this program being Turkish.
Folding FoldingFor(QLocale::Language language);
// That of the system's language.
Folding SystemFolding();

struct Options {
    bool matchCase = false;
    bool wholeWords = false;
    Folding folding = Folding::Turkish;
};

// A match, in the positions of the text searched.
struct Range {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    friend bool operator==(const Range&, const Range&) = default;
};

// A text as folded for matching, with the way back to the positions of the
// text it came from: folding may lengthen a letter ("ß" → "ss").
struct Folded {
    QString text;
    // Empty when each letter folded to as many code units as it had.
    // Otherwise, for each code unit of `text` and one past its end, where its
    // letter starts in the original, negated (minus one) for a unit that
    // does not start its letter's folding.
    std::vector<int> origin;
    int originalLength = 0;

    // Where the folded text's position `at` lies in the original, or -1 when
    // `at` falls inside one letter's folding.
    int Original(qsizetype at) const;
    // The first folded position at or after the original position `at`.
    qsizetype FoldedAt(int at) const;
};

// Folds `text` as `options` say; as it is under match case.
Folded Fold(QStringView text, const Options& options);

// A search text, folded once, found in one paragraph at a time.
class Pattern {
public:
    Pattern(const QString& text, const Options& options);

    // Finds nothing: empty, or holding a paragraph's end.
    bool FindsNothing() const { return m_needle.isEmpty(); }
    qsizetype FoldedLength() const { return m_needle.size(); }
    const Options& options() const { return m_options; }

    // In `text`, one paragraph, folded to `folded` (by Fold with this
    // pattern's options): the first match starting at or after `from`, or the
    // last one ending at or before `to`.
    std::optional<Range> First(QStringView text, const Folded& folded, int from) const;
    std::optional<Range> Last(QStringView text, const Folded& folded, int to) const;
    // Every match that does not overlap one before it, in order.
    std::vector<Range> All(QStringView text, const Folded& folded) const;
    // The same on a text folded here.
    std::vector<Range> All(QStringView text) const { return All(text, Fold(text, m_options)); }

private:
    // Whether a match of folded units [at, at + needle) is one in the original.
    std::optional<Range> Accept(QStringView text, const Folded& folded, qsizetype at) const;

    Options m_options;
    QString m_needle;
};

// A document searched paragraph by paragraph. Each paragraph's folded text
// is kept until the paragraph changes, so that searching again costs no
// folding; it lives as long as the document, which owns it.
class DocumentSearch : public QObject {
    Q_OBJECT
public:
    // The document's own, made at the first call.
    static DocumentSearch& Of(QTextDocument& doc);
    ~DocumentSearch() override;

    // The first match starting at or after `from`, going on from the start
    // after the end when `wrap`; `wrapped` says it did.
    std::optional<Range> Next(const Pattern& pattern, int from, bool wrap, bool* wrapped = nullptr);
    // The last match ending at or before `to`, going on from the end.
    std::optional<Range> Previous(
        const Pattern& pattern, int to, bool wrap, bool* wrapped = nullptr);
    // Every match, in order, none overlapping.
    std::vector<Range> All(const Pattern& pattern);
    // Folds now what a search with `options` would fold first, so that it
    // finds at once.
    void Prepare(const Options& options);

private:
    explicit DocumentSearch(QTextDocument& doc);
    struct Entry;
    // The paragraph's text and folding, folded now when not kept.
    const Entry& At(const QTextBlock& block, int number, const Options& options);
    bool Kept(const QTextBlock& block, int number, const Options& options) const;
    void Keep(const QTextBlock& block, int number, QStringView text, const Options& options);
    bool Continues(const QTextBlock& block);
    // Folds the paragraphs not kept from `block` on (or up to it) in one go.
    void FoldAhead(QTextBlock block, int number, const Options& options);
    void FoldBehind(QTextBlock block, int number, const Options& options);
    // The matches over the break between `before` and `after`, the piece
    // that continues its paragraph, in order.
    std::vector<Range> Across(
        const Pattern& pattern, const QTextBlock& before, const QTextBlock& after) const;
    void Changed(int position, int removed, int added);
    void Check();

    QTextDocument& m_doc;
    std::vector<std::unique_ptr<Entry>> m_entries; // by block number
    std::unordered_map<int, bool> m_continues; // by paragraph format
};

} // namespace textsearch
