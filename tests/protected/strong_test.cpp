/*
 * Checks the password-protected file format end to end: payloads are encrypted into memory, the
 * bytes are measured, damaged or cut, and then read back. Encrypt and Decrypt carry the path from
 * payload to file and back, with the quick derivation parameters given on the writing side alone;
 * the reader has to find them in the file's header. The parameterised fixtures vary one thing at a
 * time: payload length, kind of damage or cutting point. A refused read has to leave the output
 * empty as well as return the right result.
 */
#include "protected/strong.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Small parameters keep the tests fast; the defaults are for real files.
constexpr strong::KdfParams kQuick { 1, 8 };
const QString kPassword = QStringLiteral("Gizli şifre");

// The buffer writes into `file` through the pointer, so it must be open before strong::Write runs,
// and the bytes are there once that call returns.
QByteArray Encrypt(const QByteArray& payload, const QString& password = kPassword)
{
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    strong::Write(out, payload, password, kQuick);
    return file;
}

strong::Result Decrypt(
    const QByteArray& file, QByteArray* payload, const QString& password = kPassword)
{
    return strong::Read(file, password, payload);
}

class StrongRoundTrip : public ::testing::TestWithParam<qsizetype> { };

TEST_P(StrongRoundTrip, GivesBackThePayloadAndHidesIt)
{
    QByteArray payload;
    for (qsizetype i = 0; i < GetParam(); ++i)
        payload += char('a' + i % 23);
    const QByteArray file = Encrypt(payload);
    EXPECT_TRUE(strong::IsStrong(file));
    // A length that is an exact multiple of 64 KiB still gets one more, empty chunk: 65535 bytes
    // make 1 chunk, 65536 make 2, and 200000 make 3 + 1 = 4, which adds 4 * 17 = 68 bytes to the
    // file. An empty payload has 1 chunk too.
    const qsizetype chunks = GetParam() / (64 << 10) + 1;
    EXPECT_EQ(file.size(), strong::kHeaderSize + GetParam() + chunks * 17);
    QByteArray back;
    ASSERT_EQ(Decrypt(file, &back), strong::Result::Ok);
    EXPECT_EQ(back, payload);
    // Shorter payloads are left out: an empty needle is found in any array, and a single byte can
    // turn up in ciphertext by chance.
    if (payload.size() >= 16) {
        EXPECT_FALSE(file.contains(payload.left(16)));
    }
    EXPECT_FALSE(file.contains(kPassword.toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Strong, StrongRoundTrip,
    ::testing::Values(0, 1, 1000, (64 << 10) - 1, 64 << 10, (64 << 10) + 1, 200000));

TEST(Strong, TurkishPasswordIsNormalised)
{
    const QByteArray file = Encrypt("metin", QStringLiteral("şifre"));
    QByteArray back;
    // The same password typed with a combining cedilla.
    EXPECT_EQ(Decrypt(file, &back, QStringLiteral("s\u0327ifre")), strong::Result::Ok);
    EXPECT_EQ(back, "metin");
    // `back` still holds "metin" from the read above, so finding it empty afterwards shows that
    // the refused read cleared it.
    EXPECT_EQ(Decrypt(file, &back, QStringLiteral("sifre")), strong::Result::Refused);
    EXPECT_TRUE(back.isEmpty());
}

// Every kind of damage is refused and gives nothing back.
struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    strong::Result result;
};

class StrongDamage : public ::testing::TestWithParam<Damage> { };

TEST_P(StrongDamage, IsRefused)
{
    // 150000 bytes make two full chunks of 65536 and a last one of 18928; the cases that drop or
    // swap chunks rely on this.
    QByteArray payload(150000, 'x');
    QByteArray file = Encrypt(payload);
    GetParam().apply(file);
    QByteArray back = "leftover";
    EXPECT_EQ(Decrypt(file, &back), GetParam().result);
    EXPECT_TRUE(back.isEmpty());
}

// Overwrites four bytes in place and keeps the size; `at` + 4 must not go past the end.
void SetU32(QByteArray& file, qsizetype at, quint32 value)
{
    qToLittleEndian(value, file.data() + at);
}

constexpr qsizetype kFull = (64 << 10) + 17;

// The offsets follow the header: version at 8, KDF at 9, passes at 10, memory in KiB at 14, salt
// from 18, stream header from 34, first chunk from 58. A value out of range gives Unsupported, as
// with (2 << 20) + 1 = 2097153 KiB, just over 2 GiB. Two passes are within range but lead to
// another key, so that case is Refused like a wrong password.
INSTANTIATE_TEST_SUITE_P(Strong, StrongDamage,
    ::testing::Values(
        Damage { "Version", [](QByteArray& f) { f[8] = 3; }, strong::Result::Unsupported },
        Damage { "Kdf", [](QByteArray& f) { f[9] = 2; }, strong::Result::Unsupported },
        Damage { "TooManyPasses", [](QByteArray& f) { SetU32(f, 10, 17); },
            strong::Result::Unsupported },
        Damage { "TooMuchMemory", [](QByteArray& f) { SetU32(f, 14, (2u << 20) + 1); },
            strong::Result::Unsupported },
        Damage { "TooLittleMemory", [](QByteArray& f) { SetU32(f, 14, 1); },
            strong::Result::Unsupported },
        Damage { "OtherPasses", [](QByteArray& f) { SetU32(f, 10, 2); }, strong::Result::Refused },
        Damage { "Salt", [](QByteArray& f) { f[20] = char(f[20] ^ 1); }, strong::Result::Refused },
        Damage { "StreamHeader", [](QByteArray& f) { f[40] = char(f[40] ^ 1); },
            strong::Result::Refused },
        Damage { "Ciphertext", [](QByteArray& f) { f[100] = char(f[100] ^ 1); },
            strong::Result::Refused },
        Damage { "LastTag", [](QByteArray& f) { f[f.size() - 1] = char(f[f.size() - 1] ^ 1); },
            strong::Result::Refused },
        Damage { "LastChunkDropped",
            [](QByteArray& f) { f.truncate(strong::kHeaderSize + 2 * kFull); },
            strong::Result::Refused },
        Damage { "ChunksSwapped",
            [](QByteArray& f) {
                // Both chunks are copied out before either is overwritten, and their equal lengths
                // keep the second offset valid after the first replace. The chunks stay whole;
                // just their order is wrong.
                const QByteArray a = f.mid(strong::kHeaderSize, kFull);
                const QByteArray b = f.mid(strong::kHeaderSize + kFull, kFull);
                f.replace(strong::kHeaderSize, kFull, b);
                f.replace(strong::kHeaderSize + kFull, kFull, a);
            },
            strong::Result::Refused },
        Damage { "ByteAppended", [](QByteArray& f) { f += 'x'; }, strong::Result::Refused },
        Damage { "CutInAChunk", [](QByteArray& f) { f.truncate(strong::kHeaderSize + 1000); },
            strong::Result::Refused }),
    [](const auto& info) { return std::string(info.param.name); });

// Cut at each field's end: magic, version, KDF, passes, memory, salt, stream
// header, first chunk, and one byte short of the whole.
class StrongCut : public ::testing::TestWithParam<qsizetype> { };

TEST_P(StrongCut, IsRefused)
{
    QByteArray file = Encrypt(QByteArray(100000, 'x'));
    // A negative parameter counts from the end: 100000 bytes make two chunks and a file of 58 +
    // 100000 + 34 = 100092 bytes, so -1 leaves 100091.
    file.truncate(GetParam() < 0 ? file.size() + GetParam() : GetParam());
    QByteArray back;
    EXPECT_EQ(Decrypt(file, &back), strong::Result::Refused);
    EXPECT_TRUE(back.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Strong, StrongCut, ::testing::Values(0, 8, 9, 10, 14, 18, 34, 58, 58 + kFull, -1));

TEST(Strong, WrongPasswordIsRefusedLikeDamage)
{
    QByteArray back;
    EXPECT_EQ(Decrypt(Encrypt("metin"), &back, QStringLiteral("yanlış")), strong::Result::Refused);
    EXPECT_TRUE(back.isEmpty());
}

// Made once with libsodium's calls alone (fixtures/make-strong-v2.c): files
// written by earlier versions of this program keep opening.
TEST(Strong, ReadsTheReferenceFile)
{
    QFile fixture(QStringLiteral(YAZMIRA_FIXTURES "/strong-v2.kpz"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray file = fixture.readAll();
    EXPECT_EQ(strong::CheckHeader(file), strong::Result::Ok);
    QByteArray back;
    ASSERT_EQ(Decrypt(file, &back, QStringLiteral("Gizli şifre")), strong::Result::Ok);
    EXPECT_EQ(back, "{\\rtf1\\ansi\\ansicpg1254 Gizli not: \\'e7ok \\'f6nemli\\par}");
    EXPECT_EQ(Decrypt(file, &back, QStringLiteral("Gizli sifre")), strong::Result::Refused);
}

TEST(Strong, LegacyFilesAreNotStrong)
{
    EXPECT_FALSE(strong::IsStrong("M>UQR=&8Q7&%N\r\n`\r\n"));
    // Four bytes, fewer than the eight of the magic, so the check has to cope with input that ends
    // early.
    EXPECT_FALSE(strong::IsStrong("\x89KPZ"));
}

} // namespace

namespace {

QByteArray EncryptWith(const strong::Key& key, const QByteArray& payload)
{
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    strong::WriteWithKey(out, payload, key);
    return file;
}

} // namespace

TEST(StrongKey, EachFileWrittenWithOneKeyOpensWithThePasswordAlone)
{
    int derivations = 0;
    // The hook captures a local by reference, so it must be taken off before the test returns. A
    // fatal assertion placed ahead of the reset would leave it dangling.
    strong::SetBeforeDerive([&derivations] { ++derivations; });
    const std::shared_ptr<const strong::Key> key = strong::Key::Derive(kPassword, kQuick);
    const QByteArray payloads[] { QByteArray(), QByteArray("kısa metin"),
        QByteArray(3 * (64 << 10), 'q') };
    QList<QByteArray> files;
    for (const QByteArray& payload : payloads)
        files << EncryptWith(*key, payload);
    strong::SetBeforeDerive({});
    EXPECT_EQ(derivations, 1);
    // The same key, but a stream of its own each: no two files alike.
    EXPECT_NE(EncryptWith(*key, payloads[1]), files[1]);
    for (qsizetype i = 0; i < files.size(); ++i) {
        QByteArray back;
        ASSERT_EQ(Decrypt(files[i], &back), strong::Result::Ok);
        EXPECT_EQ(back, payloads[i]);
        EXPECT_EQ(Decrypt(files[i], &back, QStringLiteral("gizli şifre")), strong::Result::Refused);
        EXPECT_EQ(strong::HeaderKdf(files[i])->memlimitKiB, kQuick.memlimitKiB);
        EXPECT_FALSE(files[i].contains(kPassword.toUtf8()));
    }
    EXPECT_FALSE(files[2].contains(QByteArray(32, 'q')));
}
