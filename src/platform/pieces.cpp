#include "platform/pieces.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

#include <vector>

namespace pieces {

bool Continues(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().boolProperty(kContinuesParagraph);
}

namespace {

// Whether the code point at `i` is a mark (or joins like one); `next` is
// where the one after it starts.
bool MarkAt(const QString& text, qsizetype i, qsizetype* next)
{
    char32_t c = text.at(i).unicode();
    *next = i + 1;
    if (QChar::isHighSurrogate(c) && *next < text.size() && text.at(*next).isLowSurrogate())
        c = QChar::surrogateToUcs4(text.at(i), text.at((*next)++));
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format: // joiners and the like, skipped over alike
        return true;
    default:
        return false;
    }
}

// Where the piece from `start` of `text` ends: where it would grow too long
// or hold too many marks, or rather after the last space in its second half,
// where a wrapped line would have broken anyway; never inside a surrogate
// pair. The end of the text when the rest fits in one piece.
qsizetype PieceEnd(const QString& text, qsizetype start)
{
    qsizetype limit = start;
    int marks = 0;
    for (qsizetype next = 0; limit < text.size(); limit = next) {
        if ((MarkAt(text, limit, &next) && ++marks > kMaxPieceMarks) || next - start > kMaxPiece)
            break;
    }
    if (limit == text.size())
        return limit;
    for (qsizetype i = limit; i > start + (limit - start) / 2; --i) {
        if (text.at(i - 1).isSpace())
            return i;
    }
    return limit;
}

} // namespace

QTextBlockFormat BesideList(QTextBlockFormat piece, const QTextList& list)
{
    const qreal shown = piece.leftMargin()
        + (piece.indent() + list.format().indent()) * list.document()->indentWidth();
    piece.setObjectIndex(-1);
    piece.clearProperty(QTextFormat::BlockIndent);
    piece.clearProperty(QTextFormat::TextIndent);
    // In whole twips, as a file holds lengths.
    piece.setLeftMargin(std::round(shown * 15) / 15);
    return piece;
}

namespace {

void SplitLongParagraphs(QTextDocument& doc, QTextCursor& cursor)
{
    struct Split {
        QTextBlock block;
        std::vector<qsizetype> ends;
    };
    std::vector<Split> splits;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 <= kMaxPieceMarks)
            continue; // too short to need it
        const QString text = block.text();
        std::vector<qsizetype> ends;
        for (qsizetype end = PieceEnd(text, 0); end < text.size(); end = PieceEnd(text, end))
            ends.push_back(end);
        if (!ends.empty())
            splits.push_back({ block, std::move(ends) });
    }
    // From the last one up, and within each from its end: a split moves only
    // what follows it.
    for (auto it = splits.rbegin(); it != splits.rend(); ++it) {
        QTextBlockFormat piece = it->block.blockFormat();
        piece.setProperty(kContinuesParagraph, true);
        // A list numbers each of its blocks: the later pieces of an item stay
        // out of it, beside it where its text is.
        if (const QTextList* list = it->block.textList())
            piece = BesideList(piece, *list);
        for (auto end = it->ends.rbegin(); end != it->ends.rend(); ++end) {
            cursor.setPosition(it->block.position() + int(*end));
            cursor.insertBlock(piece, cursor.charFormat());
        }
    }
}

void BoundMarkRuns(QTextDocument& doc, QTextCursor& cursor)
{
    const QString text = doc.toRawText();
    bool odd = true;
    const auto shapeApart = [&](qsizetype from, qsizetype to) {
        QTextCharFormat format;
        format.setProperty(kMarkRun, odd);
        odd = !odd;
        cursor.setPosition(int(from));
        cursor.setPosition(int(to), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    };
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!MarkAt(text, i, &next)) {
            i = next;
            continue;
        }
        // The first marks of a run stay with their base, in its format.
        int count = 0;
        qsizetype chunk = i;
        for (; i < text.size() && MarkAt(text, i, &next); i = next) {
            if (count > 0 && count % kMaxMarkRun == 0) {
                if (count > kMaxMarkRun)
                    shapeApart(chunk, i);
                chunk = i;
            }
            ++count;
        }
        if (count > kMaxMarkRun)
            shapeApart(chunk, i);
    }
}

} // namespace

void Prepare(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    BoundMarkRuns(doc, cursor);
    SplitLongParagraphs(doc, cursor);
    cursor.endEditBlock();
}

QString JoinedText(const QTextDocument& doc, const QString& lineEnd)
{
    QString text;
    text.reserve(doc.characterCount() + doc.blockCount());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin() && !Continues(block))
            text += lineEnd;
        text += block.text();
    }
    text.replace(QChar::LineSeparator, lineEnd);
    return text;
}

} // namespace pieces
