#include "platform/rtf/writer.h"

#include "platform/pieces.h"

#include "platform/rtf/codepage.h"
#include "platform/rtf/reader.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace rtf {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kParagraphEnd[] = "\\par\r\n";

void AppendNumber(QByteArray& out, int value)
{
    out.append(QByteArray::number(value));
}

bool IsPlain(char16_t ch)
{
    return ch >= 0x20 && ch < 0x80 && ch != u'\\' && ch != u'{' && ch != u'}';
}

void AppendEscaped(QByteArray& out, QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // Runs of plain ASCII go out in one piece.
        qsizetype end = i;
        while (end < size && IsPlain(text[end].unicode()))
            ++end;
        if (end > i) {
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            char* dst = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                *dst++ = static_cast<char>(text[k].unicode());
            i = end;
            continue;
        }
        const char16_t ch = text[i++].unicode();
        switch (ch) {
        case u'\\':
        case u'{':
        case u'}':
            out.append('\\').append(static_cast<char>(ch));
            continue;
        case u'\t':
            out.append("\\tab ");
            continue;
        case QChar::LineSeparator:
            out.append("\\line ");
            continue;
        case QChar::Nbsp:
            out.append("\\~");
            continue;
        case QChar::ObjectReplacementCharacter:
            continue;
        default:
            break;
        }
        if (ch < 0x80)
            continue; // other control characters are not text
        const int byte = Windows1254Byte(ch);
        if (byte >= 0) {
            const char escaped[] = { '\\', '\'', kHex[byte >> 4], kHex[byte & 0xF] };
            out.append(escaped, 4);
        } else {
            out.append("\\u");
            AppendNumber(out, ch > 0x7FFF ? static_cast<int>(ch) - 0x10000 : static_cast<int>(ch));
            out.append('?');
        }
    }
}

struct Style {
    int font = 0;
    int halfPoints = 16;
    int color = 0; // 0: automatic
    int background = 0; // 0: none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QTextCharFormat::UnderlineStyle underlineStyle = QTextCharFormat::SingleUnderline;
    bool strike = false;
    QTextCharFormat::VerticalAlignment script = QTextCharFormat::AlignNormal;
    QFont::Capitalization caps = QFont::MixedCase;
};

// The document's lengths are pixels at 96 per inch; the file's are twips.
int PixelsToTwips(qreal pixels)
{
    return static_cast<int>(std::lround(pixels * 15));
}

void AppendWord(QByteArray& out, const char* word, int value)
{
    out.append(word);
    AppendNumber(out, value);
}

// What the old control understands of a paragraph comes first.
void WriteParagraph(QByteArray& out, const QTextBlockFormat& format)
{
    out.append("\\pard");
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        out.append("\\qc");
    else if (align & Qt::AlignRight)
        out.append("\\qr");
    else if (align & Qt::AlignJustify)
        out.append("\\qj");
    const std::pair<QTextFormat::Property, const char*> lengths[] {
        { QTextFormat::BlockLeftMargin, "\\li" },
        { QTextFormat::BlockRightMargin, "\\ri" },
        { QTextFormat::TextIndent, "\\fi" },
        { QTextFormat::BlockTopMargin, "\\sb" },
        { QTextFormat::BlockBottomMargin, "\\sa" },
    };
    for (const auto& [property, word] : lengths) {
        if (const int twips = PixelsToTwips(format.doubleProperty(property)); twips != 0)
            AppendWord(out, word, twips);
    }
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        AppendWord(out, "\\sl", static_cast<int>(std::lround(format.lineHeight() * 240 / 100)));
        out.append("\\slmult1");
        break;
    case QTextBlockFormat::MinimumHeight:
        AppendWord(out, "\\sl", PixelsToTwips(format.lineHeight()));
        out.append("\\slmult0");
        break;
    case QTextBlockFormat::FixedHeight:
        AppendWord(out, "\\sl", -PixelsToTwips(format.lineHeight()));
        out.append("\\slmult0");
        break;
    default:
        break;
    }
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            out.append("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            out.append("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            out.append("\\tqdec");
        AppendWord(out, "\\tx", PixelsToTwips(tab.position));
    }
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        out.append("\\pagebb");
}

class Writer {
public:
    explicit Writer(const QTextDocument& doc)
        : m_doc(doc)
        , m_default(doc.defaultFont())
    {
        FontIndex(m_default.family());
    }

    QByteArray Run(const QStringView* first = nullptr)
    {
        QByteArray body;
        body.reserve(m_doc.characterCount() * 2 + 256);
        if (first != nullptr) {
            body.append("\\pard");
            WriteStyle(body, StyleOf(QTextCharFormat()));
            AppendEscaped(body, *first);
            body.append("\\par\r\n");
        }
        const QTextBlock last = m_doc.lastBlock();
        // An empty document writes no paragraph, unless it has a format to keep.
        const bool empty = m_doc.blockCount() == 1 && last.length() == 1
            && last.blockFormat().properties().isEmpty();
        if (!empty)
            WriteFrame(body, *m_doc.rootFrame(), 0);

        QByteArray out;
        out.reserve(body.size() + 512);
        out.append("{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055{\\fonttbl");
        for (int i = 0; i < static_cast<int>(m_fonts.size()); ++i) {
            out.append("{\\f");
            AppendNumber(out, i);
            // Every run is written in Windows-1254, whatever its font.
            out.append("\\fnil\\fcharset162 ");
            AppendEscaped(out, m_fonts[static_cast<std::size_t>(i)]);
            out.append(";}");
        }
        out.append("}\r\n");
        if (!m_colors.empty()) {
            out.append("{\\colortbl ;");
            for (const QColor& c : m_colors) {
                out.append("\\red");
                AppendNumber(out, c.red());
                out.append("\\green");
                AppendNumber(out, c.green());
                out.append("\\blue");
                AppendNumber(out, c.blue());
                out.append(';');
            }
            out.append("}\r\n");
        }
        WriteListTables(out);
        // Groups kept as read go where RTF has them: the document's
        // information after the tables, headers and the like before the
        // first paragraph.
        const QByteArrayList groups
            = m_doc.rootFrame()->frameFormat().property(kDocumentGroups).value<QByteArrayList>();
        for (const QByteArray& group : groups) {
            if (IsInfo(group))
                out.append(group).append("\r\n");
        }
        out.append("\\viewkind4\\uc1");
        for (const QByteArray& group : groups) {
            if (!IsInfo(group))
                out.append(group).append("\r\n");
        }
        out.append(body);
        out.append("}\r\n");
        return out;
    }

private:
    static bool IsInfo(const QByteArray& group) { return group.startsWith("{\\info"); }
    // The paragraphs and tables of a frame, in a table's cell `level` deep
    // (0: the document's body).
    void WriteFrame(QByteArray& out, const QTextFrame& frame, int level)
    {
        WriteItems(out, frame.begin(), level, kParagraphEnd);
    }

    // Items from `it` on; the last paragraph ends with `end`, the others
    // with \par.
    void WriteItems(QByteArray& out, QTextFrame::iterator it, int level, const char* end)
    {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    WriteTable(out, *table, level + 1);
                else
                    WriteFrame(out, *child, level);
                continue;
            }
            QTextFrame::iterator next = it;
            ++next;
            // The pieces of a long table make one table: their rows follow
            // one another.
            if (IsBetweenPieces(it.currentBlock(), next))
                continue;
            WriteBlock(out, it.currentBlock(), level, next.atEnd() ? end : kParagraphEnd);
        }
    }

    static bool IsBetweenPieces(const QTextBlock& block, const QTextFrame::iterator& next)
    {
        const auto* table = qobject_cast<const QTextTable*>(next.currentFrame());
        return table != nullptr && table->format().boolProperty(kContinuesTable)
            && block.length() == 1 && block.previous().isValid()
            && qobject_cast<const QTextTable*>(
                   block.document()->frameAt(block.previous().position()))
            != nullptr;
    }

    // A table as Word writes one: each row's definition, then its cells'
    // paragraphs. A nested row's definition comes after its cells, in a group
    // that readers without nested tables skip; for them a tab parts the
    // nested cells and a paragraph end the nested rows.
    void WriteTable(QByteArray& out, const QTextTable& table, int level)
    {
        const QTextTableFormat format = table.format();
        const int gap = format.hasProperty(QTextFormat::TableCellPadding)
            ? PixelsToTwips(format.cellPadding())
            : 108;
        const std::vector<int> widths = ColumnWidths(table, level);
        const char* const cellEnd = level > 1 ? "\\nestcell{\\nonesttables\\tab}" : "\\cell";
        for (int r = 0; r < table.rows(); ++r) {
            QByteArray row = "\\trowd";
            AppendWord(row, "\\trgaph", gap);
            AppendWord(row, "\\trleft", -gap);
            int right = -gap;
            for (int c = 0; c < table.columns();) {
                const QTextTableCell cell = table.cellAt(r, c);
                const int span = std::max(1, cell.columnSpan());
                if (cell.row() != r)
                    row.append("\\clvmrg");
                else if (cell.rowSpan() > 1)
                    row.append("\\clvmgf");
                for (int k = c; k < c + span && k < table.columns(); ++k)
                    right += widths[static_cast<std::size_t>(k)];
                AppendWord(row, "\\cellx", right);
                c += span;
            }
            if (level == 1)
                out.append(row).append("\r\n");
            for (int c = 0; c < table.columns();) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.row() == r) {
                    WriteItems(out, cell.begin(), level, cellEnd);
                } else {
                    // Covered by the cell above: an empty cell merged into it.
                    out.append(PlainParagraph(level)).append(cellEnd);
                }
                c += std::max(1, cell.columnSpan());
            }
            if (level == 1)
                out.append("\\row\r\n");
            else
                out.append("{\\*\\nesttableprops")
                    .append(row)
                    .append("\\nestrow}{\\nonesttables\\par}\r\n");
        }
    }

    // Each column's width in twips: as its constraint gives it, or an even
    // share of a page's width (or of the cell's) for columns without one.
    static std::vector<int> ColumnWidths(const QTextTable& table, int level)
    {
        const int columns = std::max(1, table.columns());
        const QList<QTextLength> constraints = table.format().columnWidthConstraints();
        const int share = DefaultColumnTwips(level, columns);
        std::vector<int> widths(static_cast<std::size_t>(columns), share);
        for (int c = 0; c < columns && c < constraints.size(); ++c) {
            const QTextLength& length = constraints[c];
            if (length.type() == QTextLength::FixedLength)
                widths[static_cast<std::size_t>(c)] = PixelsToTwips(length.rawValue());
            else if (length.type() == QTextLength::PercentageLength)
                widths[static_cast<std::size_t>(c)] = static_cast<int>(
                    std::lround(kPageTwips * std::clamp(length.rawValue(), 0.0, 100.0) / 100));
            widths[static_cast<std::size_t>(c)]
                = std::clamp(widths[static_cast<std::size_t>(c)], 1, kMaxTwips);
        }
        return widths;
    }

    // The words that put a paragraph in a cell `level` deep.
    static QByteArray PlainParagraph(int level)
    {
        QByteArray words = "\\pard";
        AppendTableWords(words, level);
        return words;
    }
    static void AppendTableWords(QByteArray& out, int level)
    {
        if (level > 0)
            out.append("\\intbl");
        if (level > 1)
            AppendWord(out, "\\itap", level);
    }

    // The pieces of a long paragraph make one paragraph.
    void WriteBlock(QByteArray& out, const QTextBlock& block, int level, const char* end)
    {
        if (!pieces::Continues(block)) {
            out.append(ParagraphAt(block));
            AppendTableWords(out, level);
            if (const QTextList* list = block.textList())
                WriteListItem(out, *list, block);
            m_lastStyle.clear();
        }
        bool wroteText = false;
        bool afterKept = false; // a kept group was the last thing written
        QString link; // the target of the link being written
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const Kind& kind = KindAt(fragment);
            if (kind.link != link) {
                SwitchLink(out, link, kind.link);
                link = kind.link;
            }
            if (kind.picture) {
                // A shape drawn as its picture goes back as the shape.
                const QByteArray shape = fragment.charFormat().property(kKeptContent).toByteArray();
                for (int i = 0; i < fragment.length(); ++i) {
                    if (shape.isEmpty())
                        WritePicture(out, fragment.charFormat().toImageFormat());
                    else if (afterKept)
                        out.append('{').append(shape).append('}');
                    else
                        out.append(shape);
                    afterKept = !shape.isEmpty();
                }
                wroteText = true;
                continue;
            }
            // Formats that differ only in what is not written write nothing new.
            const QByteArray& style = StyleAt(fragment);
            if (style != m_lastStyle)
                out.append(style);
            m_lastStyle = style;
            wroteText = true;
            if (kind.object == kKeptObject) {
                const QByteArray group = fragment.charFormat().property(kKeptContent).toByteArray();
                for (int i = 0; i < fragment.length(); ++i) {
                    // Read again, a group right after another could be taken
                    // for the rest of it (a footnote after its mark): one of
                    // its own keeps them apart.
                    if (afterKept)
                        out.append('{').append(group).append('}');
                    else
                        out.append(group);
                    afterKept = true;
                }
                continue;
            }
            afterKept = false;
            if (kind.object == kHiddenObject) {
                const QString text = fragment.charFormat().property(kKeptContent).toString();
                for (int i = 0; i < fragment.length(); ++i) {
                    out.append("{\\v ");
                    AppendEscaped(out, text);
                    out.append('}');
                }
                continue;
            }
            const QString text = fragment.text();
            // The page number is the word again while it reads as it was read.
            if (fragment.charFormat().hasProperty(kPageNumber)
                && text.count(QLatin1Char('1')) == text.size()) {
                for (qsizetype i = 0; i < text.size(); ++i)
                    out.append("\\chpgn ");
                continue;
            }
            AppendEscaped(out, text);
        }
        SwitchLink(out, link, QString());
        if (!wroteText && m_lastStyle.isEmpty())
            out.append(StyleAt(block));
        if (!pieces::Continues(block.next()))
            out.append(end);
    }

    // A list item as the old control writes one: its indent, its number or
    // bullet as text for readers without lists, then the numbering; then its
    // list as Word names it, which keeps levels and numbering across other
    // paragraphs.
    void WriteListItem(QByteArray& out, const QTextList& list, const QTextBlock& block)
    {
        const QTextListFormat format = list.format();
        const int level = std::clamp(format.indent(), 1, 9);
        AppendWord(out, "\\fi", -360);
        AppendWord(out, "\\li", 360 * (level + 1));
        const QTextListFormat::Style style = format.style();
        const ListStyleCodes& codes = CodesOf(style);
        const bool bullet = codes.style == QTextListFormat::ListDisc;
        out.append("{\\pntext ");
        if (bullet) {
            out.append("\\'95");
        } else {
            // Qt numbers every list from 1; the file's own start is kept.
            const int start = format.intProperty(kListStart);
            AppendEscaped(out,
                format.numberPrefix()
                    + ItemText(style, list.itemNumber(block) + (start > 0 ? start : 1))
                    + SuffixOf(format));
        }
        out.append(bullet ? "\\tab}{\\*\\pn\\" : "\\tab}{\\*\\pn\\pnlvlbody\\")
            .append(codes.pnWord);
        if (level > 1)
            AppendWord(out, "\\pnlvl", level);
        if (!bullet && format.hasProperty(kListStart))
            AppendWord(out, "\\pnstart", format.intProperty(kListStart));
        if (bullet) {
            out.append("\\pnindent0{\\pntxtb\\'95}}");
        } else {
            out.append("\\pnindent0");
            if (!format.numberPrefix().isEmpty()) {
                out.append("{\\pntxtb ");
                AppendEscaped(out, format.numberPrefix());
                out.append('}');
            }
            out.append("{\\pntxta ");
            AppendEscaped(out, SuffixOf(format));
            out.append("}}");
        }
        auto [number, added] = m_listNumbers.try_emplace(&list, int(m_listNumbers.size()) + 1);
        if (added)
            m_listFormats.push_back(format);
        AppendWord(out, "\\ls", number->second);
        AppendWord(out, "\\ilvl", level - 1);
    }

    // How RTF names a list style; styles it has no name for are bullets.
    static const ListStyleCodes& CodesOf(QTextListFormat::Style style)
    {
        for (const ListStyleCodes& codes : kListStyles) {
            if (codes.style == style)
                return codes;
        }
        return kListStyles.front();
    }

    // Each list of the document is a list of Word's, its items on the level
    // of its indent: the levels above it are there only to number it so.
    void WriteListTables(QByteArray& out) const
    {
        if (m_listFormats.empty())
            return;
        out.append("{\\*\\listtable");
        for (std::size_t i = 0; i < m_listFormats.size(); ++i) {
            const QTextListFormat& format = m_listFormats[i];
            const ListStyleCodes& codes = CodesOf(format.style());
            const bool bullet = codes.style == QTextListFormat::ListDisc;
            const int nfc = codes.numberFormat;
            const int levels = std::clamp(format.indent(), 1, 9);
            out.append("\r\n{\\list\\listtemplateid");
            AppendNumber(out, int(i) + 1);
            for (int level = 0; level < levels; ++level) {
                AppendWord(out, "{\\listlevel\\levelnfc", nfc);
                AppendWord(out, "\\levelnfcn", nfc);
                const int start = format.intProperty(kListStart);
                AppendWord(out, "\\leveljc0\\levelfollow0\\levelstartat",
                    level == levels - 1 && !bullet && format.hasProperty(kListStart) ? start : 1);
                if (bullet) {
                    // The bullet Qt draws, which the reader takes back for it.
                    out.append(format.style() == QTextListFormat::ListCircle
                            ? "{\\leveltext\\'01\\u9702 ?;}"
                            : format.style() == QTextListFormat::ListSquare
                            ? "{\\leveltext\\'01\\u9642 ?;}"
                            : "{\\leveltext\\'01\\u8226 ?;}");
                    out.append("{\\levelnumbers;}");
                } else {
                    // The list's own level says the text around its number.
                    const bool own = level == levels - 1;
                    const QString prefix = own ? format.numberPrefix().left(100) : QString();
                    const QString suffix = own ? SuffixOf(format).left(100) : QStringLiteral(".");
                    out.append("{\\leveltext\\'");
                    const int length = int(prefix.size() + 1 + suffix.size());
                    out.append(kHex[length >> 4]).append(kHex[length & 0xF]);
                    AppendLevelText(out, prefix);
                    out.append("\\'");
                    out.append(kHex[level >> 4]).append(kHex[level & 0xF]);
                    AppendLevelText(out, suffix);
                    out.append(";}{\\levelnumbers\\'");
                    out.append(kHex[(prefix.size() + 1) >> 4])
                        .append(kHex[(prefix.size() + 1) & 0xF]);
                    out.append(";}");
                }
                AppendWord(out, "\\fi-360\\li", 360 * (level + 2));
                out.append('}');
            }
            AppendWord(out, "\\listid", int(i) + 1);
            out.append('}');
        }
        out.append("}\r\n{\\*\\listoverridetable");
        for (std::size_t i = 0; i < m_listFormats.size(); ++i) {
            AppendWord(out, "{\\listoverride\\listid", int(i) + 1);
            AppendWord(out, "\\listoverridecount0\\ls", int(i) + 1);
            out.append('}');
        }
        out.append("}\r\n");
    }

    // Text in a \\leveltext, which a plain ";" would end.
    static void AppendLevelText(QByteArray& out, const QString& text)
    {
        QByteArray escaped;
        AppendEscaped(escaped, text);
        out.append(escaped.replace(";", "\\'3b"));
    }

    // What Qt puts after an item's number: "." unless the format says.
    static QString SuffixOf(const QTextListFormat& format)
    {
        return format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                 : QStringLiteral(".");
    }

    // An item's number as the list shows it: "3", "c", "iii".
    static QString ItemText(QTextListFormat::Style style, int number)
    {
        QString text;
        switch (style) {
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha:
            for (int n = std::max(1, number); n > 0; n = (n - 1) / 26)
                text.prepend(QChar(u'a' + (n - 1) % 26));
            break;
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman: {
            static const std::pair<int, const char*> numerals[] { { 1000, "m" }, { 900, "cm" },
                { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" }, { 50, "l" }, { 40, "xl" },
                { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
            int n = std::clamp(number, 1, 3999);
            for (const auto& [value, letters] : numerals) {
                for (; n >= value; n -= value)
                    text += QLatin1String(letters);
            }
            break;
        }
        default:
            text = QString::number(number);
            break;
        }
        if (style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListUpperRoman)
            text = text.toUpper();
        return text;
    }

    // A picture as Word writes one, in a group that a reader without
    // pictures skips: the bytes it was read from, or else the image as PNG.
    void WritePicture(QByteArray& out, const QTextImageFormat& format) const
    {
        QByteArray data = format.property(kPictureData).toByteArray();
        if (data.isEmpty()) {
            const QVariant resource
                = m_doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
            QImage image;
            if (resource.userType() == QMetaType::QImage)
                image = resource.value<QImage>();
            else if (resource.userType() == QMetaType::QPixmap)
                image = resource.value<QPixmap>().toImage();
            else if (resource.userType() == QMetaType::QByteArray)
                image.loadFromData(resource.toByteArray());
            if (image.isNull())
                return;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        const bool jpeg = data.startsWith("\xFF\xD8");
        QBuffer buffer(&data);
        const QSize size = QImageReader(&buffer).size();
        out.append(jpeg ? "{\\*\\shppict{\\pict\\jpegblip" : "{\\*\\shppict{\\pict\\pngblip");
        AppendWord(out, "\\picw", std::max(0, size.width()));
        AppendWord(out, "\\pich", std::max(0, size.height()));
        AppendWord(
            out, "\\picwgoal", PixelsToTwips(format.width() > 0 ? format.width() : size.width()));
        AppendWord(out, "\\pichgoal",
            PixelsToTwips(format.height() > 0 ? format.height() : size.height()));
        const QByteArray hex = data.toHex();
        for (qsizetype at = 0; at < hex.size(); at += 128)
            out.append("\r\n").append(
                hex.constData() + at, std::min<qsizetype>(128, hex.size() - at));
        out.append("}}");
    }

    // Closes the link field being written, if any, and opens one for `to`,
    // if any. A field is a group: the style in force before it is in force
    // after it, so it is written again.
    void SwitchLink(QByteArray& out, const QString& from, const QString& to)
    {
        if (!from.isEmpty()) {
            out.append("}}");
            m_lastStyle.clear();
        }
        if (to.isEmpty())
            return;
        // A place in a document goes in a \l switch; a target ending in "#"
        // is written whole, since an empty \l would be lost.
        qsizetype hash = to.indexOf(u'#');
        if (hash == to.size() - 1)
            hash = -1;
        out.append("{\\field{\\*\\fldinst HYPERLINK \"");
        // A quote would end the argument early.
        const QString quoted = QString(to).replace(u'"', QStringLiteral("%22"));
        AppendEscaped(out, hash < 0 ? QStringView(quoted) : QStringView(quoted).left(hash));
        out.append('"');
        if (hash >= 0) {
            out.append(" \\\\l \"");
            AppendEscaped(out, QStringView(quoted).mid(hash + 1));
            out.append('"');
        }
        out.append("}{\\fldrslt ");
        m_lastStyle.clear();
    }

    static void WriteStyle(QByteArray& out, const Style& s)
    {
        out.append("\\plain\\f");
        AppendNumber(out, s.font);
        out.append("\\fs");
        AppendNumber(out, s.halfPoints);
        if (s.bold)
            out.append("\\b");
        if (s.italic)
            out.append("\\i");
        if (s.underline)
            out.append("\\ul");
        // After \ul, which a reader that knows no other kind still draws.
        if (s.underline && s.underlineStyle != QTextCharFormat::SingleUnderline)
            out.append(UnderlineWord(s.underlineStyle));
        if (s.strike)
            out.append("\\strike");
        if (s.color != 0)
            AppendWord(out, "\\cf", s.color);
        if (s.background != 0)
            AppendWord(out, "\\highlight", s.background);
        if (s.script == QTextCharFormat::AlignSuperScript)
            out.append("\\super");
        else if (s.script == QTextCharFormat::AlignSubScript)
            out.append("\\sub");
        if (s.caps == QFont::AllUppercase)
            out.append("\\caps");
        else if (s.caps == QFont::SmallCaps)
            out.append("\\scaps");
        out.append(' ');
    }

    static const char* UnderlineWord(QTextCharFormat::UnderlineStyle style)
    {
        switch (style) {
        case QTextCharFormat::DotLine:
            return "\\uld";
        case QTextCharFormat::DashUnderline:
            return "\\uldash";
        case QTextCharFormat::DashDotLine:
            return "\\uldashd";
        case QTextCharFormat::DashDotDotLine:
            return "\\uldashdd";
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline:
            return "\\ulwave";
        default:
            return "";
        }
    }

    // The control words for the character format of `text` (a block or a
    // fragment). Most runs share a handful of formats: each is written out
    // once, keyed by its index in the document's format table.
    template <typename Text> const QByteArray& StyleAt(const Text& text)
    {
        // Valid blocks and fragments always have an index.
        const auto slot = static_cast<std::size_t>(text.charFormatIndex());
        if (slot >= m_styles.size())
            m_styles.resize(slot + 1);
        QByteArray& words = m_styles[slot];
        if (words.isEmpty())
            WriteStyle(words, StyleOf(text.charFormat()));
        return words;
    }

    // What a fragment is besides its style, looked at once per format.
    struct Kind {
        bool known = false;
        bool picture = false;
        QString link;
        int object = 0; // kKeptObject, kHiddenObject, or another object type
    };
    const Kind& KindAt(const QTextFragment& fragment)
    {
        const auto slot = static_cast<std::size_t>(fragment.charFormatIndex());
        if (slot >= m_kinds.size())
            m_kinds.resize(slot + 1);
        Kind& kind = m_kinds[slot];
        if (!kind.known) {
            const QTextCharFormat format = fragment.charFormat();
            kind = { true, format.isImageFormat(),
                format.isAnchor() ? format.anchorHref() : QString(), format.objectType() };
        }
        return kind;
    }

    // The paragraph's control words, written once per paragraph format.
    const QByteArray& ParagraphAt(const QTextBlock& block)
    {
        const auto slot = static_cast<std::size_t>(block.blockFormatIndex());
        if (slot >= m_paragraphs.size())
            m_paragraphs.resize(slot + 1);
        QByteArray& words = m_paragraphs[slot];
        if (words.isEmpty())
            WriteParagraph(words, block.blockFormat());
        return words;
    }

    Style StyleOf(const QTextCharFormat& format)
    {
        Style s;
        const QStringList families = format.fontFamilies().toStringList();
        s.font = FontIndex(families.isEmpty() ? m_default.family() : families.constFirst());
        double points = format.fontPointSize();
        if (points <= 0) {
            points = m_default.pointSizeF();
            if (points <= 0)
                points = m_default.pixelSize() * 72.0 / 96.0;
        }
        s.halfPoints = std::max(1, static_cast<int>(std::lround(points * 2)));
        s.bold = format.hasProperty(QTextFormat::FontWeight)
            ? format.fontWeight() >= QFont::DemiBold
            : m_default.bold();
        s.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic()
                                                               : m_default.italic();
        // Any kind of underline: fontUnderline() answers for the single one only.
        s.underlineStyle = format.underlineStyle();
        s.underline = format.fontUnderline() || s.underlineStyle != QTextCharFormat::NoUnderline;
        if (s.underlineStyle == QTextCharFormat::NoUnderline)
            s.underlineStyle = QTextCharFormat::SingleUnderline;
        s.strike = format.fontStrikeOut();
        if (format.hasProperty(QTextFormat::ForegroundBrush)
            && format.foreground().style() != Qt::NoBrush)
            s.color = ColorIndex(format.foreground().color());
        if (format.hasProperty(QTextFormat::BackgroundBrush)
            && format.background().style() != Qt::NoBrush)
            s.background = ColorIndex(format.background().color());
        s.script = format.verticalAlignment();
        s.caps = format.fontCapitalization();
        return s;
    }

    int FontIndex(const QString& family)
    {
        const auto it = m_fontIndex.constFind(family);
        if (it != m_fontIndex.cend())
            return *it;
        const int index = static_cast<int>(m_fonts.size());
        m_fonts.push_back(family);
        m_fontIndex.insert(family, index);
        return index;
    }

    int ColorIndex(const QColor& color)
    {
        const QRgb rgb = color.rgb();
        const auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.cend())
            return *it;
        m_colors.push_back(color);
        const int index = static_cast<int>(m_colors.size()); // entry 0 is "auto"
        m_colorIndex.insert(rgb, index);
        return index;
    }

    const QTextDocument& m_doc;
    QFont m_default;
    std::vector<QString> m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
    std::vector<QByteArray> m_styles;
    std::vector<QByteArray> m_paragraphs;
    std::vector<Kind> m_kinds;
    std::unordered_map<const QTextList*, int> m_listNumbers; // each list's \\ls
    std::vector<QTextListFormat> m_listFormats; // by \\ls, from 1
    QByteArray m_lastStyle; // the one in force in the paragraph being written
};

} // namespace

QByteArray Write(const QTextDocument& doc)
{
    return Writer(doc).Run();
}

QByteArray WriteAfterParagraph(QStringView first, const QTextDocument& doc)
{
    return Writer(doc).Run(&first);
}

} // namespace rtf
