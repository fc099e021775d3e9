#include "protected/codec.h"

#include "platform/errors.h"

#include <QIODevice>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define YAZMIRA_SSSE3 1
#endif

namespace {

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
            throw YazmiraError(QStringLiteral("Stream write error"));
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
            throw YazmiraError(QStringLiteral("Stream read error"));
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

__attribute__((target("ssse3"))) int EncodeFullLineSsse3(const unsigned char* in, char* out)
{
    out[0] = 'M';
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i backquoteExtra = _mm_set1_epi8(0x40);
    for (int block = 0; block < 3; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + block * 12));
        const __m128i values = SixBitValues(bytes);
        const __m128i zero = _mm_cmpeq_epi8(values, _mm_setzero_si128());
        const __m128i chars
            = _mm_add_epi8(_mm_add_epi8(values, space), _mm_and_si128(zero, backquoteExtra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + block * 16), chars);
    }
    char* o = out + 49;
    for (int i = 36; i < 45; i += 3) {
        const unsigned v = (unsigned { in[i] } << 16) | (unsigned { in[i + 1] } << 8) | in[i + 2];
        PutPair(o, v >> 12);
        PutPair(o + 2, v & 0xFFF);
        o += 4;
    }
    o[0] = '\r';
    o[1] = '\n';
    return kLineBytes;
}

// Writes 45 bytes and up to 3 more that the caller overwrites or ignores.
__attribute__((target("ssse3"))) void DecodeFullLineSsse3(
    const unsigned char* chars, unsigned char* out)
{
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i mask = _mm_set1_epi8(0x3F);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    for (int block = 0; block < 3; ++block) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + block * 16));
        const __m128i values = _mm_and_si128(_mm_sub_epi8(c, space), mask);
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + block * 12), _mm_shuffle_epi8(words, order));
    }
    const unsigned char* c = chars + 48;
    unsigned char* o = out + 36;
    for (int g = 0; g < 3; ++g, c += 4, o += 3) {
        const unsigned v = (Val(c[0]) << 18) | (Val(c[1]) << 12) | (Val(c[2]) << 6) | Val(c[3]);
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
    }
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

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

} // namespace

void UuEncodeBody(QIODevice& input, QIODevice& output)
{
    if (!input.isSequential() && !input.seek(0))
        throw YazmiraError(QStringLiteral("Stream read error"));

    constexpr qint64 inCap = qint64 { kChunk } * kLinesPerBlock;
    constexpr qint64 outCap = qint64 { kLineBytes } * kLinesPerBlock + 3;
    unsigned char* in = EncodeInput(inCap);
    char* out = EncodeOutput(outCap);

    for (;;) {
        const qint64 got = ReadUpTo(input, reinterpret_cast<char*>(in), inCap);
        char* o = out;
        qint64 i = 0;
#ifdef YAZMIRA_SSSE3
        if (HasSsse3()) {
            for (; i + kChunk <= got; i += kChunk)
                o += EncodeFullLineSsse3(in + i, o);
        }
#endif
        for (; i < got; i += kChunk) {
            const int n = static_cast<int>(std::min<qint64>(kChunk, got - i));
            o += EncodeLine(in + i, n, o);
        }
        if (got < inCap) {
            *o++ = '`';
            *o++ = '\r';
            *o++ = '\n';
        }
        WriteAll(output, out, o - out);
        if (got < inCap)
            break;
    }
    if (!output.isSequential() && !output.seek(0))
        throw YazmiraError(QStringLiteral("Stream write error"));
}

void UuDecodeBody(QIODevice& input, QIODevice& output)
{
    constexpr qint64 inCap = 256 * 1024;
    constexpr qint64 outCap = kOutFlush + 64;
    char* buf = EncodeOutput(inCap); // the two directions share the buffers
    unsigned char* out = EncodeInput(outCap);
    qint64 outLen = 0;

    qint64 pos = 0; // may pass `end` after a line without LF near the end
    qint64 end = 0;
    bool eof = false;
    bool discardNext = false;

    for (;;) {
        if (!eof && end - pos < kLookAhead) {
            const qint64 keep = std::max<qint64>(0, end - pos);
            if (keep > 0)
                std::memmove(buf, buf + pos, static_cast<size_t>(keep));
            pos = 0;
            end = keep;
            const qint64 got = ReadUpTo(input, buf + end, inCap - end);
            end += got;
            eof = end < inCap;
        }
        if (pos >= end)
            break;

        const char* line = buf + pos;
        const qint64 window = std::min<qint64>(kLookAhead, end - pos);
        const void* lf = std::memchr(line, '\n', static_cast<size_t>(window));
        qint64 lineLen;
        if (lf != nullptr) {
            lineLen = static_cast<const char*>(lf) - line;
            pos += lineLen + 1;
            if (lineLen > 0 && line[lineLen - 1] == '\r')
                --lineLen;
        } else {
            lineLen = window;
            pos += kNoLfAdvance;
        }

        if (discardNext) {
            discardNext = false;
            continue;
        }
        if (lineLen <= 2)
            continue;
        const auto* chars = reinterpret_cast<const unsigned char*>(line);
        const int n = static_cast<int>(Val(chars[0]));
        if (n == 0) {
            discardNext = true;
            continue;
        }
#ifdef YAZMIRA_SSSE3
        if (n == kChunk && lineLen >= kLineChars && HasSsse3()) {
            DecodeFullLineSsse3(chars + 1, out + outLen);
            outLen += kChunk;
        } else
#endif
            outLen += DecodeLine(chars + 1, static_cast<int>(lineLen - 1), n, out + outLen);
        if (outLen >= kOutFlush) {
            WriteAll(output, reinterpret_cast<const char*>(out), outLen);
            outLen = 0;
        }
    }
    WriteAll(output, reinterpret_cast<const char*>(out), outLen);
}
