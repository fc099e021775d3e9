#pragma once

#include <QByteArrayView>

class QTextDocument;

namespace rtf {

// Replaces the content of `doc` with the RTF document in `bytes`. Returns
// false, leaving `doc` untouched, when the bytes are not RTF (they do not
// start with "{\rtf"). Never fails on content: whatever it cannot use is
// skipped, nesting is clamped, and the time taken is linear in the input.
bool Read(QByteArrayView bytes, QTextDocument& doc);

} // namespace rtf
