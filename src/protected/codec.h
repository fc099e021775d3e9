#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// The .kpz body: a uuencode-style body with no "begin"/"end" lines. Lines are
// CR LF terminated, value 0 is written as "`", and the body closes with a
// lone "`" line. Both functions throw std::runtime_error when a stream
// cannot be read or written; content is never rejected.

// Reads `input` from its start, writes the encoded body at the current
// position of `output`, then rewinds `output` to 0.
void UuEncodeBody(QIODevice& input, QIODevice& output);
// The same for a payload in memory, read where it lies.
void UuEncodeBody(QByteArrayView payload, QIODevice& output);

// Reads encoded lines from the current position of `input` to its end and
// writes the decoded bytes to `output`.
void UuDecodeBody(QIODevice& input, QIODevice& output);
// Decodes a whole body held in memory, in its own array when that is not
// shared.
QByteArray UuDecodeBody(QByteArray encoded);

// The instruction sets the codec may use, least first. It takes the best the
// processor has; tests narrow the choice to check each path.
enum class CodecInstructions { Scalar, Ssse3, Avx512Vbmi };
void LimitCodecInstructions(CodecInstructions most);
