/*
 * Checks rtf::Read and rtf::Write by turning a QTextDocument into plain strings or structs and
 * comparing those. Bytes from a literal, a generator or a fixture file are read, the result is
 * flattened, and the flattening is set against a fixed list, against the same flattening after a
 * write and a second read, or against both. The fixed lists matter because a round trip alone
 * shows merely that reader and writer agree with each other. Describe gives the widest view;
 * narrower helpers cover runs, texts, list items, cells and rows. The parameterized suites hold
 * their inputs in tables of cases, so a new input is usually a new row there. The tests build
 * their own documents and share nothing but constants.
 */
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One stretch of text with a single format. The tests fill it by position, { text, family, points,
// bold, italic, underline, strike, color }, so a field added in the middle would shift the values
// of the existing initialisers, and several of those are plain bools that would still compile.
struct TextRun {
    QString text;
    QString family;
    // Extract puts 0 here for a run that has no size of its own, since fontPointSize() gives 0
    // when the property is absent.
    double points;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor color = QColor(); // invalid: automatic
};

// A paragraph with no runs stands for a blank one: Extract finds no fragments in an empty block
// and leaves the list empty.
struct Paragraph {
    Qt::Alignment align;
    std::vector<TextRun> runs;
};

// Turns a run into the format Build inserts it with, and is the counterpart of the reading in
// Extract: a property set here and not read there would go unchecked, and one read there and not
// set here would compare as its default on both sides.
QTextCharFormat FormatOf(const TextRun& run)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList { run.family });
    f.setFontPointSize(run.points);
    f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(run.italic);
    f.setFontUnderline(run.underline);
    f.setFontStrikeOut(run.strike);
    // An automatic colour must leave the property out altogether. Extract looks at whether the
    // foreground is present, so a brush made from an invalid colour would come back as a colour
    // that was given.
    if (run.color.isValid())
        f.setForeground(run.color);
    return f;
}

// Fills a new, empty document. An empty list leaves the single blank block that a QTextDocument
// starts with.
void Build(QTextDocument& doc, const std::vector<Paragraph>& paragraphs)
{
    QTextCursor cursor(&doc);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // The document already has its first block, so a break is put between paragraphs and not
        // before the first: three paragraphs need two breaks. Breaking every time would leave a
        // blank paragraph at the top.
        if (i > 0)
            cursor.insertBlock();
        // insertBlock() carries the format of the block before it into the new one. Setting a
        // fresh format replaces that, so a left-aligned paragraph after a centred one does not
        // stay centred.
        QTextBlockFormat block;
        block.setAlignment(paragraphs[i].align);
        cursor.setBlockFormat(block);
        for (const TextRun& run : paragraphs[i].runs)
            cursor.insertText(run.text, FormatOf(run));
    }
}

// What the document holds, one entry per fragment, for comparisons.
std::vector<Paragraph> Extract(const QTextDocument& doc)
{
    std::vector<Paragraph> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The mask drops the vertical bits, so that the value compares equal to a plain
        // Qt::AlignLeft or its like. A block without an alignment of its own reports left as well,
        // which makes "not set" and "set to left" look the same here.
        Paragraph p { block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, {} };
        // The iterator joins neighbouring text of equal format into one fragment. Expected lists
        // must do so too: two adjacent runs that differ in nothing come out as one entry.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // value(0) gives an empty string when the run names no family, where indexing an empty
            // list would be an error.
            TextRun r { it.fragment().text(), f.fontFamilies().toStringList().value(0),
                f.fontPointSize() };
            r.bold = f.fontWeight() >= QFont::Bold;
            r.italic = f.fontItalic();
            r.underline = f.fontUnderline();
            r.strike = f.fontStrikeOut();
            // Asking for the property keeps an automatic colour apart from an explicit black.
            // Without the test, foreground() would hand back a default brush and its colour would
            // be taken for one the document gave.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                r.color = f.foreground().color();
            p.runs.push_back(r);
        }
        out.push_back(p);
    }
    return out;
}

// Compares paragraph by paragraph and run by run. The sizes are asserted because the loops index
// both vectors by the expected one's length. An ASSERT leaves this function alone, so a test that
// calls it goes on with its next statement after a mismatch.
void ExpectSame(const std::vector<Paragraph>& actual, const std::vector<Paragraph>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The traces add the paragraph and run index to the failures below, which otherwise would
        // name just the two differing values.
        SCOPED_TRACE(testing::Message() << "paragraph " << i);
        EXPECT_EQ(actual[i].align, expected[i].align);
        ASSERT_EQ(actual[i].runs.size(), expected[i].runs.size());
        for (std::size_t j = 0; j < expected[i].runs.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "run " << j);
            const TextRun& a = actual[i].runs[j];
            const TextRun& e = expected[i].runs[j];
            EXPECT_EQ(a.text, e.text);
            EXPECT_EQ(a.family, e.family);
            EXPECT_DOUBLE_EQ(a.points, e.points);
            EXPECT_EQ(a.bold, e.bold);
            EXPECT_EQ(a.italic, e.italic);
            EXPECT_EQ(a.underline, e.underline);
            EXPECT_EQ(a.strike, e.strike);
            EXPECT_EQ(a.color, e.color);
        }
    }
}

// One string per paragraph, without the separators, so blank paragraphs show as empty strings and
// their number can be compared. A line break inside a paragraph stays in its string.
QStringList Texts(const QTextDocument& doc)
{
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

QByteArray Fixture(const char* name)
{
    // YAZMIRA_FIXTURES has to be a string literal set by the build, because it is joined to the
    // "/" at compile time.
    QFile file(QStringLiteral(YAZMIRA_FIXTURES "/") + QString::fromUtf8(name));
    // The function returns a value, so a fatal ASSERT cannot be used in it. If the file does not
    // open, the failure is recorded and an empty array is returned, which rtf::Read rejects, so
    // the caller's own assertion on the read fails next.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Has the Turkish letters that code page 1254 holds and Latin-1 does not, such as ğ, ş and ı, in
// both cases where there are two.
const QString kTurkish = QStringLiteral("Çalışkan öğrenci ĞÜŞİÖÇ ğüşıöç");

// --- what other writers put in ordinary documents -------------------------------

QString Number(qreal value)
{
    // Six significant digits hide the noise of dividing twips by 15, and the 'g' form drops
    // trailing zeros: 400 twips give 26.6667 and 720 give 48, not 48.0000.
    return QString::number(value, 'g', 6);
}

QByteArrayList DocumentGroups(const QTextDocument& doc)
{
    // The groups hang on the root frame's format, as they belong to the document and not to a
    // place in its text. A document without the property gives an empty list.
    return doc.rootFrame()->frameFormat().property(rtf::kDocumentGroups).value<QByteArrayList>();
}

QStringList NotKept(const QTextDocument& doc)
{
    // An absent property and an empty list both come back as an empty list, so the tests read
    // "empty" as "nothing was lost".
    return doc.rootFrame()->frameFormat().property(rtf::kNotKept).toStringList();
}

// How deep `table` is nested: 1 for a table in the document's body.
int NestingOf(const QTextTable* table)
{
    // Climbs from the table to the root and counts the frames that are tables, so the root and any
    // other frame add nothing. For a table inside a cell of a body table that is 1 + 1 + 0 = 2,
    // and a null table gives 0.
    int level = 0;
    for (const QTextFrame* frame = table; frame != nullptr; frame = frame->parentFrame())
        level += qobject_cast<const QTextTable*>(frame) != nullptr ? 1 : 0;
    return level;
}

// A table's nesting, size and column widths in pixels ("-": not fixed).
QString DescribeTable(const QTextTable& table)
{
    // The widths are per column, in order. "T 1 4x3 widths=96,192,96" is a body table of four rows
    // and three columns, the first column 1440 twips or 96 pixels wide. A column whose width is
    // variable or a percentage shows as "-".
    QStringList widths;
    for (const QTextLength& width : table.format().columnWidthConstraints())
        widths << (width.type() == QTextLength::FixedLength ? Number(width.rawValue())
                                                            : QStringLiteral("-"));
    return QStringLiteral("T %1 %2x%3 widths=%4")
        .arg(NestingOf(&table))
        .arg(table.rows())
        .arg(table.columns())
        .arg(widths.join(u','));
}

// The paragraph and character features beyond fonts, sizes and styles, one
// line per paragraph and one per run, only what differs from the default.
// A paragraph in a table says its cell (nesting:row:column), after a line
// for the table when its first cell starts.
QStringList Describe(const QTextDocument& doc)
{
    QStringList lines;
    // Tables whose line has been written, told apart by address. The document does not change
    // during the walk, so the addresses stay good for its length.
    QSet<const QTextTable*> tables;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        QStringList p;
        // The innermost table around the paragraph, or null in the body. Outer tables are reached
        // from it through their frames.
        const QTextTable* table = QTextCursor(block).currentTable();
        if (table != nullptr && !tables.contains(table)) {
            // Tables nested at a cell's start begin at the same paragraph.
            QStringList opened;
            // Goes outward from the innermost table and gathers those without a line yet. An outer
            // table that an earlier paragraph announced is passed over, so each table is described
            // once, however many paragraphs it has.
            for (const QTextFrame* frame = table; frame != nullptr; frame = frame->parentFrame()) {
                const auto* outer = qobject_cast<const QTextTable*>(frame);
                if (outer != nullptr && !tables.contains(outer)) {
                    tables.insert(outer);
                    // The walk meets inner tables before outer ones, so putting each in front
                    // restores the reading order: a table that opens a cell of another gives "T 1
                    // ..." and then "T 2 ...".
                    opened.prepend(DescribeTable(*outer));
                }
            }
            lines << opened;
        }
        // Left is the default and is not printed. The others print as Qt's numbers: 2 right, 4
        // centred, 8 justified.
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        if (align != Qt::AlignLeft && align != Qt::AlignLeading)
            p << QStringLiteral("align=%1").arg(int(align));
        // The order here is the order of the words in a line, so the expected lists depend on it:
        // "left=48 right=24 first=-24 before=8 after=16". Reading through property ids lets one
        // loop serve all five.
        const std::pair<QTextFormat::Property, const char*> lengths[] {
            { QTextFormat::BlockLeftMargin, "left" },
            { QTextFormat::BlockRightMargin, "right" },
            { QTextFormat::TextIndent, "first" },
            { QTextFormat::BlockTopMargin, "before" },
            { QTextFormat::BlockBottomMargin, "after" },
        };
        for (const auto& [property, name] : lengths) {
            // A missing length reads as 0, so a paragraph that states a zero and one that states
            // nothing look alike here. Tests that care about the difference compare the formats
            // themselves.
            if (f.doubleProperty(property) != 0)
                p << QStringLiteral("%1=%2").arg(
                    QLatin1String(name), Number(f.doubleProperty(property)));
        }
        // The number after the colon depends on the kind before it: "line=1:150" is 150 percent of
        // a line, while "line=2:20" is 20 pixels.
        if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
            p << QStringLiteral("line=%1:%2").arg(f.lineHeightType()).arg(Number(f.lineHeight()));
        for (const QTextOption::Tab& tab : f.tabPositions())
            p << QStringLiteral("tab=%1:%2").arg(int(tab.type)).arg(Number(tab.position));
        // Tests the one bit, so a break before the paragraph shows even when it is combined with a
        // break after it. The latter alone prints nothing.
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            p << QStringLiteral("page");
        if (const QTextList* list = block.textList()) {
            const QTextListFormat l = list->format();
            // Prints style, level and start number, then the item's place counted from 0.
            // "list=-4:1:4 item=1" is thus the second item of a decimal list that starts at 4,
            // shown as 5. The start is a property of the reader's own and is taken as 1 when
            // absent.
            p << QStringLiteral("list=%1:%2:%3 item=%4")
                     .arg(int(l.style()))
                     .arg(l.indent())
                     .arg(l.hasProperty(rtf::kListStart) ? l.intProperty(rtf::kListStart) : 1)
                     .arg(list->itemNumber(block));
            // The text around the number, where the file gave its own.
            if (l.hasProperty(QTextFormat::ListNumberPrefix)
                || l.hasProperty(QTextFormat::ListNumberSuffix))
                p << QStringLiteral("label=") + list->itemText(block);
        }
        if (table != nullptr) {
            // The cell is looked up in the innermost table and printed with that table's depth, so
            // "cell=2:0:1" is the second cell of a nested table's first row.
            const QTextTableCell cell = table->cellAt(block.position());
            p << QStringLiteral("cell=%1:%2:%3")
                     .arg(NestingOf(table))
                     .arg(cell.row())
                     .arg(cell.column());
        }
        // A paragraph with nothing to say still gives "P " with its trailing space, and the
        // expected lists spell it that way.
        lines << QStringLiteral("P ") + p.join(u' ');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            // The quotes make spaces at a run's ends visible. Where a run is split is part of what
            // is checked, so "a" and " b" differ from "a " and "b".
            QStringList r { QLatin1Char('"') + it.fragment().text() + QLatin1Char('"') };
            // 1 is superscript and 2 is subscript.
            if (c.verticalAlignment() != QTextCharFormat::AlignNormal)
                r << QStringLiteral("script=%1").arg(int(c.verticalAlignment()));
            // Asks for the brush's style first, because a run without a background still reports a
            // colour.
            if (c.background().style() != Qt::NoBrush)
                r << QStringLiteral("bg=") + c.background().color().name();
            // 1 is all capitals and 3 is small capitals; the letters of the text itself stay as
            // they were typed.
            if (c.fontCapitalization() != QFont::MixedCase)
                r << QStringLiteral("caps=%1").arg(int(c.fontCapitalization()));
            // Reads the style and not merely whether there is an underline, so that a dotted (3),
            // dashed (2) or wavy (6) line turning into a single one (1) is noticed.
            if (c.underlineStyle() != QTextCharFormat::NoUnderline)
                r << QStringLiteral("ul=%1").arg(int(c.underlineStyle()));
            if (c.isAnchor())
                r << QStringLiteral("link=") + c.anchorHref();
            // The byte count is that of the picture data the reader kept beside the drawable
            // resource. A size catches data that was lost or grew, not data altered at the same
            // length; where the bytes themselves matter, another test compares them.
            if (c.isImageFormat()) {
                const QTextImageFormat image = c.toImageFormat();
                r << QStringLiteral("image=%1x%2 bytes=%3")
                         .arg(Number(image.width()), Number(image.height()))
                         .arg(image.property(rtf::kPictureData).toByteArray().size());
                // The picture is there to draw.
                if (doc.resource(QTextDocument::ImageResource, QUrl(image.name())).isNull())
                    r << QStringLiteral("missing");
                if (image.hasProperty(rtf::kKeptContent))
                    r << QStringLiteral("shape bytes=%1")
                             .arg(image.property(rtf::kKeptContent).toByteArray().size());
            }
            // Marks the digit as a field. Without this a page number and an ordinary "1" would
            // print alike, and one written back as plain text would pass.
            if (c.hasProperty(rtf::kPageNumber))
                r << QStringLiteral("page-number");
            // A kept group is one placeholder character in the text, with its kind and its source
            // bytes in the format. The count covers the whole group with its braces: {\footnote b}
            // is 13.
            if (c.objectType() == rtf::kKeptObject)
                r << QStringLiteral("kept=%1 bytes=%2")
                         .arg(rtf::KeptLabel(static_cast<rtf::Kept>(c.intProperty(rtf::kKeptKind))))
                         .arg(c.property(rtf::kKeptContent).toByteArray().size());
            // Hidden text uses the same property as kept groups but holds a string and not bytes,
            // so the object type has to be tested before the property is read.
            if (c.objectType() == rtf::kHiddenObject)
                r << QStringLiteral("hidden=") + c.property(rtf::kKeptContent).toString();
            lines << QStringLiteral("  ") + r.join(u' ');
        }
    }
    // The document's own groups, by their sizes.
    const QByteArrayList groups = DocumentGroups(doc);
    // The line is left out when there are no groups, so the lists of most cases need not mention
    // it. "D 39 46 43" means three groups, in the order in which they are held.
    if (!groups.isEmpty()) {
        QStringList sizes;
        for (const QByteArray& group : groups)
            sizes << QString::number(group.size());
        lines << QStringLiteral("D ") + sizes.join(u' ');
    }
    return lines;
}

// The fixture is a path below the fixture directory, with one folder and a dot before the
// extension; the name of the test is cut out of it.
struct FeatureCase {
    const char* fixture;
    QStringList expected;
};

class RtfFeatures : public ::testing::TestWithParam<FeatureCase> { };

// Read as a word processor shows it, written back, and read again the same.
TEST_P(RtfFeatures, AreReadAndWrittenBack)
{
    // The first comparison pins what the file means, the second that writing loses none of it. The
    // second is made against the first reading and not the expected list, so it still tells
    // something about the writer when the first has failed.
    const FeatureCase& c = GetParam();
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(Fixture(c.fixture), doc));
    const QStringList read = Describe(doc);
    EXPECT_EQ(read, c.expected) << read.join(u'\n').toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_EQ(Describe(back), read) << Describe(back).join(u'\n').toStdString();
}

// Pixels at 96 per inch: 15 twips each. Tab kinds: 0 left, 1 right, 2
// centre, 3 delimiter; line heights: 1 proportional, 2 fixed, 3 at least.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfFeatures,
    ::testing::Values(FeatureCase { "rtf-features/paragraphs.rtf",
                          {
                              QStringLiteral("P left=48 right=24 first=-24 before=8 after=16"),
                              QStringLiteral("  \"Girintili\""),
                              QStringLiteral("P line=1:150"),
                              QStringLiteral("  \"Bir buçuk satır\""),
                              QStringLiteral("P line=2:20"),
                              QStringLiteral("  \"Tam\""),
                              QStringLiteral("P line=3:26.6667"),
                              QStringLiteral("  \"En az\""),
                              QStringLiteral("P tab=0:96 tab=2:192 tab=1:288 tab=3:384"),
                              QStringLiteral("  \"a\tb\tc\td\t1.5\""),
                              QStringLiteral("P align=8 left=48"),
                              QStringLiteral("  \"Yaslı ve içeride sonra\""),
                              QStringLiteral("P "),
                              QStringLiteral("  \"Sayfa sonu\""),
                              QStringLiteral("P page"),
                              QStringLiteral("  \"Yeni sayfa\""),
                              QStringLiteral("P page"),
                              QStringLiteral("  \"Sayfa başında\""),
                          } },
        FeatureCase { "rtf-features/characters.rtf",
            {
                QStringLiteral("P "),
                QStringLiteral("  \"x\""),
                QStringLiteral("  \"2\" script=1"),
                QStringLiteral("  \"i\" script=2"),
                QStringLiteral("  \"u\" script=1"),
                QStringLiteral("  \"d\" script=2"),
                QStringLiteral("  \" \""),
                QStringLiteral("  \"a\" script=1"),
                QStringLiteral("  \"b\""),
                QStringLiteral("P "),
                QStringLiteral("  \"sari\" bg=#ffff00"),
                QStringLiteral("  \"yesil\" bg=#00ff00"),
                QStringLiteral("  \"yine\" bg=#ffff00"),
                QStringLiteral("  \"yok\""),
                QStringLiteral("P "),
                QStringLiteral("  \"buyuk\" caps=1"),
                QStringLiteral("  \"kucuk\" caps=3"),
                QStringLiteral("  \"duz\""),
                QStringLiteral("P "),
                QStringLiteral("  \"tek\" ul=1"),
                QStringLiteral("  \"nokta\" ul=3"),
                QStringLiteral("  \"tire\" ul=2"),
                QStringLiteral("  \"dalga\" ul=6"),
                QStringLiteral("  \"cift\" ul=1"),
                QStringLiteral("  \"yok\""),
            } },
        FeatureCase { "rtf-features/links.rtf",
            {
                QStringLiteral("P "),
                QStringLiteral("  \"Bak: \""),
                QStringLiteral("  \"site\" ul=1 link=https://ornek.org/a?b=%22c%22"),
                QStringLiteral("  \" ve \""),
                QStringLiteral("  \"buras\u0131\" link=#bolum"),
                QStringLiteral("  \" ile 3.\""),
            } },
        // As Word writes lists: a level's numbering goes on across other
        // paragraphs and starts again under a new item of the level above;
        // an override starts at 4; a list the file does not define keeps
        // its number as text. List styles: -1 bullet, -4 decimal, -5 small
        // letters, -7 small roman.
        FeatureCase { "rtf-features/word-lists.rtf",
            {
                QStringLiteral("P list=-1:1:1 item=0"),
                QStringLiteral("  \"elma\""),
                QStringLiteral("P list=-5:2:1 item=0"),
                QStringLiteral("  \"kırmızı\""),
                QStringLiteral("P list=-5:2:1 item=1"),
                QStringLiteral("  \"yeşil\""),
                QStringLiteral("P list=-1:1:1 item=1"),
                QStringLiteral("  \"armut\""),
                QStringLiteral("P list=-5:2:1 item=0"),
                QStringLiteral("  \"sarı\""),
                QStringLiteral("P "),
                QStringLiteral("  \"ara\""),
                QStringLiteral("P list=-4:1:4 item=0"),
                QStringLiteral("  \"dört\""),
                QStringLiteral("P "),
                QStringLiteral("  \"aradaki\""),
                QStringLiteral("P list=-4:1:4 item=1"),
                QStringLiteral("  \"beş\""),
                QStringLiteral("P list=-7:2:1 item=0"),
                QStringLiteral("  \"bir\""),
                QStringLiteral("P "),
                QStringLiteral("  \"1.\tbilinmeyen\""),
            } },
        // Paragraph and character styles, alone or restated; a paragraph
        // that names none has the normal one's spacing.
        FeatureCase { "rtf-features/styles.rtf",
            {
                QStringLiteral("P align=4 before=16 after=4"),
                QStringLiteral("  \"Başlık yalnızca biçemle\""),
                QStringLiteral("P align=4 before=16 after=4"),
                QStringLiteral("  \"Başlık biçem ve biçimle\""),
                QStringLiteral("P left=48 right=48"),
                QStringLiteral("  \"Alıntı \""),
                QStringLiteral("  \"vurgulu\" bg=#ffff00 ul=1"),
                QStringLiteral("  \" son\""),
                QStringLiteral("P left=48 right=48"),
                QStringLiteral("  \"düz alıntı\""),
                QStringLiteral("P after=8"),
                QStringLiteral("  \"sıradan\""),
            } },
        // As the old control writes bullets and numbers; list styles: -1
        // bullet, -4 decimal, -5 small letters.
        FeatureCase { "rtf-features/lists.rtf",
            {
                QStringLiteral("P list=-1:1:1 item=0"),
                QStringLiteral("  \"elma\""),
                QStringLiteral("P list=-1:1:1 item=1"),
                QStringLiteral("  \"armut\""),
                QStringLiteral("P list=-4:1:1 item=0"),
                QStringLiteral("  \"bir\""),
                QStringLiteral("P list=-4:1:1 item=1"),
                QStringLiteral("  \"iki\""),
                QStringLiteral("P list=-5:1:3 item=0"),
                QStringLiteral("  \"üç\""),
                QStringLiteral("P "),
                QStringLiteral("  \"düz\""),
            } },
        // A PNG at its goal size (twips), beside a metafile not drawn here; a
        // JPEG scaled; a metafile and a broken PNG left out.
        // Word's tables: widths from the cells' right edges (less \trleft),
        // a shorter row's last cells left empty, a nested table in the last
        // row's first cell, its row defined after its cells.
        FeatureCase { "rtf-features/tables.rtf",
            {
                QStringLiteral("P "),
                QStringLiteral("  \"Önce\""),
                QStringLiteral("T 1 4x3 widths=96,192,96"),
                QStringLiteral("P cell=1:0:0"),
                QStringLiteral("  \"bir\""),
                QStringLiteral("P cell=1:0:1"),
                QStringLiteral("  \"iki\""),
                QStringLiteral("P align=4 cell=1:0:1"),
                QStringLiteral("  \"ortada\""),
                QStringLiteral("P cell=1:0:2"),
                QStringLiteral("P cell=1:1:0"),
                QStringLiteral("  \"üç\""),
                QStringLiteral("P cell=1:1:1"),
                QStringLiteral("  \"dört\""),
                QStringLiteral("P cell=1:1:2"),
                QStringLiteral("P cell=1:2:0"),
                QStringLiteral("  \"a\""),
                QStringLiteral("P cell=1:2:1"),
                QStringLiteral("  \"b\""),
                QStringLiteral("P cell=1:2:2"),
                QStringLiteral("  \"c\""),
                QStringLiteral("P cell=1:3:0"),
                QStringLiteral("  \"dış\""),
                QStringLiteral("T 2 1x2 widths=103.2,48"),
                QStringLiteral("P cell=2:0:0"),
                QStringLiteral("  \"iç 1\""),
                QStringLiteral("P cell=2:0:1"),
                QStringLiteral("  \"iç 2\""),
                QStringLiteral("P cell=1:3:0"),
                QStringLiteral("P cell=1:3:1"),
                QStringLiteral("  \"son\""),
                QStringLiteral("P cell=1:3:2"),
                QStringLiteral("P "),
                QStringLiteral("  \"Sonra\""),
            } },
        FeatureCase { "rtf-features/pictures.rtf",
            {
                QStringLiteral("P "),
                QStringLiteral("  \"Resim: \""),
                QStringLiteral("  \"\uFFFC\" image=60x40 bytes=277"),
                QStringLiteral("  \" sonra\""),
                QStringLiteral("P "),
                QStringLiteral("  \"\uFFFC\" image=2x6 bytes=286"),
                QStringLiteral("  \"\uFFFC\" kept=resim bytes=23"),
                QStringLiteral("  \"\uFFFC\" kept=resim bytes=26"),
            } },
        // What is not shown is kept: a footnote with its mark, an annotation
        // with its author, an object, a metafile, hidden text; the document's
        // information, header and footer.
        FeatureCase { "rtf-features/kept.rtf",
            {
                QStringLiteral("P "),
                QStringLiteral("  \"Metin\""),
                QStringLiteral("  \"\uFFFC\" kept=dipnot bytes=74"),
                QStringLiteral("  \" sonra.\""),
                QStringLiteral("P "),
                QStringLiteral("  \"Not\""),
                QStringLiteral("  \"\uFFFC\" kept=açıklama bytes=106"),
                QStringLiteral("P "),
                QStringLiteral("  \"Nesne: \""),
                QStringLiteral("  \"\uFFFC\" kept=nesne bytes=168"),
                QStringLiteral("  \" bitti\""),
                QStringLiteral("P "),
                QStringLiteral("  \"Resim: \""),
                QStringLiteral("  \"\uFFFC\" kept=resim bytes=71"),
                QStringLiteral("P "),
                QStringLiteral("  \"Görünen\""),
                QStringLiteral("  \"\uFFFC\" hidden=gizli\u2028satır"),
                QStringLiteral("  \" metin\""),
                QStringLiteral("D 39 46 43"),
            } },
        // Word's numbers with the text around them and the numbers of the
        // levels above; each level's own bullet, of the three Qt draws; a
        // level without a number is no list, its text stays.
        FeatureCase { "rtf-features/list-labels.rtf",
            {
                QStringLiteral("P list=-4:1:1 item=0 label=1)"),
                QStringLiteral("  \"bir\""),
                QStringLiteral("P list=-4:2:1 item=0 label=1.1"),
                QStringLiteral("  \"bir bir\""),
                QStringLiteral("P list=-5:3:1 item=0 label=1.1.a"),
                QStringLiteral("  \"bir bir a\""),
                QStringLiteral("P list=-5:3:1 item=1 label=1.1.b"),
                QStringLiteral("  \"bir bir b\""),
                QStringLiteral("P list=-4:1:1 item=1 label=2)"),
                QStringLiteral("  \"iki\""),
                QStringLiteral("P list=-4:2:1 item=0 label=2.1"),
                QStringLiteral("  \"iki bir\""),
                QStringLiteral("P list=-1:1:1 item=0"),
                QStringLiteral("  \"nokta\""),
                QStringLiteral("P list=-2:2:1 item=0"),
                QStringLiteral("  \"halka\""),
                QStringLiteral("P list=-3:3:1 item=0"),
                QStringLiteral("  \"kare\""),
                QStringLiteral("P list=-4:1:1 item=0 label=Madde 1:"),
                QStringLiteral("  \"ilk\""),
                QStringLiteral("P list=-4:1:1 item=1 label=Madde 2:"),
                QStringLiteral("  \"ikinci\""),
                QStringLiteral("P "),
                QStringLiteral("  \"§\tnumarasız\""),
            } },
        // The page number shows the first page's; a shape with a picture
        // shows the picture and keeps the shape, one without is a mark.
        FeatureCase { "rtf-features/pages-shapes.rtf",
            {
                QStringLiteral("P "),
                QStringLiteral("  \"Sayfa \""),
                QStringLiteral("  \"1\" page-number"),
                QStringLiteral("  \" / \""),
                QStringLiteral("  \"1\" page-number"),
                QStringLiteral("P "),
                QStringLiteral("  \"\uFFFC\" image=20x20 bytes=73 shape bytes=339"),
                QStringLiteral("P "),
                QStringLiteral("  \"\uFFFC\" kept=şekil bytes=87"),
                QStringLiteral("  \" kutu\""),
            } }),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores and must differ within the suite.
        // "rtf-features/word-lists.rtf" becomes "word-lists.rtf", then "word-lists", then
        // "word_lists". With no slash in the name, find() gives npos, npos + 1 wraps to 0, and the
        // whole name is kept.
        std::string name = info.param.fixture;
        name = name.substr(name.find('/') + 1);
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(RtfRoundTrip, KeepsParagraphsAlignmentAndCharacterFormats)
{
    // Picks what is easy to lose: blank paragraphs between formatted ones, a change of alignment
    // each way, the braces and backslash that RTF itself uses, a tab, and a size of 11.5, which
    // works since RTF counts sizes in half points (23). The flags stand in the order bold, italic,
    // underline, strike.
    const std::vector<Paragraph> paragraphs {
        { Qt::AlignLeft, { { kTurkish, QStringLiteral("Tahoma"), 10 } } },
        { Qt::AlignLeft, {} },
        { Qt::AlignHCenter,
            { { QStringLiteral("kalın"), QStringLiteral("Times New Roman"), 14, true },
                { QStringLiteral(" eğik"), QStringLiteral("Times New Roman"), 14, false, true },
                { QStringLiteral(" altı çizili"), QStringLiteral("Arial"), 8, false, false,
                    true } } },
        { Qt::AlignLeft, {} },
        { Qt::AlignRight,
            { { QStringLiteral("üstü çizili"), QStringLiteral("Courier New"), 11.5, false, false,
                  false, true },
                { QStringLiteral(" kırmızı"), QStringLiteral("Courier New"), 11.5, true, true, true,
                    true, QColor(255, 0, 0) },
                { QStringLiteral(" { \\ } \ttab"), QStringLiteral("Tahoma"), 9, false, false, false,
                    false, QColor(0, 128, 64) } } },
        { Qt::AlignLeft, { { QStringLiteral("son"), QStringLiteral("Tahoma"), 10 } } },
    };
    QTextDocument doc;
    Build(doc, paragraphs);
    const QByteArray rtf = rtf::Write(doc);

    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf, back));
    // Compares with what Qt made of the paragraphs and not with the list above, so anything Qt
    // does to the formats while the document is built is on both sides and does not count as a
    // difference.
    ExpectSame(Extract(back), Extract(doc));
}

// A paragraph end at the very end of the file is the hard case: it must neither vanish nor add
// one. "a\n" is two paragraphs, the second blank, "\n\n" is three blank ones, and "tek" is one
// with no break at all.
TEST(RtfRoundTrip, BlankParagraphsAndAFinalLineBreakSurvive)
{
    for (const QString& text : { QStringLiteral("a\n\n\nb"), QStringLiteral("a\n"),
             QStringLiteral("\n\n"), QStringLiteral("tek") }) {
        QTextDocument doc;
        doc.setPlainText(text);
        QTextDocument back;
        ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
        EXPECT_EQ(Texts(back), Texts(doc)) << text.toStdString();
    }
}

TEST(RtfRoundTrip, EmptyDocumentStaysEmpty)
{
    // The target already has text, so this also shows that reading replaces a document's content
    // and does not add to it.
    QTextDocument doc;
    QTextDocument back;
    back.setPlainText(QStringLiteral("eski"));
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    // A QTextDocument has at least one block, so "empty" is a list with one empty string and not
    // an empty list.
    EXPECT_EQ(Texts(back), QStringList { QString() });

    // Centred before a word was typed: still centred.
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A blank paragraph has no run to carry a format, so the alignment has to be written for the
    // paragraph itself. A writer that left out everything for an empty document would lose it.
    QTextCursor(&doc).setBlockFormat(centred);
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_EQ(Texts(back), QStringList { QString() });
    EXPECT_EQ(back.begin().blockFormat().alignment(), Qt::AlignHCenter);
}

TEST(RtfWriter, WritesWindows1254BytesAndUnicodeForTheRest)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("ğüşıöçĞÜŞİÖÇ α€"));
    const QByteArray rtf = rtf::Write(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1254\\deff0"));
    EXPECT_TRUE(rtf.contains("\\fcharset162 "));
    // The bytes follow the order of the text: f0 is ğ, fc is ü, fe is ş, down to c7 for Ç.
    // Expecting them as one string also shows that no format words are put between letters of the
    // same run.
    EXPECT_TRUE(rtf.contains("\\'f0\\'fc\\'fe\\'fd\\'f6\\'e7\\'d0\\'dc\\'de\\'dd\\'d6\\'c7"));
    EXPECT_TRUE(rtf.contains("\\u945?"));
    EXPECT_TRUE(rtf.contains("\\'80")); // the euro sign is in Windows-1254
    EXPECT_TRUE(rtf.contains("\\uc1"));
    // The cast is needed because char may be signed: the byte f0 would then be -16 and pass as
    // less than 0x80.
    for (const char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the output is 7-bit";

    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf, back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

TEST(RtfWriter, CharactersOutsideTheBasicPlaneRoundTrip)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("nota 𝄞 ve 😀"));
    const QByteArray rtf = rtf::Write(doc);
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?"));
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf, back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

// Makes a run with its flags and colour at their defaults; the tests then set by name what
// differs, which reads better than a row of positional bools. Both strings are taken as UTF-8.
TextRun R(const char* text, const char* family, double points)
{
    return TextRun { QString::fromUtf8(text), QString::fromUtf8(family), points };
}

TEST(RtfReader, ReadsTheOldControlsFirstStyle)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(Fixture("richedit10.rtf"), doc));
    // This fixture's runs carry an explicit black, which is not the same as the automatic colour:
    // QColor() is invalid and compares unequal to QColor(0, 0, 0). Each expected run therefore has
    // to state it.
    const QColor black(0, 0, 0);
    TextRun turkish = R("Çalışkan ğür ĞİŞ", "MS Sans Serif", 8);
    turkish.color = black;
    TextRun blank = R("", "", 0);
    TextRun title = R("Başlık", "Times New Roman", 12);
    title.bold = true;
    title.color = QColor(255, 0, 0);
    TextRun normal = R(" normal", "Times New Roman", 12);
    normal.color = black;
    TextRun last = R("Sağ", "MS Sans Serif", 8);
    last.italic = last.underline = true;
    last.color = black;
    // The blank paragraph is expected with no runs, as Extract reports it, but with its alignment.
    ExpectSame(Extract(doc),
        { { Qt::AlignLeft, { turkish } }, { Qt::AlignLeft, {} },
            { Qt::AlignHCenter, { title, normal } }, { Qt::AlignRight, { last } } });
}

TEST(RtfReader, ReadsTheOldControlsSecondStyle)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(Fixture("richedit20.rtf"), doc));
    // Unlike in the test above, most runs here have no colour and keep the default, so a reader
    // that turned "automatic" into black would fail.
    TextRun bold = R("kalın", "Courier New", 10);
    bold.bold = true;
    TextRun alpha = R("α", "Courier New", 10);
    alpha.strike = true;
    alpha.color = QColor(0, 0, 255);
    ExpectSame(Extract(doc),
        { { Qt::AlignLeft, { R("Ünlü çiçek", "Tahoma", 10) } }, { Qt::AlignLeft, {} },
            { Qt::AlignHCenter, { bold, R(" ince", "Courier New", 10) } },
            { Qt::AlignLeft, { alpha, R(" euro", "Courier New", 10) } } });
}

// Input counts as RTF if it opens with the exact control word. \rtfoo merely begins like it, and
// \RTF1 fails because control words are case-sensitive. A rejected input must also leave the
// document untouched, hence the text put in beforehand, which has to be there after all five
// attempts.
TEST(RtfReader, RejectsWhatIsNotRtf)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kalsın"));
    for (const char* bytes : { "", "{ \"a\": 1 }", "{\\rtfoo}", "rtf1", "{\\RTF1 x}" })
        EXPECT_FALSE(rtf::Read(QByteArrayView(bytes), doc)) << bytes;
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("kalsın"));
}

// Shared by two suites that use the text differently. RtfReaderText compares it with the whole raw
// text, where paragraphs are parted by U+2029. RtfReaderHostile takes it as the start of the plain
// text, where they are parted by a newline.
struct ReaderCase {
    const char* name;
    QByteArray rtf;
    QString text;
};

class RtfReaderText : public ::testing::TestWithParam<ReaderCase> { };

// The raw text is needed here: toPlainText() turns non-breaking spaces into spaces, and line and
// paragraph separators into newlines, which would hide the very things some cases are about.
TEST_P(RtfReaderText, Reads)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(GetParam().rtf, doc));
    EXPECT_EQ(doc.toRawText(), GetParam().text);
}

// What toRawText() puts between two paragraphs. A \line inside a paragraph gives U+2028 instead,
// so the two can be told apart.
const QString kPs = QString(QChar::ParagraphSeparator);

INSTANTIATE_TEST_SUITE_P(Rtf, RtfReaderText,
    ::testing::Values(ReaderCase { "Escapes", "{\\rtf1 a\\{b\\}c\\\\d\\tab e\\~f}",
                          QStringLiteral("a{b}c\\d\te\u00A0f") },
        ReaderCase { "UnicodeSkipsItsFallback", "{\\rtf1 \\uc2\\u351\\'fe\\'fex\\uc1\\u-3?y}",
            QStringLiteral("şx\uFFFDy") },
        ReaderCase { "FallbackEndsAtAGroup", "{\\rtf1\\uc3 \\u351{a}b}", QStringLiteral("şab") },
        ReaderCase { "SurrogatePairWithoutFallback",
            "{\\rtf1 \\u55357 \\u56835  x\\u55357?\\u56835?}",
            QStringLiteral("\U0001F603x\U0001F603") },
        ReaderCase { "IgnorableDestinations",
            "{\\rtf1{\\*\\generator Msftedit;}{\\info{\\title x}}a{\\*\\unknown b}c}",
            QStringLiteral("ac") },
        ReaderCase { "FieldResultIsText",
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}", QStringLiteral("link") },
        ReaderCase { "LineBreakInsideAParagraph", "{\\rtf1 a\\line b\\par c}",
            QStringLiteral("a\u2028b") + kPs + QStringLiteral("c") },
        ReaderCase {
            "NoAnsicpgMeansWindows1254", "{\\rtf1\\ansi \\'fe\\'f0}", QStringLiteral("şğ") },
        ReaderCase {
            "AnsicpgIsHonoured", "{\\rtf1\\ansi\\ansicpg1251 \\'e0}", QStringLiteral("а") },
        ReaderCase { "FontCharsetWins",
            "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\fcharset204 X;}}\\f0 \\'e0}",
            QStringLiteral("а") },
        ReaderCase { "DoubleByteEscapesCombine",
            "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'82\\'a0}",
            QStringLiteral("あ") },
        ReaderCase { "BinarySkipped", "{\\rtf1 a{\\bin3 }}}b}}", QStringLiteral("ab") },
        ReaderCase { "TrailingBytesAfterTheEnd", QByteArray("{\\rtf1 a}\0garbage", 17),
            QStringLiteral("a") },
        ReaderCase { "ControlBytesAreNotText", "{\\rtf1 a\x01\\'01b\\'09c\r\nd\x1f\te}",
            QStringLiteral("ab\tcd\te") },
        ReaderCase { "StarSkipsOnlyUnknownWords",
            "{\\rtf1{\\*\\cs7 a}{\\b\\*\\cs8 b}{\\*\\nesttableprops c}{\\*\\foo x}{\\*\\pn y}d}",
            QStringLiteral("abcd") },
        ReaderCase { "ListNumbersAndBulletsAreText",
            "{\\rtf1{\\listtext 1.\\tab}bir\\par{\\pntext\\'b7\\tab}iki}",
            QStringLiteral("1.\tbir") + kPs + QStringLiteral("\u00B7\tiki") },
        ReaderCase { "NestedCellsAreApart",
            "{\\rtf1 a\\nestcell b\\nestcell{\\nonesttables x}\\nestrow c}",
            QStringLiteral("a\tb\t") + kPs + QStringLiteral("c") },
        ReaderCase { "UnicodeBranchOfUpr",
            "{\\rtf1 a{\\upr{\\'3f\\'3f}{\\*\\ud{\\u351?\\u287?}}}b}", QStringLiteral("aşğb") },
        ReaderCase { "MacPage", "{\\rtf1\\mac \\'8a}", QStringLiteral("ä") },
        ReaderCase { "PcPage", "{\\rtf1\\pc \\'81\\'9f}", QStringLiteral("üƒ") },
        ReaderCase { "PcaPage", "{\\rtf1\\pca \\'d5}", QStringLiteral("ı") },
        ReaderCase { "MacCharsets",
            "{\\rtf1{\\fonttbl{\\f0\\fcharset77 A;}{\\f1\\fcharset86 B;}}\\f0\\'8a\\f1\\'da}",
            QStringLiteral("äĞ") },
        // Text is decoded in stretches of a few thousand characters.
        ReaderCase { "LongTextKeepsEveryCharacter",
            "{\\rtf1\\ansi " + QByteArray("ab\\'fe").repeated(3000) + "\\'fe}",
            QStringLiteral("abş").repeated(3000) + QStringLiteral("ş") }),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile inputs: none may crash, hang or throw; the text around them survives.
class RtfReaderHostile : public ::testing::TestWithParam<ReaderCase> { };

// Checks how the text starts, because what a damaged file gives after its last sound part is not
// fixed. The output on failure is cut to 40 characters, since some of these inputs run to hundreds
// of thousands.
TEST_P(RtfReaderHostile, SurvivesAndKeepsTheText)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(GetParam().rtf, doc));
    EXPECT_TRUE(doc.toPlainText().startsWith(GetParam().text))
        << doc.toPlainText().left(40).toStdString();
}

// Nested(2) is {\rtf1 a{{b}}c}. At the depth used below, a parser that made a nested call for each
// group would be likely to run out of stack. The letters show that text before, inside and after
// the groups is kept.
QByteArray Nested(int depth)
{
    return "{\\rtf1 a" + QByteArray(depth, '{') + "b" + QByteArray(depth, '}') + "c}";
}

INSTANTIATE_TEST_SUITE_P(Rtf, RtfReaderHostile,
    ::testing::Values(ReaderCase { "DeepNesting", Nested(100000), QStringLiteral("abc") },
        ReaderCase {
            "UnclosedGroups", "{\\rtf1 a" + QByteArray(5000, '{') + "b", QStringLiteral("ab") },
        ReaderCase { "ExtraClosingBraces", "{\\rtf1 a}}}}}b", QStringLiteral("a") },
        ReaderCase { "BinPastTheEnd", "{\\rtf1 a\\bin999999999 xyz", QStringLiteral("a") },
        ReaderCase { "BinNegative", "{\\rtf1 a\\bin-5 b}", QStringLiteral("ab") },
        ReaderCase { "HugeUnicode", "{\\rtf1 a\\u99999999999999?b\\u-99999999999?c}",
            QStringLiteral("a\uFFFDb\uFFFDc") },
        ReaderCase { "HexAtTheEnd", "{\\rtf1 a\\'f", QStringLiteral("a") },
        ReaderCase { "BackslashAtTheEnd", "{\\rtf1 a\\", QStringLiteral("a") },
        ReaderCase { "LongControlWord", "{\\rtf1 a\\" + QByteArray(10000, 'x') + " b}",
            QStringLiteral("ab") },
        ReaderCase { "HugeParameters", "{\\rtf1\\fs99999999999999\\cf-99999999999\\f-1\\uc99999 a}",
            QStringLiteral("a") },
        ReaderCase { "FontTableGarbage",
            "{\\rtf1{\\fonttbl{\\f0\\fcharset99999 ;}{\\f1}\\f}\\f0 a}", QStringLiteral("a") },
        ReaderCase { "ColorTableGarbage", "{\\rtf1{\\colortbl;\\red999;;}\\cf2 a\\cf99 b}",
            QStringLiteral("ab") },
        ReaderCase { "LevelTextGarbage",
            "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'ff\\'09\\'00\\u-1\\'00}}"
            "{\\listlevel\\levelnfc23{\\leveltext;}}{\\listlevel{\\leveltext}}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a\\par\\ls1\\ilvl1 b\\par"
            "\\ls1\\ilvl8 c}",
            QStringLiteral("a\nb\nc") },
        // Past a paragraph's runs a page number is its digit alone.
        ReaderCase { "PageNumbersPastTheRuns",
            "{\\rtf1 " + QByteArray("p\\chpgn ").repeated(12000) + "}",
            QStringLiteral("p1").repeated(12000) }),
    [](const auto& info) { return std::string(info.param.name); });

// A level's text is its characters up to the first plain ";"; an escaped
// one is text, and so are the groups' own special characters.
TEST(RtfReader, LevelTextsGiveTheLabel)
{
    // The leading escape is the text's length and \'00 is the place of the level's own number. In
    // "\'03\'00\'3b);" the length is 3, the number comes first, \'3b is an escaped semicolon and
    // so text, then ")", and the plain ";" ends it: "1;)". In "\'02(\'00;)" the plain ";" comes
    // before the ")", which is therefore not part of the label: "(1".
    const std::pair<const char*, const char*> cases[] {
        { "\\'03\\'00\\'3b);", "1;)" },
        { "\\'02(\\'00;)", "(1" },
        { "\\'03\\{\\'00\\};", "{1}" },
        { "\\'02\\'00\\u8226 ?;", "1\u2022" },
        { "\\'01\\'00;", "1" },
    };
    for (const auto& [levelText, label] : cases) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::Read("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext"
                + QByteArray(levelText)
                + "}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                  "\\pard\\ls1 a\\par}",
            doc));
        // The item has to be in a real list, as the label comes from Qt's own numbering and not
        // from text in the paragraph. itemText() would be called on null otherwise, hence the
        // fatal check.
        const QTextList* list = doc.begin().textList();
        ASSERT_NE(list, nullptr) << levelText;
        EXPECT_EQ(list->itemText(doc.begin()), QString::fromUtf8(label)) << levelText;
        QTextDocument back;
        // The label must survive the writer too, which has to put back the length, the number's
        // place and the escapes that the text above was read from.
        ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
        ASSERT_NE(back.begin().textList(), nullptr) << levelText;
        EXPECT_EQ(back.begin().textList()->itemText(back.begin()), QString::fromUtf8(label))
            << levelText;
    }
}

// The suffix is cut when it follows a name: "Arial Tur" becomes "Arial" and "Times New Roman CE"
// loses its last word. A font called just "Tur" has nothing in front of it and keeps its name;
// cutting it would leave an empty family.
TEST(RtfReader, FamiliesLoseTheirScriptSuffix)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read("{\\rtf1{\\fonttbl{\\f0 Arial Tur;}{\\f1 Times New Roman CE;}{\\f2 Tur;}}"
                          "\\f0 a\\f1 b\\f2 c}",
        doc));
    QStringList families;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        families << it.fragment().charFormat().fontFamilies().toStringList().value(0);
    EXPECT_EQ(families,
        (QStringList {
            QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Tur") }));
}

// A style's character formats, under what the run itself says.
TEST(RtfReader, StylesGiveTheirCharacterFormats)
{
    // Describe leaves out families, sizes, weight and colour, so this reads the same fixture again
    // for those. Text is left out in turn: the list is one line per run, in document order.
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(Fixture("rtf-features/styles.rtf"), doc));
    QStringList runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The flags and the colour are empty when absent but the spaces around them stay. That
            // is why "Times New Roman 16 b " ends in a space and a run with neither ends in two.
            runs << QStringLiteral("%1 %2 %3%4%5 %6")
                        .arg(f.fontFamilies().toStringList().value(0))
                        .arg(f.fontPointSize())
                        .arg(QLatin1String(f.fontWeight() == QFont::Bold ? "b" : ""))
                        .arg(QLatin1String(f.fontItalic() ? "i" : ""))
                        .arg(QLatin1String(f.fontUnderline() ? "u" : ""))
                        .arg(f.foreground().style() == Qt::NoBrush ? QString()
                                                                   : f.foreground().color().name());
        }
    }
    EXPECT_EQ(runs,
        (QStringList {
            QStringLiteral("Times New Roman 16 b "),
            QStringLiteral("Times New Roman 16 b "),
            QStringLiteral("Arial 12 i #0000ff"),
            QStringLiteral("Arial 12 iu #0000ff"),
            QStringLiteral("Arial 12 i #0000ff"),
            QStringLiteral("Arial 12  #0000ff"),
            QStringLiteral("Arial 12  "),
        }));
}

// Paragraphs that name no style, with or without a \\pard, have the normal one.
TEST(RtfReader, ParagraphsWithoutAStyleHaveTheNormalOne)
{
    // The normal style is the one without a number. "a" comes before any \pard and "b" after one;
    // both are justified as that style says. "c" names style 1, which is centred.
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read("{\\rtf1{\\stylesheet{\\qj\\sa120 Normal;}{\\s1\\qc "
                          "Ortada;}}a\\par\\pard b\\par\\pard\\s1 c\\par}",
        doc));
    QList<Qt::Alignment> aligns;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        aligns << (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    EXPECT_EQ(
        aligns, (QList<Qt::Alignment> { Qt::AlignJustify, Qt::AlignJustify, Qt::AlignHCenter }));
}

// One body per way of naming a style. The body is set between a fixed stylesheet and the closing
// brace, so it must not close the outer group itself.
struct StyleCase {
    const char* name;
    const char* body; // after a stylesheet of a normal style and a heading
    QStringList expected;
};

class RtfParagraphStyles : public ::testing::TestWithParam<StyleCase> { };

// A paragraph style named after \\pard gives the paragraph all its formats,
// those it leaves out being \\pard's; named without \\pard it only names
// itself, as Word writes it: after \\pard, or with its formats again.
TEST_P(RtfParagraphStyles, GiveTheirFormatsAfterPardOnly)
{
    // The normal style gives 150 twips after a paragraph (10 pixels); style 1 gives 300 before
    // (20) and a first line of -300 (-20). After "\pard\s1" a paragraph has 20 before and nothing
    // after: the normal style's 10 is not inherited. Words given beside the style win on either
    // side of it, so \sb45 before \s1 yields 3 and \fi0 after it removes the indent. With no \pard
    // the style's formats are not applied and the paragraph keeps those it had.
    const StyleCase& c = GetParam();
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(QByteArray("{\\rtf1{\\stylesheet{\\sa150 Normal;}{\\s1\\sb300\\fi-300 "
                                     "heading 1;}}")
            + c.body + '}',
        doc));
    const QStringList read = Describe(doc);
    EXPECT_EQ(read, c.expected) << read.join(u'\n').toStdString();
}

// Lengths in pixels, 15 twips each.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfParagraphStyles,
    ::testing::Values(
        StyleCase { "LeavesOutTheNormalStylesSpacing", "\\pard\\s1 a\\par\\pard b\\par",
            { QStringLiteral("P first=-20 before=20"), QStringLiteral("  \"a\""),
                QStringLiteral("P after=10"), QStringLiteral("  \"b\"") } },
        StyleCase { "KeepsFormatsGivenAfterIt", "\\pard\\s1\\fi0\\sa60 a\\par",
            { QStringLiteral("P before=20 after=4"), QStringLiteral("  \"a\"") } },
        StyleCase { "KeepsFormatsGivenBeforeIt", "\\pard\\qc\\sb45\\s1 a\\par",
            { QStringLiteral("P align=4 first=-20 before=3"), QStringLiteral("  \"a\"") } },
        StyleCase { "NamedWithoutPardFirst", "\\s1\\li0 a\\par\\pard\\s1 b\\par",
            { QStringLiteral("P after=10"), QStringLiteral("  \"a\""),
                QStringLiteral("P first=-20 before=20"), QStringLiteral("  \"b\"") } },
        StyleCase { "NamedWithoutPardAfterAParagraph", "\\pard\\qr a\\par\\s1 b\\par",
            { QStringLiteral("P align=2 after=10"), QStringLiteral("  \"a\""),
                QStringLiteral("P align=2 after=10"), QStringLiteral("  \"b\"") } }),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

// A BMP given as a PNG, as some writers do, is shown and written back as
// it came; an SVG given so is not looked into, and is kept as read.
TEST(RtfReader, PicturesInAnotherCommonFormatAreShown)
{
    // Small and of one colour, so the file is short. It states no goal size below, and the
    // expected size is therefore its own 4 by 3 pixels.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    // Text, not a picture header: it stands for data that does not match what the group claims and
    // that must not be handed to a vector renderer.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"/>";
    QTextDocument doc;
    // \pict carries its data as hex digits, two for each byte.
    ASSERT_TRUE(rtf::Read(
        "{\\rtf1{\\pict\\pngblip " + bmp.toHex() + "}{\\pict\\pngblip " + svg.toHex() + "}}", doc));
    const QStringList read = Describe(doc);
    // The two counts measure different things. The shown picture counts its decoded bytes, so it
    // equals the BMP's size. The kept group counts its source: twice the SVG's size in hex digits,
    // plus 15 characters for "{\pict\pngblip " and one for the closing brace.
    EXPECT_EQ(read,
        (QStringList { QStringLiteral("P "),
            QStringLiteral("  \"\uFFFC\" image=4x3 bytes=%1").arg(bmp.size()),
            QStringLiteral("  \"\uFFFC\" kept=resim bytes=%1").arg(svg.size() * 2 + 16) }))
        << read.join(u'\n').toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_EQ(Describe(back), read);
}

// Each paragraph as its text and, in a list, "<list>:<item>" with lists
// numbered in the order they first appear.
QStringList ListItems(const QTextDocument& doc)
{
    // Numbering lists by first appearance, and not by address or Qt's own index, lets the result
    // be compared between two documents. A paragraph "elma" that is the second bullet of the first
    // list gives "elma @0:1 -1".
    QStringList items;
    QList<const QTextList*> lists;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString item = block.text();
        // A paragraph that merely looks like an item, with its number as text, has no list and
        // gets no "@", which is how the test below tells the two apart.
        if (const QTextList* list = block.textList()) {
            if (!lists.contains(list))
                lists << list;
            item += QStringLiteral(" @%1:%2 %3")
                        .arg(lists.indexOf(list))
                        .arg(list->itemNumber(block))
                        .arg(int(list->format().style()));
        }
        items << item;
    }
    return items;
}

// A list holds at most rtf::kMaxListItems items, Qt re-marking all of them as
// each joins: bullets past it go on in another list of their look; numbers
// past it keep the file's own number text, out of lists, as Qt would number
// a new list from 1. Either way it writes and reads back the same.
TEST(RtfReader, AListPastItsLengthGoesOnAsItsFormatAllows)
{
    // Defines one decimal list and binds it to \ls1. Its level text has length 2: the number's
    // place and a full stop. The \listtext of an item shows the same, so the label is the same
    // whether Qt or the file's text supplies it.
    const QByteArray wordTables
        = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
          "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid7}}"
          "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
    // One way of writing list items. The head goes in front of the body and the item function
    // gives the words before the n-th item's text. An empty head also marks the old-style kinds,
    // which the check of the last item below relies on.
    struct Case {
        const char* name;
        QByteArray head;
        std::function<QByteArray(int)> item;
        bool bullets;
    };
    // Each item begins with a group holding its number or bullet as text. The reader drops that
    // text for a paragraph it puts in a list and keeps it for one it does not, so the group's
    // content is what shows up past the limit.
    const Case kinds[] = {
        { "bullets", {},
            [](int) {
                return QByteArray("{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360"
                                  "{\\pntxtb\\'b7}}\\fi-360\\li720 ");
            },
            true },
        { "numbers", {},
            [](int n) {
                return "{\\pntext " + QByteArray::number(n)
                    + ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnindent360{\\pntxta .}}\\fi-360\\li720 ";
            },
            false },
        { "Word's list", wordTables,
            [](int n) {
                return "\\ls1\\fi-360\\li720{\\listtext " + QByteArray::number(n) + ".\\tab}";
            },
            false },
    };
    const int cap = rtf::kMaxListItems;
    for (const Case& kind : kinds) {
        // The limit itself and three past it: the first shows that a full list is still one list,
        // the second what becomes of the items that no longer fit.
        for (const int count : { cap, cap + 3 }) {
            QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + kind.head;
            for (int n = 1; n <= count; ++n)
                rtf += "\\pard" + kind.item(n) + "madde " + QByteArray::number(n) + "\\par\n";
            // After the items come a plain paragraph and one more item, numbered 1 again, to see
            // whether that item joins an earlier list or starts its own.
            rtf += "\\pard son\\par\\pard" + kind.item(1) + "yeni\\par}";
            QTextDocument doc;
            ASSERT_TRUE(rtf::Read(rtf, doc));
            const QStringList items = ListItems(doc);
            const QString style = QString::number(
                kind.bullets ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
            const std::string where = std::string(kind.name) + " " + std::to_string(count);
            // The items, the plain paragraph and the last item. The \par that ends the file closes
            // a paragraph and does not open another.
            ASSERT_EQ(items.size(), count + 2) << where;
            for (int n = 1; n <= count; ++n) {
                // Item n has place n - 1 in list 0 up to the limit. The first one past it, n = cap
                // + 1, is place 0 of list 1 for bullets. For numbers it is in no list and has the
                // file's own "n." and a tab before its text.
                QString expected = QStringLiteral("madde %1").arg(n);
                if (n <= cap)
                    expected += QStringLiteral(" @0:%1 %2").arg(n - 1).arg(style);
                else if (kind.bullets)
                    expected += QStringLiteral(" @1:%1 %2").arg(n - cap - 1).arg(style);
                else
                    expected = QStringLiteral("%1.\t").arg(n) + expected;
                // Fatal, as one wrong item usually means that all later ones are wrong too, and
                // there are as many of them as the limit allows.
                ASSERT_EQ(items[n - 1], expected) << where;
            }
            EXPECT_EQ(items[count], QStringLiteral("son")) << where;
            // An old-style item after another paragraph starts a list; an
            // item of Word's list goes on with it, here past the full one,
            // and so keeps its number as text.
            const bool full = count > cap && kind.bullets;
            // For old-style items the last one gets the next unused list number: 2 if bullets ran
            // over into a second list, otherwise 1. Items bound to \ls1 go on with the same list.
            // That list is full at both counts, even when nothing has run over yet, so the item is
            // text both times.
            EXPECT_EQ(items[count + 1],
                kind.head.isEmpty() ? QStringLiteral("yeni @%1:0 %2").arg(full ? 2 : 1).arg(style)
                                    : QStringLiteral("1.\tyeni"))
                << where;
            QTextDocument back;
            ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
            EXPECT_EQ(ListItems(back), items) << where;
        }
    }
}

// Font sizes stay within what the old control could show: 1 to 1638 points.
// Qt draws an item's number in its paragraph's character format; the
// document's first paragraph has none of its own unless the reader gives it.
TEST(RtfReader, AFirstListItemsNumberHasItsTextsSize)
{
    // \fs40 comes after \pard and the number group, so the size is known only once the item's own
    // text begins, by which time the paragraph already exists. 40 half points are 20 points.
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(QByteArrayLiteral("{\\rtf1\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody"
                                            "\\pndec{\\pntxta .}}\\fs40 bir\\par\\fs40 iki\\par}"),
        doc));
    ASSERT_NE(doc.begin().textList(), nullptr);
    // This is the block's own character format and not that of the text in it; the latter would be
    // right even if the number were drawn at the default size.
    EXPECT_DOUBLE_EQ(doc.begin().charFormat().fontPointSize(), 20);
}

TEST(RtfReader, FontSizesAreClamped)
{
    // Sizes come in half points: 32767 would be 16383.5 points and is cut to 1638, 1 would be half
    // a point and is raised to 1, 3276 is exactly the upper limit, and 24 is an ordinary 12.
    const std::pair<const char*, double> cases[] = { { "{\\rtf1\\fs32767 a}", 1638 },
        { "{\\rtf1\\fs1 a}", 1 }, { "{\\rtf1\\fs3276 a}", 1638 }, { "{\\rtf1\\fs24 a}", 12 } };
    for (const auto& [rtf, points] : cases) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::Read(rtf, doc));
        QTextCursor at(&doc);
        // charFormat() describes the character before the cursor, so the cursor steps past the "a"
        // to ask about it.
        at.movePosition(QTextCursor::NextCharacter);
        EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize(), points) << rtf;
    }
}

// Limits that keep layout in bounds: a few hundred font families, ten
// thousand formatting changes in a paragraph. The text always survives.
TEST(RtfReader, FamiliesAndRunsAreBounded)
{
    // 300 fonts with a different name each, and one letter set in each of them, so that letters
    // can be counted for families.
    QByteArray fonts = "{\\rtf1{\\fonttbl";
    QByteArray body;
    for (int i = 0; i < 300; ++i) {
        fonts += "{\\f" + QByteArray::number(i) + " Aile" + QByteArray::number(i) + ";}";
        body += "\\f" + QByteArray::number(i) + " x";
    }
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(fonts + "}" + body + "}", doc));
    QSet<QString> families;
    int plain = 0;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QStringList named = it.fragment().charFormat().fontFamilies().toStringList();
        // Letters whose font fell outside the limit have no family. They share one format and so
        // may be a single fragment, which is why its length is added and not 1.
        if (named.isEmpty())
            plain += it.fragment().length();
        else
            families.insert(named.constFirst());
    }
    // 256 families are taken and the other 300 - 256 = 44 letters are left without one, but all
    // 300 letters are there.
    EXPECT_EQ(families.size(), 256);
    EXPECT_EQ(plain, 300 - 256);
    EXPECT_EQ(doc.toPlainText(), QString(300, u'x'));

    // Bold goes on and off with every letter, which asks for 20000 runs in one paragraph, twice
    // the limit. The next paragraph asks for just two.
    QByteArray runs = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        runs += i % 2 ? "\\b0 b" : "\\b a";
    runs += "\\par\\b0 c\\b d}";
    QTextDocument many;
    ASSERT_TRUE(rtf::Read(runs, many));
    int fragments = 0;
    for (auto it = many.begin().begin(); !it.atEnd(); ++it)
        ++fragments;
    EXPECT_LE(fragments, 10001); // the last run takes in the rest
    // The text is whole: what is past the limit loses its formatting changes and not its letters.
    EXPECT_EQ(many.begin().text().size(), 20000);
    int after = 0;
    for (auto it = many.begin().next().begin(); !it.atEnd(); ++it)
        ++after;
    // The count of runs starts again with each paragraph, so "c" and the bold "d" stay apart. A
    // count kept for the whole document would merge them.
    EXPECT_EQ(after, 2) << "the next paragraph is formatted again";
}

// Paragraphs and runs as Word writes them restate the same words: read again,
// a stretch of them must read as it did the first time, whatever follows
// it. Each case's document repeats the stretch, and is read beside the same
// document with an ignored word making each stretch's bytes its own.
struct StretchCase {
    // The name becomes the test's name, so it may hold letters, digits and underscores.
    const char* name;
    QByteArray stretch;
    QByteArray after; // what follows each repeat
};

class RtfRepeatedWords : public ::testing::TestWithParam<StretchCase> { };

// Each paragraph's format, and its runs' formats and text.
void ExpectSameDocument(const QTextDocument& read, const QTextDocument& expected)
{
    // The loop below tests the first document's blocks alone, so the numbers must match before it
    // starts; with fewer blocks in the other, it would run on into invalid ones.
    ASSERT_EQ(read.blockCount(), expected.blockCount());
    for (QTextBlock b = read.begin(), e = expected.begin(); b.isValid();
         b = b.next(), e = e.next()) {
        // Compares whole formats, every property included, so it also catches differences that
        // Describe leaves out, such as a zero that is stated in one document and absent in the
        // other.
        EXPECT_EQ(b.blockFormat(), e.blockFormat()) << b.blockNumber();
        EXPECT_EQ(b.text(), e.text());
        auto it = b.begin();
        auto other = e.begin();
        for (; !it.atEnd() && !other.atEnd(); ++it, ++other) {
            EXPECT_EQ(it.fragment().text(), other.fragment().text());
            EXPECT_EQ(it.fragment().charFormat(), other.fragment().charFormat())
                << it.fragment().text().toStdString();
        }
        // The loop stops at the shorter paragraph. If the two are not both at their end, one has
        // runs that the other lacks, and they were not compared.
        EXPECT_TRUE(it.atEnd() && other.atEnd()) << b.blockNumber();
    }
}

TEST_P(RtfRepeatedWords, ReadAsTheFirstTime)
{
    const StretchCase& c = GetParam();
    // The stretch is read once in a group of its own before the first text, and the other document
    // starts as a copy of this, so the two differ only in the word added to each repeat.
    QByteArray repeated = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Tahoma;}}{" + c.stretch + "}a\\par ";
    QByteArray apart = repeated;
    for (int i = 0; i < 3; ++i) {
        repeated += "{" + c.stretch + c.after + "}\\par\r\n";
        // The number changes with each turn, so no repeat has the same bytes as another or as the
        // first stretch. This document therefore shows how the words read when each is taken
        // afresh, and the one above has to match it.
        apart += "{\\insrsid" + QByteArray::number(i) + " " + c.stretch + c.after + "}\\par\r\n";
    }
    QTextDocument read;
    QTextDocument readApart;
    ASSERT_TRUE(rtf::Read(repeated + "}", read));
    ASSERT_TRUE(rtf::Read(apart + "}", readApart));
    ExpectSameDocument(read, readApart);
}

// Ends in the middle of a word on purpose, with no space after \itap0. What a case puts after it
// decides how that word ends: "5 text" makes the parameter 05, so the last word is not the one the
// stretch seemed to end with.
const QByteArray kParagraphWords = "\\pard\\plain \\ltrpar\\qc \\li0\\ri0\\sa160\\sl259\\slmult1"
                                   "\\widctlpar\\wrapdefault\\faauto\\rin0\\lin0\\itap0";
const QByteArray kRunWords = "\\rtlch\\fcs1 \\ab\\af1 \\ltrch\\fcs0 \\f1\\fs20\\b\\i\\strike\\ul";

// The cases differ in the byte that follows the stretch: a space, which ends the last word and is
// not text; a digit, a letter or a minus, which go on with it; a line end, which ends it; an
// escape; or a brace. A second space, or one after a stretch that already has its delimiter, would
// be text.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfRepeatedWords,
    ::testing::Values(StretchCase { "SpaceDelimitsItsLastWord", kRunWords, " text" },
        StretchCase { "TextAfterASpaceDelimiter", kRunWords + " ", "text" },
        StretchCase { "DigitsGoOnItsParameter", kParagraphWords, "5 text" },
        StretchCase { "LettersGoOnItsWord", kRunWords, "none text" },
        StretchCase { "MinusStartsAParameter", kRunWords, "-3 text" },
        StretchCase { "LineEndsBetweenWords", kParagraphWords, "\r\n\\qr\r\n\\fs30 text" },
        StretchCase { "LineEndInsideAWordIsText", kRunWords, "\r\nx text" },
        StretchCase { "AnEscapeFollows", kParagraphWords + " ", "\\'fe text" },
        StretchCase { "AGroupFollows", kRunWords, "{\\i0 text}" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfReader, LineEndsInsideARepeatedStretchDoNotCount)
{
    // The same words broken into lines at other places read the same.
    const QByteArray words
        = "\\pard\\plain \\qr\\li0\\ri0\\sa160\\sl259\\slmult1\\fs28\\b\\i\\ul\\strike ";
    // The first paragraph has the words on one line and serves as the measure for those that
    // follow.
    QByteArray rtf = "{\\rtf1 " + words + "a\\par ";
    // Each turn looks for the next backslash from a later place and puts the line end there, so it
    // falls between two words and never inside one. Two turns may find the same backslash, which
    // does no harm, and near the end there may be none, which leaves that paragraph unbroken.
    for (qsizetype cut = 1; cut < words.size(); cut += 7) {
        QByteArray broken = words;
        const qsizetype at = broken.indexOf('\\', cut);
        if (at > 0)
            broken.insert(at, "\r\n");
        rtf += broken + "b\\par ";
    }
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(rtf + "}", doc));
    const QTextBlock first = doc.begin();
    for (QTextBlock b = first.next(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat(), first.blockFormat());
        // Fatal because the next line takes the first fragment, which a paragraph without text
        // does not have.
        ASSERT_FALSE(b.begin().atEnd());
        EXPECT_EQ(b.begin().fragment().charFormat(), first.begin().fragment().charFormat());
        // Shows as well that the inserted line ends did not turn into text.
        EXPECT_EQ(b.text(), QStringLiteral("b"));
    }
}

TEST(RtfReader, RepeatedParagraphFormatsEndWhereTheyChange)
{
    // Paragraphs made with the format of those before them, which some then
    // change, or leave plain.
    const QByteArray same = "\\pard\\qc\\li200\\sa100 ";
    // Gives eleven paragraphs: a, b and c alike, d after a bare \pard, e and f alike again, g with
    // \qr on top of the shared words, a blank one with those words, h with a \page before its
    // text, a blank one after \pard, and i. The \page makes h itself break before it and adds no
    // blank paragraph.
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read("{\\rtf1 " + same + "a\\par " + same + "b\\par " + same
            + "c\\par\\pard d\\par " + same + "e\\par " + same + "f\\par " + same + "\\qr g\\par "
            + same + "\\par " + same + "\\page h\\par\\pard\\par\\pard i}",
        doc));
    // The left margin and the space after come from the same words, so one flag stands for both: a
    // paragraph has the two or neither.
    struct Expected {
        Qt::Alignment align;
        bool indented;
        bool breaks;
    };
    const std::vector<Expected> expected { { Qt::AlignHCenter, true, false },
        { Qt::AlignHCenter, true, false }, { Qt::AlignHCenter, true, false },
        { Qt::AlignLeft, false, false }, { Qt::AlignHCenter, true, false },
        { Qt::AlignHCenter, true, false }, { Qt::AlignRight, true, false },
        { Qt::AlignHCenter, true, false }, { Qt::AlignHCenter, true, true },
        { Qt::AlignLeft, false, false }, { Qt::AlignLeft, false, false } };
    // Fatal, because the walk below moves through the blocks by the length of the expected list.
    ASSERT_EQ(doc.blockCount(), int(expected.size()));
    QTextBlock block = doc.begin();
    for (const Expected& e : expected) {
        const QTextBlockFormat format = block.blockFormat();
        EXPECT_EQ(format.alignment() & Qt::AlignHorizontal_Mask, e.align) << block.blockNumber();
        EXPECT_EQ(format.leftMargin() > 0, e.indented) << block.blockNumber();
        EXPECT_EQ(format.bottomMargin() > 0, e.indented) << block.blockNumber();
        EXPECT_EQ(format.pageBreakPolicy() == QTextFormat::PageBreak_AlwaysBefore, e.breaks)
            << block.blockNumber();
        // Stricter than finding zeros: a plain paragraph must carry no property at all, so a
        // format taken over from the one before and then set back to its defaults does not pass.
        if (!e.indented) {
            EXPECT_TRUE(format.properties().isEmpty()) << block.blockNumber();
        }
        block = block.next();
    }
}

TEST(RtfReader, LargeInputIsReadWhole)
{
    // 50 MB: one formatted run after another, with paragraph breaks.
    const QByteArray unit
        = "\\plain\\f0\\fs20\\b \\'fe\\'f0 " + QByteArray(1000, 'x') + " {\\i italic}\\par\r\n";
    // About fifty thousand copies. The division rounds down, so the input stays just under 50 MB.
    const int copies = 50 * 1024 * 1024 / static_cast<int>(unit.size());
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\fcharset162 Tahoma;}}";
    // Takes the room for all copies and the closing brace at once, which spares the growing array
    // from being moved again and again.
    rtf.reserve(rtf.size() + qsizetype { copies } * unit.size() + 1);
    for (int i = 0; i < copies; ++i)
        rtf.append(unit);
    rtf.append('}');
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(rtf, doc));
    // As many blocks as copies: the last \par ends the last paragraph and opens none after it.
    EXPECT_EQ(doc.blockCount(), copies);
    // The last paragraph is checked in full, as that is where lost or shifted input would show.
    // The space after \b ends the word and is not text, and neither is the line end after \par.
    EXPECT_EQ(doc.lastBlock().text(),
        QStringLiteral("şğ ") + QString(1000, u'x') + QStringLiteral(" italic"));
}

} // namespace

namespace {

// Inputs the fuzzer found: each must read, write and read back to the same text.
TEST(RtfFuzzFindings, RoundTripTheirTextAndFormats)
{
    const QDir dir(QStringLiteral(YAZMIRA_FIXTURES "/fuzz-rtf"));
    const QStringList files = dir.entryList(QDir::Files);
    // With a wrong path the list would be empty and the loop would pass without testing anything.
    // Files are picked up by being in the directory, so adding one there adds a case.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        ASSERT_TRUE(rtf::Read(file.readAll(), doc)) << name.toStdString();
        QTextDocument back;
        ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
        // The raw text is compared besides the description because it covers the separators
        // between paragraphs and the placeholders exactly as the document stores them.
        EXPECT_EQ(back.toRawText(), doc.toRawText()) << name.toStdString();
        EXPECT_EQ(Describe(back), Describe(doc)) << name.toStdString();
    }
}

TEST(RtfReader, DropsControlAndStructureCharacters)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read("{\\rtf1 a\\u1?b\\u8233?c\\u65532?d\\u-560?e\x01\x1f}", doc));
    EXPECT_EQ(doc.toRawText(), QStringLiteral("abcde"));
}

} // namespace

namespace {

// --- what is not shown is kept --------------------------------------------------

// Every group the reader does not show comes back as it was read, where RTF
// has it; and what is written once is written the same after a second read.
TEST(RtfKept, GroupsAreWrittenBackAsRead)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(Fixture("rtf-features/kept.rtf"), doc));
    // Nothing in this fixture is beyond keeping, so the list of losses must be empty; otherwise
    // the search for the groups below would be a check on a partial copy.
    EXPECT_TRUE(NotKept(doc).isEmpty()) << NotKept(doc).join(u',').toStdString();
    // The groups are looked for byte by byte in the output, which the sizes in Describe cannot
    // replace.
    const QByteArray written = rtf::Write(doc);
    for (const char* group : {
             "{\\info{\\title Deneme}{\\author Ay\\'fee}}",
             "{\\header \\pard\\plain\\f0\\fs20 \\'dcst bilgi\\par}",
             "{\\footer \\pard\\plain\\f0\\fs20 Alt bilgi\\par}",
             "{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} Dipnot metni.}",
             "{\\*\\atnid AY}{\\*\\atnauthor Ay\\'fee}\\chatn{\\*\\annotation{\\*\\atnref "
             "1}\\pard\\plain\\f0\\fs20 A\\'e7\\'fdklama.}",
             "{\\object\\objemb\\objw100\\objh100{\\*\\objclass "
             "Paint.Picture}{\\*\\objdata "
             "01050000020000000e0000005061696e742e50696374757265}{\\result{"
             "\\pict\\wmetafile8\\picw10"
             "\\pich10 0100}}}",
             "{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal300\\pichgoal300 010009000003}",
             "{\\v gizli\\line sat\\'fdr}",
         })
        EXPECT_TRUE(written.contains(group)) << group << "\n" << written.toStdString();
    // Position matters in RTF: the information comes before the document's own settings, headers
    // and footers after those and before the text. indexOf() gives -1 for what is absent, which
    // would pass as "earlier", but the loop above has already looked for these groups.
    EXPECT_LT(written.indexOf("{\\info"), written.indexOf("\\viewkind4"));
    EXPECT_LT(written.indexOf("\\viewkind4"), written.indexOf("{\\header"));
    EXPECT_LT(written.indexOf("{\\footer"), written.indexOf("Metin"));

    QTextDocument back;
    ASSERT_TRUE(rtf::Read(written, back));
    // Writing what was just written gives the same bytes, so repeated opening and saving does not
    // let a file drift or grow.
    EXPECT_EQ(rtf::Write(back), written);
}

// A small input and the Describe lines it must give, for the edges of what is kept: which group a
// piece belongs to, and where keeping it would do harm.
struct KeptCase {
    const char* name;
    QByteArray rtf;
    QStringList expected; // Describe()
};

class RtfKeptCases : public ::testing::TestWithParam<KeptCase> { };

TEST_P(RtfKeptCases, AreReadAndWrittenBack)
{
    // The description is compared with the expected list once and then with itself after a round
    // trip, so a group that is kept but written in the wrong place fails at the second step.
    const KeptCase& c = GetParam();
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(c.rtf, doc));
    EXPECT_EQ(Describe(doc), c.expected) << Describe(doc).join(u'\n').toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_EQ(Describe(back), Describe(doc)) << rtf::Write(doc).toStdString();
}

// The sizes can be counted off the input: {\super\chftn} is 14 bytes, and "D 17 11" is
// {\info{\title t}} and {\header h}, with the information first although the file has it second.
// Two hidden groups with the same text have equal formats and share a fragment, yet stay two
// placeholder characters in it. Where a picture is given in two forms, the group of the first is
// kept and the second is passed over.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfKeptCases,
    ::testing::Values(
        // Simplest: hidden text ends with its paragraph, and goes on in the next.
        KeptCase { "HiddenTextAcrossAParagraphBreak", "{\\rtf1 a{\\v b\\par c}d}",
            { QStringLiteral("P "), QStringLiteral("  \"a\""),
                QStringLiteral("  \"\uFFFC\" hidden=b"), QStringLiteral("P "),
                QStringLiteral("  \"\uFFFC\" hidden=c"), QStringLiteral("  \"d\"") } },
        KeptCase { "HiddenGroupsSideBySideStayTwo", "{\\rtf1 {\\v b}{\\v b}{\\v c}d}",
            { QStringLiteral("P "), QStringLiteral("  \"\uFFFC\uFFFC\" hidden=b"),
                QStringLiteral("  \"\uFFFC\" hidden=c"), QStringLiteral("  \"d\"") } },
        // Written information first, read back in that order.
        KeptCase { "InformationAfterAHeader", "{\\rtf1{\\header h}{\\info{\\title t}}a}",
            { QStringLiteral("P "), QStringLiteral("  \"a\""), QStringLiteral("D 17 11") } },
        KeptCase { "MarkWithoutItsFootnote", "{\\rtf1 a{\\super\\chftn}b}",
            { QStringLiteral("P "), QStringLiteral("  \"a\""),
                QStringLiteral("  \"\uFFFC\" kept=dipnot bytes=14"), QStringLiteral("  \"b\"") } },
        // Its bytes would hold text already shown.
        KeptCase { "FootnoteAfterTextInItsGroupIsNotKept", "{\\rtf1 a{b\\footnote c}d}",
            { QStringLiteral("P "), QStringLiteral("  \"abd\"") } },
        // A code page set in it would reach the text after it, written back.
        KeptCase { "FootnoteChangingTheCodePageIsNotKept",
            "{\\rtf1\\ansi a{\\ansicpg1251\\footnote b}\\'e0}",
            { QStringLiteral("P "), QStringLiteral("  \"a\u0430\"") } },
        // In different groups they are two; written, they stay two.
        KeptCase { "MarkAndAnnotationInOtherGroups", "{\\rtf1 {\\*\\atnid A}{{\\*\\annotation B}}}",
            { QStringLiteral("P "), QStringLiteral("  \"\uFFFC\" kept=açıklama bytes=12"),
                QStringLiteral("  \"\uFFFC\" kept=açıklama bytes=17") } },
        KeptCase { "FootnoteInALink",
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a{\\footnote b}}}}",
            { QStringLiteral("P "), QStringLiteral("  \"a\" link=x"),
                QStringLiteral("  \"\uFFFC\" link=x kept=dipnot bytes=13") } },
        KeptCase { "UnicodeBranchInAFootnoteStaysInIt",
            "{\\rtf1 a{\\footnote{\\upr{x}{\\*\\ud y}}}b}",
            { QStringLiteral("P "), QStringLiteral("  \"a\""),
                QStringLiteral("  \"\uFFFC\" kept=dipnot bytes=29"), QStringLiteral("  \"b\"") } },
        KeptCase { "ShapeAndItsPicture",
            "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 00}}}}{\\shprslt "
            "r}}b{\\*\\shppict{\\pict\\emfblip 0100}}{\\nonshppict{\\pict\\wmetafile8 0100}}}",
            { QStringLiteral("P "), QStringLiteral("  \"a\""),
                QStringLiteral("  \"\uFFFC\" kept=şekil bytes=68"), QStringLiteral("  \"b\""),
                QStringLiteral("  \"\uFFFC\" kept=resim bytes=20") } }),
    [](const auto& info) { return std::string(info.param.name); });

// What the reader neither shows nor keeps is named, once, in the order of
// these names; what a kept group holds is kept with it.
struct NotKeptCase {
    // The name becomes the test's name, and the text of the input has to start with "a", as the
    // test checks for that letter.
    const char* name;
    QByteArray rtf;
    // Labels in the order the reader defines for them, not the order of the file: in the last case
    // the bookmark comes before the margin, yet the page layout is named first.
    QStringList names;
};

class RtfNotKept : public ::testing::TestWithParam<NotKeptCase> { };

TEST_P(RtfNotKept, IsNamed)
{
    // Three things are checked: the names, that the text is there all the same, and that a second
    // reading has nothing left to name, since what could not be kept was not written either.
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(GetParam().rtf, doc));
    EXPECT_EQ(NotKept(doc), GetParam().names) << NotKept(doc).join(u',').toStdString();
    EXPECT_TRUE(doc.toPlainText().startsWith(u'a')) << doc.toPlainText().toStdString();
    // A file written here loses nothing when read again.
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_TRUE(NotKept(back).isEmpty()) << NotKept(back).join(u',').toStdString();
}

// Some pairs mark the border. A link's field is understood and so not named, while a field with
// another instruction is. A footnote group that starts with \footnote is kept, while one after
// other text in its group is not. Page width and a field inside a header go unnamed because the
// header's bytes are kept whole, and a header that the input's end cuts off cannot be kept.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfNotKept,
    ::testing::Values(NotKeptCase { "Nothing", "{\\rtf1 a{\\footnote b}{\\v c}\\par}", {} },
        NotKeptCase { "PageLayout", "{\\rtf1\\paperw11906\\margl1417 a}",
            { QStringLiteral("sayfa düzeni") } },
        NotKeptCase { "FieldCodes", "{\\rtf1 a{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}}",
            { QStringLiteral("alan kodları") } },
        NotKeptCase {
            "LinksAreKept", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a}}}", {} },
        NotKeptCase { "Borders", "{\\rtf1\\pard\\brdrb\\brdrs\\brdrw10 a\\par}",
            { QStringLiteral("paragraf kenarlıkları ve gölgelendirme") } },
        NotKeptCase { "Frames", "{\\rtf1\\pard\\posx100\\absw2000 a\\par}",
            { QStringLiteral("konumlu paragraflar ve çerçeveler") } },
        NotKeptCase { "Bookmarks", "{\\rtf1 a{\\*\\bkmkstart x}b{\\*\\bkmkend x}}",
            { QStringLiteral("yer işaretleri") } },
        NotKeptCase { "IndexEntries", "{\\rtf1 a{\\xe b}}",
            { QStringLiteral("dizin ve içindekiler girdileri") } },
        NotKeptCase { "HeaderCutOffByTheEnd", "{\\rtf1 a\\par{\\header b",
            { QStringLiteral("üst bilgi, alt bilgi ve belge bilgileri") } },
        NotKeptCase { "FootnoteNotInAGroupOfItsOwn", "{\\rtf1 a{b\\footnote c}}",
            { QStringLiteral("dipnotlar") } },
        NotKeptCase { "InsideAKeptGroup",
            "{\\rtf1{\\header\\paperw100{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}}a}", {} },
        NotKeptCase { "SeveralInTheirOrder", "{\\rtf1{\\*\\bkmkstart x}\\margl10 a}",
            { QStringLiteral("sayfa düzeni"), QStringLiteral("yer işaretleri") } }),
    [](const auto& info) { return std::string(info.param.name); });

// Counts placeholder characters and not fragments: neighbours with equal formats are one fragment,
// so two hidden groups with the same text would otherwise count as one.
int Placeholders(const QTextDocument& doc, int objectType)
{
    int count = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().objectType() == objectType)
                count += it.fragment().length();
        }
    }
    return count;
}

// Kept groups are bytes of the input; the number kept in the text is
// bounded, and what is past the bounds is named. The text stays.
TEST(RtfKept, HostileInputsAreBounded)
{
    // Eight megabytes in one footnote. It is a single character in the text, so the layout never
    // sees its size, and the writer has to give back all of it.
    const QByteArray body(8 << 20, 'x');
    QTextDocument huge;
    ASSERT_TRUE(rtf::Read("{\\rtf1 a{\\footnote " + body + "}b}", huge));
    EXPECT_EQ(huge.toPlainText(), QStringLiteral("a\uFFFCb"));
    EXPECT_TRUE(rtf::Write(huge).contains("{\\footnote " + body + "}"));

    QByteArray many = "{\\rtf1 ";
    // Fifty more than the document may hold. They are spread over paragraphs of fifty, or about a
    // hundred runs, which stays far below the limit on runs in a paragraph, so the limit that is
    // reached is the one for the whole document.
    const int footnotes = 100000 + 50;
    for (int i = 0; i < footnotes; ++i)
        many += i % 50 == 49 ? "a{\\footnote b}\\par\n" : "a{\\footnote b}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(many + "}", doc));
    // The first hundred thousand are kept; the fifty beyond are named once and not once each. The
    // letter before every footnote is there, including those whose footnote is gone.
    EXPECT_EQ(Placeholders(doc, rtf::kKeptObject), 100000);
    EXPECT_EQ(NotKept(doc), QStringList { QStringLiteral("dipnotlar") });
    EXPECT_EQ(doc.toPlainText().count(u'a'), footnotes);

    // One paragraph of endless hidden runs: the layout's bound on runs holds.
    QTextDocument hidden;
    // Each pair of a letter and a hidden group asks for two runs, so 20000 pairs would be 40000 in
    // one paragraph and pass its limit.
    ASSERT_TRUE(rtf::Read("{\\rtf1 " + QByteArray("a{\\v b}").repeated(20000) + "c}", hidden));
    EXPECT_EQ(NotKept(hidden), QStringList { QStringLiteral("gizli metin") });
    // With the placeholders taken out, what is left must be the visible letters alone. Hidden text
    // that could no longer be kept has to be dropped and named, and must not turn up among the
    // shown.
    QString shown = hidden.toPlainText();
    shown.remove(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(shown, QString(20000, u'a') + u'c');
    int fragments = 0;
    for (auto it = hidden.begin().begin(); !it.atEnd(); ++it)
        ++fragments;
    EXPECT_LE(fragments, 10001);
}

// Each paragraph's text, after its cell (nesting:row:column) when in a table.
QStringList Cells(const QTextDocument& doc)
{
    // A narrower view than Describe, for cases where just the place of the text matters. "1:0:1 b"
    // is the second cell of a body table's first row, and an empty cell keeps the space after its
    // address, as in "1:1:1 ".
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        if (const QTextTable* table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            line.prepend(QStringLiteral("%1:%2:%3 ")
                             .arg(NestingOf(table))
                             .arg(cell.row())
                             .arg(cell.column()));
        }
        lines << line;
    }
    return lines;
}

// The list has a line for the paragraphs around a table too. Qt keeps one before and one after, so
// a file that is nothing but a table gives an empty string at either end.
struct TableCase {
    const char* name;
    QByteArray rtf;
    QStringList cells;
};

class RtfTables : public ::testing::TestWithParam<TableCase> { };

// Odd and hostile table words: the text stays, in a table or out of one, and
// what was read writes back the same.
TEST_P(RtfTables, KeepTheirText)
{
    // Where the text lands is pinned for the first reading and then compared after a round trip,
    // so that a table mended while reading is written as the mended one.
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(GetParam().rtf, doc));
    EXPECT_EQ(Cells(doc), GetParam().cells) << Cells(doc).join(u'|').toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_EQ(Cells(back), Cells(doc)) << Cells(back).join(u'|').toStdString();
}

QByteArray Repeated(const QByteArray& unit, int times)
{
    // Lets a string literal be repeated, as it becomes a QByteArray on the way in.
    return unit.repeated(times);
}

// The input asks for nine levels and gets four. On the way in, each outer cell has an empty
// paragraph before the table inside it. At the fourth level \nestcell is a tab and \nestrow a
// paragraph end, hence "a", tab, "b" in one paragraph and "c" in the next.
const QStringList kDeepCells = [] {
    QStringList cells { QString(), QStringLiteral("1:0:0 "), QStringLiteral("2:0:0 "),
        QStringLiteral("3:0:0 "), QStringLiteral("4:0:0 a\tb"), QStringLiteral("4:0:0 c") };
    // On the way out each outer cell has another empty paragraph after its inner table, from the
    // third level back to the first.
    for (int level = 3; level >= 1; --level)
        cells << QStringLiteral("%1:0:0 ").arg(level);
    cells << QStringLiteral("d");
    return cells;
}();

// The last of a row's 63 cells holds the paragraphs of the cells past it.
const QStringList kWideCells = [] {
    // Cells 0 to 61 stand in their own columns. The 63rd column, number 62, takes the other 938
    // paragraphs, so that all thousand texts are there in their order.
    QStringList cells { QStringLiteral("x") };
    for (int i = 0; i < 62; ++i)
        cells << QStringLiteral("1:0:%1 c%1").arg(i);
    for (int i = 62; i < 1000; ++i)
        cells << QStringLiteral("1:0:62 c%1").arg(i);
    cells << QStringLiteral("y");
    return cells;
}();

// Rows ended with no cell are empty rows, in pieces of a long table like any
// others: the same pieces as they are written back with cells.
const QStringList kManyEmptyRows = [] {
    // One row with "a", the 600 that are nothing but \row, and the one with "b". The count has to
    // match the input in the case that uses this list.
    constexpr int kRows = 602;
    QStringList cells { QString() };
    for (int k = 0; k < kRows; ++k) {
        // A new piece starts at each multiple of the piece size, with an empty paragraph in front.
        // The test for k > 0 leaves out the first, whose paragraph is already in the list.
        if (k > 0 && k % rtf::kTablePieceRows == 0)
            cells << QString(); // the paragraph between two pieces
        const QString text = k == 0 ? QStringLiteral("a")
            : k == kRows - 1        ? QStringLiteral("b")
                                    : QString();
        // Row numbers start again in each piece, so row kTablePieceRows of the file is written as
        // 1:0:0.
        cells << QStringLiteral("1:%1:0 ").arg(k % rtf::kTablePieceRows) + text;
    }
    cells << QString();
    return cells;
}();

QByteArray WideRow()
{
    // The thousand cells have the same right edge, so the widths that follow from the edges are as
    // odd as the number of cells. The row ends before "y", which has to come out below the table.
    QByteArray rtf = "{\\rtf1 x\\par\\trowd" + Repeated("\\cellx100", 1000) + "\\pard\\intbl ";
    for (int i = 0; i < 1000; ++i)
        rtf += "c" + QByteArray::number(i) + "\\cell ";
    return rtf + "\\row\\pard y}";
}

// Outside a table \cell is a tab and \row a paragraph end, so stray ones still keep words apart.
// Inside one, text that \row ends without a \cell gets a cell of its own: "a\cell b\row" has two.
// A shorter row is filled up, as the empty "1:1:1 " after "c" shows. \intbl and a row definition
// each suffice alone to start a table, and a \nestcell in a table that is not nested is a tab.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfTables,
    ::testing::Values(
        TableCase { "StrayCellsAndRows", "{\\rtf1 a\\cell b\\row c\\nestcell d\\nestrow e}",
            { QStringLiteral("a\tb"), QStringLiteral("c\td"), QStringLiteral("e") } },
        TableCase { "RowWithoutDefinition", "{\\rtf1 x\\par\\intbl a\\cell b\\cell\\row\\pard c}",
            { QStringLiteral("x"), QStringLiteral("1:0:0 a"), QStringLiteral("1:0:1 b"),
                QStringLiteral("c") } },
        // Some writers define the row and leave \\intbl out, even after a
        // \\pard; the row's end ends the table.
        TableCase { "RowWithoutIntbl",
            "{\\rtf1 x\\par\\trowd\\cellx500\\cellx900 a\\cell\\pard b\\par c\\cell\\row\\pard "
            "d\\par}",
            { QStringLiteral("x"), QStringLiteral("1:0:0 a"), QStringLiteral("1:0:1 b"),
                QStringLiteral("1:0:1 c"), QStringLiteral("d") } },
        // As the old control ends a file: no paragraph after the table.
        TableCase { "FileEndsInATable", "{\\rtf1\\trowd\\cellx500\\intbl a\\cell\\row}",
            { QString(), QStringLiteral("1:0:0 a"), QString() } },
        TableCase { "RowsWithoutCells", "{\\rtf1\\intbl a\\row\\row b\\cell}",
            { QString(), QStringLiteral("1:0:0 a"), QStringLiteral("1:1:0 "),
                QStringLiteral("1:2:0 b"), QString() } },
        TableCase { "TextAfterTheLastCell", "{\\rtf1 x\\par\\intbl a\\cell b\\row\\intbl c\\cell}",
            { QStringLiteral("x"), QStringLiteral("1:0:0 a"), QStringLiteral("1:0:1 b"),
                QStringLiteral("1:1:0 c"), QStringLiteral("1:1:1 "), QString() } },
        TableCase { "NestedCellOutsideANestedTable",
            "{\\rtf1 x\\par\\intbl a\\nestcell b\\cell\\row\\pard c}",
            { QStringLiteral("x"), QStringLiteral("1:0:0 a\tb"), QStringLiteral("c") } },
        // Deeper than four tables: the text goes into the deepest cell.
        TableCase { "DeepNesting", "{\\rtf1\\intbl\\itap9 a\\nestcell b\\nestrow c\\par\\pard d}",
            kDeepCells },
        TableCase { "ThousandCellsInARow", WideRow(), kWideCells },
        TableCase { "ManyRowsWithoutCells",
            "{\\rtf1\\intbl a\\row" + Repeated("\\row", 600) + " b\\cell}", kManyEmptyRows }),
    [](const auto& info) { return std::string(info.param.name); });

// A table of `rows` rows as the old control writes one, three cells a row
// with the row's number in each; `row` gives a cell's text.
QByteArray LongTable(int rows, const std::function<QByteArray(int)>& row = {})
{
    // The paragraph at the top and the one at the end stand clear of the table, so the pieces are
    // the only tables there. The last cell of each row is right-aligned, which gives a test
    // something to count once per row. Without a callback the first cell holds "a" and the row's
    // number; the callback replaces that text alone.
    QByteArray rtf = "{\\rtf1\\ansi once\\par\n";
    for (int r = 0; r < rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        rtf += "\\trowd\\trgaph70\\trleft-70\\cellx1500\\cellx4500\\cellx6000\\pard\\intbl "
            + (row ? row(r) : "a" + n) + "\\cell b" + n + "\\cell\\qr c" + n + "\\cell\\row\n";
    }
    return rtf + "\\pard sonra\\par}";
}

// The tables in the document's body, pieces of a long one included.
QList<QTextTable*> BodyTables(const QTextDocument& doc)
{
    // Looks at the root frame's direct children, so nested tables are not among them. The tests
    // take the list to be in document order.
    QList<QTextTable*> tables;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables << table;
    }
    return tables;
}

// Each cell's text, row by row, over a long table's pieces.
QStringList RowsOf(const QList<QTextTable*>& pieces)
{
    QStringList rows;
    for (const QTextTable* table : pieces) {
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                // Selects from the cell's first position to its last and takes the text between. A
                // cell with several paragraphs would have U+2029 between them in the result.
                QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                cell.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
                cells << cell.selectedText();
            }
            rows << cells.join(u'|');
        }
    }
    return rows;
}

// Qt lays a table out whole: a long one is read as pieces of a few hundred
// rows, one under another, as wide as each other, with the same columns and
// padding; they write back as one table, whose rows read back the same.
TEST(RtfLongTables, AreReadInPiecesAndWrittenAsOne)
{
    constexpr int kRows = 600;
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(LongTable(kRows), doc));
    const QList<QTextTable*> pieces = BodyTables(doc);
    // The number of pieces is left open, as it follows from the piece size. More than one is
    // enough for the checks below to mean something.
    ASSERT_GT(pieces.size(), 1);
    QStringList expected;
    for (int r = 0; r < kRows; ++r)
        expected << QStringLiteral("a%1|b%1|c%1").arg(r);
    EXPECT_EQ(RowsOf(pieces), expected);
    const QTextTableFormat first = pieces.constFirst()->format();
    // The mark is on the pieces after the first. That is what tells a continued table from two
    // separate ones that happen to stand under each other.
    EXPECT_FALSE(first.hasProperty(rtf::kContinuesTable));
    for (const QTextTable* piece : pieces) {
        EXPECT_LE(piece->rows(), rtf::kTablePieceRows);
        EXPECT_EQ(piece->columns(), 3);
        EXPECT_EQ(piece->format().columnWidthConstraints(), first.columnWidthConstraints());
        EXPECT_EQ(piece->format().cellPadding(), first.cellPadding());
        if (piece != pieces.constFirst()) {
            EXPECT_TRUE(piece->format().boolProperty(rtf::kContinuesTable));
            // The position before the piece's first one falls in the paragraph that separates it
            // from the piece above. A block's length includes its end, so a length of 1 is an
            // empty one.
            const QTextBlock between = doc.findBlock(piece->firstPosition() - 1);
            EXPECT_EQ(between.length(), 1) << "nothing between two pieces";
        }
    }
    // One aligned paragraph per row, from the \qr in the last cell: none lost where the pieces
    // meet, and none carried over into a neighbouring cell.
    EXPECT_EQ(Describe(doc).filter(QStringLiteral("align=")).size(), kRows);

    const QByteArray written = rtf::Write(doc);
    // 600 rows have 599 places where one ends and the next begins. If the paragraph between two
    // pieces were written, the pattern would be broken there and the count would fall short.
    EXPECT_EQ(written.count("\\row\r\n\\trowd"), kRows - 1) << "no paragraph between rows";
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(written, back));
    EXPECT_EQ(Describe(back), Describe(doc));
    EXPECT_EQ(rtf::Write(back), written);
}

// A nested table in a row of a later piece stays in its cell; the pieces
// count as one of the file's ten thousand tables, so the file's other tables
// up to that limit are tables still.
TEST(RtfLongTables, KeepNestedTablesAndTheTableLimit)
{
    // Far enough down to fall in a piece after the first, which is asserted below, so a piece size
    // raised above this number is noticed.
    constexpr int kNestedRow = 400;
    // Two inner cells, then the inner row's definition, which RTF puts after the cells it
    // describes, and then the outer cell's own text. The \nonesttables group is for readers
    // without nested tables and must add no paragraph.
    const QByteArray nested = "\\pard\\intbl\\itap2 i1\\nestcell i2\\nestcell{\\*\\nesttableprops"
                              "\\trowd\\cellx700\\cellx1400\\nestrow}{\\nonesttables\\par}"
                              "\\pard\\intbl a400";
    QByteArray rtf = LongTable(
        600, [&](int r) { return r == kNestedRow ? nested : "a" + QByteArray::number(r); });
    // Takes off the closing brace so that more tables can follow; the last line appended puts it
    // back.
    rtf.chop(1);
    // With the nested one, ten thousand tables.
    for (int i = 1; i < 9999; ++i)
        rtf += "\\trowd\\cellx500\\pard\\intbl t" + QByteArray::number(i)
            + "\\cell\\row\\pard x\\par\n";
    // The long table, the nested one and the 9998 from the loop make ten thousand, so this is the
    // first one too many and its text must stand in the body.
    rtf += "\\trowd\\cellx500\\pard\\intbl fazla\\cell\\row\\pard son}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(rtf, doc));

    const QList<QTextTable*> tables = BodyTables(doc);
    const auto continuing = std::count_if(tables.cbegin(), tables.cend(),
        [](const QTextTable* t) { return t->format().boolProperty(rtf::kContinuesTable); });
    // The nested table is not in the body's list, so the pieces that begin a table are the long
    // one and the 9998 small ones: 9999.
    EXPECT_EQ(tables.size() - continuing, 9999);
    EXPECT_NE(QTextCursor(doc.find(QStringLiteral("t9998"))).currentTable(), nullptr);
    const QTextBlock extra = doc.find(QStringLiteral("fazla")).block();
    EXPECT_EQ(QTextCursor(extra).currentTable(), nullptr) << "the 10 001st table is text";

    const QTextCursor inner = doc.find(QStringLiteral("i2"));
    const QTextTable* innerTable = inner.currentTable();
    ASSERT_NE(innerTable, nullptr);
    // The cell of "i2" is the second, which shows that the inner row's late definition was applied
    // to the cells before it.
    EXPECT_EQ(innerTable->cellAt(inner.position()).column(), 1);
    const auto* outer = qobject_cast<const QTextTable*>(innerTable->parentFrame());
    ASSERT_NE(outer, nullptr);
    ASSERT_TRUE(outer->format().boolProperty(rtf::kContinuesTable));
    const QTextTableCell holder = outer->cellAt(innerTable->firstPosition());
    EXPECT_EQ(holder.column(), 0);
    // The row within the piece plus the rows of the pieces before it gives the row's number in the
    // whole table. It comes to 400 if no row was lost or doubled on the way.
    int rowsAbove = holder.row();
    for (const QTextTable* table : tables) {
        if (table == outer)
            break;
        rowsAbove += table->rows();
    }
    EXPECT_EQ(rowsAbove, kNestedRow);

    QTextDocument back;
    ASSERT_TRUE(rtf::Read(rtf::Write(doc), back));
    EXPECT_EQ(Describe(back), Describe(doc));
}

// The pieces look like one table: the rows where two pieces meet stand as
// far apart as any two rows, and look like any two rows, but for the spacing
// between the cells along the one line where the borders meet.
TEST(RtfLongTables, PiecesLookLikeOneTable)
{
    // The cells are empty so that any row can be compared with any other pixel for pixel.
    QTextDocument doc;
    const QByteArray row = "\\trowd\\trgaph70\\cellx1500\\cellx4500\\cellx6000\\pard\\intbl"
                           "\\cell\\cell\\cell\\row\n";
    // One and a half times the piece size gives exactly two pieces, so there is a single join to
    // look at.
    ASSERT_TRUE(
        rtf::Read("{\\rtf1 " + row.repeated(rtf::kTablePieceRows * 3 / 2) + "\\pard sonra}", doc));
    // Fixes the width, so that positions and the picture do not depend on a window.
    doc.setTextWidth(500);
    const QList<QTextTable*> pieces = BodyTables(doc);
    ASSERT_EQ(pieces.size(), 2);
    const QTextTable& above = *pieces[0];
    // The top edge of the first paragraph in a row's first cell, as the layout places it. The same
    // point is taken in each row, so differences between two of them are row distances.
    const auto top = [&doc](const QTextTable& table, int row) {
        return doc.documentLayout()
            ->blockBoundingRect(doc.findBlock(table.cellAt(row, 0).firstPosition()))
            .top();
    };
    const int last = above.rows() - 1;
    // Measured between the last two rows above the join and then expected across it. The empty
    // paragraph between the pieces must therefore take no height of its own.
    const qreal pitch = top(above, last) - top(above, last - 1);
    ASSERT_GT(pitch, 0);
    EXPECT_DOUBLE_EQ(top(*pieces[1], 0) - top(above, last), pitch);

    const QSizeF size = doc.size();
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    painter.end();
    // Three rows down from two rows above the join, beside the same three
    // rows' worth from two rows higher.
    const int join = int(top(above, last - 1));
    const int inner = int(top(above, last - 3));
    int differing = 0;
    for (int y = 0; y < int(3 * pitch); ++y) {
        bool same = true;
        // Stops at the first pixel that differs, since lines are counted here and not pixels.
        for (int x = 0; x < image.width() && same; ++x)
            same = image.pixel(x, join + y) == image.pixel(x, inner + y);
        differing += same ? 0 : 1;
    }
    // Two lines of pixels may differ, which leaves room for the border at the join and for nothing
    // as tall as a gap between rows.
    EXPECT_LE(differing, 2);
}

} // namespace
