#include "protected/codec.h"

#include "platform/errors.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define YAZMIRA_SSSE3 1
#endif

namespace {

using Level = CodecInstructions;
std::atomic<Level> g_limit { Level::Avx512Vbmi };

constexpr int kChunk = 45; // payload bytes per data line
constexpr int kLineChars = 61; // length character + 60 data characters
constexpr int kLineBytes = kLineChars + 2;
constexpr int kLookAhead = 200; // how far the decoder looks for a line end
constexpr int kNoLfAdvance = 61; // how far it moves when it finds none
constexpr int kLinesPerBlock = 1456; // ~64 KiB of payload per read
constexpr qint64 kOutFlush = 64 * 1024;

constexpr char Alphabet(unsigned v)
{
    return v == 0 ? '`' : static_cast<char>(0x20 + v);
}

// Two output characters for every 12-bit value: one lookup per half group.
struct PairTable {
    std::array<std::uint16_t, 4096> pairs {};
    constexpr PairTable()
    {
        for (unsigned v = 0; v < 4096; ++v) {
            const auto hi = static_cast<unsigned char>(Alphabet(v >> 6));
            const auto lo = static_cast<unsigned char>(Alphabet(v & 0x3F));
            // Stored in memory order, whatever the host's byte order.
            pairs[v] = static_cast<std::uint16_t>(hi | (lo << 8));
        }
    }
};
constexpr PairTable kPairs;

inline void PutPair(char* out, unsigned v12)
{
    const std::uint16_t p = kPairs.pairs[v12];
    out[0] = static_cast<char>(p & 0xFF);
    out[1] = static_cast<char>(p >> 8);
}

// Returns the number of characters written (line end included).
inline int EncodeLine(const unsigned char* in, int n, char* out)
{
    char* o = out;
    *o++ = Alphabet(static_cast<unsigned>(n));
    int i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (unsigned { in[i] } << 16) | (unsigned { in[i + 1] } << 8) | in[i + 2];
        PutPair(o, v >> 12);
        PutPair(o + 2, v & 0xFFF);
        o += 4;
    }
    if (n - i == 1) {
        const unsigned b0 = in[i];
        *o++ = Alphabet(b0 >> 2);
        *o++ = Alphabet((b0 << 4) & 0x30);
    } else if (n - i == 2) {
        const unsigned b0 = in[i], b1 = in[i + 1];
        *o++ = Alphabet(b0 >> 2);
        *o++ = Alphabet(((b0 << 4) & 0x30) | (b1 >> 4));
        *o++ = Alphabet((b1 << 2) & 0x3C);
    }
    *o++ = '\r';
    *o++ = '\n';
    return static_cast<int>(o - out);
}

void WriteAll(QIODevice& output, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = output.write(data, size);
        if (written <= 0)
            throw YazmiraError(QCoreApplication::translate("Errors", "Stream write error"));
        data += written;
        size -= written;
    }
}

// Fills `buf` up to `want` bytes; fewer only at the end of the input.
qint64 ReadUpTo(QIODevice& input, char* buf, qint64 want)
{
    qint64 got = 0;
    while (got < want) {
        const qint64 r = input.read(buf + got, want - got);
        if (r < 0)
            throw YazmiraError(QCoreApplication::translate("Errors", "Stream read error"));
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

struct DecodeTable {
    std::array<std::uint8_t, 256> value {};
    constexpr DecodeTable()
    {
        for (unsigned c = 0; c < 256; ++c)
            value[c] = static_cast<std::uint8_t>((c - 32) & 0x3F);
    }
};
constexpr DecodeTable kDecode;

inline unsigned Val(unsigned char c)
{
    return kDecode.value[c];
}

// Decodes the data characters of one line; characters the line does not hold
// read as 0. Returns the number of bytes written.
inline int DecodeLine(const unsigned char* chars, int available, int n, unsigned char* out)
{
    const int full = n / 3;
    const int rest = n % 3;
    const int needed = full * 4 + (rest == 0 ? 0 : rest + 1);
    unsigned char* o = out;
    if (needed <= available) {
        const unsigned char* c = chars;
        for (int g = 0; g < full; ++g, c += 4) {
            const unsigned v = (Val(c[0]) << 18) | (Val(c[1]) << 12) | (Val(c[2]) << 6) | Val(c[3]);
            o[0] = static_cast<unsigned char>(v >> 16);
            o[1] = static_cast<unsigned char>(v >> 8);
            o[2] = static_cast<unsigned char>(v);
            o += 3;
        }
        if (rest != 0) {
            const unsigned d0 = Val(c[0]), d1 = Val(c[1]);
            *o++ = static_cast<unsigned char>((d0 << 2) | (d1 >> 4));
            if (rest == 2)
                *o++ = static_cast<unsigned char>((d1 << 4) | (Val(c[2]) >> 2));
        }
        return static_cast<int>(o - out);
    }
    // Short line: pad a local copy with zero values ("`") so nothing past
    // the line is read.
    std::array<unsigned char, 88> padded;
    padded.fill('`');
    std::memcpy(padded.data(), chars, static_cast<size_t>(available));
    return DecodeLine(padded.data(), needed, n, out);
}

#ifdef YAZMIRA_SSSE3
// Full lines (45 bytes, 60 characters) take the vector path: twelve bytes
// become sixteen characters per step, the last nine bytes go the scalar way.

__attribute__((target("ssse3"))) inline __m128i SixBitValues(__m128i in)
{
    in = _mm_shuffle_epi8(in, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
    const __m128i hi = _mm_mulhi_epu16(
        _mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i lo = _mm_mullo_epi16(
        _mm_and_si128(in, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    return _mm_or_si128(hi, lo);
}

// Reads 4 bytes past the line's 45.
__attribute__((target("ssse3"))) void EncodeFullLineSsse3(const unsigned char* in, char* out)
{
    out[0] = 'M';
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i backquoteExtra = _mm_set1_epi8(0x40);
    // The fourth step overlaps the third by a group: its first four
    // characters are written twice, alike.
    for (const int at : { 0, 12, 24, 33 }) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i values = SixBitValues(bytes);
        const __m128i zero = _mm_cmpeq_epi8(values, _mm_setzero_si128());
        const __m128i chars
            = _mm_add_epi8(_mm_add_epi8(values, space), _mm_and_si128(zero, backquoteExtra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + at / 3 * 4), chars);
    }
    out[61] = '\r';
    out[62] = '\n';
}

// Writes 45 bytes and 4 more that the caller overwrites or ignores.
__attribute__((target("ssse3"))) void DecodeFullLineSsse3(
    const unsigned char* chars, unsigned char* out)
{
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i mask = _mm_set1_epi8(0x3F);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // The last step overlaps the one before by a group, as in the encoder.
    for (const int at : { 0, 16, 32, 44 }) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        const __m128i values = _mm_and_si128(_mm_sub_epi8(c, space), mask);
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + at / 4 * 3), _mm_shuffle_epi8(words, order));
    }
}

// A whole line as the encoder writes it: "M", 60 characters, CR LF, and no
// LF before its end. Reads 63 bytes.
__attribute__((target("ssse3"))) inline bool IsWholeLine(const char* line)
{
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i found = _mm_setzero_si128();
    for (const int at : { 0, 16, 32, 45 }) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, lf));
    }
    return _mm_movemask_epi8(found) == 0 && line[0] == 'M' && line[61] == '\r' && line[62] == '\n';
}

// Whole lines one after another, at most `most` of them, are decoded in one
// loop: the next line's place is known before this one is read. Returns how
// many there were.
__attribute__((target("ssse3"))) qint64 DecodeWholeLinesSsse3(
    const char* line, qint64 most, unsigned char* out)
{
    qint64 done = 0;
    for (; done < most && IsWholeLine(line); ++done, line += kLineBytes, out += kChunk)
        DecodeFullLineSsse3(reinterpret_cast<const unsigned char*>(line) + 1, out);
    return done;
}

// The AVX-512 VBMI forms take a whole line in one step.

// Each group of three bytes b0 b1 b2 spread over a 32-bit lane as b1 b0 b2
// b1: one multishift then takes its four 6-bit values, in order.
struct SpreadIndex {
    std::array<char, 64> at {};
    constexpr SpreadIndex()
    {
        for (int g = 0; g < 16; ++g) {
            at[4 * g] = static_cast<char>(3 * g + 1);
            at[4 * g + 1] = static_cast<char>(3 * g);
            at[4 * g + 2] = static_cast<char>(3 * g + 2);
            at[4 * g + 3] = static_cast<char>(3 * g + 1);
        }
    }
};
constexpr SpreadIndex kSpread;

struct AlphabetTable {
    std::array<char, 64> chars {};
    constexpr AlphabetTable()
    {
        for (unsigned v = 0; v < 64; ++v)
            chars[v] = Alphabet(v);
    }
};
constexpr AlphabetTable kAlphabet;

// The three bytes of each 24-bit lane, high first.
struct GatherIndex {
    std::array<char, 64> at {};
    constexpr GatherIndex()
    {
        for (int k = 0; k < 48; ++k)
            at[k] = static_cast<char>(4 * (k / 3) + 2 - k % 3);
    }
};
constexpr GatherIndex kGather;

constexpr __mmask64 kPayloadMask = (__mmask64 { 1 } << kChunk) - 1;
constexpr __mmask64 kCharsMask = (__mmask64 { 1 } << (kLineChars - 1)) - 1;

#define YAZMIRA_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC 12 takes the undefined pass-through inside its permute intrinsics for
// a variable used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

YAZMIRA_VBMI void EncodeFullLinesVbmi(const unsigned char* in, qint64 lines, char* out)
{
    const __m512i spread = _mm512_loadu_si512(kSpread.at.data());
    const __m512i shifts = _mm512_set1_epi64(0x3036242a1016040a); // bits 10, 4, 22, 16 of each lane
    const __m512i alphabet = _mm512_loadu_si512(kAlphabet.chars.data());
    for (; lines > 0; --lines, in += kChunk, out += kLineBytes) {
        _mm_prefetch(reinterpret_cast<const char*>(in) + 1024, _MM_HINT_T0);
        const __m512i bytes = _mm512_maskz_loadu_epi8(kPayloadMask, in);
        const __m512i values
            = _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(spread, bytes));
        out[0] = 'M';
        _mm512_mask_storeu_epi8(out + 1, kCharsMask, _mm512_permutexvar_epi8(values, alphabet));
        out[61] = '\r';
        out[62] = '\n';
    }
}

YAZMIRA_VBMI void DecodeFullLineVbmi(const unsigned char* chars, unsigned char* out)
{
    const __m512i c = _mm512_maskz_loadu_epi8(kCharsMask, chars);
    const __m512i values
        = _mm512_and_si512(_mm512_sub_epi8(c, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x3F));
    const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
    const __m512i lanes = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    const __m512i bytes = _mm512_permutexvar_epi8(_mm512_loadu_si512(kGather.at.data()), lanes);
    _mm512_mask_storeu_epi8(out, kPayloadMask, bytes);
}

YAZMIRA_VBMI qint64 DecodeWholeLinesVbmi(const char* line, qint64 most, unsigned char* out)
{
    qint64 done = 0;
    for (; done < most && IsWholeLine(line); ++done, line += kLineBytes, out += kChunk)
        DecodeFullLineVbmi(reinterpret_cast<const unsigned char*>(line) + 1, out);
    return done;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Level Detected()
{
    static const Level level
        = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")
        ? Level::Avx512Vbmi
        : __builtin_cpu_supports("ssse3") ? Level::Ssse3
                                          : Level::Scalar;
    return level;
}
#else
Level Detected()
{
    return Level::Scalar;
}
#endif

Level Usable()
{
    return std::min(Detected(), g_limit.load(std::memory_order_relaxed));
}

// Working buffers are kept per thread: allocating them for every call costs
// more than encoding a small document.
template <typename T>
T* Scratch(std::unique_ptr<T[]>& buffer, std::size_t& capacity, std::size_t size)
{
    if (capacity < size) {
        buffer = std::make_unique_for_overwrite<T[]>(size);
        capacity = size;
    }
    return buffer.get();
}

unsigned char* EncodeInput(std::size_t size)
{
    thread_local std::unique_ptr<unsigned char[]> buffer;
    thread_local std::size_t capacity = 0;
    return Scratch(buffer, capacity, size);
}

char* EncodeOutput(std::size_t size)
{
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t capacity = 0;
    return Scratch(buffer, capacity, size);
}

constexpr qint64 kOverread = 4; // how far the vector encoder reads past a line
constexpr qint64 kBlockPayload = qint64 { kChunk } * kLinesPerBlock;
constexpr qint64 kBlockOut = qint64 { kLineBytes } * kLinesPerBlock + 3;

// Encodes `size` bytes as lines; `readable` bytes from `in` may be read.
char* EncodeLines(const unsigned char* in, qint64 size, qint64 readable, char* out)
{
    qint64 i = 0;
#ifdef YAZMIRA_SSSE3
    switch (Usable()) {
    case Level::Avx512Vbmi: {
        const qint64 lines = size / kChunk;
        EncodeFullLinesVbmi(in, lines, out);
        i = lines * kChunk;
        out += lines * kLineBytes;
        break;
    }
    case Level::Ssse3:
        for (; i + kChunk <= size && i + kChunk + kOverread <= readable; i += kChunk) {
            EncodeFullLineSsse3(in + i, out);
            out += kLineBytes;
        }
        break;
    case Level::Scalar:
        break;
    }
#endif
    for (; i < size; i += kChunk)
        out += EncodeLine(in + i, static_cast<int>(std::min<qint64>(kChunk, size - i)), out);
    return out;
}

// Writes one block of lines; one shorter than a whole block is the last and
// closes the body. Returns whether it was the last.
bool WriteBlock(const unsigned char* in, qint64 size, qint64 readable, QIODevice& output)
{
    char* out = EncodeOutput(kBlockOut);
    char* o = EncodeLines(in, size, readable, out);
    const bool last = size < kBlockPayload;
    if (last) {
        *o++ = '`';
        *o++ = '\r';
        *o++ = '\n';
    }
    WriteAll(output, out, o - out);
    return last;
}

void Rewind(QIODevice& output)
{
    if (!output.isSequential() && !output.seek(0))
        throw YazmiraError(QCoreApplication::translate("Errors", "Stream write error"));
}

constexpr qint64 kLineRoom = 64; // the most one line writes, vector overrun included

struct LineReader {
    qint64 pos = 0; // may pass the end after a line without LF near it
    bool discardNext = false;
    bool overtaken = false; // decoding in place met a line whose output would pass it
};

// Decodes the lines of `buf` from the reader's position while a whole
// look-ahead window lies ahead (or the input ends at `end`) and `out` has
// room for another line. Returns the number of bytes written.
// `inPlace`: `out` is `buf` itself. Every line is read before its bytes are
// written, from front to back, so output that stays at or behind the next
// line's start never meets what is still to be read. A line that would pass
// it is left unread, with `overtaken` set.
qint64 DecodeLines(const char* buf, qint64 end, bool eof, LineReader& reader, unsigned char* out,
    qint64 room, bool inPlace = false)
{
    unsigned char* o = out;
    const Level level = Usable();
    while (reader.pos < end && (eof || end - reader.pos >= kLookAhead)
        && room - (o - out) >= kLineRoom) {
        const qint64 lineStart = reader.pos;
        const char* line = buf + reader.pos;
#ifdef YAZMIRA_SSSE3
        if (level != Level::Scalar && !reader.discardNext) {
            // As many as keep a look-ahead window before them (or lie
            // whole before the end of the input) and fit the room left.
            const qint64 left = end - reader.pos;
            const qint64 most
                = std::min(eof ? left / kLineBytes : (left - kLookAhead) / kLineBytes + 1,
                    (room - (o - out) - kLineRoom) / kChunk + 1);
            const qint64 lines = level == Level::Avx512Vbmi ? DecodeWholeLinesVbmi(line, most, o)
                                                            : DecodeWholeLinesSsse3(line, most, o);
            reader.pos += lines * kLineBytes;
            o += lines * kChunk;
            if (lines > 0)
                continue;
        }
#endif
        const qint64 window = std::min<qint64>(kLookAhead, end - reader.pos);
        const auto* lf
            = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(window)));
        qint64 lineLen;
        if (lf != nullptr) {
            lineLen = lf - line;
            reader.pos += lineLen + 1;
            if (lineLen > 0 && line[lineLen - 1] == '\r')
                --lineLen;
        } else {
            lineLen = window;
            reader.pos += kNoLfAdvance;
        }

        if (reader.discardNext) {
            reader.discardNext = false;
            continue;
        }
        if (lineLen <= 2)
            continue;
        const auto* chars = reinterpret_cast<const unsigned char*>(line);
        const int n = static_cast<int>(Val(chars[0]));
        if (n == 0) {
            reader.discardNext = true;
            continue;
        }
        // (After a line without LF the position may lie past the end.)
        if (inPlace
            && o + n + kOverread
                > reinterpret_cast<const unsigned char*>(buf) + std::min(reader.pos, end)) {
            reader.pos = lineStart;
            reader.overtaken = true;
            break;
        }
#ifdef YAZMIRA_SSSE3
        if (n == kChunk && lineLen >= kLineChars && level != Level::Scalar) {
            if (level == Level::Avx512Vbmi)
                DecodeFullLineVbmi(chars + 1, o);
            else
                DecodeFullLineSsse3(chars + 1, o);
            o += kChunk;
            continue;
        }
#endif
        o += DecodeLine(chars + 1, static_cast<int>(lineLen - 1), n, o);
    }
    return o - out;
}

} // namespace

void UuEncodeBody(QIODevice& input, QIODevice& output)
{
    if (!input.isSequential() && !input.seek(0))
        throw YazmiraError(QCoreApplication::translate("Errors", "Stream read error"));
    unsigned char* in = EncodeInput(kBlockPayload + kOverread);
    for (;;) {
        const qint64 got = ReadUpTo(input, reinterpret_cast<char*>(in), kBlockPayload);
        if (WriteBlock(in, got, kBlockPayload + kOverread, output))
            break;
    }
    Rewind(output);
}

void UuEncodeBody(QByteArrayView payload, QIODevice& output)
{
    const auto* in = reinterpret_cast<const unsigned char*>(payload.data());
    for (qint64 at = 0;; at += kBlockPayload) {
        const qint64 left = payload.size() - at;
        if (WriteBlock(in + at, std::min(kBlockPayload, left), left, output))
            break;
    }
    Rewind(output);
}

void UuDecodeBody(QIODevice& input, QIODevice& output)
{
    constexpr qint64 inCap = 256 * 1024;
    constexpr qint64 outCap = kOutFlush + kLineRoom;
    char* buf = EncodeOutput(inCap); // the two directions share the buffers
    unsigned char* out = EncodeInput(outCap);
    qint64 outLen = 0;
    LineReader reader;
    qint64 end = 0;
    bool eof = false;
    for (;;) {
        if (!eof && end - reader.pos < kLookAhead) {
            const qint64 keep = std::max<qint64>(0, end - reader.pos);
            if (keep > 0)
                std::memmove(buf, buf + reader.pos, static_cast<size_t>(keep));
            reader.pos = 0;
            end = keep;
            end += ReadUpTo(input, buf + end, inCap - end);
            eof = end < inCap;
        }
        outLen += DecodeLines(buf, end, eof, reader, out + outLen, outCap - outLen);
        if (outLen >= kOutFlush) {
            WriteAll(output, reinterpret_cast<const char*>(out), outLen);
            outLen = 0;
        }
        if (eof && reader.pos >= end)
            break;
    }
    WriteAll(output, reinterpret_cast<const char*>(out), outLen);
}

QByteArray UuDecodeBody(QByteArray encoded)
{
    // Decoded where it lies: in a whole body each line gives 45 bytes for 63,
    // and a new array of tens of megabytes costs more than the decoding.
    const qint64 size = encoded.size();
    auto* data = reinterpret_cast<unsigned char*>(encoded.data());
    LineReader reader;
    qint64 length
        = DecodeLines(encoded.constData(), size, true, reader, data, size + kLineRoom, true);
    if (!reader.overtaken) {
        encoded.truncate(length);
        return encoded;
    }
    // A damaged line gives more than it takes: the rest goes to an array of
    // its own.
    QByteArray out(reinterpret_cast<const char*>(data), length);
    out.resize(length + (size - reader.pos) / kLineBytes * kChunk + 2 * kLineRoom);
    while (reader.pos < size) {
        if (out.size() - length < 2 * kLineRoom)
            out.resize(out.size() + out.size() / 2);
        length += DecodeLines(encoded.constData(), size, true, reader,
            reinterpret_cast<unsigned char*>(out.data()) + length, out.size() - length);
    }
    out.resize(length);
    return out;
}

void LimitCodecInstructions(CodecInstructions most)
{
    g_limit.store(most, std::memory_order_relaxed);
}
