#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTextFormat>
#include <QTextListFormat>

#include <array>

class QTextDocument;

namespace rtf {

// On a picture's image format: the bytes of the PNG or JPEG file it was read
// from, written back as they came.
inline constexpr int kPictureData = QTextFormat::UserProperty + 3;
// On a list's format: the number its first item had in the file.
inline constexpr int kListStart = QTextFormat::UserProperty + 4;

// What the file holds that is not shown here is kept, and written back:
// groups as the bytes they were read as, from their "{" to their "}". Those
// bytes name the file's own font and colour numbers and are in its code
// page; the writer numbers fonts its own way and writes code page 1254, so a
// kept group may come back in another font. Keeping it whole is worth that.

// On the root frame's format: the groups of the document as a whole, a
// QByteArrayList in file order: {\info}, headers and footers, footnote
// separators, {\*\pgdsctbl}.
inline constexpr int kDocumentGroups = QTextFormat::UserProperty + 5;
// A kept group in the text is one character, QChar::ObjectReplacementCharacter,
// whose format has the object type kKeptObject; hidden text (\v) is one of
// object type kHiddenObject, shown as nothing.
inline constexpr int kKeptObject = QTextFormat::UserObject + 1;
inline constexpr int kHiddenObject = QTextFormat::UserObject + 2;
// On such a character: what it writes back. A kept group's bytes
// (QByteArray); hidden text's text (QString).
inline constexpr int kKeptContent = QTextFormat::UserProperty + 6;
// On a kept group's character: what the group is, a Kept.
inline constexpr int kKeptKind = QTextFormat::UserProperty + 7;
// On the root frame's format: what the file held that is neither shown nor
// kept, so that saving loses it, as Turkish names (QStringList).
inline constexpr int kNotKept = QTextFormat::UserProperty + 8;
// On a kept group's character: a hash of its bytes. Qt's format table hashes
// a QByteArray property by its type alone; without this every kept group
// would land in one bucket and reading thousands of them would take minutes.
inline constexpr int kKeptKey = QTextFormat::UserProperty + 9;
// Qt lays a table out whole, at once, and so holds the window for seconds
// with a long one: that is read as several tables of this many rows, its
// pieces, one under another, as wide as each other, that look like one and
// are written as one. Laid out one by one, each takes a few milliseconds.
inline constexpr int kTablePieceRows = 128;
// On a piece's format after the first: it goes on from the one before it,
// and the paragraph between the two is not the document's.
inline constexpr int kContinuesTable = QTextFormat::UserProperty + 16;
// Qt 6.4 re-marks every item of a list each time one joins it, so a list of
// k items costs k squared: a list holds at most this many. A bulleted one
// goes on as another list of its format; Qt numbers each list from 1, so
// the items of a numbered one past it keep their numbers as text.
inline constexpr int kMaxListItems = 1024;

// On a picture: a kept group's properties (kKeptContent, kKeptKind, kKeptKey)
// when it is a shape's, drawn as the picture and written back as the shape.
// On a run of text: the page number (\chpgn) it shows.
inline constexpr int kPageNumber = QTextFormat::UserProperty + 17;

enum class Kept { Footnote, Annotation, Object, Shape, Picture };
// The short name a kept group is shown by: "dipnot", "açıklama", "nesne",
// "şekil", "resim".
QString KeptLabel(Kept kind);
// The width in twips of a column no row gives one to: an even share of a
// page's text width, or of half as much per level of nesting. Reader and
// writer agree on it, so such a table reads back the same.
// A page's text width, and the longest length a paragraph or cell may have.
inline constexpr int kPageTwips = 9000;
inline constexpr int kMaxTwips = 31680;

inline int DefaultColumnTwips(int nesting, int columns)
{
    return (kPageTwips >> (nesting > 1 ? (nesting < 8 ? nesting - 1 : 7) : 0))
        / (columns > 0 ? columns : 1);
}

// The list styles RTF names: the old control's numbering word (\pn…) and
// Word's number format (\levelnfc) for each. Bullets come first.
struct ListStyleCodes {
    QTextListFormat::Style style;
    const char* pnWord;
    int numberFormat;
};
inline constexpr std::array<ListStyleCodes, 6> kListStyles { {
    { QTextListFormat::ListDisc, "pnlvlblt", 23 },
    { QTextListFormat::ListDecimal, "pndec", 0 },
    { QTextListFormat::ListUpperRoman, "pnucrm", 1 },
    { QTextListFormat::ListLowerRoman, "pnlcrm", 2 },
    { QTextListFormat::ListUpperAlpha, "pnucltr", 3 },
    { QTextListFormat::ListLowerAlpha, "pnlcltr", 4 },
} };

// Replaces the content of `doc` with the RTF document in `bytes`. Returns
// false, leaving `doc` untouched, when the bytes are not RTF (they do not
// start with "{\rtf"). Never fails on content: whatever it cannot use is
// skipped, nesting is clamped, and the time taken is linear in the input.
bool Read(QByteArrayView bytes, QTextDocument& doc);

} // namespace rtf
