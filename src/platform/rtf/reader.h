#pragma once

#include <QByteArrayView>
#include <QTextFormat>

class QTextDocument;

namespace rtf {

// On a picture's image format: the bytes of the PNG or JPEG file it was read
// from, written back as they came.
inline constexpr int kPictureData = QTextFormat::UserProperty + 3;
// On a list's format: the number its first item had in the file.
inline constexpr int kListStart = QTextFormat::UserProperty + 4;

// The width in twips of a column no row gives one to: an even share of a
// page's text width, or of half as much per level of nesting. Reader and
// writer agree on it, so such a table reads back the same.
inline int DefaultColumnTwips(int nesting, int columns)
{
    constexpr int kPageTwips = 9000;
    return (kPageTwips >> (nesting > 1 ? (nesting < 8 ? nesting - 1 : 7) : 0))
        / (columns > 0 ? columns : 1);
}

// Replaces the content of `doc` with the RTF document in `bytes`. Returns
// false, leaving `doc` untouched, when the bytes are not RTF (they do not
// start with "{\rtf"). Never fails on content: whatever it cannot use is
// skipped, nesting is clamped, and the time taken is linear in the input.
bool Read(QByteArrayView bytes, QTextDocument& doc);

} // namespace rtf
