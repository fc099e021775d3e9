#pragma once

#include <QByteArray>
#include <QStringView>

class QTextDocument;

namespace rtf {

// The document as RTF that the old Windows rich edit control reads: code page
// 1254, Turkish font charsets, \'hh for every character Windows-1254 holds and
// \uN? for the rest. Every paragraph ends with \par. Characters without an
// explicit font take the document's default font.
QByteArray Write(const QTextDocument& doc);

// The same, preceded by `first` as a paragraph of its own in the document's
// default format: how a protected payload carries its password.
QByteArray WriteAfterParagraph(QStringView first, const QTextDocument& doc);

} // namespace rtf
