#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace rtf {

// Windows code page for an RTF \fcharset value; 0 when the charset leaves it
// to the document (\ansicpg).
int CodePageForCharset(int charset);

// Decodes bytes of a Windows code page. Single-byte pages the documents we
// meet use (1250-1258) go through a table; the rest through Qt's converters.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    int codePage() const { return m_codePage; }
    bool singleByte() const { return m_table != nullptr; }
    // Only valid when singleByte(). Bytes from 0x20 up map to characters
    // from U+0020 up.
    QChar Map(unsigned char byte) const { return (*m_table)[byte]; }
    void Append(QString& out, const char* bytes, qsizetype size) const;

private:
    int m_codePage;
    const std::array<QChar, 256>* m_table;
};

// Windows-1254 byte for a character, or -1 when the page does not hold it.
int Windows1254Byte(char16_t ch);

// Plain text in Windows-1254, a character a byte both ways. The few bytes the
// page leaves undefined stand for the C1 characters of their value, as
// Windows reads them, so that such a file is written back as it was read.
QString DecodeWindows1254Text(QByteArrayView bytes);
// Empty when the text holds a character the page cannot write.
std::optional<QByteArray> EncodeWindows1254Text(QStringView text);

} // namespace rtf
