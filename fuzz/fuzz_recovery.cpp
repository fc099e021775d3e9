// Reads arbitrary bytes as a recovery copy, as the next start does with what
// it finds in the recovery folder: its head alone, then the whole file. What
// reads is what writing it again gives back.
#include "editor/recoverystore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<recovery::Meta> head = recovery::DecodeMeta(file);
    const std::optional<recovery::Decoded> whole = recovery::Decode(file);
    if (head.has_value() != whole.has_value())
        std::abort();
    if (!whole)
        return 0;
    if (!(whole->meta == *head))
        std::abort();
    const std::optional<recovery::Decoded> again
        = recovery::Decode(recovery::Encode(whole->meta, whole->body));
    if (!again || again->body != whole->body || again->meta.path != whole->meta.path
        || again->meta.form != whole->meta.form || again->meta.binding != whole->meta.binding
        || again->meta.caption != whole->meta.caption)
        std::abort();
    return 0;
}
