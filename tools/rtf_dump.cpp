// Reads an RTF file with our reader and prints, as JSON, what a person would
// see of it: each paragraph's text with its list label, its paragraph format,
// its place in a table, and each run's character features. tools/rtf_measure.py
// compares this with what another word processor shows of the same file.
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cstdio>

namespace {

// The document's lengths are pixels at 96 per inch.
double Points(double pixels)
{
    // 72 points and 96 pixels both make an inch, so the factor is 72/96: 48 pixels become 36
    // points.
    return pixels * 0.75;
}

QString AlignmentName(Qt::Alignment align)
{
    // The vertical flags share the same value and are masked out first. A paragraph with no
    // horizontal flag at all falls through to "left".
    const Qt::Alignment h = align & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (h & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (h & (Qt::AlignRight | Qt::AlignTrailing))
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// What the list shows before an item: its number as Qt draws it, or the
// bullet it draws.
QString Label(const QTextList& list, const QTextBlock& block)
{
    // The three bullet styles are given as fixed characters; every other style is a numbered one,
    // for which Qt makes the text from the item's place in the list.
    switch (list.format().style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25e6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25aa");
    default:
        return list.itemText(block);
    }
}

// Objects (pictures, kept groups, hidden text) show no letters; a line
// break inside a paragraph is one.
QString Shown(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// A feature that is off leaves its key out altogether, so a reader of the output must take a
// missing key as "no". Only "t" is present in every run.
QJsonObject Run(const QTextFragment& fragment)
{
    const QTextCharFormat c = fragment.charFormat();
    QJsonObject run { { QStringLiteral("t"), Shown(fragment.text()) } };
    if (c.fontWeight() >= QFont::DemiBold)
        run[QStringLiteral("b")] = 1;
    if (c.fontItalic())
        run[QStringLiteral("i")] = 1;
    // fontUnderline() is true for a single plain line only; the second test catches the dotted,
    // dashed and wavy styles.
    if (c.fontUnderline() || c.underlineStyle() != QTextCharFormat::NoUnderline)
        run[QStringLiteral("u")] = 1;
    if (c.fontStrikeOut())
        run[QStringLiteral("s")] = 1;
    // Text with no colour of its own gets no "color" key, which keeps it distinct from text that
    // was explicitly made black.
    if (c.hasProperty(QTextFormat::ForegroundBrush) && c.foreground().style() != Qt::NoBrush)
        run[QStringLiteral("color")] = c.foreground().color().name();
    if (c.background().style() != Qt::NoBrush)
        run[QStringLiteral("bg")] = c.background().color().name();
    if (c.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        run[QStringLiteral("va")] = QStringLiteral("super");
    else if (c.verticalAlignment() == QTextCharFormat::AlignSubScript)
        run[QStringLiteral("va")] = QStringLiteral("sub");
    // A picture stands in the text as one object character, which Shown() removes, so this key is
    // what tells that the run is not simply empty.
    if (c.isImageFormat())
        run[QStringLiteral("image")] = 1;
    if (c.objectType() == rtf::kKeptObject)
        run[QStringLiteral("kept")] = 1;
    return run;
}

// Counts the table itself and each table around it, so a table in the body gives 1 and one inside
// its cell gives 2. Frames that are not tables are passed over.
int NestingOf(const QTextTable* table)
{
    int level = 0;
    for (const QTextFrame* frame = table; frame != nullptr; frame = frame->parentFrame())
        level += qobject_cast<const QTextTable*>(frame) != nullptr ? 1 : 0;
    return level;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before the application is made, which is when Qt picks its platform. A value
    // the caller has set is kept, and without one no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // --write: the RTF our writer writes of what was read, instead.
    const bool write = argc == 3 && qstrcmp(argv[1], "--write") == 0;
    // Wrong usage ends with 2, a file that cannot be opened or is not RTF with 1. Messages go to
    // stderr, so stdout holds only the result.
    if (argc != 2 && !write) {
        std::fprintf(stderr, "usage: rtf_dump [--write] FILE.rtf\n");
        return 2;
    }
    // The file is the last argument with or without --write, so one index serves both forms.
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[argc - 1]);
        return 1;
    }
    QTextDocument doc;
    if (!rtf::Read(file.readAll(), doc)) {
        std::fprintf(stderr, "not RTF: %s\n", argv[argc - 1]);
        return 1;
    }
    if (write) {
        const QByteArray rtf = rtf::Write(doc);
        std::fwrite(rtf.constData(), 1, std::size_t(rtf.size()), stdout);
        return 0;
    }
    QJsonArray paragraphs;
    QJsonArray tables;
    // Gives each table its index in the "tables" array. The pointers serve as keys because the
    // document is not changed while it is walked.
    QHash<const QTextTable*, int> tableIndex;
    // Goes through all paragraphs in document order, those inside table cells included, so the
    // output is one flat list; the table, row and column keys tell where each belongs.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        QJsonObject p;
        QJsonArray runs;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.append(Run(it.fragment()));
        p[QStringLiteral("text")] = Shown(block.text());
        p[QStringLiteral("runs")] = runs;
        p[QStringLiteral("align")] = AlignmentName(f.alignment());
        p[QStringLiteral("left")] = Points(f.leftMargin());
        p[QStringLiteral("right")] = Points(f.rightMargin());
        // Counted from the left margin, so a hanging first line gives a negative number.
        p[QStringLiteral("first")] = Points(f.textIndent());
        p[QStringLiteral("before")] = Points(f.topMargin());
        p[QStringLiteral("after")] = Points(f.bottomMargin());
        QJsonArray tabs;
        for (const QTextOption::Tab& tab : f.tabPositions())
            tabs.append(Points(tab.position));
        p[QStringLiteral("tabs")] = tabs;
        if (const QTextList* list = block.textList()) {
            p[QStringLiteral("label")] = Label(*list, block);
            p[QStringLiteral("level")] = list->format().indent();
        }
        // The innermost table around the paragraph. For a paragraph in a nested table the outer
        // one is not named here; only the nesting number shows that it is there.
        if (const QTextTable* table = QTextCursor(block).currentTable()) {
            if (!tableIndex.contains(table)) {
                // The size is taken before the table is appended and so is its coming index: the
                // first table met gets 0.
                tableIndex.insert(table, tables.size());
                tables.append(QJsonObject { { QStringLiteral("rows"), table->rows() },
                    { QStringLiteral("columns"), table->columns() },
                    { QStringLiteral("nesting"), NestingOf(table) } });
            }
            // In a merged cell every paragraph reports the row and column where the cell begins.
            const QTextTableCell cell = table->cellAt(block.position());
            p[QStringLiteral("table")] = tableIndex.value(table);
            p[QStringLiteral("row")] = cell.row();
            p[QStringLiteral("column")] = cell.column();
        }
        paragraphs.append(p);
    }
    const QJsonObject out { { QStringLiteral("paragraphs"), paragraphs },
        { QStringLiteral("tables"), tables } };
    // The compact form has no line breaks, so the whole result is one line, closed by the newline
    // written after it.
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
