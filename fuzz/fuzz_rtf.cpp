// Reads arbitrary bytes as RTF; what it reads must write and read back to the
// same text.
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QDebug>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    if (!rtf::Read(bytes, doc))
        return 0;
    QTextDocument back;
    if (!rtf::Read(rtf::Write(doc), back))
        std::abort();
    if (back.toRawText() != doc.toRawText()) {
        qWarning("read:    %s", doc.toRawText().toUtf8().toHex(' ').constData());
        qWarning("re-read: %s", back.toRawText().toUtf8().toHex(' ').constData());
        std::abort();
    }
    return 0;
}
