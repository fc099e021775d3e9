/*
 * Converts between bytes of legacy code pages and QString text. A charset number becomes a code
 * page number, and a CodePageDecoder built for that page turns bytes into characters. Pages 1250
 * to 1258 go through 256-entry tables, built once on first use and shared by all decoders; other
 * pages create a Qt converter on each call. The Windows-1254 functions work from that same shared
 * table, so encoding is the inverse of decoding.
 */
#include "platform/rtf/codepage.h"

#include <QStringDecoder>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace rtf {
namespace {

// The name is only a candidate: a number with no case of its own still yields one, so callers test
// isValid() and fall back to Latin-1.
QByteArray CodecName(int codePage)
{
    switch (codePage) {
    case 932:
        return QByteArrayLiteral("Shift_JIS");
    case 936:
        return QByteArrayLiteral("GBK");
    case 949:
        return QByteArrayLiteral("windows-949");
    case 950:
        return QByteArrayLiteral("Big5");
    case 874:
        return QByteArrayLiteral("windows-874");
    case 437:
        return QByteArrayLiteral("IBM437");
    case 850:
        return QByteArrayLiteral("IBM850");
    case 10000:
        return QByteArrayLiteral("macintosh");
    case 10006:
        return QByteArrayLiteral("x-mac-greek");
    case 10007:
        return QByteArrayLiteral("x-mac-cyrillic");
    case 10029:
        return QByteArrayLiteral("x-mac-centraleurroman");
    case 10081:
        return QByteArrayLiteral("x-mac-turkish");
    case 65001:
        return QByteArrayLiteral("UTF-8");
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

bool IsTablePage(int codePage)
{
    return codePage >= 1250 && codePage <= 1258;
}

// Null for pages outside 1250-1258. A table is never replaced once built, so decoders may hold the
// raw pointer.
const std::array<QChar, 256>* TableFor(int codePage)
{
    if (!IsTablePage(codePage))
        return nullptr;
    static std::array<std::unique_ptr<std::array<QChar, 256>>, 9> tables;
    // One flag per page: threads asking for the same page wait for a single build, while different
    // pages do not block each other.
    static std::once_flag once[9];
    const int slot = codePage - 1250;
    std::call_once(once[slot], [&] {
        auto table = std::make_unique<std::array<QChar, 256>>();
        QByteArray bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<char>(i);
        QStringDecoder decoder(CodecName(codePage).constData());
        QString text = decoder.isValid() ? decoder.decode(bytes) : QString();
        for (int i = 0; i < 256; ++i) {
            // Without a converter, or for bytes the page leaves undefined,
            // fall back to Latin-1 so every byte still yields a character.
            QChar ch = text.size() == 256 ? text.at(i) : QChar(i);
            // Readers take the bytes from 0x20 up as text without a look.
            if (i >= 0x20 && ch.unicode() < 0x20)
                ch = QChar(QChar::ReplacementCharacter);
            (*table)[i] = ch;
        }
        tables[slot] = std::move(table);
    });
    return tables[slot].get();
}

} // namespace

int CodePageForCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return 1252; // Symbol: keep the bytes as they are
    // The Mac's own: the Far Eastern ones are read by their Windows kin.
    case 77:
        return 10000;
    case 78:
        return 932;
    case 79:
        return 949;
    case 80:
        return 936;
    case 81:
        return 950;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

CodePageDecoder::CodePageDecoder(int codePage)
    : m_codePage(codePage)
    , m_table(TableFor(codePage))
{
}

// Adds to what `out` already holds. Without a table the converter is new on each call, so a
// multi-byte character split between two calls is not joined; callers must gather its bytes first.
void CodePageDecoder::Append(QString& out, const char* bytes, qsizetype size) const
{
    if (m_table != nullptr) {
        const qsizetype start = out.size();
        out.resize(start + size);
        // Taken after the resize, which may move the buffer.
        QChar* dst = out.data() + start;
        for (qsizetype i = 0; i < size; ++i)
            dst[i] = (*m_table)[static_cast<unsigned char>(bytes[i])];
        return;
    }
    QStringDecoder decoder(CodecName(m_codePage).constData());
    if (decoder.isValid())
        out += decoder.decode(QByteArrayView(bytes, size));
    else
        out += QString::fromLatin1(bytes, size);
}

int Windows1254Byte(char16_t ch)
{
    if (ch < 0x80)
        return ch;
    static const std::vector<std::int16_t> reverse = [] {
        // One entry for each possible char16_t, so the lookup needs no bounds check.
        std::vector<std::int16_t> map(0x10000, -1);
        const auto& table = *TableFor(1254);
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t u = table[b].unicode();
            // Undefined bytes decode to U+FFFD; they must not claim it.
            if (u != 0xFFFD && map[u] == -1)
                map[u] = static_cast<std::int16_t>(b);
        }
        return map;
    }();
    return reverse[ch];
}

QString DecodeWindows1254Text(QByteArrayView bytes)
{
    const auto& table = *TableFor(1254);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // A plain char may be signed: 0xD0 would otherwise index the table at -48.
        const auto b = static_cast<unsigned char>(byte);
        const QChar c = table[b];
        *out++ = c == QChar::ReplacementCharacter ? QChar(char16_t(b)) : c;
    }
    return text;
}

// Stops at the first character without a byte. Empty text gives an engaged, empty array, not
// nullopt. Surrogates are looked up singly and have no byte, so characters beyond U+FFFF fail.
std::optional<QByteArray> EncodeWindows1254Text(QStringView text)
{
    const auto& table = *TableFor(1254);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        int byte = Windows1254Byte(c.unicode());
        // The table check keeps a character from taking a byte that means another. With the page's
        // own table, U+00D0 has no byte, and 0xD0 decodes to U+011E, so the text is refused. The
        // 0x100 limit also keeps the index in range.
        if (byte < 0 && c.unicode() < 0x100 && table[c.unicode()] == QChar::ReplacementCharacter)
            byte = c.unicode(); // an undefined byte, read as itself
        if (byte < 0)
            return std::nullopt;
        *out++ = static_cast<char>(byte);
    }
    return bytes;
}

} // namespace rtf
