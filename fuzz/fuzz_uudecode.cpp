// Decodes arbitrary bytes; re-encoding the result must decode to it again.
#include "protected/codec.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray decoded;
    QBuffer output(&decoded);
    output.open(QIODevice::WriteOnly);
    UuDecodeBody(input, output);

    QBuffer payload(&decoded);
    payload.open(QIODevice::ReadOnly);
    QByteArray encoded;
    QBuffer encodedOut(&encoded);
    encodedOut.open(QIODevice::WriteOnly);
    UuEncodeBody(payload, encodedOut);

    QBuffer encodedIn(&encoded);
    encodedIn.open(QIODevice::ReadOnly);
    QByteArray again;
    QBuffer againOut(&again);
    againOut.open(QIODevice::WriteOnly);
    UuDecodeBody(encodedIn, againOut);
    if (again != decoded)
        std::abort();
    return 0;
}
