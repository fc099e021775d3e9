#include "protected/strong.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Small parameters keep the tests fast; the defaults are for real files.
constexpr strong::KdfParams kQuick { 1, 8 };
const QString kPassword = QStringLiteral("Gizli şifre");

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
    const qsizetype chunks = GetParam() / (64 << 10) + 1;
    EXPECT_EQ(file.size(), strong::kHeaderSize + GetParam() + chunks * 17);
    QByteArray back;
    ASSERT_EQ(Decrypt(file, &back), strong::Result::Ok);
    EXPECT_EQ(back, payload);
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
    QByteArray payload(150000, 'x');
    QByteArray file = Encrypt(payload);
    GetParam().apply(file);
    QByteArray back = "leftover";
    EXPECT_EQ(Decrypt(file, &back), GetParam().result);
    EXPECT_TRUE(back.isEmpty());
}

void SetU32(QByteArray& file, qsizetype at, quint32 value)
{
    qToLittleEndian(value, file.data() + at);
}

constexpr qsizetype kFull = (64 << 10) + 17;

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
                const QByteArray a = f.mid(strong::kHeaderSize, kFull);
                const QByteArray b = f.mid(strong::kHeaderSize + kFull, kFull);
                f.replace(strong::kHeaderSize, kFull, b);
                f.replace(strong::kHeaderSize + kFull, kFull, a);
            },
            strong::Result::Refused },
        Damage { "ByteAppended", [](QByteArray& f) { f += 'x'; }, strong::Result::Refused },
        Damage { "CutInTheHeader", [](QByteArray& f) { f.truncate(30); }, strong::Result::Refused },
        Damage { "CutAfterTheHeader", [](QByteArray& f) { f.truncate(strong::kHeaderSize); },
            strong::Result::Refused },
        Damage { "CutInAChunk", [](QByteArray& f) { f.truncate(strong::kHeaderSize + 1000); },
            strong::Result::Refused }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Strong, WrongPasswordIsRefusedLikeDamage)
{
    QByteArray back;
    EXPECT_EQ(Decrypt(Encrypt("metin"), &back, QStringLiteral("yanlış")), strong::Result::Refused);
    EXPECT_TRUE(back.isEmpty());
}

TEST(Strong, LegacyFilesAreNotStrong)
{
    EXPECT_FALSE(strong::IsStrong("M>UQR=&8Q7&%N\r\n`\r\n"));
    EXPECT_FALSE(strong::IsStrong("\x89KPZ"));
}

} // namespace
