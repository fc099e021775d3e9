/*
 * Counts a document's words and characters and finds the caret's line and column. Both jobs keep
 * results per paragraph and redo only what a change reaches: a contentsChange signal widens a
 * range of dirty entries, Recount works through that range in slices, and Totals adds up whatever
 * the entries hold at that moment. The caret's place is found by walking from the paragraph
 * remembered last and summing display lines on the way. The counter listens to the document
 * itself, while a CaretPlacer that is kept has to be told of text and layout changes.
 */
#include "platform/textcount.h"

#include "platform/pieces.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace textcount {

namespace {

bool NotACharacter(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator
        || c == QChar::ObjectReplacementCharacter;
}

} // namespace

Counts Count(QStringView text)
{
    Counts counts;
    if (text.isEmpty())
        return counts;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    // Position 0 is looked at before the first toNextBoundary, so a word that opens the text
    // counts too; -1 after the last boundary ends the loop.
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = words.toNextBoundary()) {
        if (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            ++counts.words;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    while (graphemes.toNextBoundary() > 0)
        ++counts.characters;
    // These were counted as graphemes above and are taken off afterwards: "ab", a line separator
    // and "c" give 4 graphemes but 3 characters.
    counts.characters -= std::count_if(text.begin(), text.end(), NotACharacter);
    return counts;
}

namespace {

// Only blocks already laid out are asked for their lines.
int LinesOf(const QTextBlock& block, bool& laidOut)
{
    // `laidOut` is cleared here but not set, so one flag can tell of a whole run of paragraphs;
    // the caller starts it at true.
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0) {
        laidOut = false;
        return 1;
    }
    return layout->lineCount();
}

Place PlaceIn(const QTextBlock& block, int position, int linesBefore)
{
    const int inBlock = position - block.position();
    const QTextLayout* layout = block.layout();
    const QTextLine shown = layout != nullptr && layout->lineCount() > 0
        ? layout->lineForTextPosition(inBlock)
        : QTextLine();
    if (!shown.isValid())
        return { linesBefore + 1, inBlock + 1 };
    return { linesBefore + 1 + shown.lineNumber(), inBlock - shown.textStart() + 1 };
}

} // namespace

Place CaretPlace(const QTextDocument& doc, int position, bool wrapped)
{
    return CaretPlacer().Find(doc, position, wrapped);
}

Place CaretPlacer::Find(const QTextDocument& doc, int position, bool wrapped)
{
    // characterCount includes the final paragraph separator, so it is at least 1 and the upper
    // bound does not fall below 0, as std::clamp requires.
    position = std::clamp(position, 0, doc.characterCount() - 1);
    const QTextBlock block = doc.findBlock(position);
    if (!block.isValid())
        return {};
    if (!wrapped)
        return { block.blockNumber() + 1, position - block.position() + 1 };
    // What is remembered holds for one document and for wrapped lines only; a number past the last
    // paragraph is dropped as well.
    if (m_doc != &doc || !m_wrapped || m_block < 0 || m_block >= doc.blockCount())
        Forget();
    m_doc = &doc;
    m_wrapped = wrapped;
    // From the paragraph remembered, or the top, down or up to the caret's.
    const int start = std::max(0, m_block);
    QTextBlock from = doc.findBlockByNumber(start);
    int lines = m_block >= 0 ? m_linesBefore : 0;
    bool laidOut = true;
    const int target = block.blockNumber();
    // At most one of the two loops runs. With paragraph 10 remembered and 14 lines above it, a
    // caret in 12 adds the lines of 10 and 11, a caret in 9 takes off those of 9.
    for (int n = start; n < target && from.isValid(); ++n, from = from.next())
        lines += LinesOf(from, laidOut);
    for (int n = start; n > target && from.isValid(); --n) {
        from = from.previous();
        lines -= LinesOf(from, laidOut);
    }
    // A count with a paragraph not laid out yet is not one to go on from.
    if (laidOut) {
        m_block = target;
        m_position = block.position();
        m_linesBefore = lines;
    } else {
        Forget();
    }
    return PlaceIn(block, position, lines);
}

void CaretPlacer::Changed(int from)
{
    // A change from the paragraph's start on leaves everything above it.
    if (from < m_position)
        Forget();
}

DocumentCounter::DocumentCounter(QObject* parent)
    : QObject(parent)
{
}

void DocumentCounter::SetDocument(QTextDocument* doc)
{
    // Without this, following the same document again, as Changed does when it gives up, would
    // handle each change twice.
    if (m_doc != nullptr)
        m_doc->disconnect(this);
    m_doc = doc;
    m_entries.clear();
    m_dirtyFrom = m_dirtyTo = 0;
    if (doc == nullptr)
        return;
    // Qt tells of changes to a document only once it has a layout.
    doc->documentLayout();
    m_entries.resize(static_cast<std::size_t>(doc->blockCount()));
    MarkDirty(0, doc->blockCount() - 1);
    connect(doc, &QTextDocument::contentsChange, this,
        [this](int from, int, int added) { Changed(from, added); });
    emit changed();
}

// `last` is inclusive, the range kept is half open. When nothing is dirty the range is replaced,
// not widened: the 0 to 0 left by Recount would otherwise stretch it back to the first paragraph.
void DocumentCounter::MarkDirty(int first, int last)
{
    const auto from = static_cast<std::size_t>(std::max(0, first));
    const auto to = std::min(m_entries.size(), static_cast<std::size_t>(last + 1));
    for (std::size_t i = from; i < to; ++i)
        m_entries[i].dirty = true;
    if (from >= to)
        return;
    if (UpToDate()) {
        m_dirtyFrom = from;
        m_dirtyTo = to;
    } else {
        m_dirtyFrom = std::min(m_dirtyFrom, from);
        m_dirtyTo = std::max(m_dirtyTo, to);
    }
}

// The blocks before the change's first one are as they were, and so are
// those after its last one: only their numbers moved.
void DocumentCounter::Changed(int from, int added)
{
    const QTextDocument& doc = *m_doc;
    const QTextBlock first = doc.findBlock(from);
    QTextBlock last = doc.findBlock(from + std::max(0, added));
    if (!last.isValid())
        last = doc.lastBlock();
    const int firstNumber = first.isValid() ? first.blockNumber() : 0;
    const int lastNumber = std::max(firstNumber, last.blockNumber());
    const int delta = doc.blockCount() - static_cast<int>(m_entries.size());
    // The last changed paragraph by its old number. Enter in the middle of paragraph 3 gives first
    // 3, last 4 and delta 1, so old entry 3 makes way for new ones at 3 and 4; joining 3 and 4
    // gives delta -1 and two entries make way for one.
    const int oldLast = lastNumber - delta;
    if (oldLast < firstNumber - 1 || oldLast >= static_cast<int>(m_entries.size())) {
        // Not a change this could follow: everything is counted again.
        SetDocument(m_doc);
        return;
    }
    const auto at = m_entries.begin() + firstNumber;
    if (delta != 0) {
        m_entries.erase(at, m_entries.begin() + oldLast + 1);
        m_entries.insert(m_entries.begin() + firstNumber,
            static_cast<std::size_t>(lastNumber - firstNumber + 1), Entry {});
        // Dirty entries after the change moved with it; the range is made to
        // reach from the change to where they are now.
        const auto changeAt = static_cast<std::size_t>(firstNumber);
        if (!UpToDate() && m_dirtyTo > changeAt) {
            m_dirtyFrom = std::min(m_dirtyFrom, changeAt);
            m_dirtyTo = static_cast<std::size_t>(
                std::max<qsizetype>(firstNumber + 1, qsizetype(m_dirtyTo) + delta));
        }
    }
    MarkDirty(firstNumber, lastNumber);
    emit changed();
}

void DocumentCounter::CountBlock(std::size_t index, const QTextBlock& block)
{
    const QString text = block.text();
    Entry& entry = m_entries[index];
    entry.counts = Count(text);
    entry.dirty = false;
    entry.startsInWord = !text.isEmpty() && text.front().isLetterOrNumber();
    entry.endsInWord = !text.isEmpty() && text.back().isLetterOrNumber();
    entry.continues = pieces::Continues(block);
}

bool DocumentCounter::Recount(qsizetype budget)
{
    if (m_doc == nullptr || UpToDate())
        return true;
    qsizetype spent = 0;
    QTextBlock block = m_doc->findBlockByNumber(static_cast<int>(m_dirtyFrom));
    for (std::size_t i = m_dirtyFrom; i < m_dirtyTo && block.isValid(); ++i, block = block.next()) {
        if (!m_entries[i].dirty)
            continue;
        // Tested before counting, so a positive budget gets through at least one dirty paragraph
        // however long it is. Everything before `i` is clean by now, and the next call starts
        // there.
        if (spent >= budget) {
            m_dirtyFrom = i;
            return false;
        }
        CountBlock(i, block);
        spent += block.length();
    }
    m_dirtyFrom = m_dirtyTo = 0;
    return true;
}

// Dirty entries add their old counts, or 0 if they are new. A word cut into "wo" and "rd" gives 1
// + 1 - 1 = 1; one running over three pieces gives 3 - 2 = 1.
Counts DocumentCounter::Totals() const
{
    Counts totals;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        totals.words += entry.counts.words;
        totals.characters += entry.counts.characters;
        // A word the break between two pieces cut is one word.
        if (i > 0 && entry.continues && entry.startsInWord && m_entries[i - 1].endsInWord)
            --totals.words;
    }
    return totals;
}

} // namespace textcount
