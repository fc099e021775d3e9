// Codec throughput beside memcpy of the same bytes into a reused buffer, and
// the strong form's encryption beside the codec (its key derivation apart).
#include "codec_support.h"
#include "protected/strong.h"

#include "run_program.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The fixed seed gives the same bytes for the same size in each benchmark. The fill works in whole
// 32-bit words, size / 4 of them, so the size must be a multiple of four: 65536 bytes are filled
// by 16384 words, while a size of 10 would leave the last two bytes unset.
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
    // Filling with zeros touches the target's memory before the clock starts, so the first copy
    // doesn't pay for it.
    QByteArray target(payload.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), payload.constData(), static_cast<size_t>(payload.size()));
        // Nothing reads the target afterwards; these two calls keep the compiler from dropping the
        // copy as dead code.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // The rate counts payload bytes here and in the codec and cipher benchmarks, not the longer
    // encoded form, so their figures can be set side by side.
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// Second argument 0: from a stream; 1: the payload read where it lies, as
// the program encodes.
void Encode(benchmark::State& state)
{
    QByteArray payload = RandomBytes(state.range(0));
    const bool inMemory = state.range(1) == 1;
    QBuffer input(&payload);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    // Room for the whole body at 63 output bytes per 45 of payload, plus slack, so that growing
    // the array isn't timed: 65536 bytes reserve 91750 + 64 = 91814.
    out.reserve(payload.size() * 63 / 45 + 64);
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    for (auto _ : state) {
        // Without the rewind each turn would append, and the array would grow with the number of
        // iterations.
        output.seek(0);
        if (inMemory)
            UuEncodeBody(QByteArrayView(payload), output);
        else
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
    // Checked once after the loop, outside the measured time, so it is the last turn's output that
    // is compared. Rewinding doesn't shorten the array; the comparison relies on each turn writing
    // the same length.
    if (out != payload)
        state.SkipWithError("decoded payload differs");
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// The form the program uses: the body decoded in the array it was read into.
void DecodeInMemory(benchmark::State& state)
{
    const QByteArray payload = RandomBytes(state.range(0));
    const QByteArray encoded = EncodeBytes(payload);
    // The program decodes the array it read the file into; each turn gets
    // the body afresh in the same memory.
    QByteArray work(encoded.size(), Qt::Uninitialized);
    QByteArray out;
    for (auto _ : state) {
        // Restoring the encoded body is kept out of the measured time, because the decoder is
        // given the array itself and may overwrite it.
        state.PauseTiming();
        work.resize(encoded.size());
        std::memcpy(work.data(), encoded.constData(), static_cast<size_t>(encoded.size()));
        state.ResumeTiming();
        out = UuDecodeBody(std::move(work));
        benchmark::DoNotOptimize(out.data());
        // The returned array goes back to work, where the next turn resizes and refills it. This
        // is also why the check after the loop looks at work and not at out.
        work = std::move(out);
    }
    if (work != payload)
        state.SkipWithError("decoded payload differs");
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// The codec as a whole process, file to file, beside the same reads and
// writes without coding: run in turn, medians and their ratios.
void WholeProcess(benchmark::State& state)
{
    QTemporaryDir dir;
    // The paths are kept as encoded byte arrays because the child processes get them as plain char
    // pointers; the arrays have to outlive each run.
    const QByteArray payloadPath = QFile::encodeName(dir.filePath(QStringLiteral("payload")));
    const QByteArray bodyPath = QFile::encodeName(dir.filePath(QStringLiteral("body")));
    const QByteArray outPath = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    QByteArray bodySize; // what the encoding floor writes
    {
        // The scope closes both files and frees the two large arrays before the first process
        // starts.
        const QByteArray payload = RandomBytes(state.range(0));
        const QByteArray body = EncodeBytes(payload);
        bodySize = QByteArray::number(body.size());
        QFile payloadFile(QFile::decodeName(payloadPath));
        QFile bodyFile(QFile::decodeName(bodyPath));
        if (!payloadFile.open(QIODevice::WriteOnly) || !bodyFile.open(QIODevice::WriteOnly)
            || payloadFile.write(payload) != payload.size()
            || bodyFile.write(body) != body.size()) {
            state.SkipWithError("no room for the files");
            return;
        }
    }
    const auto run = [&](const char* mode, const QByteArray& in) {
        return RunProgram({ YAZMIRA_CODEC_PROCESS, mode, in.constData(), outPath.constData() });
    };
    std::vector<double> encode, encodeFloor, decode, decodeFloor;
    for (auto _ : state) {
        // One iteration runs the four modes in turn, so a slow spell of the machine tends to touch
        // a coding run and its floor alike. The order here fixes the indexes used below.
        const ProgramRun runs[] = { run("encode", payloadPath),
            RunProgram({ YAZMIRA_CODEC_PROCESS, "encode-floor", payloadPath.constData(),
                outPath.constData(), bodySize.constData() }),
            run("decode", bodyPath), run("decode-floor", bodyPath) };
        // A negative wall time is how a failed run is recognised.
        if (std::any_of(
                std::begin(runs), std::end(runs), [](const ProgramRun& r) { return r.wallMs < 0; }))
            state.SkipWithError("a run failed");
        encode.push_back(runs[0].wallMs);
        encodeFloor.push_back(runs[1].wallMs);
        decode.push_back(runs[2].wallMs);
        decodeFloor.push_back(runs[3].wallMs);
    }
    // Medians keep one disturbed run from shifting the result. The ratio is taken between the
    // medians, not per iteration: 120 ms over a floor of 80 ms gives 1.5.
    state.counters["encode_ms"] = Median(encode);
    state.counters["encode_floor_ms"] = Median(encodeFloor);
    state.counters["encode_ratio"] = Median(encode) / Median(encodeFloor);
    state.counters["decode_ms"] = Median(decode);
    state.counters["decode_floor_ms"] = Median(decodeFloor);
    state.counters["decode_ratio"] = Median(decode) / Median(decodeFloor);
}

// The smallest key derivation libsodium allows: what is left is the cipher.
constexpr strong::KdfParams kLeastKdf { 1, 8 };
// Shared by the writes and the read, since decryption needs the password the data was encrypted
// with.
const QString kPassword = QStringLiteral("şifre");

void StrongEncrypt(benchmark::State& state)
{
    const QByteArray payload = RandomBytes(state.range(0));
    QByteArray out;
    // The payload plus a thousandth and 128 bytes for what the format adds: 65536 + 65 + 128 =
    // 65729.
    out.reserve(payload.size() + payload.size() / 1000 + 128);
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    for (auto _ : state) {
        output.seek(0);
        // The key derivation still runs in each turn, even at its least cost, so it weighs more on
        // the small payload's rate than on the large one's.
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
        // The status is tested in each turn, the content just once after the loop, as comparing it
        // would add to the time.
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
        // With an empty payload there is next to nothing to encrypt, which leaves the derivation
        // as the bulk of the time.
        strong::Write(output, QByteArray(), kPassword, strong::kDefaultKdf);
    }
}

// 65536 and 67108864 bytes, both multiples of four as RandomBytes needs.
constexpr int64_t kSmall = 64 << 10;
constexpr int64_t kLarge = 64 << 20;

} // namespace

BENCHMARK(Memcpy)->Arg(kSmall)->Arg(kLarge);
// The product gives four runs: each size from the stream and from memory.
BENCHMARK(Encode)->ArgsProduct({ { kSmall, kLarge }, { 0, 1 } });
BENCHMARK(Decode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(DecodeInMemory)->Arg(kSmall)->Arg(kLarge);
// A fixed count, since one iteration already starts four processes; 15 is odd, so each median can
// be a measured value.
BENCHMARK(WholeProcess)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(StrongEncrypt)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(StrongDecrypt)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(StrongKeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
