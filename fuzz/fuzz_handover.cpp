// Parses arbitrary bytes as a hand-over message; a message taken whole must
// be exactly what encoding its names gives.
#include "shell/instance.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList files;
    qsizetype used = 0;
    if (handover::Decode(bytes, &files, &used) == handover::Parsed::Complete
        && handover::Encode(files) != bytes.left(used))
        std::abort();
    return 0;
}
