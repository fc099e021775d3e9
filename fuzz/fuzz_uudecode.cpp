// Decodes arbitrary bytes; re-encoding the result must decode to it again.
#include "codec_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray decoded = DecodeBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (DecodeBytes(EncodeBytes(decoded)) != decoded)
        std::abort();
    return 0;
}
