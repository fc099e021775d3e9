#pragma once

// Whole-buffer forms of the stream codec, for tests.

#include "protected/codec.h"

#include <QBuffer>

inline QByteArray EncodeBytes(QByteArray payload)
{
    QBuffer input(&payload);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    UuEncodeBody(input, output);
    return out;
}

inline QByteArray DecodeBytes(QByteArray encoded)
{
    QBuffer input(&encoded);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    UuDecodeBody(input, output);
    return out;
}
