// The .kpz body codec as a whole process, file to file as the program does
// it (the file read whole, the body encoded from it or decoded into memory),
// and the I/O floor: the same reads and writes with no coding.
//   codec_process encode|decode|encode-floor|decode-floor IN OUT
#include "protected/codec.h"

#include <QFile>

#include <cstring>
#include <utility>

namespace {

constexpr qint64 kEncodedBlock = 63 * 1456; // what the encoder writes at a time

qint64 EncodedSize(qint64 payload)
{
    const qint64 rest = payload % 45;
    const qint64 lastLine
        = rest == 0 ? 0 : 1 + rest / 3 * 4 + (rest % 3 == 0 ? 0 : rest % 3 + 1) + 2;
    return payload / 45 * 63 + lastLine + 3;
}

bool WriteFrom(QFile& out, const QByteArray& source, qint64 total, qint64 block)
{
    for (qint64 written = 0; written < total;) {
        const qint64 n = std::min({ block, total - written, qint64(source.size()) });
        if (out.write(source.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    QFile in(QFile::decodeName(argv[2]));
    QFile out(QFile::decodeName(argv[3]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QByteArray bytes = in.readAll();
    const char* mode = argv[1];
    try {
        if (std::strcmp(mode, "encode") == 0)
            UuEncodeBody(QByteArrayView(bytes), out);
        else if (std::strcmp(mode, "decode") == 0) {
            const QByteArray payload = UuDecodeBody(std::move(bytes));
            if (out.write(payload) != payload.size())
                return 1;
        } else if (std::strcmp(mode, "encode-floor") == 0) {
            if (!WriteFrom(out, bytes, EncodedSize(bytes.size()), kEncodedBlock))
                return 1;
        } else if (std::strcmp(mode, "decode-floor") == 0) {
            if (!WriteFrom(out, bytes, bytes.size() / 63 * 45, bytes.size()))
                return 1;
        } else
            return 2;
    } catch (const std::exception&) {
        return 1;
    }
    return out.flush() ? 0 : 1;
}
