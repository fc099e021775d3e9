/*
 * Runs a stream codec over memory buffers, so that tests can pass and compare whole byte arrays.
 */
#pragma once

// Whole-buffer forms of the stream codec, for tests.

#include "protected/codec.h"

#include <QBuffer>

inline QByteArray ApplyCodec(void (*codec)(QIODevice&, QIODevice&), QByteArray in)
{
    // Reads the by-value copy, so the caller's bytes stay as they were.
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    codec(input, output);
    return out;
}

inline QByteArray EncodeBytes(const QByteArray& payload)
{
    return ApplyCodec(UuEncodeBody, payload);
}
inline QByteArray DecodeBytes(const QByteArray& encoded)
{
    return ApplyCodec(UuDecodeBody, encoded);
}
