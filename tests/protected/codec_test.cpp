#include "codec_support.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QByteArray Encode(const QByteArray& payload)
{
    return EncodeBytes(payload);
}
QByteArray Decode(const QByteArray& encoded)
{
    return DecodeBytes(encoded);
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
        DecodeCase { "SpaceReadsAsZero", "#    \r\n", QByteArray(3, '\0') },
        // A zero length yields nothing and discards the line after it.
        DecodeCase { "ZeroLengthDiscardsTheNextLine", "`xx\r\n#86)C\r\n!80\r\n", "a" },
        DecodeCase { "LastLineWithoutLineEnd", "#86)C", "abc" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, LineWithoutLfInTheLookAheadAdvancesSixtyOneBytes)
{
    // 250 bytes with no LF: the window is the first 200 bytes, decoded as one
    // line, and the next line starts 61 bytes on.
    QByteArray in = "#86)C" + QByteArray(56, 'x') + "!80" + QByteArray(186, 'y');
    EXPECT_EQ(Decode(in).left(4), "abca");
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
