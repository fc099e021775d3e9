// Reads arbitrary bytes into a shown editor and lays the whole document out,
// as opening a file and scrolling to its end would: no input may hang the
// layout (the run's per-input time-out catches that), and the text read
// must come back from what is written.
#include "platform/pieces.h"
#include "platform/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDebug>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdlib>

namespace {
TRichEdit* g_edit = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Neither is ever deleted: torn down at exit, after Qt's own globals,
    // they would reach for what is gone.
    new QApplication(*argc, *argv);
    g_edit = new TRichEdit;
    g_edit->resize(500, 300);
    g_edit->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TRichEdit& edit = *g_edit;
    // Both wrap modes lay text out their own way.
    edit.SetWordWrap(size % 2 == 0);
    edit.LoadBytes(bytes);
    QTextDocument& doc = *edit.document();
    (void)doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    QApplication::processEvents();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 > pieces::kMaxPiece)
            std::abort();
    }
    const QString text = edit.Text();
    // Written back the way Kaydet would: plain text as plain text.
    edit.LoadBytes(edit.PlainForm() ? edit.SavePlainBytes() : edit.SaveBytes());
    const QString back = edit.Text();
    if (back != text) {
        qsizetype at = 0;
        while (at < text.size() && at < back.size() && text[at] == back[at])
            ++at;
        qWarning("lengths %lld and %lld, first difference at %lld:", qlonglong(text.size()),
            qlonglong(back.size()), qlonglong(at));
        qWarning("read:    %s", text.mid(at, 8).toUtf8().toHex(' ').constData());
        qWarning("re-read: %s", back.mid(at, 8).toUtf8().toHex(' ').constData());
        std::abort();
    }
    return 0;
}
