#include "codec_support.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// Every path, each instruction set with streams and with bytes in memory,
// must give the same; the plain one's result is returned.
template <typename Apply> QByteArray OnEveryPath(qsizetype size, Apply apply)
{
    QByteArray plain;
    for (const auto most :
        { CodecInstructions::Scalar, CodecInstructions::Ssse3, CodecInstructions::Avx512Vbmi }) {
        LimitCodecInstructions(most);
        const auto [streamed, inMemory] = apply();
        if (most == CodecInstructions::Scalar)
            plain = streamed;
        EXPECT_EQ(streamed, plain) << "size " << size << ", instructions " << int(most);
        EXPECT_EQ(inMemory, plain) << "size " << size << ", instructions " << int(most);
    }
    return plain;
}

QByteArray Encode(const QByteArray& payload)
{
    return OnEveryPath(payload.size(), [&payload] {
        QByteArray inMemory;
        QBuffer output(&inMemory);
        output.open(QIODevice::WriteOnly);
        UuEncodeBody(QByteArrayView(payload), output);
        return std::pair { EncodeBytes(payload), inMemory };
    });
}
QByteArray Decode(const QByteArray& encoded)
{
    return OnEveryPath(encoded.size(), [&encoded] {
        return std::pair { DecodeBytes(encoded), UuDecodeBody(encoded) };
    });
}

struct EncodeCase {
    const char* name;
    QByteArray payload;
    QByteArray encoded;
};

class EncodeLayout : public ::testing::TestWithParam<EncodeCase> { };

TEST_P(EncodeLayout, WritesTheBodyLayout)
{
    EXPECT_EQ(Encode(GetParam().payload), GetParam().encoded);
}

TEST_P(EncodeLayout, DecodesBack)
{
    EXPECT_EQ(Decode(GetParam().encoded), GetParam().payload);
}

QByteArray Repeat(char c, int n)
{
    return QByteArray(n, c);
}

INSTANTIATE_TEST_SUITE_P(Codec, EncodeLayout,
    ::testing::Values(EncodeCase { "Empty", QByteArray(), "`\r\n" },
        EncodeCase { "ThreeBytes", "abc", "#86)C\r\n`\r\n" },
        EncodeCase { "OneByte", "a", "!80\r\n`\r\n" },
        EncodeCase { "TwoBytes", "ab", "\"86(\r\n`\r\n" },
        // Zero values are written as backquotes, never spaces.
        EncodeCase { "ZeroBytes", QByteArray(3, '\0'), "#````\r\n`\r\n" },
        EncodeCase { "FullLine", Repeat('\0', 45), "M" + Repeat('`', 60) + "\r\n`\r\n" },
        EncodeCase {
            "FullLinePlusOne", Repeat('\0', 46), "M" + Repeat('`', 60) + "\r\n!``\r\n`\r\n" },
        EncodeCase { "HighBytes", "\xff\xfe\xfd", "#__[]\r\n`\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, LineLengthsFollowThePayload)
{
    const QByteArray encoded = Encode(QByteArray(45 * 3 + 2, 'x'));
    const QList<QByteArray> lines = encoded.split('\n');
    ASSERT_EQ(lines.size(), 6); // 4 data lines, terminator, nothing after the last LF
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].size(), 62) << i; // 61 characters + CR
        EXPECT_EQ(lines[i].front(), 'M');
    }
    EXPECT_EQ(lines[3], "\">'@\r");
    EXPECT_EQ(lines[4], "`\r");
    EXPECT_TRUE(lines[5].isEmpty());
}

TEST(Codec, RandomPayloadsRoundTrip)
{
    QRandomGenerator random(20031);
    for (int round = 0; round < 200; ++round) {
        const int size = round < 100 ? round : static_cast<int>(random.bounded(10001));
        QByteArray payload(size, Qt::Uninitialized);
        for (char& c : payload)
            c = static_cast<char>(random.bounded(256));
        ASSERT_EQ(Decode(Encode(payload)), payload) << "size " << size;
    }
}

// The layout written out the slow way, one character at a time.
QByteArray ReferenceEncode(const QByteArray& payload)
{
    auto alphabet = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(0x20 + v); };
    QByteArray out;
    for (qsizetype at = 0; at < payload.size(); at += 45) {
        const QByteArray chunk = payload.mid(at, 45);
        out += alphabet(static_cast<unsigned>(chunk.size()));
        for (qsizetype i = 0; i < chunk.size(); i += 3) {
            const unsigned b0 = static_cast<unsigned char>(chunk[i]);
            const unsigned b1 = i + 1 < chunk.size() ? static_cast<unsigned char>(chunk[i + 1]) : 0;
            const unsigned b2 = i + 2 < chunk.size() ? static_cast<unsigned char>(chunk[i + 2]) : 0;
            const qsizetype left = chunk.size() - i;
            out += alphabet(b0 >> 2);
            out += alphabet(((b0 << 4) & 0x30) | (b1 >> 4));
            if (left >= 2)
                out += alphabet(((b1 << 2) & 0x3C) | (b2 >> 6));
            if (left >= 3)
                out += alphabet(b2 & 0x3F);
        }
        out += "\r\n";
    }
    return out + "`\r\n";
}

TEST(Codec, MatchesTheLayoutCharacterForCharacter)
{
    QRandomGenerator random(45);
    for (const int size : { 44, 45, 46, 90, 134, 135, 136, 4500, 65520, 65521, 100003 }) {
        QByteArray payload(size, Qt::Uninitialized);
        for (char& c : payload)
            c = static_cast<char>(random.bounded(256));
        ASSERT_EQ(Encode(payload), ReferenceEncode(payload)) << "size " << size;
    }
}

TEST(Codec, LargePayloadCrossesReadBlocksIntact)
{
    QByteArray payload(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& c : payload)
        c = static_cast<char>(random.bounded(256));
    EXPECT_EQ(Decode(Encode(payload)), payload);
}

TEST(Codec, EncodingReadsTheInputFromItsStart)
{
    QByteArray in = "abc";
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    input.seek(2);
    QByteArray out = "keep";
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    output.seek(4);
    UuEncodeBody(input, output);
    EXPECT_EQ(out, "keep#86)C\r\n`\r\n");
    EXPECT_EQ(output.pos(), 0);
}

TEST(Codec, DecodingStartsAtTheCurrentPosition)
{
    QByteArray in = "junk\r\n#86)C\r\n`\r\n";
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    input.seek(6);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    UuDecodeBody(input, output);
    EXPECT_EQ(out, "abc");
}

struct DecodeCase {
    const char* name;
    QByteArray encoded;
    QByteArray decoded;
};

class DecodeQuirks : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeQuirks, Decodes)
{
    EXPECT_EQ(Decode(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Codec, DecodeQuirks,
    ::testing::Values(DecodeCase { "EmptyFile", QByteArray(), QByteArray() },
        DecodeCase { "LfOnlyLosesOnlyTheLf", "#86)C\n!80\n`\n", "abca" },
        DecodeCase { "MixedLineEnds", "#86)C\r\n!80\n`\r\n", "abca" },
        DecodeCase { "ShortLinesAreSkipped", "ab\r\n#86)C\r\n\r\n", "abc" },
        DecodeCase { "LinesAfterTheTerminatorStillDecode", "`\r\n#86)C\r\n", "abc" },
        // The length character claims 45 bytes; the missing characters count as 0.
        DecodeCase { "ShortDataLineReadsNothingPastItsEnd", "M86)C\r\n",
            QByteArray("abc") + QByteArray(42, '\0') },
        // ... and gives more than it takes: the lines after it decode intact.
        DecodeCase { "ShortDataLineThenMore", "M86)C\r\n#86)C\r\n",
            QByteArray("abc") + QByteArray(42, '\0') + "abc" },
        DecodeCase { "SpaceReadsAsZero", "#    \r\n", QByteArray(3, '\0') },
        // A zero length yields nothing and discards the line after it.
        DecodeCase { "ZeroLengthDiscardsTheNextLine", "`xx\r\n#86)C\r\n!80\r\n", "a" },
        DecodeCase { "LastLineWithoutLineEnd", "#86)C", "abc" },
        DecodeCase {
            "ShortLastLineWithoutLineEnd", "M86)C", QByteArray("abc") + QByteArray(42, '\0') }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, LineWithoutLfInTheLookAheadAdvancesSixtyOneBytes)
{
    // 250 bytes with no LF: the window is the first 200 bytes, decoded as one
    // line, and the next line starts 61 bytes on.
    QByteArray in = "#86)C" + QByteArray(56, 'x') + "!80" + QByteArray(186, 'y');
    EXPECT_EQ(Decode(in).left(4), "abca");
}

// The decoder's reading of lines, written out the slow way: the first LF
// within 200 bytes ends a line (a CR before it dropped), without one the 200
// bytes are the line and the next starts 61 bytes on; lines of up to two
// characters are skipped, a zero length skips the line after it, and the
// characters a line lacks read as zero.
QByteArray ReferenceDecode(const QByteArray& in)
{
    const auto value
        = [](char c) { return (static_cast<unsigned>(static_cast<unsigned char>(c)) - 32) & 0x3F; };
    QByteArray out;
    qsizetype pos = 0;
    bool discard = false;
    while (pos < in.size()) {
        const qsizetype window = std::min<qsizetype>(200, in.size() - pos);
        const qsizetype lf = in.indexOf('\n', pos);
        QByteArray line;
        if (lf >= 0 && lf < pos + window) {
            line = in.mid(pos, lf - pos);
            pos = lf + 1;
            if (line.endsWith('\r'))
                line.chop(1);
        } else {
            line = in.mid(pos, window);
            pos += 61;
        }
        if (std::exchange(discard, false) || line.size() <= 2)
            continue;
        const unsigned n = value(line[0]);
        discard = n == 0;
        for (unsigned i = 0; i < n; ++i) {
            const qsizetype group = 1 + i / 3 * 4;
            unsigned v = 0;
            for (qsizetype c = group; c < group + 4; ++c)
                v = (v << 6) | (c < line.size() ? value(line[c]) : 0);
            out += static_cast<char>(v >> (16 - 8 * (i % 3)));
        }
    }
    return out;
}

// Damaged bodies: good lines, short and long ones, stray line ends, lines
// far longer than the look-ahead, of every size up to past the stream
// form's read block.
TEST(Codec, DecodesDamageAsTheLineRulesSay)
{
    QRandomGenerator random(1254);
    const QByteArray good = Encode(QByteArray(4500, 'q'));
    for (int round = 0; round < 300; ++round) {
        QByteArray in;
        const qsizetype size = round < 290 ? random.bounded(3000) : 300000 + random.bounded(300000);
        while (in.size() < size) {
            switch (random.bounded(6)) {
            case 0: // a good stretch, cut anywhere
                in += good.mid(random.bounded(good.size()), random.bounded(good.size()));
                break;
            case 1: // a full-length line, maybe with a line end inside
            {
                QByteArray line = "M" + QByteArray(60, '!' + char(random.bounded(64))) + "\r\n";
                if (random.bounded(3) == 0)
                    line[random.bounded(line.size())] = '\n';
                in += line;
                break;
            }
            case 2: // noise
                for (int i = random.bounded(300); i > 0; --i)
                    in += static_cast<char>(random.bounded(256));
                break;
            case 3:
                in += random.bounded(2) == 0 ? "\r\n" : "\n";
                break;
            case 4: // a zero length
                in += "`\r\n";
                break;
            default: // a line of any claimed length, short of characters
                in += static_cast<char>(' ' + random.bounded(64));
                in += QByteArray(random.bounded(70), 'A' + char(random.bounded(26)));
                in += "\r\n";
            }
        }
        ASSERT_EQ(Decode(in), ReferenceDecode(in)) << "round " << round;
    }
}

// A device that fails every read or write.
class BrokenDevice : public QIODevice {
public:
    BrokenDevice() { open(QIODevice::ReadWrite); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(Codec, StreamFailuresThrow)
{
    BrokenDevice broken;
    QByteArray data = "#86)C\r\n";
    QBuffer good(&data);
    good.open(QIODevice::ReadWrite);
    EXPECT_THROW(UuEncodeBody(broken, good), std::runtime_error);
    good.seek(0);
    EXPECT_THROW(UuDecodeBody(broken, good), std::runtime_error);
    good.seek(0);
    EXPECT_THROW(UuEncodeBody(good, broken), std::runtime_error);
    good.seek(0);
    EXPECT_THROW(UuDecodeBody(good, broken), std::runtime_error);
}

} // namespace
