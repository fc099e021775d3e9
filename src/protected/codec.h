#pragma once

class QIODevice;

// The .kpz body: a uuencode-style body with no "begin"/"end" lines. Lines are
// CR LF terminated, value 0 is written as "`", and the body closes with a
// lone "`" line. Both functions throw std::runtime_error when a stream
// cannot be read or written; content is never rejected.

// Reads `input` from its start, writes the encoded body at the current
// position of `output`, then rewinds `output` to 0.
void UuEncodeBody(QIODevice& input, QIODevice& output);

// Reads encoded lines from the current position of `input` to its end and
// writes the decoded bytes to `output`.
void UuDecodeBody(QIODevice& input, QIODevice& output);
