// The .kpz body codec as a whole process, file to file as the program does
// it (the file read whole, the body encoded from it or decoded into memory),
// and the I/O floor: the same reads and writes with no coding.
//   codec_process encode|decode|decode-floor IN OUT
//   codec_process encode-floor IN OUT ENCODED-SIZE
#include "protected/codec.h"

#include <QFile>

#include <cstring>
#include <utility>

namespace {

constexpr qint64 kEncodedBlock = 63 * 1456; // what the encoder writes at a time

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
    const bool encodeFloor = argc == 5 && std::strcmp(argv[1], "encode-floor") == 0;
    if (argc != 4 && !encodeFloor)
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
        } else if (encodeFloor) {
            if (!WriteFrom(out, bytes, QByteArray(argv[4]).toLongLong(), kEncodedBlock))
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
