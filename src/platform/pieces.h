#pragma once

#include <QString>
#include <QTextFormat>

class QTextBlock;
class QTextList;
class QTextDocument;

// Text Qt cannot lay out in bounded time, kept as it is but held so that it
// can.
//
// Qt lays a paragraph out whole, after every change to it: a paragraph of
// megabytes takes seconds each time. One longer than kMaxPiece characters is
// held as several blocks, its pieces; each piece after the first carries
// kContinuesParagraph. So is one of more than kMaxPieceMarks marks: marks
// take no room, so a screen can show a great many of them, and each costs
// as much to lay out as several letters. The breaks before such pieces are not in the text:
// whatever writes or copies text joins them again.
//
// HarfBuzz attaches every combining mark by searching back over all the marks
// before it in the run it shapes: a long run of marks costs the square of its
// length. Qt shapes each stretch of one format apart, so such a run is given
// formats that alternate every kMaxMarkRun marks (a property nothing shows or
// writes). The marks are not changed; Unicode's stream-safe limit is the
// length chosen.
namespace pieces {

inline constexpr int kMaxPiece = 1 << 14;
inline constexpr int kMaxMarkRun = 30;
inline constexpr int kMaxPieceMarks = 1 << 11;
inline constexpr int kContinuesParagraph = QTextFormat::UserProperty + 1;
inline constexpr int kMarkRun = QTextFormat::UserProperty + 2;

// Whether the break before `block` is a piece's, not a paragraph's.
bool Continues(const QTextBlock& block);

// The format of a later piece of an item of `list`: out of the list, where
// the list puts the item's text.
QTextBlockFormat BesideList(QTextBlockFormat piece, const QTextList& list);

// Holds `doc` as above: long paragraphs in pieces, long mark runs in short
// formats. Meant for a document no one shows yet: it is not an undo step.
void Prepare(QTextDocument& doc);

// The text of `doc`, `lineEnd` between paragraphs and for line separators;
// the breaks between pieces are left out.
QString JoinedText(const QTextDocument& doc, const QString& lineEnd);

} // namespace pieces
