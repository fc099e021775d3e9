// Codec throughput beside memcpy of the same bytes into a reused buffer, and
// the strong form's encryption beside the codec (its key derivation apart).
#include "codec_support.h"
#include "protected/strong.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(42);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

void Memcpy(benchmark::State& state)
{
    const QByteArray payload = RandomBytes(state.range(0));
    QByteArray target(payload.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), payload.constData(), static_cast<size_t>(payload.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void Encode(benchmark::State& state)
{
    QByteArray payload = RandomBytes(state.range(0));
    QBuffer input(&payload);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    out.reserve(payload.size() * 63 / 45 + 64);
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    for (auto _ : state) {
        output.seek(0);
        UuEncodeBody(input, output);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void Decode(benchmark::State& state)
{
    const QByteArray payload = RandomBytes(state.range(0));
    QByteArray encoded = EncodeBytes(payload);
    QBuffer input(&encoded);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    out.reserve(payload.size() + 64);
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    for (auto _ : state) {
        input.seek(0);
        output.seek(0);
        UuDecodeBody(input, output);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != payload)
        state.SkipWithError("decoded payload differs");
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// The smallest key derivation libsodium allows: what is left is the cipher.
constexpr strong::KdfParams kLeastKdf { 1, 8 };
const QString kPassword = QStringLiteral("şifre");

void StrongEncrypt(benchmark::State& state)
{
    const QByteArray payload = RandomBytes(state.range(0));
    QByteArray out;
    out.reserve(payload.size() + payload.size() / 1000 + 128);
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    for (auto _ : state) {
        output.seek(0);
        strong::Write(output, payload, kPassword, kLeastKdf);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void StrongDecrypt(benchmark::State& state)
{
    const QByteArray payload = RandomBytes(state.range(0));
    QByteArray file;
    {
        QBuffer output(&file);
        output.open(QIODevice::WriteOnly);
        strong::Write(output, payload, kPassword, kLeastKdf);
    }
    QByteArray back;
    for (auto _ : state) {
        if (strong::Read(file, kPassword, &back) != strong::Result::Ok)
            state.SkipWithError("not decrypted");
        benchmark::DoNotOptimize(back.data());
    }
    if (back != payload)
        state.SkipWithError("decrypted payload differs");
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// The key derivation at the parameters documents are saved with.
void StrongKeyDerivation(benchmark::State& state)
{
    QByteArray out;
    for (auto _ : state) {
        out.clear();
        QBuffer output(&out);
        output.open(QIODevice::WriteOnly);
        strong::Write(output, QByteArray(), kPassword, strong::kDefaultKdf);
    }
}

constexpr int64_t kSmall = 64 << 10;
constexpr int64_t kLarge = 64 << 20;

} // namespace

BENCHMARK(Memcpy)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(Encode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(Decode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(StrongEncrypt)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(StrongDecrypt)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(StrongKeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
