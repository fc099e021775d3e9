#pragma once

#include <QByteArray>
#include <QStringList>

// The hand-over message: a magic, the count of names, then each name as its
// length and its UTF-8 bytes (little-endian 32-bit numbers), so that any
// file name, line breaks included, arrives exactly.
namespace handover {

inline constexpr qsizetype kMaxMessage = qsizetype(1) << 20;
inline constexpr quint32 kMaxNames = 10000;

QByteArray Encode(const QStringList& files);

enum class Parsed { Incomplete, Complete, Invalid };
// Reads one message from the start of `bytes`; on Complete, `files` holds
// its names and `used` the bytes it took.
Parsed Decode(const QByteArray& bytes, QStringList* files, qsizetype* used);

} // namespace handover
