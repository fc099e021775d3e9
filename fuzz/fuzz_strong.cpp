// Reads arbitrary bytes as a strongly protected file, with a wrong password
// and with the one the seeds were made with. Whatever is refused gives back
// nothing; what opens is exactly what encrypting it again gives back.
#include "protected/strong.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const strong::Result header = strong::CheckHeader(file);
    // Files asking for more work than a fuzzing run affords are checked only
    // as far as their header: their bounds are what is under test there.
    if (file.size() >= 18 && strong::IsStrong(file)
        && (qFromLittleEndian<quint32>(file.constData() + 10) > 2
            || qFromLittleEndian<quint32>(file.constData() + 14) > 64))
        return 0;
    QByteArray payload = "left over";
    const strong::Result wrong = strong::Read(file, QStringLiteral("yanlış"), &payload);
    if (wrong == strong::Result::Ok || !payload.isEmpty())
        std::abort();
    if ((wrong == strong::Result::Unsupported) != (header == strong::Result::Unsupported))
        std::abort();
    if (strong::Read(file, QStringLiteral("fuzz"), &payload) != strong::Result::Ok) {
        if (!payload.isEmpty())
            std::abort();
        return 0;
    }
    QByteArray again;
    QBuffer out(&again);
    out.open(QIODevice::WriteOnly);
    strong::Write(out, payload, QStringLiteral("fuzz"), { 1, 8 });
    QByteArray back;
    if (strong::Read(again, QStringLiteral("fuzz"), &back) != strong::Result::Ok || back != payload)
        std::abort();
    return 0;
}
