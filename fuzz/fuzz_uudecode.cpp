// Decodes arbitrary bytes; re-encoding the result must decode to it again.
#include "protected/codec.h"

#include <QBuffer>

#include <cstdlib>

namespace {

using Codec = void (*)(QIODevice&, QIODevice&);

QByteArray Apply(Codec codec, QByteArray in)
{
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    codec(input, output);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray decoded = Apply(UuDecodeBody,
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (Apply(UuDecodeBody, Apply(UuEncodeBody, decoded)) != decoded)
        std::abort();
    return 0;
}
