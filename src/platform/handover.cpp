/*
 * Packs file names into one byte message and reads it back from a buffer that may still be
 * filling. Decode keeps no state between calls: after Incomplete, the caller calls again with the
 * same bytes and more behind them. Both directions share the number helpers, so the byte order is
 * the same on every machine.
 */
#include "platform/handover.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace handover {

namespace {

constexpr char kMagic[4] = { 'Y', 'Z', 'H', '1' };
constexpr qsizetype kHeader = 8;

void AppendNumber(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 NumberAt(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

QByteArray Encode(const QStringList& files)
{
    QByteArray out(kMagic, sizeof kMagic);
    AppendNumber(out, quint32(files.size()));
    for (const QString& file : files) {
        const QByteArray name = file.toUtf8();
        AppendNumber(out, quint32(name.size()));
        out += name;
    }
    return out;
}

Parsed Decode(const QByteArray& bytes, QStringList* files, qsizetype* used)
{
    // Only the bytes that have arrived are compared: "YZ" alone goes on to Incomplete, while "YX"
    // is Invalid at once.
    const qsizetype magic = std::min<qsizetype>(bytes.size(), sizeof kMagic);
    if (std::memcmp(bytes.constData(), kMagic, size_t(magic)) != 0)
        return Parsed::Invalid;
    if (bytes.size() < kHeader)
        return Parsed::Incomplete;
    const quint32 count = NumberAt(bytes, 4);
    if (count > kMaxNames)
        return Parsed::Invalid;
    QStringList names;
    qsizetype at = kHeader;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() < at + 4)
            return Parsed::Incomplete;
        const quint32 length = NumberAt(bytes, at);
        // Checked before waiting for the name, so an oversized length is refused without
        // collecting its bytes. A first name may take 1048576 - 8 - 4 = 1048564 bytes.
        if (length == 0 || length > quint32(kMaxMessage)
            || at + 4 + qsizetype(length) > kMaxMessage)
            return Parsed::Invalid;
        at += 4;
        if (bytes.size() < at + qsizetype(length))
            return Parsed::Incomplete;
        const QByteArrayView raw(bytes.constData() + at, length);
        // Stateless, so a sequence cut off at the name's end counts as an error.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8(raw);
        // No file name holds a NUL, and the name must be exact UTF-8.
        if (utf8.hasError() || raw.contains('\0'))
            return Parsed::Invalid;
        names << name;
        at += length;
    }
    *files = names;
    *used = at;
    // The outputs are set on this path alone. One name "a" uses 8 + 4 + 1 = 13 bytes; later bytes
    // are left alone.
    return Parsed::Complete;
}

} // namespace handover
