// Reads arbitrary bytes as RTF; what it reads must write and read back to the
// same text, with the same paragraph formats and the same character features
// beyond fonts and styles.
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

QString Hash(const QByteArray& bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
}

// What a kept group's or hidden text's character holds; empty for others.
QString Kept(const QTextCharFormat& c)
{
    if (c.objectType() == rtf::kKeptObject)
        return QStringLiteral("kept%1:").arg(c.intProperty(rtf::kKeptKind))
            + Hash(c.property(rtf::kKeptContent).toByteArray());
    if (c.objectType() == rtf::kHiddenObject)
        return QStringLiteral("hidden:") + Hash(c.property(rtf::kKeptContent).toString().toUtf8());
    return {};
}

// Where a paragraph is in tables, outermost first: each table's size and
// the cell's row and column.
QString TablePlace(const QTextBlock& block)
{
    QStringList places;
    const QTextFrame* frame = QTextCursor(block).currentFrame();
    for (int position = block.position(); frame != nullptr; frame = frame->parentFrame()) {
        if (const auto* table = qobject_cast<const QTextTable*>(frame)) {
            const QTextTableCell cell = table->cellAt(position);
            places.prepend(QStringLiteral("%1x%2@%3:%4")
                               .arg(table->rows())
                               .arg(table->columns())
                               .arg(cell.row())
                               .arg(cell.column()));
            position = table->firstPosition() - 1;
        }
    }
    return places.join(u'/');
}

// Each paragraph's whole format and place in tables, and the lengths of its
// runs of equal character features beyond fonts and styles, kept groups and
// hidden text among them; the document's own groups.
QStringList Shape(const QTextDocument& doc)
{
    QStringList shape;
    QStringList groups;
    for (const QByteArray& group :
        doc.rootFrame()->frameFormat().property(rtf::kDocumentGroups).value<QByteArrayList>())
        groups << Hash(group);
    shape << QStringLiteral("groups ") + groups.join(u' ');
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        QStringList properties;
        if (const QString place = TablePlace(block); !place.isEmpty())
            properties << QStringLiteral("cell:") + place;
        const auto all = format.properties();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // Which list object a paragraph is in is the document's own
            // numbering; the list's kind is compared below.
            if (it.key() != QTextFormat::ObjectIndex)
                properties << QString::number(it.key()) + QLatin1Char('=') + it.value().toString();
        }
        if (const QTextList* list = block.textList()) {
            const QTextListFormat l = list->format();
            properties << QStringLiteral("list%1:%2:%3@%4")
                              .arg(int(l.style()))
                              .arg(l.indent())
                              .arg(l.property(rtf::kListStart).toString())
                              .arg(list->itemNumber(block));
        }
        for (const QTextOption::Tab& tab : format.tabPositions())
            properties << QStringLiteral("tab%1@%2").arg(int(tab.type)).arg(tab.position);
        shape << properties.join(u' ');
        // Runs of equal features, however Qt splits them into fragments.
        QString last;
        qsizetype length = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            const QString features
                = QStringLiteral("%1|%2|%3|%4|%5|%6")
                      .arg(int(c.verticalAlignment()))
                      .arg(c.background().style() == Qt::NoBrush ? QString()
                                                                 : c.background().color().name())
                      .arg(int(c.fontCapitalization()))
                      .arg(int(c.underlineStyle()))
                      .arg(c.isAnchor() ? c.anchorHref() : QString(), Kept(c));
            if (features != last && length > 0) {
                shape << last + QLatin1Char('*') + QString::number(length);
                length = 0;
            }
            last = features;
            length += it.fragment().length();
        }
        if (length > 0)
            shape << last + QLatin1Char('*') + QString::number(length);
    }
    return shape;
}

} // namespace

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
    const QStringList read = Shape(doc);
    const QStringList reread = Shape(back);
    if (read != reread) {
        for (qsizetype i = 0; i < std::max(read.size(), reread.size()); ++i) {
            if (read.value(i) != reread.value(i)) {
                qWarning("at %lld of %lld/%lld", qlonglong(i), qlonglong(read.size()),
                    qlonglong(reread.size()));
                qWarning("read:    %s",
                    qPrintable(read.mid(std::max<qsizetype>(0, i - 2), 4).join(u'/')));
                qWarning("re-read: %s",
                    qPrintable(reread.mid(std::max<qsizetype>(0, i - 2), 4).join(u'/')));
                break;
            }
        }
        std::abort();
    }
    return 0;
}
