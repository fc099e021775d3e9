#pragma once

#include <QByteArray>

class QTextDocument;

namespace rtf {

// The document as RTF that the old Windows rich edit control reads: code page
// 1254, Turkish font charsets, \'hh for every character Windows-1254 holds and
// \uN? for the rest. Every paragraph ends with \par. Characters without an
// explicit font take the document's default font.
QByteArray Write(const QTextDocument& doc);

} // namespace rtf
