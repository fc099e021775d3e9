#pragma once

#include <QObject>
#include <QPointer>
#include <QStringView>

#include <vector>

class QTextBlock;
class QTextDocument;

// What the status bar tells of a document: its words and characters, the
// caret's line and column. No widgets: the counts come from the document
// alone, the lines from its layout as far as it is laid out.
namespace textcount {

struct Counts {
    qint64 words = 0;
    qint64 characters = 0;
    bool operator==(const Counts&) const = default;
};

// Words by Unicode's word boundaries: a word holds a letter or a digit, and
// an apostrophe between letters ("Ali'nin") keeps it one. Characters as the
// user sees them (a letter with its combining marks is one), spaces
// included; line breaks and embedded objects are not characters.
Counts Count(QStringView text);

// The caret at `position` as a person counts, both from 1. While `wrapped`,
// a line is a display line, as word wrap shows it and line numbering numbers
// it; a paragraph not laid out yet counts as one line (asking its lines would
// lay out everything above it). Unwrapped, a line is a paragraph, each piece
// of a long one counting apart as the editor shows it.
struct Place {
    int line = 1;
    int column = 1;
    bool operator==(const Place&) const = default;
};
Place CaretPlace(const QTextDocument& doc, int position, bool wrapped);

// The same, remembering where the last caret's paragraph starts among the
// display lines: the next place is counted from there, not from the top,
// while nothing above it changed. Told of changes to the text and of any
// layout that may have moved lines (a resize, a zoom, layout going on).
class CaretPlacer {
public:
    Place Find(const QTextDocument& doc, int position, bool wrapped);
    // The text changed from `from` on.
    void Changed(int from);
    // Lines may have moved anywhere.
    void Forget() { m_block = -1; }

private:
    const QTextDocument* m_doc = nullptr;
    bool m_wrapped = false;
    int m_block = -1; // the paragraph remembered, by number
    int m_position = 0; // where it starts
    int m_linesBefore = 0; // display lines above it
};

// The counts of a document, kept per paragraph: a change marks only the
// paragraphs it touched, and Recount counts those again, in slices, so that
// typing costs a note of what changed and a huge document is counted without
// holding up the window.
class DocumentCounter : public QObject {
    Q_OBJECT
public:
    explicit DocumentCounter(QObject* parent = nullptr);

    // Follows `doc` from now on (nullptr: none); all of it is to be counted.
    void SetDocument(QTextDocument* doc);
    // Counts paragraphs waiting to be counted, about `budget` characters of
    // them (at least one paragraph); whether all are counted now.
    bool Recount(qsizetype budget);
    bool UpToDate() const { return m_dirtyFrom >= m_dirtyTo; }
    // The totals as last counted.
    Counts Totals() const;

signals:
    // The document changed: some paragraphs wait to be counted.
    void changed();

private:
    struct Entry {
        Counts counts;
        bool dirty = true;
        // For a word cut in two by the break between pieces of a paragraph.
        bool startsInWord = false;
        bool endsInWord = false;
        bool continues = false;
    };
    void Changed(int from, int added);
    void MarkDirty(int first, int last);
    void CountBlock(std::size_t index, const QTextBlock& block);

    QPointer<QTextDocument> m_doc;
    std::vector<Entry> m_entries;
    // The range of entries that may hold dirty ones.
    std::size_t m_dirtyFrom = 0;
    std::size_t m_dirtyTo = 0;
};

} // namespace textcount
