// Decodes arbitrary bytes, streamed and in memory alike; re-encoding the
// result must decode to it again.
#include "codec_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray decoded = DecodeBytes(input);
    if (UuDecodeBody(input) != decoded)
        std::abort();
    if (DecodeBytes(EncodeBytes(decoded)) != decoded)
        std::abort();
    return 0;
}
