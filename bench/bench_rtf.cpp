// RTF write and read of a large formatted document beside setPlainText of the
// same text, and beside the floor under any reader: the same document calls
// (paragraphs, runs and their formats) replayed without parsing. Read twice:
// a document we wrote, and one in another word processor's style. A long
// table is read beside its own floor: the table made at its size at once,
// its cells then filled. A long list is read beside as many plain
// paragraphs.
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <array>
#include <memory>
#include <vector>

#include "bench_main.h"

#include <benchmark/benchmark.h>

namespace {

// Every tenth paragraph is blank, which leaves 18 000 with eight runs each: 144 000 runs.
constexpr int kParagraphs = 20000;

void BuildDocument(QTextDocument& doc)
{
    const QStringList families { QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"),
        QStringLiteral("Courier New") };
    const QStringList words { QStringLiteral("çalışkan"), QStringLiteral("öğrenci"),
        QStringLiteral("ŞİİR"), QStringLiteral("gül"), QStringLiteral("yazmira"),
        QStringLiteral("düzenleyici"), QStringLiteral("Ünlü"), QStringLiteral("α€") };
    QTextCursor cursor(&doc);
    for (int p = 0; p < kParagraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        block.setAlignment(p % 3 == 0 ? Qt::AlignLeft
                : p % 3 == 1          ? Qt::AlignHCenter
                                      : Qt::AlignRight);
        // insertBlock carries over the format of the paragraph before, so each paragraph sets its
        // own, blank ones included.
        cursor.setBlockFormat(block);
        if (p % 10 == 9)
            continue; // blank line
        for (int r = 0; r < 8; ++r) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList { families[(p + r) % 3] });
            // 8, 10, 12 and 14 points in turn: neighbouring runs never share a format, so the
            // document cannot merge them into one fragment.
            f.setFontPointSize(8 + (r % 4) * 2);
            f.setFontWeight(r % 2 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r % 3 == 0);
            f.setFontUnderline(r % 5 == 0);
            f.setFontStrikeOut(r == 7);
            // Runs 1 and 5 are coloured, with multipliers from 1 to 11, so eleven colours occur.
            // The largest, 0x102030 * 11 = 0xB16210, still fits in 24 bits.
            if (r % 4 == 1)
                f.setForeground(QColor::fromRgb(static_cast<QRgb>(0x102030 * (r + p % 7))));
            QString text;
            // Three consecutive words, wrapping at the end of the list: paragraph 1, run 2 starts
            // at (7 + 6) % 8 = 5 and takes words 5, 6 and 7.
            for (int w = 0; w < 3; ++w)
                text += words[(p * 7 + r * 3 + w) % words.size()] + QLatin1Char(' ');
            cursor.insertText(text, f);
        }
    }
}

// RTF as Word writes it: a header of theme fonts, styles and revision
// tables; a \\par per line, each paragraph restating some 30 properties
// after \\pard\\plain, each run in a group of its own with bidirectional font
// settings and revision marks (a run in another font also names its
// high-ANSI and East Asian fonts), the paragraph's \\par inside its last run,
// lines wrapped near 200 columns with CR LF, fonts switching often, Turkish
// letters as \\'xx escapes.
QByteArray OtherWriterRtf()
{
    // The code page and the fonts' charset 162 both mean Turkish, so \'fd in the words below
    // stands for ı and \'fe for ş. The font table opened at the end of this literal is closed only
    // after the theme fonts.
    QByteArray rtf
        = "{\\rtf1\\adeflang1025\\ansi\\ansicpg1254\\uc1\\adeff31507\\deff0\\stshfdbch31505"
          "\\stshfloch31506\\stshfhich31506\\stshfbi31507\\deflang1055\\deflangfe1055"
          "\\themelang1055\\themelangfe0\\themelangcs0{\\fonttbl";
    const char* fonts[]
        = { "Times New Roman", "Arial", "Courier New", "Tahoma", "Verdana", "Georgia" };
    // Font numbers 0 to 5 are what the runs pick with (p + r) % 6; a change in their number must
    // be made in both places.
    for (int f = 0; f < 6; ++f)
        rtf += "{\\f" + QByteArray::number(f)
            + "\\fbidi \\froman\\fcharset162\\fprq2{\\*\\panose 02020603050405020304}" + fonts[f]
            + ";}\r\n";
    // The paragraphs and the default formats refer to 31505, 31506 and 31507 by number, so these
    // entries must be in the font table.
    for (const char* theme :
        { "flomajor\\f31500", "fdbmajor\\f31501", "fhimajor\\f31502", "fbimajor\\f31503",
            "flominor\\f31504", "fdbminor\\f31505", "fhiminor\\f31506", "fbiminor\\f31507" })
        rtf += QByteArray("{\\") + theme
            + "\\fbidi \\fswiss\\fcharset162\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}\r\n";
    // The lone semicolon that opens the colour table is entry 0, the automatic colour. That makes
    // black entry 1 and the red of \cf2 entry 2.
    rtf += "}{\\colortbl;\\red0\\green0\\blue0;\\red200\\green30\\blue30;}\r\n"
           "{\\*\\defchp \\fs22\\loch\\af31506\\hich\\af31506\\dbch\\af31505 }{\\*\\defpap \\ql "
           "\\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
           "\\adjustright\\rin0\\lin0\\itap0 }\\noqfpromote {\\stylesheet{\\ql \\li0\\ri0\\sa160"
           "\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0"
           "\\lin0\\itap0 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 \\f31506\\fs22"
           "\\lang1055\\langfe1033\\cgrid\\langnp1055\\langfenp1033 \\snext0 \\sqformat "
           "\\spriority0"
           " Normal;}{\\*\\cs10 \\additive \\ssemihidden \\sunhideused \\spriority1 Default "
           "Paragraph Font;}}\r\n{\\*\\rsidtbl \\rsid4598121\\rsid7345012\\rsid11685416}"
           "{\\mmathPr\\mmathFont34\\mbrkBin0}{\\info{\\author Yazar}{\\operator Yazar}}"
           "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\r\n"
           "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1417\\gutter0"
           "\\ltrsect "
           "\\widowctrl\\ftnbj\\aenddoc\\trackmoves0\\trackformatting1\\donotembedsysfont1"
           "\\viewkind1\\viewscale100\\rsidroot4598121 \\fet0\\sectd \\ltrsect\\linex0\\headery708"
           "\\footery708\\colsx708\\endnhere\\sectlinegrid360\\sectdefaultcl\\sftnbj \r\n";
    const char* words[] = { "\\'e7al\\'fd\\'fekan", "\\'f6\\'f0renci", "\\'de\\'dd\\'ddR",
        "g\\'fcl", "yazmira", "d\\'fczenleyici", "\\'dcnl\\'fc", "kitap" };
    // Offset in rtf where the current line begins. It starts behind the header, whose own length
    // must not count towards the first wrap.
    qsizetype lineStart = rtf.size();
    // Word ends a line before a control word or a word once it is this long.
    const auto wrap = [&rtf, &lineStart] {
        // Checked before a piece is added, so a break falls between pieces and never inside a
        // control word or an escape. A line may therefore run past 200 by the length of one piece.
        // RTF readers skip the CR LF itself.
        if (rtf.size() - lineStart > 200) {
            rtf += "\r\n";
            lineStart = rtf.size();
        }
    };
    const auto put = [&rtf, &wrap](const QByteArray& piece) {
        wrap();
        rtf += piece;
    };
    // The size is tested only between paragraphs: the last one is always finished, and the result
    // ends a little above 5 MB.
    for (int p = 0; rtf.size() < (5 << 20); ++p) {
        put("\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar");
        put("\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0");
        put("\\pararsid4598121 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 ");
        put("\\f31506\\fs22\\lang1055\\langfe1033\\loch\\f31506\\hich\\af31506\\dbch\\af31505");
        put("\\cgrid\\langnp1055\\langfenp1033 ");
        for (int r = 0; r < 6; ++r) {
            const QByteArray font = QByteArray::number((p + r) % 6);
            const bool bold = r % 2 != 0;
            // Opens the run's group; the brace after the words closes it, so bold, colour and font
            // end with the run.
            put(QByteArray("{\\rtlch\\fcs1 ") + (bold ? "\\ab" : "") + "\\af" + font
                + " \\ltrch\\fcs0 ");
            // \fs counts half points: 20, 22 and 24 are 10, 11 and 12 points. In paragraph 0, run
            // 4 becomes \f4\fs22\cf2, Verdana at 11 points in red and not bold.
            put("\\f" + font + "\\fs" + QByteArray::number(20 + 2 * (r % 3)) + (bold ? "\\b" : "")
                + (r == 4 ? "\\cf2" : "") + "\\insrsid4598121"
                + (r % 3 == 0 ? "\\charrsid7345012 " : " "));
            if (r % 2 == 0)
                put("\\hich\\af" + font + "\\dbch\\af31505\\loch\\f" + font + " ");
            for (int w = 0; w < 3; ++w)
                put(QByteArray(words[(p * 7 + r * 3 + w) % 8]) + ' ');
            // Written past put(), so the line start is set by hand: the five characters of "\par "
            // already stand on the new line.
            if (r == 5) {
                rtf += "\r\n\\par ";
                lineStart = rtf.size() - 5;
            }
            rtf += "}";
        }
    }
    rtf += "}";
    return rtf;
}

// What a reader asks of the document, taken from one it read.
struct Call {
    // The kind decides which fields count: Block uses block and chars, Align only block, Text
    // chars and text.
    enum Kind { Block, Align, Text } kind;
    QTextBlockFormat block;
    QTextCharFormat chars;
    QString text;
};

// Flattens a document into calls in document order. A second, centred paragraph with one run gives
// Block, Align, Text.
std::vector<Call> CallsOf(const QTextDocument& doc)
{
    std::vector<Call> calls;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A new document has its first paragraph already, so that one gets no Block call;
        // replaying one would add an empty paragraph at the top.
        if (b != doc.begin())
            calls.push_back({ Call::Block, QTextBlockFormat(), b.charFormat(), {} });
        // Any paragraph format the reader sets, as it sets it.
        if (!b.blockFormat().properties().isEmpty())
            calls.push_back({ Call::Align, b.blockFormat(), {}, {} });
        // A fragment is a stretch of one format, so text the reader inserted in several pieces of
        // equal format counts as a single call here. That keeps the replay a floor.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            calls.push_back({ Call::Text, {}, it.fragment().charFormat(), it.fragment().text() });
    }
    return calls;
}

// Pairs RTF with the calls that rebuild what the reader made of it, so that reading and replaying
// are compared on the same result. The calls hold their own formats and text and outlive the
// document they came from.
struct Input {
    QByteArray rtf;
    std::vector<Call> calls;
    explicit Input(QByteArray bytes)
        : rtf(std::move(bytes))
    {
        QTextDocument doc;
        // The member rtf does not hide the namespace here: a name before :: is looked up among
        // namespaces and types only.
        rtf::Read(rtf, doc);
        calls = CallsOf(doc);
    }
};

constexpr int kTableRows = 10000;
// Must agree with the three \cellx and three \cell that TableRtf writes in each row.
constexpr int kTableColumns = 3;

// A table as the old control writes one: a definition and three cells a row.
QByteArray TableRtf()
{
    QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\n";
    for (int r = 0; r < kTableRows; ++r) {
        // Row 3 reads "satır 3", a bold "öğrenci adı" and a right-aligned "21,50". The alignment
        // lasts until the \pard of the next row.
        rtf += "\\trowd\\trgaph108\\trleft-108\\cellx1500\\cellx4500\\cellx6000"
               "\\pard\\intbl\\f0\\fs20 sat\\'fdr "
            + QByteArray::number(r) + "\\cell\\b \\'f6\\'f0renci ad\\'fd\\b0\\cell\\qr "
            + QByteArray::number(r * 7) + ",50\\cell\\row\n";
    }
    return rtf + "\\pard son\\par}";
}

// Each cell's paragraph format and runs, from a table read.
struct TableInput {
    QByteArray rtf;
    // Row by row, in the order TableFloor fills them: with three columns, row 2, column 1 is entry
    // 7.
    std::vector<std::vector<Call>> cells;
    TableInput()
        : rtf(TableRtf())
    {
        QTextDocument doc;
        rtf::Read(rtf, doc);
        for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
            // Null for a child frame that is not a table; the loop condition then skips it.
            auto* table = qobject_cast<QTextTable*>(frame);
            for (int r = 0; table != nullptr && r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    // Only the cell's first paragraph is taken, which is all that TableRtf puts
                    // into a cell.
                    const QTextBlock block = doc.findBlock(table->cellAt(r, c).firstPosition());
                    // Added even when the format is empty, so that a cell without text still has
                    // its entry and those after it keep their places.
                    std::vector<Call> calls { { Call::Align, block.blockFormat(), {}, {} } };
                    for (auto it = block.begin(); !it.atEnd(); ++it)
                        calls.push_back(
                            { Call::Text, {}, it.fragment().charFormat(), it.fragment().text() });
                    cells.push_back(std::move(calls));
                }
            }
        }
    }
};

struct Fixture {
    QTextDocument doc;
    QByteArray rtf;
    QString plain;
    std::unique_ptr<Input> ours;
    std::unique_ptr<Input> other;
    std::unique_ptr<TableInput> table;
    // The order matters: the document is built, then written, and only then is its RTF read back
    // for `ours`. The inputs are pointers because they can be made only once that RTF exists.
    Fixture()
    {
        BuildDocument(doc);
        rtf = rtf::Write(doc);
        plain = doc.toPlainText();
        ours = std::make_unique<Input>(rtf);
        other = std::make_unique<Input>(OtherWriterRtf());
        table = std::make_unique<TableInput>();
    }
};

Fixture& Shared()
{
    // Built at the first call, from inside a benchmark: by then main() has made the application
    // that the documents' fonts need. The benchmarks first call this before their timed loops, so
    // the building is not measured.
    static Fixture fixture;
    return fixture;
}

// Argument 0: a document we wrote, 1: another writer's.
const Input& InputFor(const benchmark::State& state)
{
    return state.range(0) == 0 ? *Shared().ours : *Shared().other;
}

void SetPlainText(benchmark::State& state)
{
    const QString& plain = Shared().plain;
    for (auto _ : state) {
        // Making and destroying the document falls within the time, here as in the reads and the
        // floors, so it weighs on all of them alike.
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        doc.setPlainText(plain);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    // The size of the RTF, not of the plain text, to stand beside the reads of the same document.
    state.counters["MB"] = Shared().rtf.size() / 1e6;
}

// Documents are read with undo off, as the editor reads them.
void ReadEach(benchmark::State& state, const QByteArray& rtf)
{
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        rtf::Read(rtf, doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["MB"] = rtf.size() / 1e6;
}

void RtfRead(benchmark::State& state)
{
    ReadEach(state, InputFor(state).rtf);
}

void ReplayFloor(benchmark::State& state)
{
    const std::vector<Call>& calls = InputFor(state).calls;
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QTextCursor cursor(&doc);
        // Holds back the document's change handling until endEditBlock, so it is done once rather
        // than after each call.
        cursor.beginEditBlock(); // as the reader does
        for (const Call& call : calls) {
            switch (call.kind) {
            case Call::Block:
                // Passes the stored default format, since insertBlock without one would copy the
                // alignment of the paragraph before; an Align call follows where there is a format
                // to set.
                cursor.insertBlock(call.block, call.chars);
                break;
            case Call::Align:
                cursor.setBlockFormat(call.block);
                break;
            case Call::Text:
                cursor.insertText(call.text, call.chars);
                break;
            }
        }
        cursor.endEditBlock();
        benchmark::DoNotOptimize(doc.blockCount());
    }
    // Dividing the time by this gives the cost per document call.
    state.counters["calls"] = double(calls.size());
}

void RtfReadTable(benchmark::State& state)
{
    ReadEach(state, Shared().table->rtf);
}

void TableFloor(benchmark::State& state)
{
    const std::vector<std::vector<Call>>& cells = Shared().table->cells;
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QTextCursor cursor(&doc);
        cursor.beginEditBlock();
        // At full size from the start, so no time goes into adding rows to a growing table.
        QTextTable* table = cursor.insertTable(kTableRows, kTableColumns);
        std::size_t at = 0;
        for (int r = 0; r < kTableRows; ++r) {
            // `at` runs on across rows; the check against the size ends the filling early if the
            // reader yielded fewer cells than the table has.
            for (int c = 0; c < kTableColumns && at < cells.size(); ++c, ++at) {
                cursor.setPosition(table->cellAt(r, c).firstPosition());
                for (const Call& call : cells[at]) {
                    if (call.kind == Call::Align)
                        cursor.setBlockFormat(call.block);
                    else
                        cursor.insertText(call.text, call.chars);
                }
            }
        }
        // One past the last position inside the table is the paragraph that follows it, where the
        // closing "son" of TableRtf belongs.
        cursor.setPosition(table->lastPosition() + 1);
        cursor.insertText(QStringLiteral("son"));
        cursor.endEditBlock();
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.counters["cells"] = double(cells.size());
}

constexpr int kListItems = 50000;

// Argument 0: plain paragraphs; 1: old-style bullet items; 2: numbered ones.
QByteArray ListRtf(int kind)
{
    QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\n";
    for (int i = 1; i <= kListItems; ++i) {
        // \pntext is the marker spelled out for readers that do not know \pn; the \pn group
        // describes the list itself. Kind 2 has the same two parts, with the item's number in the
        // first.
        if (kind == 1)
            rtf += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\'b7}}";
        else if (kind == 2)
            rtf += "{\\pntext " + QByteArray::number(i)
                + ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnindent360{\\pntxta .}}";
        rtf += "\\fi-360\\li720 item " + QByteArray::number(i) + "\\par\n";
    }
    return rtf + "}";
}

void RtfReadList(benchmark::State& state)
{
    // All three texts are made at the first call, whichever kind it asks for, and before the timed
    // loop.
    static const std::array<QByteArray, 3> rtf { ListRtf(0), ListRtf(1), ListRtf(2) };
    ReadEach(state, rtf[static_cast<std::size_t>(state.range(0))]);
}

void RtfWrite(benchmark::State& state)
{
    const QTextDocument& doc = Shared().doc;
    for (auto _ : state) {
        QByteArray rtf = rtf::Write(doc);
        benchmark::DoNotOptimize(rtf.data());
    }
    // The document never changes, so the length of the RTF written for the fixture stands for each
    // pass.
    state.SetBytesProcessed(state.iterations() * Shared().rtf.size());
}

} // namespace

BENCHMARK(SetPlainText)->Unit(benchmark::kMillisecond);
// The arguments match those of RtfRead, so each read has its floor under the same number.
BENCHMARK(ReplayFloor)->ArgName("other")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfRead)->ArgName("other")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(TableFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfReadTable)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends: 0, 1 and 2, the indexes of the array in RtfReadList.
BENCHMARK(RtfReadList)->ArgName("list")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

YAZMIRA_BENCHMARK_MAIN()
