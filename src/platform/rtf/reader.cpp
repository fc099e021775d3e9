#include "platform/rtf/reader.h"

#include "platform/rtf/codepage.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {
namespace {

constexpr int kMaxDepth = 256;
constexpr std::size_t kMaxWord = 32;
// Each font family a document uses costs Qt a font lookup, slow for names
// the system lacks; later ones show in the default font.
constexpr qsizetype kMaxFamilies = 256;
// Past this many formatting changes in one paragraph the text goes on in the
// format it has: a paragraph made of hundreds of thousands of runs freezes
// the layout.
constexpr int kMaxRunsPerParagraph = 10000;
constexpr int kDefaultHalfPoints = 24;
// Paragraph lengths: 22 inches, past any page; tab stops per paragraph, and
// different sets of them per document.
constexpr std::size_t kMaxTabs = 64;
constexpr std::size_t kMaxTabSets = 4096;
// A field's code ("HYPERLINK \"…\""), and the different link targets kept.
constexpr qsizetype kMaxFieldCode = 4096;
// A longer target would not fit in the code it is written back as.
constexpr qsizetype kMaxLinkTarget = kMaxFieldCode - 64;
constexpr std::size_t kMaxLinks = 65536;
constexpr std::size_t kMaxListKinds = 4096;
// The most pixels a picture may have: a small file can claim a huge image.
constexpr qint64 kMaxPicturePixels = qint64(32) << 20;
constexpr int kMaxLists = 10000;
constexpr std::size_t kListLevels = 9;
constexpr std::size_t kMaxStyles = 4096;
// Tables: Word's most cells in a row; nesting deeper than a few levels goes
// into the deepest cell as text. Every cell is a frame of the document, and
// Qt rebuilds a table's grid of cells whenever it grows: past these many
// tables or cells the rest of the file's tables are read as text, cells
// ending in tabs and rows in paragraph ends.
constexpr int kMaxCellsPerRow = 63;
constexpr int kMaxNesting = 4;
constexpr int kMaxTables = 10000;
constexpr qint64 kMaxTableCells = qint64(1) << 18;
// Qt moves every cell of a table when it adds a column: a row longer than
// the rows before it widens its table only while the table is this small;
// otherwise its extra cells go on in its last one.
constexpr qint64 kMaxWideningCells = 4096;
constexpr int kDefaultCodePage = 1254; // documents from Turkish systems may omit \ansicpg
// Kept groups and hidden text in the text, and document groups. Each is
// bytes of the input, so keeping them stays linear; the count is bounded
// for the layout, which sees each in the text as a character of its own.
constexpr int kMaxPlaceholders = 100000;
constexpr qsizetype kMaxDocumentGroups = 10000;

enum class Dest : std::uint8_t {
    Text,
    Skip,
    FontTable,
    ColorTable,
    FieldCode,
    Picture,
    Numbering,
    Lists, // the list and list override tables
    StyleSheet,
};

enum class Script : std::uint8_t { Normal, Super, Sub };
enum class Caps : std::uint8_t { Normal, All, Small };

struct CharProps {
    int font = 0;
    int halfPoints = kDefaultHalfPoints;
    int color = 0;
    int background = 0; // a colour table index; 0: none
    int link = 0; // an index into the reader's link targets; 0: none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QTextCharFormat::UnderlineStyle underlineStyle = QTextCharFormat::SingleUnderline;
    Script script = Script::Normal;
    Caps caps = Caps::Normal;
    bool hidden = false; // \v: kept, not shown
    bool operator==(const CharProps&) const = default;
};

struct CharPropsHash {
    std::size_t operator()(const CharProps& p) const
    {
        const std::uint64_t flags = (p.bold ? 1U : 0U) | (p.italic ? 2U : 0U)
            | (p.underline ? 4U : 0U) | (p.strike ? 8U : 0U)
            | (static_cast<std::uint64_t>(p.underlineStyle) << 4)
            | (static_cast<std::uint64_t>(p.script) << 8)
            | (static_cast<std::uint64_t>(p.caps) << 10)
            | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.background)) << 12)
            | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.link)) << 40)
            | (p.hidden ? std::uint64_t { 1 } << 63 : 0);
        std::uint64_t h = static_cast<std::uint32_t>(p.font);
        h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(p.halfPoints);
        h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(p.color);
        h = h * 0x9E3779B97F4A7C15ULL + flags;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Lengths in twips, as the file gives them.
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0; // \sl: > 0 at least, < 0 exactly, 0 single
    bool lineMultiple = false; // \slmult1: \sl is in 240ths of a line
    int tabs = 0; // an index into the reader's tab stop sets; 0: none
    bool breakBefore = false;
    int list = 0; // an index into the reader's list kinds; 0: none
    int ls = 0; // a list override's number (\ls); 0: none
    int ilvl = 0; // the level in it
    bool operator==(const ParaProps&) const = default;
};

// Where a paragraph is: \intbl puts it in a table's cell, \itapN in a
// table nested N deep.
struct TableProps {
    bool inTable = false;
    // In a table only because a row was defined: some writers leave out
    // \intbl, and the row's end ends it.
    bool byRow = false;
    int nesting = 0;
    // 0: the document's body; 1 a cell of an outermost table; and so on.
    int Level() const { return inTable ? std::max(1, nesting) : nesting; }
};

struct GroupState {
    CharProps chars;
    ParaProps para;
    TableProps table;
    // Since \pard, in the same paragraph: a paragraph style named here gives
    // the paragraph its formats.
    bool pard = false;
    int uc = 1;
    Dest dest = Dest::Text;
    Dest resume = Dest::Text; // inside \upr: where its Unicode branch goes
    const char* open = nullptr; // the group's "{"
    std::uint64_t made = 0; // what the document had made when the group opened
};

// What a word that opens a kept group keeps.
enum class Keeping : std::uint8_t {
    Document, // a group of the document as a whole
    Footnote,
    Annotation,
    Object,
    Shape,
    FootnoteMark, // the footnote's reference mark, in a group before it
    AnnotationMark, // the annotation's author and mark, in groups before it
};

// What a document may hold that is neither shown nor kept; named to the user
// before a save loses it.
enum class Loss : std::uint8_t {
    PageLayout,
    FieldCodes,
    Borders,
    Frames,
    Bookmarks,
    IndexEntries,
    DocumentGroups, // past the limits, or cut off by the end of the file
    Footnotes,
    Annotations,
    Objects,
    Shapes,
    Pictures,
    HiddenText,
    Count
};

QString LossName(Loss loss)
{
    switch (loss) {
    case Loss::PageLayout:
        return QStringLiteral("sayfa düzeni");
    case Loss::FieldCodes:
        return QStringLiteral("alan kodları");
    case Loss::Borders:
        return QStringLiteral("paragraf kenarlıkları ve gölgelendirme");
    case Loss::Frames:
        return QStringLiteral("konumlu paragraflar ve çerçeveler");
    case Loss::Bookmarks:
        return QStringLiteral("yer işaretleri");
    case Loss::IndexEntries:
        return QStringLiteral("dizin ve içindekiler girdileri");
    case Loss::DocumentGroups:
        return QStringLiteral("üst bilgi, alt bilgi ve belge bilgileri");
    case Loss::Footnotes:
        return QStringLiteral("dipnotlar");
    case Loss::Annotations:
        return QStringLiteral("açıklamalar");
    case Loss::Objects:
        return QStringLiteral("gömülü nesneler");
    case Loss::Shapes:
        return QStringLiteral("şekiller");
    case Loss::Pictures:
        return QStringLiteral("resimler");
    case Loss::HiddenText:
        return QStringLiteral("gizli metin");
    case Loss::Count:
        break;
    }
    return {};
}

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's \ansicpg
    bool named = false;
};

enum class Word : std::uint8_t {
    Rtf,
    Ansicpg,
    Deff,
    Fonttbl,
    Colortbl,
    F,
    Fcharset,
    Cpg,
    Red,
    Green,
    Blue,
    Par,
    Line,
    Tab,
    Pard,
    Plain,
    Ql,
    Qr,
    Qc,
    Qj,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Cf,
    Fs,
    Uc,
    U,
    Skip,
    Bin,
    Char,
    Break,
    Page,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    Slmult,
    Tx,
    TabKind,
    PageBb,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Dn,
    Background,
    Caps,
    Scaps,
    DocPage, // \pc, \pca, \mac: the code page is in ch
    Upr,
    Ud,
    Known, // understood, and nothing to do: not a destination to skip
    Field,
    FieldCode,
    FieldResult,
    Pict,
    PictKind, // ch: 1 PNG, 2 JPEG
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    Pn, // an old-style list's numbering, for the paragraph
    PnText, // the number or bullet as text, for readers without lists
    PnKind, // ch: a QTextListFormat::Style
    PnStart,
    PnLevel,
    ListTable, // \listtable, \listoverridetable
    List, // a list's definition
    ListLevel,
    LevelNfc, // a level's number format
    LevelStartAt,
    ListId,
    ListOverride,
    Lfolevel, // an override's level
    Ls,
    Ilvl,
    LevelText, // a level's label: its length, text, and \'00-\'08 for the levels' numbers
    PageNumber, // \chpgn
    StyleSheet,
    Style, // ch: 1 a paragraph style, 2 a character style, 0 another kind
    // Kept, or named as lost: see AddKeepingWords.
    Keep, // ch: a Keeping
    NotKept, // ch: a Loss
    NotKeptGroup, // a destination not kept; ch: a Loss
    Hidden,
    // Tables: rows, their cells and the cells' widths.
    Trowd,
    Cellx,
    Trleft,
    Trgaph,
    Intbl,
    Itap,
    Cell, // ch: 1 for \nestcell
    Row, // ch: 1 for \nestrow
};

struct WordInfo {
    Word word;
    char16_t ch = 0; // Char: the character; Ul, TabKind: which kind
};

// The known control words, looked up once per word in the file. Most words
// have eight letters or fewer: their letters, packed into one integer, are
// the key, so a lookup is a multiply and a compare or two in a table of 16 KB.
class WordTable {
public:
    explicit WordTable(const std::unordered_map<std::string_view, WordInfo>& words)
    {
        for (const auto& [word, info] : words) {
            const std::uint64_t head = Pack(word.data(), word.size(), word.data() + word.size());
            std::size_t at = SlotFor(head, word.size());
            while (m_slots[at].length != 0)
                at = (at + 1) & kMask;
            m_slots[at] = { head, static_cast<std::uint8_t>(word.size()), info };
            m_tails[at] = word.substr(std::min<std::size_t>(word.size(), 8));
        }
    }

    // `word`: the letters of a word of at most kMaxWord letters; the input
    // ends at `end`.
    const WordInfo* Find(std::string_view word, const char* end) const
    {
        return Find(word, Pack(word.data(), word.size(), end));
    }

    // The same, with the word's first eight letters or fewer packed already.
    const WordInfo* Find(std::string_view word, std::uint64_t head) const
    {
        for (std::size_t at = SlotFor(head, word.size());; at = (at + 1) & kMask) {
            const Slot& slot = m_slots[at];
            if (slot.length == 0)
                return nullptr;
            if (slot.head == head && slot.length == word.size()
                && (word.size() <= 8 || word.substr(8) == m_tails[at]))
                return &slot.info;
        }
    }

private:
    static constexpr std::size_t kMask = 1023; // about four times the words known

    // The first eight letters or fewer, in memory order.
    static std::uint64_t Pack(const char* letters, std::size_t length, const char* end)
    {
        const std::size_t take = std::min<std::size_t>(length, 8);
        std::uint64_t head = 0;
        if (end - letters >= 8) {
            std::memcpy(&head, letters, 8);
            if (take < 8)
                head &= (std::uint64_t { 1 } << (8 * take)) - 1;
        } else {
            std::memcpy(&head, letters, take);
        }
        return head;
    }
    static std::size_t SlotFor(std::uint64_t head, std::size_t length)
    {
        return static_cast<std::size_t>(((head ^ length) * 0x9E3779B97F4A7C15ULL) >> 54) & kMask;
    }

    struct Slot {
        std::uint64_t head = 0;
        std::uint8_t length = 0; // 0: free
        WordInfo info { Word::Rtf };
    };
    std::array<Slot, kMask + 1> m_slots {};
    std::array<std::string_view, kMask + 1> m_tails {}; // letters past the eighth
};

// Groups kept as read, hidden text, and what is named as lost when present.
void AddKeepingWords(std::unordered_map<std::string_view, WordInfo>& w)
{
    const auto keep = [&w](const char* word, Keeping what) {
        w.emplace(word, WordInfo { Word::Keep, static_cast<char16_t>(what) });
    };
    for (const char* d :
        { "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
            "footerf", "pgdsctbl", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn" })
        keep(d, Keeping::Document);
    keep("footnote", Keeping::Footnote);
    keep("chftn", Keeping::FootnoteMark);
    keep("annotation", Keeping::Annotation);
    keep("atnid", Keeping::AnnotationMark);
    keep("atnauthor", Keeping::AnnotationMark);
    keep("chatn", Keeping::AnnotationMark);
    keep("object", Keeping::Object);
    keep("shp", Keeping::Shape);
    keep("shpgrp", Keeping::Shape);
    w.emplace("v", WordInfo { Word::Hidden });

    const auto lost = [&w](std::initializer_list<const char*> words, Loss loss, bool group) {
        for (const char* word : words)
            w.emplace(word,
                WordInfo {
                    group ? Word::NotKeptGroup : Word::NotKept, static_cast<char16_t>(loss) });
    };
    lost({ "paperw", "paperh", "margl", "margr", "margt", "margb", "gutter", "landscape", "pgwsxn",
             "pghsxn", "marglsxn", "margrsxn", "margtsxn", "margbsxn", "lndscpsxn", "cols",
             "titlepg", "facingp", "margmirror" },
        Loss::PageLayout, false);
    lost({ "brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box", "shading", "cbpat",
             "cfpat" },
        Loss::Borders, false);
    lost({ "posx", "posy", "posxc", "posxl", "posxr", "posxi", "posxo", "posyt", "posyb", "posyc",
             "posyil", "absw", "absh", "phmrg", "phpg", "phcol", "pvmrg", "pvpg", "pvpara",
             "dxfrtext" },
        Loss::Frames, false);
    lost({ "bkmkstart", "bkmkend" }, Loss::Bookmarks, true);
    lost({ "xe", "tc", "tcn", "txe" }, Loss::IndexEntries, true);
}

const WordTable& Words()
{
    static const WordTable words = [] {
        std::unordered_map<std::string_view, WordInfo> w {
            { "rtf", { Word::Rtf } },
            { "ansicpg", { Word::Ansicpg } },
            { "deff", { Word::Deff } },
            { "fonttbl", { Word::Fonttbl } },
            { "colortbl", { Word::Colortbl } },
            { "f", { Word::F } },
            { "fcharset", { Word::Fcharset } },
            { "cpg", { Word::Cpg } },
            { "red", { Word::Red } },
            { "green", { Word::Green } },
            { "blue", { Word::Blue } },
            { "par", { Word::Par } },
            { "line", { Word::Line } },
            { "tab", { Word::Tab } },
            { "pard", { Word::Pard } },
            { "plain", { Word::Plain } },
            { "ql", { Word::Ql } },
            { "qr", { Word::Qr } },
            { "qc", { Word::Qc } },
            { "qj", { Word::Qj } },
            { "b", { Word::B } },
            { "i", { Word::I } },
            { "ul", { Word::Ul, QTextCharFormat::SingleUnderline } },
            { "ulnone", { Word::UlNone } },
            { "strike", { Word::Strike } },
            { "striked", { Word::Strike } },
            { "cf", { Word::Cf } },
            { "fs", { Word::Fs } },
            { "uc", { Word::Uc } },
            { "u", { Word::U } },
            { "bin", { Word::Bin } },
            { "page", { Word::Page } },
            { "sect", { Word::Break } },
            { "emdash", { Word::Char, 0x2014 } },
            { "endash", { Word::Char, 0x2013 } },
            { "bullet", { Word::Char, 0x2022 } },
            { "lquote", { Word::Char, 0x2018 } },
            { "rquote", { Word::Char, 0x2019 } },
            { "ldblquote", { Word::Char, 0x201C } },
            { "rdblquote", { Word::Char, 0x201D } },
            { "li", { Word::Li } },
            { "ri", { Word::Ri } },
            { "fi", { Word::Fi } },
            { "sb", { Word::Sb } },
            { "sa", { Word::Sa } },
            { "sl", { Word::Sl } },
            { "slmult", { Word::Slmult } },
            { "tx", { Word::Tx } },
            { "tqr", { Word::TabKind, QTextOption::RightTab } },
            { "tqc", { Word::TabKind, QTextOption::CenterTab } },
            { "tqdec", { Word::TabKind, QTextOption::DelimiterTab } },
            { "pagebb", { Word::PageBb } },
            { "super", { Word::Super } },
            { "sub", { Word::Sub } },
            { "nosupersub", { Word::NoSuperSub } },
            { "up", { Word::Up } },
            { "dn", { Word::Dn } },
            { "highlight", { Word::Background } },
            { "cb", { Word::Background } },
            { "chcbpat", { Word::Background } },
            { "caps", { Word::Caps } },
            { "pc", { Word::DocPage, 437 } },
            { "pca", { Word::DocPage, 850 } },
            { "mac", { Word::DocPage, 10000 } },
            { "upr", { Word::Upr } },
            { "ud", { Word::Ud } },
            // Style references, and the group some writers put the text of
            // nested tables in: known, so that a \* before them skips nothing.
            { "s", { Word::Style, 1 } },
            { "cs", { Word::Style, 2 } },
            { "ds", { Word::Style, 0 } },
            { "ts", { Word::Style, 0 } },
            { "nesttableprops", { Word::Known } },
            { "field", { Word::Field } },
            { "fldinst", { Word::FieldCode } },
            { "fldrslt", { Word::FieldResult } },
            { "pict", { Word::Pict } },
            { "pn", { Word::Pn } },
            { "pntext", { Word::PnText } },
            { "listtext", { Word::PnText } },
            { "listtable", { Word::ListTable } },
            { "listoverridetable", { Word::ListTable } },
            { "list", { Word::List } },
            { "listlevel", { Word::ListLevel } },
            { "levelnfc", { Word::LevelNfc } },
            { "levelnfcn", { Word::LevelNfc } },
            { "levelstartat", { Word::LevelStartAt } },
            { "listid", { Word::ListId } },
            { "listoverride", { Word::ListOverride } },
            { "lfolevel", { Word::Lfolevel } },
            { "ls", { Word::Ls } },
            { "ilvl", { Word::Ilvl } },
            { "leveltext", { Word::LevelText } },
            { "chpgn", { Word::PageNumber } },
            { "stylesheet", { Word::StyleSheet } },
            { "pnstart", { Word::PnStart } },
            { "pnlvl", { Word::PnLevel } },
            { "pngblip", { Word::PictKind, 1 } },
            { "jpegblip", { Word::PictKind, 2 } },
            { "picwgoal", { Word::PicWGoal } },
            { "pichgoal", { Word::PicHGoal } },
            { "picscalex", { Word::PicScaleX } },
            { "picscaley", { Word::PicScaleY } },
            // Where Word puts its pictures; \nonshppict holds the same again.
            { "shppict", { Word::Known } },
            { "scaps", { Word::Scaps } },
            { "emspace", { Word::Char, 0x2003 } },
            { "enspace", { Word::Char, 0x2002 } },
            { "trowd", { Word::Trowd } },
            { "cellx", { Word::Cellx } },
            { "trleft", { Word::Trleft } },
            { "trgaph", { Word::Trgaph } },
            { "intbl", { Word::Intbl } },
            { "itap", { Word::Itap } },
            { "cell", { Word::Cell } },
            { "nestcell", { Word::Cell, 1 } },
            { "row", { Word::Row } },
            { "nestrow", { Word::Row, 1 } },
        };
        // Qt draws a few kinds of underline; the others are drawn single.
        const std::pair<const char*, QTextCharFormat::UnderlineStyle> underlines[] {
            { "uld", QTextCharFormat::DotLine },
            { "ulthd", QTextCharFormat::DotLine },
            { "uldash", QTextCharFormat::DashUnderline },
            { "ulthdash", QTextCharFormat::DashUnderline },
            { "ulldash", QTextCharFormat::DashUnderline },
            { "uldashd", QTextCharFormat::DashDotLine },
            { "uldashdd", QTextCharFormat::DashDotDotLine },
            { "ulwave", QTextCharFormat::WaveUnderline },
            { "ulhwave", QTextCharFormat::WaveUnderline },
            { "ululdbwave", QTextCharFormat::WaveUnderline },
            { "uldb", QTextCharFormat::SingleUnderline },
            { "ulth", QTextCharFormat::SingleUnderline },
            { "ulw", QTextCharFormat::SingleUnderline },
        };
        for (const ListStyleCodes& codes : kListStyles)
            w.emplace(codes.pnWord, WordInfo { Word::PnKind, char16_t(-codes.style) });
        for (const auto& [ul, style] : underlines)
            w.emplace(ul, WordInfo { Word::Ul, static_cast<char16_t>(style) });
        // Destinations whose content is not document text.
        for (const char* d :
            { "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "rsidtbl",
                "generator", "filetbl", "revtbl", "private", "nonshppict", "shpinst", "template",
                "userprops", "fchars", "lchars", "author", "operator", "title", "subject",
                "comment", "doccomm", "keywords", "company", "mmathPr", "nonesttables" })
            w.emplace(d, WordInfo { Word::Skip });
        AddKeepingWords(w);
        return WordTable(w);
    }();
    return words;
}

// The index of `key` among the `values` kept, made by `make` when it is new;
// -1 once `limit` different ones are kept. Documents repeat the same tab
// stops, list kinds and links paragraph after paragraph.
template <typename Key, typename Value, typename Make>
int Interned(std::map<Key, int>& index, std::vector<Value>& values, std::size_t limit,
    const Key& key, const Make& make)
{
    if (const auto found = index.find(key); found != index.end())
        return found->second;
    if (values.size() >= limit)
        return -1;
    values.push_back(make());
    const int at = static_cast<int>(values.size()) - 1;
    index.emplace(key, at);
    return at;
}

// The target of a HYPERLINK field's code: its first argument, quoted or not,
// with the place in it that a \l switch names; empty for other fields.
QString HyperlinkTarget(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (!trimmed.startsWith(QStringLiteral("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString target;
    QString place;
    bool placeNext = false;
    qsizetype at = 9;
    while (at < trimmed.size()) {
        while (at < trimmed.size() && trimmed[at].isSpace())
            ++at;
        if (at >= trimmed.size())
            break;
        QString argument;
        const bool quoted = trimmed[at] == u'"';
        if (quoted) {
            const qsizetype end = trimmed.indexOf(u'"', at + 1);
            argument = trimmed.mid(at + 1, end < 0 ? -1 : end - at - 1);
            at = end < 0 ? trimmed.size() : end + 1;
        } else {
            const qsizetype start = at;
            while (at < trimmed.size() && !trimmed[at].isSpace())
                ++at;
            argument = trimmed.mid(start, at - start);
        }
        if (!quoted && argument.startsWith(u'\\')) {
            placeNext = argument == QStringLiteral("\\l");
            continue;
        }
        if (placeNext)
            place = argument;
        else if (target.isEmpty())
            target = argument;
        placeNext = false;
    }
    if (!place.isEmpty())
        target += QLatin1Char('#') + place;
    // As a link in a page would have it: a quote cannot be written back.
    return target.replace(u'"', QStringLiteral("%22"));
}

// Old systems named a family once per script ("Arial Tur", "Times New Roman
// CE"); the family is the name without it.
QString FamilyOf(QString name)
{
    using namespace Qt::StringLiterals;
    for (const QLatin1StringView suffix : { " CE"_L1, " Tur"_L1, " Cyr"_L1, " Greek"_L1,
             " Baltic"_L1, " (Hebrew)"_L1, " (Arabic)"_L1, " (Vietnamese)"_L1 }) {
        if (name.size() > suffix.size() && name.endsWith(suffix)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

// The document's lengths are pixels at 96 per inch; the file's are twips.
qreal TwipsToPixels(int twips)
{
    return twips / 15.0;
}

// An old-style list's numbering (\pn).
struct Numbering {
    int style = 0; // a QTextListFormat::Style; 0: none
    int start = 1;
    int level = 1;
};

// A table's row as \trowd and \cellx define it. Lengths in twips.
struct RowDefinition {
    std::vector<int> bounds; // each cell's right edge
    int left = 0;
    int gap = -1; // half the space between cells; -1: not given
};

// A table being read, and where in it the reader is.
struct ReadTable {
    QTextTable* table = nullptr;
    int rows = 1; // made so far, some perhaps unused yet
    int row = 0; // the row being read
    int column = 0;
    bool entered = false; // the cursor is in the cell at row and column
    std::vector<int> widths; // per column, twips; 0: not given
    int gap = -1;
    // The pieces before `table` of a long table, and the rows they hold.
    std::vector<QTextTable*> before;
    int rowsBefore = 0;
};

struct TabSet {
    std::vector<std::int64_t> key; // each stop's twips and kind
    QList<QTextOption::Tab> tabs;
};

bool IsLetter(char c)
{
    return static_cast<unsigned char>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26;
}
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each of the eight bytes in `bytes` that is an ASCII letter.
constexpr std::uint64_t LetterBytes(std::uint64_t bytes)
{
    const std::uint64_t lower = (bytes | 0x2020202020202020ULL) & 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t fromA = lower + 0x1F1F1F1F1F1F1F1FULL; // high bit: at least 'a'
    const std::uint64_t pastZ = lower + 0x0505050505050505ULL; // high bit: past 'z'
    return fromA & ~pastZ & ~bytes & kHighBits;
}

bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// A control word's parameter, clamped to an int, with the space that ends the
// word; returns where the word ends.
struct Param {
    bool given = false;
    int value = 0;
};
[[gnu::always_inline]] inline const char* ReadParam(const char* p, const char* end, Param& param)
{
    bool negative = false;
    long long value = 0;
    if (p + 1 < end && *p == '-' && IsDigit(p[1])) {
        negative = true;
        ++p;
    }
    while (p < end && IsDigit(*p)) {
        param.given = true;
        if (value <= std::numeric_limits<int>::max())
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (p < end && *p == ' ')
        ++p;
    value = std::min<long long>(value, std::numeric_limits<int>::max());
    param.value = static_cast<int>(negative ? -value : value);
    return p;
}

constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values {};
    for (int c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
    }
    return values;
}();

int HexValue(char c)
{
    return kHexValues[static_cast<unsigned char>(c)];
}

// Bytes that end a stretch of plain text: structure, and the control
// characters, which are never text themselves (a tab is).
constexpr std::array<bool, 256> kEndsText = [] {
    std::array<bool, 256> ends {};
    for (int c = 0; c < 0x20; ++c)
        ends[c] = c != '\t';
    ends['\\'] = ends['{'] = ends['}'] = true;
    return ends;
}();

class Reader {
public:
    Reader(QByteArrayView bytes, QTextDocument& doc)
        : m_begin(bytes.data())
        , m_p(bytes.data())
        , m_end(bytes.data() + bytes.size())
        , m_cursor(&doc)
    {
    }

    void Run()
    {
        // One edit block: the cursor skips its per-insert layout work and the
        // document announces one change at the end.
        m_cursor.beginEditBlock();
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '{') {
                ++m_p;
                OpenGroup();
            } else if (c == '}') {
                ++m_p;
                if (!CloseGroup())
                    break;
            } else if (c == '\\') {
                if (HexEscapeAt(m_p) < 0 || !PlainText()) {
                    ++m_p;
                    Control();
                }
            } else if (c == '\r' || c == '\n') {
                ++m_p;
            } else if (!PlainText()) {
                const char* start = m_p;
                while (m_p < m_end && *m_p != '{' && *m_p != '}' && *m_p != '\\' && *m_p != '\r'
                    && *m_p != '\n')
                    ++m_p;
                TextBytes(start, m_p - start);
            }
        }
        FlushHex();
        FlushRun();
        // A file may end inside a table: its last paragraph is its own.
        if (!m_pendingBreak && (m_settled || m_tables.empty()))
            FinishParagraph();
        while (!m_tables.empty())
            CloseTable();
        // A kept group the file cuts off has no end to cut it at.
        if (m_kept.depth > 0)
            Lose(m_kept.what == Keeping::Document ? Loss::DocumentGroups : LossOf(m_kept.what));
        KeepInDocument();
        m_cursor.endEditBlock();
    }

private:
    // --- groups -----------------------------------------------------------
    void OpenGroup()
    {
        FlushHex();
        m_skipChars = 0;
        m_ignorable = false;
        if (m_depth >= kMaxDepth) {
            ++m_overflow; // deeper groups share the state of the deepest kept one
            return;
        }
        if (m_depth > 0)
            m_stack.push_back(m_state);
        ++m_depth;
        m_state.open = m_p - 1;
        m_state.made = m_made;
        if (m_state.dest == Dest::StyleSheet && m_depth == m_styleSheetDepth + 1)
            BeginStyle();
    }

    // Returns false once the outermost group has closed.
    bool CloseGroup()
    {
        FlushHex();
        m_skipChars = 0;
        m_ignorable = false;
        if (m_overflow > 0) {
            --m_overflow;
            return true;
        }
        if (m_state.dest == Dest::FontTable)
            FinishFontName();
        if (m_depth == m_levelTextDepth)
            m_levelTextDepth = -1;
        if (m_state.dest == Dest::Picture && m_depth == m_pictureDepth)
            FinishPicture();
        if (m_state.dest == Dest::StyleSheet && m_depth == m_styleSheetDepth + 1)
            FinishStyle();
        const bool numbered = m_state.dest == Dest::Numbering && m_depth == m_numberingDepth;
        const bool styled = m_state.dest == Dest::StyleSheet && m_depth == m_styleSheetDepth;
        if (m_fallback.depth == m_depth && m_fallback.end < 0) {
            FlushRun();
            m_fallback.end = m_cursor.position();
        }
        // Hidden text ends with its group, as the writer writes it: two
        // groups of it side by side stay two.
        if (m_runOpen && m_runProps.hidden)
            FlushRun();
        if (m_depth <= 1)
            return false;
        const bool kept = m_kept.depth == m_depth;
        --m_depth;
        m_state = m_stack.back();
        m_stack.pop_back();
        // The numbering is the paragraph's, outside its group.
        if (numbered)
            m_state.para.list = ListFor(m_numbering);
        // Text before any \pard is in the normal style too.
        if (styled && m_state.dest == Dest::Text)
            ApplyStyle(1, 0, false);
        if (kept)
            FinishKept(std::exchange(m_kept, KeptGroup {}));
        return true;
    }

    // --- control words and symbols ----------------------------------------
    void Control()
    {
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        if (IsLetter(c)) {
            const char* const start = m_p;
            const char* p = m_p + 1;
            // Eight bytes at a time: most words end within the first eight,
            // which are also the key to look the word up by.
            std::uint64_t head = 0;
            bool packed = false;
            if (m_end - start >= 8) {
                std::memcpy(&head, start, 8);
                const std::uint64_t letters = LetterBytes(head);
                if (~letters & kHighBits) {
                    const int count = std::countr_zero(~letters & kHighBits) / 8;
                    p = start + count;
                    head &= (std::uint64_t { 1 } << (8 * count)) - 1;
                    packed = true;
                } else {
                    p = start + 8;
                }
            }
            if (!packed) {
                while (p < m_end && IsLetter(*p))
                    ++p;
            }
            const auto length = static_cast<std::size_t>(p - start);
            const std::string_view word(start, length);
            const WordInfo* const known = length > kMaxWord ? nullptr
                : packed                                    ? m_words.Find(word, head)
                                                            : m_words.Find(word, m_end);
            // Where stretches are not met again, reading them word by word is
            // less work.
            if (m_replayPause > 0)
                --m_replayPause;
            else if ((known == nullptr || SetsOnly(known->word)) && m_state.dest == Dest::Text
                && !m_ignorable && m_skipChars == 0 && m_hexBytes.isEmpty() && Replay(start - 1))
                return;
            // Most words of other writers' files are ones nothing here needs:
            // their parameter is passed over unread.
            if (known == nullptr && !m_ignorable && m_skipChars == 0 && m_hexBytes.isEmpty()) {
                if (p + 1 < m_end && *p == '-' && IsDigit(p[1]))
                    ++p;
                while (p < m_end && IsDigit(*p))
                    ++p;
                m_p = p < m_end && *p == ' ' ? p + 1 : p;
                return;
            }
            ReadWord(known, p);
            return;
        }
        if (c == '\'') {
            const int byte = HexEscapeAt(m_p - 1);
            m_p += byte < 0 ? 1 : 3; // a broken escape drops its quote only
            if (byte >= 0)
                HexByte(static_cast<char>(byte));
            return;
        }
        ++m_p;
        ControlSymbol(c);
    }

    // --- stretches of setting words -------------------------------------------
    // Word restates the same words before every paragraph and every run. In
    // the text, a stretch of words that only set properties, or that nothing
    // here needs, is remembered by its bytes with the words it holds; met
    // again, its bytes are compared instead of read word by word. Line ends
    // between its words do not count: Word breaks its lines anywhere.
    struct SetWord {
        const WordInfo* known;
        bool hasParam;
        int param;
    };
    struct Stretch {
        std::string bytes; // without line ends
        std::uint64_t key = 0; // its first kStretchKey bytes
        std::vector<SetWord> words; // the known ones, in order
    };
    static constexpr std::size_t kStretchKey = 48;
    static constexpr std::size_t kStretchSets = 64;
    static constexpr std::size_t kStretchWays = 8;
    static constexpr std::ptrdiff_t kMaxStretch = 1024;
    static constexpr std::size_t kMaxStretchWords = 64;
    static constexpr int kMaxStretchMisses = 32; // in a row, before a pause
    static constexpr int kStretchPause = 4096; // words

    // Words whose only effect in the text is on the properties of the group,
    // so that reading them again from the same bytes does the same.
    static bool SetsOnly(Word word)
    {
        switch (word) {
        case Word::F:
        case Word::Pard:
        case Word::Plain:
        case Word::Ql:
        case Word::Qr:
        case Word::Qc:
        case Word::Qj:
        case Word::B:
        case Word::I:
        case Word::Ul:
        case Word::UlNone:
        case Word::Strike:
        case Word::Cf:
        case Word::Fs:
        case Word::Li:
        case Word::Ri:
        case Word::Fi:
        case Word::Sb:
        case Word::Sa:
        case Word::Sl:
        case Word::Slmult:
        case Word::Tx:
        case Word::TabKind:
        case Word::PageBb:
        case Word::Super:
        case Word::Sub:
        case Word::NoSuperSub:
        case Word::Up:
        case Word::Dn:
        case Word::Background:
        case Word::Caps:
        case Word::Scaps:
        case Word::Ls:
        case Word::Ilvl:
        case Word::Style:
        case Word::Intbl:
        case Word::Itap:
        case Word::NotKept:
        case Word::Hidden:
        case Word::Known:
            return true;
        default:
            return false;
        }
    }

    // Whether `bytes` may hold a line end: a byte below a space.
    static bool HasLineEnd(const std::array<char, kStretchKey>& bytes)
    {
        constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
        std::uint64_t below = 0;
        for (std::size_t at = 0; at < bytes.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            below |= (word - kSpaces) & ~word;
        }
        return (below & kHighBits) != 0;
    }

    // What ControlWord does with a word of a stretch: the state it leaves
    // unread is that in which stretches are read.
    void Set(const SetWord& word)
    {
        const WordInfo& known = *word.known;
        const bool on = !word.hasParam || word.param != 0;
        switch (known.word) {
        case Word::F:
            m_state.chars.font = word.param; // in the text, as HeaderWord has it
            break;
        case Word::NotKept:
        case Word::Hidden:
        case Word::Intbl:
        case Word::Itap:
            ControlWord(word.known, word.hasParam, word.param);
            break;
        default:
            if (!ParagraphWord(known, on, word.param))
                FormatWord(known, on, word.param);
            break;
        }
    }

    // Where the stretch `bytes` ends in the input at `p`, line ends before its
    // words aside; nullptr when the input holds something else there.
    const char* Matched(const std::string& bytes, const char* p) const
    {
        const char* s = bytes.data();
        const char* const end = s + bytes.size();
        if (m_end - p >= std::ptrdiff_t(bytes.size()) && std::memcmp(s, p, bytes.size()) == 0) {
            s = end;
            p += bytes.size();
        }
        while (s < end) {
            while (end - s >= 8 && m_end - p >= 8) {
                std::uint64_t want;
                std::uint64_t have;
                std::memcpy(&want, s, 8);
                std::memcpy(&have, p, 8);
                if (want != have)
                    break;
                s += 8;
                p += 8;
            }
            if (s == end)
                break;
            if (p == m_end)
                return nullptr;
            if (*s == *p) {
                ++s;
                ++p;
            } else if ((*p == '\r' || *p == '\n') && *s == '\\') {
                ++p;
            } else {
                return nullptr;
            }
        }
        // Its last word must end where it ended before: a space after it would
        // be its delimiter.
        const char last = end[-1];
        if (last != ' ' && p < m_end && (IsLetter(*p) || IsDigit(*p) || *p == '-' || *p == ' '))
            return nullptr;
        return p;
    }

    // Reads the stretch of setting words at `start`, a backslash in the text
    // with nothing pending; false when no such word is there.
    bool Replay(const char* start)
    {
        if (++m_replayMisses > kMaxStretchMisses) {
            m_replayMisses = 0;
            m_replayPause = kStretchPause;
            return false;
        }
        // The key: its first bytes, line ends left out.
        std::array<char, kStretchKey> head;
        if (m_end - start < std::ptrdiff_t(kStretchKey))
            return false;
        std::memcpy(head.data(), start, kStretchKey);
        if (HasLineEnd(head)) {
            std::size_t taken = 0;
            for (const char* p = start; taken < kStretchKey;) {
                // Up to the next line end at once.
                const std::size_t room = std::min<std::size_t>(
                    kStretchKey - taken, static_cast<std::size_t>(m_end - p));
                const char* const cut
                    = std::find_if(p, p + room, [](char c) { return c == '\r' || c == '\n'; });
                std::memcpy(head.data() + taken, p, static_cast<std::size_t>(cut - p));
                taken += static_cast<std::size_t>(cut - p);
                p = cut;
                while (p < m_end && (*p == '\r' || *p == '\n'))
                    ++p;
                if (taken < kStretchKey && (p == m_end || p - start >= kMaxStretch))
                    return false;
            }
        }
        std::uint64_t key = 0;
        for (std::size_t at = 0; at < kStretchKey; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, head.data() + at, 8);
            key = (key ^ word) * 0x9E3779B97F4A7C15ULL;
        }
        const std::size_t set = (key >> 58) % kStretchSets * kStretchWays;
        for (std::size_t way = set; way < set + kStretchWays; ++way) {
            const Stretch& stretch = m_stretches[way];
            if (stretch.key != key)
                continue;
            if (const char* const after = Matched(stretch.bytes, start)) {
                m_p = after;
                m_replayMisses = 0;
                for (const SetWord& word : stretch.words)
                    Set(word);
                return true;
            }
        }
        std::string& bytes = m_stretchBytes;
        std::vector<SetWord>& words = m_stretchWords;
        bytes.clear();
        words.clear();
        const char* p = start;
        while (p < m_end && p - start < kMaxStretch && words.size() < kMaxStretchWords) {
            if (*p == '\r' || *p == '\n') {
                ++p;
                continue;
            }
            if (*p != '\\' || m_end - p < 2 || !IsLetter(p[1]))
                break;
            const char* q = p + 1;
            while (q < m_end && IsLetter(*q))
                ++q;
            const auto length = static_cast<std::size_t>(q - p - 1);
            const WordInfo* const known
                = length > kMaxWord ? nullptr : m_words.Find({ p + 1, length }, m_end);
            if (known != nullptr && !SetsOnly(known->word))
                break;
            Param param;
            q = ReadParam(q, m_end, param);
            if (known != nullptr)
                words.push_back({ known, param.given, param.value });
            bytes.append(p, static_cast<std::size_t>(q - p));
            p = q;
        }
        if (p == start)
            return false;
        m_p = p;
        for (const SetWord& word : words)
            Set(word);
        // Kept only when its first bytes, which find it, are its own.
        if (bytes.size() >= kStretchKey) {
            Stretch& stretch
                = m_stretches[set + m_stretchNext[set / kStretchWays]++ % kStretchWays];
            std::swap(stretch.bytes, bytes);
            std::swap(stretch.words, words);
            stretch.key = key;
        }
        return true;
    }

    // A word the reader needs, or one in a state that needs it read: its
    // parameter, then what it does. Apart from the scan above, which is
    // what most words take.
    [[gnu::noinline]] void ReadWord(const WordInfo* known, const char* p)
    {
        Param read;
        m_p = ReadParam(p, m_end, read);
        const bool hasParam = read.given;
        const int param = read.value;
        if (known != nullptr && known->word == Word::Bin) {
            // Raw bytes follow: a picture's, or nothing we show.
            FlushHex();
            const long long skip = std::max(0, param);
            if (m_state.dest == Dest::Picture)
                m_picture.data.append(
                    m_p, static_cast<qsizetype>(std::min<long long>(skip, m_end - m_p)));
            m_p += std::min<long long>(skip, m_end - m_p);
            if (m_skipChars > 0)
                --m_skipChars;
            return;
        }
        ControlWord(known, hasParam, param);
    }

    void ControlSymbol(char c)
    {
        FlushHex();
        if (ConsumeFallback())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            TextBytes(&c, 1);
            break;
        case '~':
            AppendChar(0x00A0);
            break;
        case '_':
            AppendChar(0x2011);
            break;
        case '*':
            // The group is skipped only if the word after is unknown.
            m_ignorable = true;
            break;
        case '\r':
        case '\n':
            if (m_state.dest == Dest::Text)
                Par();
            break;
        default:
            break; // \- (optional hyphen) and unknown symbols show nothing
        }
    }

    void ControlWord(const WordInfo* known, bool hasParam, int param)
    {
        FlushHex();
        // Some writers give a character outside the basic plane as two \u
        // words with no fallback between them.
        if (known != nullptr && known->word == Word::U)
            m_skipChars = 0;
        if (ConsumeFallback())
            return;
        const bool ignorable = std::exchange(m_ignorable, false);
        if (known != nullptr && known->word == Word::Ud) {
            m_state.dest = m_state.resume; // the Unicode branch of \upr
            return;
        }
        if (m_state.dest == Dest::Skip) {
            // A kept shape's picture is read, to be drawn.
            if (known != nullptr && known->word == Word::Pict && m_kept.depth > 0
                && m_kept.what == Keeping::Shape)
                DestinationWord(*known);
            return;
        }
        if (m_state.dest == Dest::Numbering) {
            if (known != nullptr)
                NumberingWord(*known, param);
            return;
        }
        if (m_state.dest == Dest::Picture) {
            if (known == nullptr && ignorable)
                m_state.dest = Dest::Skip;
            else if (known != nullptr)
                PictureWord(*known, param);
            return;
        }
        if (m_state.dest == Dest::Lists || m_state.dest == Dest::StyleSheet) {
            if (known == nullptr && ignorable)
                m_state.dest = Dest::Skip;
            else if (known != nullptr && m_state.dest == Dest::Lists)
                ListWord(*known, param);
            else if (known != nullptr)
                StyleSheetWord(*known, !hasParam || param != 0, param);
            return;
        }
        if (known == nullptr) {
            if (ignorable)
                m_state.dest = Dest::Skip;
            return;
        }
        if (!KeepingWord(*known, !hasParam || param != 0) && !HeaderWord(*known, param)
            && !DestinationWord(*known) && !TableWord(*known, !hasParam || param != 0, param)
            && !TextWord(*known, param) && !ParagraphWord(*known, !hasParam || param != 0, param))
            FormatWord(*known, !hasParam || param != 0, param);
    }

    // --- Word's lists and the stylesheet --------------------------------------
    void ListWord(const WordInfo& known, int param)
    {
        ListDefinition* const definition
            = m_listContext == ListContext::Definition ? &m_listDefinitions.back() : nullptr;
        ListOverride* const override
            = m_listContext == ListContext::Override ? &m_listOverrides.back() : nullptr;
        ListLevel* const level = definition != nullptr && !definition->levels.empty()
            ? &definition->levels.back()
            : nullptr;
        switch (known.word) {
        case Word::List:
            m_listContext = ListContext::None;
            if (m_listDefinitions.size() < kMaxListKinds) {
                m_listDefinitions.emplace_back();
                m_listContext = ListContext::Definition;
            }
            break;
        case Word::ListLevel:
            if (definition != nullptr && definition->levels.size() < kListLevels)
                definition->levels.emplace_back();
            break;
        case Word::LevelNfc:
            if (level != nullptr)
                level->style = StyleForNumberFormat(param);
            break;
        case Word::LevelText:
            if (level != nullptr) {
                level->text.clear();
                m_levelTextDepth = m_depth;
            }
            break;
        case Word::F:
            if (level != nullptr)
                level->font = param;
            break;
        case Word::U:
            UnicodeChar(param);
            break;
        case Word::Char:
            AppendChar(known.ch);
            break;
        case Word::Tab:
            AppendChar(u'\t');
            break;
        case Word::LevelStartAt:
            if (level != nullptr)
                level->start = std::clamp(param, 0, 32767);
            else if (override != nullptr && override->level >= 0)
                override->starts[static_cast<std::size_t>(override->level)]
                    = std::clamp(param, 0, 32767);
            break;
        case Word::ListId:
            if (definition != nullptr && m_listDefinitionIndex.size() < kMaxListKinds)
                m_listDefinitionIndex[param] = m_listDefinitions.size() - 1;
            else if (override != nullptr)
                override->list = param;
            break;
        case Word::ListOverride:
            m_listContext = ListContext::None;
            if (m_listOverrides.size() < kMaxListKinds) {
                m_listOverrides.emplace_back();
                m_listContext = ListContext::Override;
            }
            break;
        case Word::Lfolevel:
            if (override != nullptr && override->level + 1 < int(kListLevels))
                ++override->level;
            break;
        case Word::Ls:
            if (override != nullptr && m_listOverrideIndex.size() < kMaxListKinds)
                m_listOverrideIndex[param] = m_listOverrides.size() - 1;
            break;
        case Word::Skip:
            m_state.dest = Dest::Skip;
            break;
        default:
            break;
        }
    }

    // Word's number formats (\levelnfc) as Qt's list styles; 0: no number.
    static int StyleForNumberFormat(int format)
    {
        if (format == 255)
            return 0;
        for (const ListStyleCodes& codes : kListStyles) {
            if (codes.numberFormat == format)
                return codes.style;
        }
        return QTextListFormat::ListDecimal; // and the other scripts' digits
    }

    // The list kind a paragraph's \ls and \ilvl stand for, as an index into
    // m_lists; 0 when the file does not define it.
    int WordListKind(int ls, int ilvl)
    {
        const auto override = m_listOverrideIndex.find(ls);
        if (override == m_listOverrideIndex.end())
            return 0;
        const ListOverride& o = m_listOverrides[override->second];
        const auto definition = m_listDefinitionIndex.find(o.list);
        if (definition == m_listDefinitionIndex.end())
            return 0;
        const std::vector<ListLevel>& levels = m_listDefinitions[definition->second].levels;
        if (levels.empty())
            return 0;
        const auto at = static_cast<std::size_t>(std::min<int>(ilvl, int(levels.size()) - 1));
        Numbering numbering { levels[at].style, levels[at].start, ilvl + 1 };
        if (o.starts[at] >= 0)
            numbering.start = o.starts[at];
        const Label label = LabelOf(levels[at].text, levels[at].style, levels[at].font, int(at));
        if (label.bullet != 0)
            numbering.style = label.bullet;
        return ListFor(numbering, label);
    }

    // What a level of Word's shows around its number, from its \leveltext:
    // the text before it (the numbers of the levels above included, as
    // \'00-\'08) and after it; or, for a bullet, which of Qt's it is.
    struct Label {
        int bullet = 0; // a bullet's QTextListFormat::Style
        QString prefix;
        QString suffix = QStringLiteral(".");
    };
    Label LabelOf(const QString& levelText, int style, int font, int current) const
    {
        Label label;
        if (levelText.isEmpty())
            return label;
        const QString text = levelText.mid(1, levelText.front().unicode());
        const auto isNumber = [](QChar c) { return c.unicode() < kListLevels; };
        if (style == QTextListFormat::ListDisc) {
            const auto shown = std::find_if_not(text.begin(), text.end(), isNumber);
            label.bullet = BulletStyle(shown == text.end() ? QChar(0x2022) : *shown, font);
            return label;
        }
        qsizetype at = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isNumber(text[i]) && (at < 0 || text[at].unicode() != current))
                at = i;
        }
        if (at < 0)
            return label;
        label.prefix = text.left(at);
        label.suffix = text.mid(at + 1);
        label.suffix.removeIf(isNumber);
        return label;
    }

    // Word draws a level's own character; Qt has three bullets to draw.
    int BulletStyle(QChar shown, int font) const
    {
        const auto entry = m_fonts.find(font);
        const bool wingdings = entry != m_fonts.end()
            && entry->second.name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
        // Symbol fonts' characters may come in the private area.
        char16_t c = shown.unicode();
        if (c >= 0xF020 && c <= 0xF0FF)
            c -= 0xF000;
        if (wingdings)
            return c == 0xA7 || c == u'n' || c == u'o' || c == u'q' || c == 0xA8
                ? QTextListFormat::ListSquare
                : QTextListFormat::ListDisc;
        if (c == u'o' || c == 0x25E6 || c == 0x25CB)
            return QTextListFormat::ListCircle;
        if (c == 0x25AA || c == 0x25A0 || c == 0x25A1 || c == 0x25AB)
            return QTextListFormat::ListSquare;
        return QTextListFormat::ListDisc;
    }

    // The character a \leveltext being read has, past its group's syntax.
    bool LevelTextChar(char16_t ch)
    {
        if (m_state.dest != Dest::Lists || m_levelTextDepth < 0 || m_depth < m_levelTextDepth)
            return false;
        // What is no text is left out of it.
        if (ch >= 0x20 && !IsText(ch))
            return true;
        if (m_listContext == ListContext::Definition && !m_listDefinitions.back().levels.empty()) {
            QString& text = m_listDefinitions.back().levels.back().text;
            if (text.size() < 256)
                text.append(QChar(ch));
        }
        return true;
    }

    void StyleSheetWord(const WordInfo& known, bool on, int param)
    {
        switch (known.word) {
        case Word::Style:
            m_styleEntry = { known.ch, param };
            break;
        case Word::F:
            m_state.chars.font = param;
            break;
        case Word::Skip:
            m_state.dest = Dest::Skip;
            break;
        default:
            if (!ParagraphWord(known, on, param))
                FormatWord(known, on, param);
            break;
        }
    }

    // Each group in the stylesheet is a style: its formats, then its name.
    void BeginStyle()
    {
        m_styleEntry = { 1, 0 }; // a style that names no number is the normal one
        m_state.para = ParaProps {};
        m_state.chars = CharProps {};
        m_state.chars.font = m_defaultFont;
    }

    void FinishStyle()
    {
        const auto [kind, number] = m_styleEntry;
        if ((kind == 1 || kind == 2) && m_styles.size() < kMaxStyles)
            m_styles[{ kind, number }] = { m_state.para, m_state.chars };
    }

    // A character style adds what it sets to the run's own format; a
    // paragraph style's formats replace \pard's: writers put the style first
    // and then its formats again, or the style alone.
    void ApplyStyle(int kind, int number, bool withCharacters = true)
    {
        const auto style = m_styles.find({ kind, number });
        if (style == m_styles.end())
            return;
        if (withCharacters)
            ApplyCharacterStyle(style->second.chars);
        if (kind != 1)
            return;
        ParaProps& into = m_state.para;
        // A style's formats are whole: what it leaves out is \pard's, not the
        // normal style's. Formats given between \pard and the style stay.
        ParaProps atPard; // what \pard gave
        if (number != 0)
            AddStyleFormats(atPard, 0);
        const ParaProps given = into;
        into = ParaProps {};
        AddStyleFormats(into, number);
        if (given.align != atPard.align)
            into.align = given.align;
        for (const auto field : { &ParaProps::left, &ParaProps::right, &ParaProps::first,
                 &ParaProps::before, &ParaProps::after, &ParaProps::lineSpacing, &ParaProps::tabs,
                 &ParaProps::list, &ParaProps::ls, &ParaProps::ilvl }) {
            if (given.*field != atPard.*field)
                into.*field = given.*field;
        }
        for (const auto field : { &ParaProps::lineMultiple, &ParaProps::breakBefore }) {
            if (given.*field != atPard.*field)
                into.*field = given.*field;
        }
    }

    // Adds what a paragraph style sets to `into`.
    void AddStyleFormats(ParaProps& into, int number) const
    {
        const auto style = m_styles.find({ 1, number });
        if (style == m_styles.end())
            return;
        const ParaProps& para = style->second.para;
        const ParaProps plain;
        if (para.align != plain.align)
            into.align = para.align;
        for (const auto field : { &ParaProps::left, &ParaProps::right, &ParaProps::first,
                 &ParaProps::before, &ParaProps::after, &ParaProps::lineSpacing, &ParaProps::tabs,
                 &ParaProps::list, &ParaProps::ls, &ParaProps::ilvl }) {
            if (para.*field != plain.*field)
                into.*field = para.*field;
        }
        into.lineMultiple |= para.lineMultiple;
        into.breakBefore |= para.breakBefore;
    }

    void ApplyCharacterStyle(const CharProps& chars)
    {
        CharProps& to = m_state.chars;
        const CharProps none;
        if (chars.font != m_defaultFont)
            to.font = chars.font;
        if (chars.halfPoints != none.halfPoints)
            to.halfPoints = chars.halfPoints;
        if (chars.color != none.color)
            to.color = chars.color;
        if (chars.background != none.background)
            to.background = chars.background;
        to.bold |= chars.bold;
        to.italic |= chars.italic;
        if (chars.underline) {
            to.underline = true;
            to.underlineStyle = chars.underlineStyle;
        }
        to.strike |= chars.strike;
        if (chars.script != none.script)
            to.script = chars.script;
        if (chars.caps != none.caps)
            to.caps = chars.caps;
    }

    // The font and colour tables, and the code pages.
    bool HeaderWord(const WordInfo& known, int param)
    {
        const Word word = known.word;
        switch (word) {
        case Word::Ansicpg:
            if (param > 0)
                m_ansiCodePage = param;
            ForgetDecoders();
            Reaches();
            break;
        case Word::Deff:
            m_defaultFont = param;
            m_state.chars.font = param;
            Reaches();
            break;
        case Word::Fonttbl:
            m_state.dest = Dest::FontTable;
            break;
        case Word::Colortbl:
            m_state.dest = Dest::ColorTable;
            break;
        case Word::F:
            if (m_state.dest == Dest::FontTable) {
                FinishFontName();
                m_fontEntry = param;
                m_fonts[param] = FontEntry {};
                ForgetDecoders();
                m_fontName.clear();
            } else {
                m_state.chars.font = param;
            }
            break;
        case Word::Fcharset:
            if (m_state.dest == Dest::FontTable && m_fontEntry >= 0)
                m_fonts[m_fontEntry].codePage = CodePageForCharset(param);
            ForgetDecoders();
            break;
        case Word::Cpg:
            if (m_state.dest == Dest::FontTable && m_fontEntry >= 0 && param > 0)
                m_fonts[m_fontEntry].codePage = param;
            ForgetDecoders();
            break;
        case Word::Red:
        case Word::Green:
        case Word::Blue:
            (word == Word::Red            ? m_red
                    : word == Word::Green ? m_green
                                          : m_blue)
                = std::clamp(param, 0, 255);
            m_colorGiven = true;
            break;
        case Word::DocPage:
            m_ansiCodePage = known.ch;
            ForgetDecoders();
            Reaches();
            break;
        default:
            return false;
        }
        return true;
    }

    // Groups that hold something other than plain text: skipped ones,
    // numbering, pictures, fields, the two branches of \upr.
    bool DestinationWord(const WordInfo& known)
    {
        switch (known.word) {
        case Word::Skip:
            m_state.dest = Dest::Skip;
            break;
        case Word::Pn:
            m_state.dest = m_state.dest == Dest::Text ? Dest::Numbering : Dest::Skip;
            m_numbering = Numbering {};
            m_numberingDepth = m_depth;
            break;
        case Word::PnText:
            // Where it is, to take it out again if the list is understood.
            if (m_state.dest == Dest::Text) {
                BeginText();
                FlushRun();
                m_fallback = { m_cursor.block().blockNumber(), m_cursor.position(), -1, m_depth };
            }
            break;
        case Word::Pict:
            // Only a picture in the text is shown.
            m_picture = Picture {};
            // One not shown is kept whole, if the group is the picture's alone.
            if (m_state.dest == Dest::Text && m_made == m_state.made && m_depth > 1
                && m_overflow == 0) {
                m_picture.open = m_state.open;
                m_picture.made = m_made;
            }
            // A shape kept whole shows its first picture (\sp pib, \shppict).
            m_pictureInShape = m_kept.depth > 0 && m_kept.what == Keeping::Shape
                && m_state.dest == Dest::Skip && m_shapePicture.name().isEmpty();
            m_state.dest
                = m_state.dest == Dest::Text || m_pictureInShape ? Dest::Picture : Dest::Skip;
            m_pictureDepth = m_depth;
            break;
        case Word::Field:
            m_fieldCode.clear();
            m_fieldCodeCut = false;
            break;
        case Word::FieldCode:
            m_state.dest = Dest::FieldCode;
            break;
        case Word::FieldResult:
            // A field's shown text is ordinary text; a link's points at its target.
            // A code cut short may name a target cut short: its text is
            // shown as text.
            m_state.chars.link = m_fieldCodeCut ? 0 : LinkFor(m_fieldCode);
            if (m_state.chars.link == 0 && !m_fieldCode.trimmed().isEmpty()
                && m_state.dest == Dest::Text)
                Lose(Loss::FieldCodes);
            break;
        case Word::ListTable:
            m_state.dest = Dest::Lists;
            m_listContext = ListContext::None;
            break;
        case Word::StyleSheet:
            m_state.dest = Dest::StyleSheet;
            m_styleSheetDepth = m_depth;
            break;
        case Word::Upr:
            // Its first group is for readers without Unicode; \ud holds the text.
            m_state.resume = m_state.dest;
            m_state.dest = Dest::Skip;
            break;
        default:
            return false;
        }
        return true;
    }

    // Breaks, special characters and Unicode.
    bool TextWord(const WordInfo& known, int param)
    {
        switch (known.word) {
        case Word::Par:
        case Word::Break:
            if (m_state.dest == Dest::Text)
                Par();
            break;
        case Word::Line:
            AppendChar(QChar::LineSeparator);
            break;
        case Word::Tab:
            AppendChar(u'\t');
            break;
        case Word::Char:
            AppendChar(known.ch);
            break;
        case Word::Page:
            PageBreak();
            break;
        case Word::PageNumber:
            PageNumber();
            break;
        case Word::Uc:
            m_state.uc = std::clamp(param, 0, 16);
            break;
        case Word::U:
            UnicodeChar(param);
            break;
        default:
            return false;
        }
        return true;
    }

    void UnicodeChar(int param)
    {
        int code = param < 0 ? param + 65536 : param;
        if (code < 0 || code > 0xFFFF)
            code = 0xFFFD;
        if (m_state.dest == Dest::FontTable) {
            FlushFontBytes();
            m_fontText.append(QChar(static_cast<char16_t>(code)));
        } else if (code != 0) {
            AppendChar(static_cast<char16_t>(code));
        }
        m_skipChars = m_state.uc;
    }

    // Paragraph formatting.
    bool ParagraphWord(const WordInfo& known, bool on, int param)
    {
        ParaProps& para = m_state.para;
        // Lengths beyond a page's width are no paragraph's.
        const int length = std::clamp(param, -kMaxTwips, kMaxTwips);
        switch (known.word) {
        case Word::Pard:
            // A paragraph that names no style has the normal one.
            para = ParaProps {};
            ApplyStyle(1, 0, false);
            m_state.pard = true;
            // A row defined without \intbl goes on to its end.
            m_state.table = m_state.table.byRow ? m_state.table : TableProps {};
            break;
        case Word::Ql:
            para.align = Qt::AlignLeft;
            break;
        case Word::Qr:
            para.align = Qt::AlignRight;
            break;
        case Word::Qc:
            para.align = Qt::AlignHCenter;
            break;
        case Word::Qj:
            para.align = Qt::AlignJustify;
            break;
        case Word::Li:
            para.left = length;
            break;
        case Word::Ri:
            para.right = length;
            break;
        case Word::Fi:
            para.first = length;
            break;
        case Word::Sb:
            para.before = std::max(0, length);
            break;
        case Word::Sa:
            para.after = std::max(0, length);
            break;
        case Word::Sl:
            para.lineSpacing = length;
            break;
        case Word::Slmult:
            para.lineMultiple = on;
            break;
        case Word::TabKind:
            m_tabKind = static_cast<QTextOption::TabType>(known.ch);
            Reaches();
            break;
        case Word::Tx:
            para.tabs = TabSetWith(para.tabs, std::clamp(param, 0, kMaxTwips));
            break;
        case Word::PageBb:
            para.breakBefore = on;
            break;
        case Word::Ls:
            para.ls = std::max(0, param);
            break;
        case Word::Style:
            // Named with no \pard before it in its paragraph, a paragraph style
            // only names itself: the formats given with it are the paragraph's.
            if (known.ch != 1 || m_state.pard)
                ApplyStyle(known.ch, param);
            break;
        case Word::Ilvl:
            para.ilvl = std::clamp(param, 0, int(kListLevels) - 1);
            break;
        default:
            return false;
        }
        return true;
    }

    // Character formatting.
    void FormatWord(const WordInfo& known, bool on, int param)
    {
        CharProps& chars = m_state.chars;
        switch (known.word) {
        case Word::Super:
        case Word::Up:
            chars.script = on ? Script::Super : Script::Normal;
            break;
        case Word::Sub:
        case Word::Dn:
            chars.script = on ? Script::Sub : Script::Normal;
            break;
        case Word::NoSuperSub:
            chars.script = Script::Normal;
            break;
        case Word::Background:
            chars.background = std::max(0, param);
            break;
        case Word::Caps:
            chars.caps = on ? Caps::All : Caps::Normal;
            break;
        case Word::Scaps:
            chars.caps = on ? Caps::Small : Caps::Normal;
            break;
        case Word::Plain: {
            // A link belongs to its field, not to the character format.
            const int link = m_state.chars.link;
            m_state.chars = CharProps {};
            m_state.chars.font = m_defaultFont;
            m_state.chars.link = link;
            break;
        }
        case Word::B:
            m_state.chars.bold = on;
            break;
        case Word::I:
            m_state.chars.italic = on;
            break;
        case Word::Ul:
            m_state.chars.underline = on;
            m_state.chars.underlineStyle = static_cast<QTextCharFormat::UnderlineStyle>(known.ch);
            break;
        case Word::UlNone:
            m_state.chars.underline = false;
            break;
        case Word::Strike:
            m_state.chars.strike = on;
            break;
        case Word::Cf:
            m_state.chars.color = param;
            break;
        case Word::Fs:
            // What the old control could show: 1 to 1638 points.
            if (param > 0)
                m_state.chars.halfPoints = std::clamp(param, 2, 3276);
            break;
        default:
            break; // \rtf, and \bin, taken before
        }
    }

    // The tab stop set `set` with a stop at `at` twips added, of the kind
    // the words before it asked for. Sets are shared: a document sets the
    // same stops paragraph after paragraph.
    int TabSetWith(int set, int at)
    {
        const QTextOption::TabType kind = std::exchange(m_tabKind, QTextOption::LeftTab);
        std::vector<std::int64_t> key = m_tabSets[static_cast<std::size_t>(set)].key;
        if (key.size() >= kMaxTabs)
            return set;
        key.push_back(std::int64_t(at) << 8 | kind);
        const int made = Interned(m_tabSetIndex, m_tabSets, kMaxTabSets, key, [&] {
            TabSet with { key, m_tabSets[static_cast<std::size_t>(set)].tabs };
            const QChar delimiter = kind == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar();
            // Qt takes the first stop past the text: stops go in order.
            const qreal position = TwipsToPixels(at);
            const auto after = std::find_if(with.tabs.begin(), with.tabs.end(),
                [&](const QTextOption::Tab& tab) { return tab.position > position; });
            with.tabs.insert(after, QTextOption::Tab(position, kind, delimiter));
            return with;
        });
        return made < 0 ? set : made;
    }

    void NumberingWord(const WordInfo& known, int param)
    {
        switch (known.word) {
        case Word::PnKind:
            m_numbering.style = -int(known.ch);
            break;
        case Word::PnStart:
            m_numbering.start = std::clamp(param, 0, 32767);
            break;
        case Word::PnLevel:
            m_numbering.level = std::clamp(param, 1, 9);
            break;
        default:
            break;
        }
    }

    // The list kind an old-style numbering stands for, as an index into
    // m_lists; 0 when it is no list shown here.
    int ListFor(Numbering numbering) { return ListFor(numbering, Label {}); }
    int ListFor(Numbering numbering, Label label)
    {
        if (numbering.style == 0)
            return 0;
        // Bullets have no number to start from, nor text around it.
        if (numbering.style >= QTextListFormat::ListSquare
            && numbering.style <= QTextListFormat::ListDisc) {
            numbering.start = 1;
            label = Label {};
        }
        // The numbers of the levels above are known once the list starts.
        const bool above = std::any_of(label.prefix.begin(), label.prefix.end(),
            [](QChar c) { return c.unicode() < kListLevels; });
        const auto affix = m_labelIndex.emplace(
            std::pair { label.prefix, label.suffix }, int(m_labelIndex.size()));
        if (affix.second && m_labelIndex.size() > kMaxListKinds) {
            m_labelIndex.erase(affix.first);
            return 0;
        }
        const std::array<int, 4> key { numbering.style, numbering.start, numbering.level,
            affix.first->second };
        const int kind = Interned(m_listIndex, m_lists, kMaxListKinds, key, [&] {
            QTextListFormat format;
            format.setStyle(static_cast<QTextListFormat::Style>(numbering.style));
            // Qt 6.4 numbers every list from 1: the start is kept to write back.
            if (numbering.start != 1)
                format.setProperty(kListStart, numbering.start);
            format.setIndent(numbering.level);
            if (!above && !label.prefix.isEmpty())
                format.setNumberPrefix(label.prefix);
            // Qt puts "." after a number when the format names no suffix.
            if (label.suffix != QLatin1String("."))
                format.setNumberSuffix(label.suffix);
            return format;
        });
        if (kind > 0 && above)
            m_prefixPatterns.emplace(kind, label.prefix);
        return std::max(kind, 0);
    }

    // A level's text before its number, the numbers of the levels above
    // (\'00-\'08) as the items above this list show them now.
    QString NumbersAbove(const QString& pattern, int ls) const
    {
        QString prefix;
        for (const QChar c : pattern) {
            if (c.unicode() >= kListLevels) {
                prefix.append(c);
                continue;
            }
            const auto above = m_wordLists.find({ ls, int(c.unicode()) });
            const QTextList* list
                = above != m_wordLists.end() ? above->second.list.data() : nullptr;
            if (list == nullptr || list->count() == 0) {
                prefix.append(QLatin1Char('1'));
                continue;
            }
            const QTextListFormat format = list->format();
            const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix)
                ? format.numberSuffix()
                : QStringLiteral(".");
            QString number = list->itemText(list->item(list->count() - 1));
            if (number.startsWith(format.numberPrefix()) && number.endsWith(suffix))
                number = number.mid(format.numberPrefix().size(),
                    number.size() - format.numberPrefix().size() - suffix.size());
            prefix.append(number);
        }
        return prefix;
    }

    // The paragraph just ended joins its list and loses the number or bullet
    // written as text for readers without lists. An old-style item continues
    // the list of the paragraph before when that is the same kind; an item of
    // Word's list `ls` continues that list's level `level` across other
    // paragraphs, and starts its deeper levels again.
    void JoinList(int kind, int ls, int level)
    {
        const QTextBlock block = m_cursor.block();
        QTextList* list = nullptr;
        // A list does not go on into another cell: Qt numbers a list's items
        // in the order their paragraphs were made, and a table's cells are
        // made ahead of their text.
        if (ls > 0) {
            const auto found = m_wordLists.find({ ls, level });
            if (found != m_wordLists.end() && found->second.kind == kind
                && found->second.place == m_place)
                list = found->second.list;
            for (auto deeper = m_wordLists.upper_bound({ ls, level });
                 deeper != m_wordLists.end() && deeper->first.first == ls;)
                deeper = m_wordLists.erase(deeper);
        } else if (m_list != nullptr && m_listKind == kind && m_listBlock == block.blockNumber() - 1
            && m_listPlace == m_place) {
            list = m_list;
        }
        if (list != nullptr && list->count() >= kMaxListItems) {
            const QTextListFormat::Style style = list->format().style();
            if (style < QTextListFormat::ListSquare || style > QTextListFormat::ListDisc) {
                // A numbered item past the full list keeps its number as
                // text; the items after it go on from it as it does.
                m_listBlock = block.blockNumber();
                return;
            }
            list = nullptr;
        }
        const bool continues = list != nullptr;
        // Each list is an object of the document: a file of endless short
        // lists keeps its numbers as text instead.
        if (!continues && m_listsMade >= kMaxLists)
            return;
        if (m_fallback.block == block.blockNumber() && m_fallback.end > m_fallback.start) {
            QTextCursor fallback(m_cursor);
            fallback.setPosition(m_fallback.start);
            fallback.setPosition(m_fallback.end, QTextCursor::KeepAnchor);
            fallback.removeSelectedText();
        }
        if (continues) {
            list->add(block);
        } else {
            QTextListFormat format = m_lists[static_cast<std::size_t>(kind)];
            // "2.1.": Word's number of a level below says those above it.
            const auto pattern = m_prefixPatterns.find(kind);
            if (pattern != m_prefixPatterns.end())
                format.setNumberPrefix(NumbersAbove(pattern->second, ls));
            list = m_cursor.createList(format);
            ++m_listsMade;
        }
        // Qt draws the number in the paragraph's own character format: the
        // first paragraph has none but the document's.
        if (!block.charFormat().hasProperty(QTextFormat::FontPointSize)
            && block.begin() != block.end()) {
            QTextCharFormat first = block.begin().fragment().charFormat();
            if (first.objectType() == QTextFormat::NoObject && !first.isAnchor())
                QTextCursor(block).setBlockCharFormat(first);
        }
        if (ls > 0)
            m_wordLists[{ ls, level }] = { list, kind, m_place };
        m_list = list;
        m_listKind = kind;
        m_listBlock = block.blockNumber();
        m_listPlace = m_place;
    }

    void PictureWord(const WordInfo& known, int param)
    {
        switch (known.word) {
        case Word::PictKind:
            m_picture.kind = known.ch;
            break;
        case Word::PicWGoal:
            m_picture.width = std::clamp(param, 0, kMaxTwips);
            break;
        case Word::PicHGoal:
            m_picture.height = std::clamp(param, 0, kMaxTwips);
            break;
        case Word::PicScaleX:
            m_picture.scaleX = std::clamp(param, 1, 1000);
            break;
        case Word::PicScaleY:
            m_picture.scaleY = std::clamp(param, 1, 1000);
            break;
        default:
            break;
        }
    }

    // A picture's hex digits, in pairs however they are spread.
    void PictureBytes(const char* bytes, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const int nibble = HexValue(bytes[i]);
            if (nibble < 0)
                continue;
            if (m_picture.half < 0) {
                m_picture.half = nibble;
            } else {
                m_picture.data.append(static_cast<char>(m_picture.half * 16 + nibble));
                m_picture.half = -1;
            }
        }
    }

    // A PNG or JPEG picture goes into the text at its size; others are not
    // drawn here.
    void FinishPicture()
    {
        Picture picture = std::exchange(m_picture, Picture {});
        // m_p is past the group's "}".
        const auto keep = [&] {
            // Whatever the group showed (a \ud branch in it) would show twice.
            if (picture.open == nullptr || m_made != picture.made) {
                Lose(Loss::Pictures);
                return;
            }
            m_state.dest = Dest::Text;
            Placeholder(QByteArray(picture.open, m_p - picture.open), Kept::Picture);
        };
        const bool inShape = std::exchange(m_pictureInShape, false);
        if (inShape && (picture.kind == 0 || picture.data.isEmpty()))
            return;
        if (picture.kind == 0 || picture.data.isEmpty())
            return keep();
        QBuffer buffer(&picture.data);
        buffer.open(QIODevice::ReadOnly);
        // Taken by what the bytes are: some writers give a GIF or a BMP as a
        // PNG. Nothing less common is looked into.
        const QByteArray kind = QImageReader::imageFormat(&buffer);
        QSize size;
        if ((kind == "png" || kind == "jpeg" || kind == "gif" || kind == "bmp") && buffer.seek(0))
            size = QImageReader(&buffer, kind).size();
        if (!size.isValid() || size.isEmpty()
            || qint64(size.width()) * size.height() > kMaxPicturePixels)
            return inShape ? void() : keep();
        QTextDocument& doc = *m_cursor.document();
        // Named by content: the same picture twice is one resource.
        const QString name = QStringLiteral("yazmira-picture:")
            + QString::fromLatin1(
                QCryptographicHash::hash(picture.data, QCryptographicHash::Sha256).toHex());
        doc.addResource(QTextDocument::ImageResource, QUrl(name), picture.data);
        QTextImageFormat format;
        format.setName(name);
        const qreal width = picture.width > 0 ? TwipsToPixels(picture.width) : size.width();
        const qreal height = picture.height > 0 ? TwipsToPixels(picture.height) : size.height();
        format.setWidth(width * picture.scaleX / 100);
        format.setHeight(height * picture.scaleY / 100);
        format.setProperty(kPictureData, picture.data);
        // The shape's picture is drawn where the shape is kept, once it ends.
        if (inShape) {
            m_shapePicture = format;
            return;
        }
        m_state.dest = Dest::Text;
        BeginText();
        FlushRun();
        m_cursor.insertImage(format);
        ++m_runsInBlock;
    }

    // The link target a field's code names, as an index into m_links; 0
    // when the field is not a link.
    int LinkFor(const QString& code)
    {
        QString target = HyperlinkTarget(code);
        // What is not text is not written back either.
        target.removeIf([](QChar c) { return !IsText(c.unicode()); });
        if (target.isEmpty() || target.size() > kMaxLinkTarget)
            return 0;
        return std::max(
            0, Interned(m_linkIndex, m_links, kMaxLinks, target, [&] { return target; }));
    }

    void PageBreak()
    {
        if (m_state.dest != Dest::Text)
            return;
        // A break at a paragraph's start only starts a page; one inside it
        // ends the paragraph too.
        if (!m_pendingBreak && (!m_run.isEmpty() || m_cursor.block().length() > 1))
            Par();
        m_breakNext = true;
    }

    // A \uN is followed by `uc` characters for readers that do not know it.
    bool ConsumeFallback()
    {
        if (m_skipChars == 0)
            return false;
        --m_skipChars;
        return true;
    }

    // --- tables ---------------------------------------------------------------
    // A row's cells are read as they come: the cursor enters a cell when its
    // first paragraph does, and a table opens with its first paragraph and
    // closes with the first paragraph outside it. A shorter row leaves the
    // rest of its cells empty; a longer one widens its table.
    bool TableWord(const WordInfo& known, bool on, int param)
    {
        TableProps& table = m_state.table;
        // A group that defines a row is no mark to keep either: written back
        // inside another row, it would redefine that one.
        if (m_state.dest == Dest::Text
            && (known.word == Word::Trowd || known.word == Word::Cellx || known.word == Word::Trleft
                || known.word == Word::Trgaph))
            Reaches();
        switch (known.word) {
        case Word::Intbl:
            table.inTable = on;
            table.byRow = false;
            break;
        case Word::Itap:
            table.nesting = std::clamp(param, 0, kMaxNesting + 1);
            break;
        case Word::Trowd:
            if (RowDefinition* row = DefinitionHere())
                *row = RowDefinition {};
            if (table.Level() == 0) {
                table.inTable = true;
                table.byRow = true;
            }
            break;
        case Word::Cellx:
            if (RowDefinition* row = DefinitionHere();
                row != nullptr && row->bounds.size() < kMaxCellsPerRow)
                row->bounds.push_back(std::clamp(param, -kMaxTwips, kMaxCellsPerRow * kMaxTwips));
            break;
        case Word::Trleft:
            if (RowDefinition* row = DefinitionHere())
                row->left = std::clamp(param, -kMaxTwips, kMaxTwips);
            break;
        case Word::Trgaph:
            if (RowDefinition* row = DefinitionHere())
                row->gap = std::clamp(param, 0, kMaxTwips);
            break;
        case Word::Cell:
            // A group that ends a cell or row is no mark to keep: written
            // back, it would end another.
            if (m_state.dest == Dest::Text) {
                EndCell(known.ch != 0);
                Reaches();
            } else {
                AppendChar(u'\t');
            }
            break;
        case Word::Row:
            if (m_state.dest == Dest::Text) {
                EndRow(known.ch != 0);
                Reaches();
            }
            if (table.byRow)
                table = TableProps {};
            break;
        default:
            return false;
        }
        return true;
    }

    // The row definition that \trowd and \cellx build: a row of the table
    // the paragraph is in; Word defines a nested row inside its cells.
    RowDefinition* DefinitionHere()
    {
        const int level = std::max(1, m_state.table.Level());
        return level > kMaxNesting ? nullptr : &m_rowDefinitions[static_cast<std::size_t>(level)];
    }

    // The nesting level of the table a \cell (or \nestcell) or \row (or
    // \nestrow) ends; 0 when it ends none and is text.
    int EndedLevel(bool nested) const
    {
        const int level = m_state.table.Level();
        if (m_tablesOff || level < 1 || level > kMaxNesting || (nested && level < 2))
            return 0;
        return nested ? level : 1;
    }

    // The paragraph being read goes where its table properties say: the
    // cursor enters, opens or leaves tables as needed.
    void Settle()
    {
        m_settled = true;
        const int level = m_tablesOff ? 0 : std::min(m_state.table.Level(), kMaxNesting);
        while (static_cast<int>(m_tables.size()) > level)
            CloseTable();
        while (!m_tablesOff && level > 0) {
            if (!m_tables.empty() && !EnterCell(m_tables.back()))
                break;
            if (static_cast<int>(m_tables.size()) == level || !OpenTable())
                break;
        }
    }

    void EndCell(bool nested)
    {
        const int level = EndedLevel(nested);
        if (level > 0 && !m_settled) {
            FlushRun();
            Settle();
        }
        if (level == 0 || static_cast<int>(m_tables.size()) < level) {
            AppendChar(u'\t'); // a cell of no table read as one
            return;
        }
        EndParagraph();
        while (static_cast<int>(m_tables.size()) > level)
            CloseTable();
        ReadTable& table = m_tables.back();
        if (table.column + 1 < kMaxCellsPerRow) {
            ++table.column;
            table.entered = false;
        } else {
            m_pendingBreak = true; // later cells of the row go on in its last one
        }
    }

    void EndRow(bool nested)
    {
        const int level = EndedLevel(nested);
        if (level == 0 || static_cast<int>(m_tables.size()) < level) {
            Par();
            return;
        }
        // Text after a row's last \cell is a cell of its own.
        if (m_settled)
            EndParagraph();
        while (static_cast<int>(m_tables.size()) > level)
            CloseTable();
        ReadTable& table = m_tables.back();
        // The first row to give a column's width gives it for the table.
        const RowDefinition& row = m_rowDefinitions[static_cast<std::size_t>(level)];
        int left = row.left;
        for (std::size_t i = 0; i < row.bounds.size(); ++i) {
            if (table.widths.size() <= i)
                table.widths.push_back(0);
            if (table.widths[i] == 0)
                table.widths[i] = std::clamp(row.bounds[i] - left, 0, kMaxTwips);
            left = row.bounds[i];
        }
        if (table.gap < 0)
            table.gap = row.gap;
        ++table.row;
        table.column = 0;
        table.entered = false;
    }

    // Puts the cursor in the cell `table` is at, adding the row or column
    // it needs. False when no more cells may be made.
    bool EnterCell(ReadTable& table)
    {
        if (table.entered)
            return true;
        const int level = static_cast<int>(m_tables.size());
        QTextTable& t = *table.table;
        const int wanted = std::max(table.column + 1, DefinedCells(level));
        if (wanted > t.columns()) {
            // A long table's pieces stay as wide as each other.
            const int rows = table.rowsBefore + table.rows;
            const qint64 added = qint64(wanted - t.columns()) * rows;
            if (qint64(rows) * t.columns() <= kMaxWideningCells && Budget(added)) {
                for (QTextTable* piece : table.before)
                    piece->appendColumns(wanted - t.columns());
                t.appendColumns(wanted - t.columns());
            }
            table.column = std::min(table.column, t.columns() - 1);
        }
        while (table.row >= table.rows) {
            // Nested tables are laid out with the cell that holds them: only
            // an outermost one gains from pieces.
            if (level == 1 && table.rows >= kTablePieceRows) {
                if (!NextPiece(table))
                    return false;
                continue;
            }
            // Qt rebuilds a table's grid after each growth, and adding or
            // removing many cells at once costs it the square of their
            // number: rows come in batches that grow with the table, no more
            // than the rest of the file can still end.
            const int columns = table.table->columns();
            int batch = static_cast<int>(std::sqrt(64.0 * table.rows * columns) / columns);
            batch = std::clamp(batch, 1, RowEndsAhead(level > 1) + 1);
            // Rows ended with no cell are empty rows.
            batch = std::max(batch, table.row + 1 - table.rows);
            if (level == 1)
                batch = std::min(batch, kTablePieceRows - table.rows);
            if (!Budget(qint64(batch) * columns)) {
                StopTables();
                return false;
            }
            table.table->appendRows(batch);
            table.rows += batch;
        }
        const QTextTableCell cell = table.table->cellAt(table.row, table.column);
        m_cursor.setPosition(cell.lastPosition());
        ++m_place;
        // A cell read before holds the paragraphs of the cells past a row's
        // widest: the next one follows them.
        m_pendingBreak = cell.lastPosition() > cell.firstPosition();
        m_runsInBlock = 0;
        table.entered = true;
        return true;
    }

    // The rows of `table` made so far are a piece of it; it goes on in a new
    // one after them, as wide. The pieces count as one table of the file.
    bool NextPiece(ReadTable& table)
    {
        QTextTable* const full = table.table;
        const int columns = full->columns();
        if (!Budget(columns)) {
            StopTables();
            return false;
        }
        FlushRun();
        m_cursor.setPosition(full->lastPosition() + 1);
        table.table = m_cursor.insertTable(1, columns);
        // Qt leaves a paragraph between the two; it takes no room while it
        // is empty and has no format that shows.
        QTextCursor between(m_cursor);
        between.setPosition(full->lastPosition() + 1);
        between.setBlockFormat(QTextBlockFormat());
        table.before.push_back(full);
        table.rowsBefore += table.rows;
        table.row -= table.rows;
        table.rows = 1;
        ++m_place;
        m_runsInBlock = 0;
        return true;
    }

    // How many cells the row about to be read has by its definition: Word
    // and the old control define an outermost row before its cells, but
    // Word's nested rows after them, so a nested table has only the last
    // nested row's, perhaps another table's.
    int DefinedCells(int level) const
    {
        return level == 1 ? static_cast<int>(m_rowDefinitions[1].bounds.size()) : 0;
    }

    bool OpenTable()
    {
        const int level = static_cast<int>(m_tables.size()) + 1;
        const int columns = std::max(1, DefinedCells(level));
        if (m_tablesMade >= kMaxTables || !Budget(columns)) {
            StopTables();
            return false;
        }
        ++m_tablesMade;
        FlushRun();
        QTextTable* table = m_cursor.insertTable(1, columns);
        ++m_place;
        ReadTable read;
        read.table = table;
        read.entered = true;
        m_tables.push_back(std::move(read));
        m_pendingBreak = false;
        m_runsInBlock = 0;
        return true;
    }

    // The cursor goes on after the table, in the paragraph Qt puts there.
    void CloseTable()
    {
        FlushRun();
        ReadTable& open = m_tables.back();
        QTextTable& table = *open.table;
        const int used = open.row + (open.entered || open.column > 0 ? 1 : 0);
        if (open.rows > used)
            RemoveRows(table, used, open.rows - used);
        QTextTableFormat format = table.format();
        if (open.gap >= 0)
            format.setCellPadding(TwipsToPixels(open.gap));
        // Columns no row gave a width to get the writer's.
        const int share = DefaultColumnTwips(static_cast<int>(m_tables.size()), table.columns());
        QList<QTextLength> widths;
        for (int i = 0; i < table.columns(); ++i) {
            const int twips = std::size_t(i) < open.widths.size() && open.widths[std::size_t(i)] > 0
                ? open.widths[std::size_t(i)]
                : share;
            widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(twips)));
        }
        format.setColumnWidthConstraints(widths);
        if (open.before.empty()) {
            table.setFormat(format);
        } else {
            open.before.front()->setFormat(format);
            // Each later piece's top border and spacing lie over the last
            // ones of the piece above: the rows follow as in one table.
            format.setProperty(kContinuesTable, true);
            format.setTopMargin(-(2 * format.border() + format.cellSpacing()));
            for (auto piece = open.before.begin() + 1; piece != open.before.end(); ++piece)
                (*piece)->setFormat(format);
            table.setFormat(format);
        }
        m_cursor.setPosition(table.lastPosition() + 1);
        ++m_place;
        m_pendingBreak = false;
        m_runsInBlock = 0;
        m_tables.pop_back();
    }

    // Qt gives the last paragraph before removed rows the paragraph format
    // of the first removed cell's: it is set again.
    void RemoveRows(QTextTable& table, int from, int count)
    {
        QTextCursor last(m_cursor);
        last.setPosition(table.cellAt(from - 1, table.columns() - 1).lastPosition());
        QTextBlockFormat format = last.blockFormat();
        format.clearProperty(QTextFormat::ObjectIndex);
        // Its list is gone too if it was the only item.
        const QPointer<QTextList> list = last.block().textList();
        const QTextListFormat listFormat = list ? list->format() : QTextListFormat();
        const bool listed = list != nullptr;
        table.removeRows(from, count);
        last.setPosition(table.cellAt(from - 1, table.columns() - 1).lastPosition());
        last.setBlockFormat(format);
        if (listed && last.block().textList() == nullptr) {
            if (list)
                list->add(last.block());
            else if (QTextList* made = last.createList(listFormat); m_list == nullptr)
                m_list = made;
        }
    }

    bool Budget(qint64 cells)
    {
        if (m_tableCells + cells > kMaxTableCells)
            return false;
        m_tableCells += cells;
        return true;
    }

    // Past a limit, the rest of the file's tables are text.
    void StopTables()
    {
        m_tablesOff = true;
        while (!m_tables.empty())
            CloseTable();
    }

    // How many \row (or \nestrow) words the rest of the input holds, found
    // once by their letters alone: at least as many as rows still to come.
    int RowEndsAhead(bool nested)
    {
        if (!m_rowEndsFound) {
            m_rowEndsFound = true;
            const QByteArrayView input(m_begin, m_end - m_begin);
            for (qsizetype at = input.indexOf("\\"); at >= 0; at = input.indexOf('\\', at + 1)) {
                const QByteArrayView rest = input.sliced(at + 1);
                const bool nest = rest.startsWith("nestrow");
                if (!nest && !rest.startsWith("row"))
                    continue;
                const qsizetype end = at + 1 + (nest ? 7 : 3);
                if (end < input.size() && IsLetter(input[end]))
                    continue;
                (nest ? m_nestRowEnds : m_rowEnds).push_back(end);
            }
        }
        const std::vector<qsizetype>& ends = nested ? m_nestRowEnds : m_rowEnds;
        const auto next = std::upper_bound(ends.begin(), ends.end(), m_p - m_begin);
        return static_cast<int>(std::min<std::ptrdiff_t>(ends.end() - next, 1 << 20));
    }

    // --- text ---------------------------------------------------------------
    // Most of a document is text and \'hh escapes in a single-byte page with
    // nothing to skip: decoded here in one pass with one run check, instead of
    // a trip through the general path per byte and per escape. `m_p` is at
    // plain text or at a \'hh escape. Returns false, having read nothing, when
    // the general path must take what is next.
    bool PlainText()
    {
        if (m_state.dest != Dest::Text || m_skipChars > 0 || !m_hexBytes.isEmpty())
            return false;
        const CodePageDecoder& decoder = Decoder();
        if (!decoder.singleByte())
            return false;
        BeginText();
        std::array<char16_t, 4096> chunk;
        std::size_t used = 0;
        while (m_p < m_end) {
            // Each byte makes at most one character, so a stretch this long fits.
            const char* const stop
                = m_p + std::min<std::ptrdiff_t>(m_end - m_p, std::ptrdiff_t(chunk.size() - used));
            // Single-byte pages map bytes from 0x20 up to text characters.
            const char* p = m_p;
            while (p < stop && !kEndsText[static_cast<unsigned char>(*p)])
                chunk[used++] = decoder.Map(static_cast<unsigned char>(*p++)).unicode();
            m_p = p;
            if (used + 1 >= chunk.size()) {
                m_run.append(reinterpret_cast<const QChar*>(chunk.data()), qsizetype(used));
                used = 0;
            }
            if (m_p == stop)
                continue;
            char16_t ch;
            if (*m_p == '\\') {
                const int byte = HexEscapeAt(m_p);
                if (byte < 0)
                    break;
                ch = decoder.Map(static_cast<unsigned char>(byte)).unicode();
                m_p += 4;
            } else if (*m_p == '{' || *m_p == '}') {
                break;
            } else {
                ch = decoder.Map(static_cast<unsigned char>(*m_p++)).unicode();
            }
            if (IsText(ch))
                chunk[used++] = ch;
        }
        m_run.append(reinterpret_cast<const QChar*>(chunk.data()), qsizetype(used));
        return true;
    }

    // The byte a \'hh escape starting at `p` stands for; -1 when there is none.
    int HexEscapeAt(const char* p) const
    {
        if (m_end - p < 4 || p[1] != '\'')
            return -1;
        const int high = HexValue(p[2]);
        const int low = HexValue(p[3]);
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    }

    void TextBytes(const char* bytes, qsizetype size)
    {
        FlushHex();
        if (m_skipChars > 0) {
            const qsizetype skipped = std::min<qsizetype>(m_skipChars, size);
            m_skipChars -= static_cast<int>(skipped);
            bytes += skipped;
            size -= skipped;
        }
        if (size == 0)
            return;
        switch (m_state.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            FontNameBytes(bytes, size);
            return;
        case Dest::ColorTable:
            for (qsizetype i = 0; i < size; ++i) {
                if (bytes[i] == ';')
                    FinishColor();
            }
            return;
        case Dest::FieldCode:
            m_fieldCodeCut |= m_fieldCode.size() + size > kMaxFieldCode;
            if (m_fieldCode.size() < kMaxFieldCode)
                Decoder().Append(m_fieldCode, bytes, std::min(size, kMaxFieldCode));
            return;
        case Dest::Picture:
            PictureBytes(bytes, size);
            return;
        case Dest::Lists:
            for (qsizetype i = 0; i < size; ++i) {
                // A level's text ends at its first plain ";" (\'3b is one in it).
                if (bytes[i] == ';' && m_levelTextDepth >= 0 && m_depth >= m_levelTextDepth)
                    m_levelTextDepth = -1;
                else
                    HexByte(bytes[i]);
            }
            return;
        case Dest::Numbering:
        case Dest::StyleSheet:
            return;
        case Dest::Text:
            break;
        }
        BeginText();
        Decoder().Append(m_run, bytes, size);
        m_runUnchecked = true;
    }

    void HexByte(char byte)
    {
        if (ConsumeFallback())
            return;
        switch (m_state.dest) {
        case Dest::Lists: {
            const auto b = static_cast<unsigned char>(byte);
            const CodePageDecoder& decoder = Decoder();
            LevelTextChar(
                b < 0x80 || !decoder.singleByte() ? char16_t(b) : decoder.Map(b).unicode());
            return;
        }
        case Dest::Skip:
        case Dest::ColorTable:
        case Dest::Picture:
        case Dest::Numbering:
        case Dest::StyleSheet:
            return;
        case Dest::FontTable:
            m_fontName.append(byte);
            return;
        case Dest::FieldCode:
            TextBytes(&byte, 1);
            return;
        case Dest::Text:
            break;
        }
        const CodePageDecoder& decoder = Decoder();
        if (decoder.singleByte()) {
            BeginText();
            m_run.append(decoder.Map(static_cast<unsigned char>(byte)));
            m_runUnchecked = true;
            return;
        }
        // Multi-byte pages: a character may span several \'hh escapes.
        m_hexBytes.append(byte);
    }

    void FlushHex()
    {
        if (m_hexBytes.isEmpty())
            return;
        const QByteArray bytes = std::exchange(m_hexBytes, QByteArray());
        BeginText();
        Decoder().Append(m_run, bytes.constData(), bytes.size());
        m_runUnchecked = true;
    }

    void AppendChar(char16_t ch)
    {
        if (LevelTextChar(ch))
            return;
        if (m_state.dest == Dest::FieldCode) {
            m_fieldCodeCut |= m_fieldCode.size() >= kMaxFieldCode;
            if (!m_fieldCodeCut)
                m_fieldCode.append(QChar(ch));
        }
        if (m_state.dest != Dest::Text)
            return;
        BeginText();
        if (IsText(ch))
            m_run.append(QChar(ch));
    }

    // Word switches fonts run after run: each font's decoder is remembered.
    const CodePageDecoder& Decoder()
    {
        if (m_decoder != nullptr && m_decoderFont == m_state.chars.font)
            return *m_decoder;
        DecoderSlot& slot
            = m_decoderSlots[static_cast<unsigned>(m_state.chars.font) % m_decoderSlots.size()];
        if (slot.decoder != nullptr && slot.font == m_state.chars.font) {
            m_decoderFont = slot.font;
            m_decoder = slot.decoder;
            return *m_decoder;
        }
        m_decoderFont = m_state.chars.font;
        int codePage = m_ansiCodePage;
        const auto font = m_fonts.find(m_state.chars.font);
        if (font != m_fonts.end() && font->second.codePage != 0)
            codePage = font->second.codePage;
        if (m_decoder == nullptr || m_decoder->codePage() != codePage)
            m_decoder = &m_decoders.try_emplace(codePage, codePage).first->second;
        slot = { m_decoderFont, m_decoder };
        return *m_decoder;
    }

    // The fonts' code pages, or the document's, changed.
    void ForgetDecoders()
    {
        m_decoder = nullptr;
        m_decoderSlots.fill({});
    }

    // --- font and colour tables ----------------------------------------------
    void FontNameBytes(const char* bytes, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            if (bytes[i] == ';')
                FinishFontName();
            else
                m_fontName.append(bytes[i]);
        }
    }

    void FlushFontBytes()
    {
        if (m_fontName.isEmpty() || m_fontEntry < 0)
            return;
        int codePage = m_fonts[m_fontEntry].codePage;
        CodePageDecoder(codePage != 0 ? codePage : m_ansiCodePage)
            .Append(m_fontText, m_fontName.constData(), m_fontName.size());
        m_fontName.clear();
    }

    void FinishFontName()
    {
        FlushFontBytes();
        if (m_fontEntry >= 0 && !m_fontText.isEmpty()) {
            FontEntry& font = m_fonts[m_fontEntry];
            if (!font.named) {
                font.name = FamilyOf(m_fontText.trimmed());
                font.named = true;
                ForgetFormats();
            }
        }
        m_fontText.clear();
    }

    void FinishColor()
    {
        if (m_colorGiven)
            m_colors.emplace_back(QColor(m_red, m_green, m_blue));
        else
            m_colors.emplace_back(std::nullopt);
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
        ForgetFormats();
    }

    void ForgetFormats()
    {
        m_formats.clear();
        m_lastFormat = nullptr;
    }

    // --- building the document -----------------------------------------------
    // Formats are kept per property set: Qt caches a format's hash in its
    // shared data, so handing back the same object keeps insertion cheap.
    const QTextCharFormat& Format(const CharProps& props)
    {
        if (m_lastFormat != nullptr && props == m_lastProps)
            return *m_lastFormat;
        auto [it, added] = m_formats.try_emplace(props);
        if (added) {
            QTextCharFormat& format = it->second;
            const auto font = m_fonts.find(props.font);
            if (font != m_fonts.end() && !font->second.name.isEmpty()
                && (m_families.size() < kMaxFamilies || m_families.contains(font->second.name))) {
                m_families.insert(font->second.name);
                format.setFontFamilies(QStringList { font->second.name });
            }
            format.setFontPointSize(props.halfPoints / 2.0);
            format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(props.italic);
            format.setFontUnderline(props.underline);
            if (props.underline && props.underlineStyle != QTextCharFormat::SingleUnderline)
                format.setUnderlineStyle(props.underlineStyle);
            format.setFontStrikeOut(props.strike);
            if (const std::optional<QColor> color = ColorAt(props.color))
                format.setForeground(*color);
            if (const std::optional<QColor> color = ColorAt(props.background);
                color && props.background > 0)
                format.setBackground(*color);
            if (props.script != Script::Normal)
                format.setVerticalAlignment(props.script == Script::Super
                        ? QTextCharFormat::AlignSuperScript
                        : QTextCharFormat::AlignSubScript);
            if (props.link > 0) {
                format.setAnchor(true);
                format.setAnchorHref(m_links[static_cast<std::size_t>(props.link)]);
            }
            if (props.caps != Caps::Normal)
                format.setFontCapitalization(
                    props.caps == Caps::All ? QFont::AllUppercase : QFont::SmallCaps);
            WarmHash(format);
        }
        m_lastProps = props;
        m_lastFormat = &it->second;
        return it->second;
    }

    std::optional<QColor> ColorAt(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size())
            return std::nullopt;
        return m_colors[static_cast<std::size_t>(index)];
    }

    // Qt caches a format's hash in its shared data only once something asks
    // for it, and the cursor copies the format on every insertion: without a
    // cached hash each insertion hashes every property again. Comparing with
    // an unrelated format is the public way to have it computed.
    static void WarmHash(const QTextCharFormat& format)
    {
        // Reads may run on two threads at once: the probe's own hash is
        // cached before it is shared, so comparing with it only reads it.
        static const QTextCharFormat probe = [] {
            QTextCharFormat f;
            f.setProperty(QTextFormat::UserProperty, true);
            QTextCharFormat other;
            other.setProperty(QTextFormat::UserProperty, false);
            [[maybe_unused]] const bool same = f == other;
            return f;
        }();
        [[maybe_unused]] const bool same = format == probe;
    }

    void BeginText()
    {
        ++m_made;
        if (!m_settled)
            Settle();
        if (m_pendingBreak) {
            FlushRun();
            InsertBlock();
            m_runsInBlock = 0;
            m_pendingBreak = false;
        }
        // Hidden text never joins shown text, however many runs there are.
        if (m_runOpen && !(m_runProps == m_state.chars)
            && (m_runsInBlock < kMaxRunsPerParagraph || m_runProps.hidden != m_state.chars.hidden))
            FlushRun();
        if (!m_runOpen) {
            m_runProps = m_state.chars;
            if (m_runsInBlock >= kMaxRunsPerParagraph && !m_runProps.hidden)
                m_runProps = m_lastShown;
            m_runOpen = true;
        }
    }

    // Characters QTextDocument would take as structure, and control
    // characters other than tab, are not text.
    static bool IsText(char16_t ch)
    {
        if (ch < 0x20)
            return ch == u'\t';
        return ch != QChar::ParagraphSeparator && ch != QChar::ObjectReplacementCharacter
            && ch != 0xFDD0 && ch != 0xFDD1;
    }

    void FlushRun()
    {
        if (m_runUnchecked)
            m_run.removeIf([](QChar c) { return !IsText(c.unicode()); });
        m_runUnchecked = false;
        const bool hidden = m_runOpen && !m_run.isEmpty() && m_runProps.hidden;
        if (m_runOpen && !m_run.isEmpty() && !hidden) {
            m_cursor.insertText(m_run, Format(m_runProps));
            ++m_runsInBlock;
            m_lastShown = m_runProps;
        }
        const QString hiddenText = hidden ? QString(m_run) : QString();
        m_run.truncate(0); // keeps its capacity for the next run
        m_runOpen = false;
        if (hidden)
            Hidden(hiddenText, m_runProps);
    }

    // Paragraphs are made with a default format; one that asks for more
    // gets it when it ends.
    void SetParagraph(const ParaProps& props)
    {
        const bool breakBefore = props.breakBefore || std::exchange(m_breakNext, false);
        const bool made = InMadeBlock() && m_madeAt.predicted;
        m_madeAt.valid = false;
        if (props == ParaProps {} && !breakBefore) {
            if (made)
                m_cursor.setBlockFormat(QTextBlockFormat());
            m_repeats = m_lastPlain;
            m_lastPlain = true;
            return;
        }
        if (!(props == m_paraProps) || breakBefore != m_paraBreak) {
            m_paraProps = props;
            m_paraBreak = breakBefore;
            m_paraFormat = BlockFormat(props, breakBefore);
        }
        if (!made || m_paraFormat != m_madeFormat)
            m_cursor.setBlockFormat(m_paraFormat);
        m_repeats = !m_lastPlain && m_paraFormat == m_lastFormatSet;
        m_lastPlain = false;
        m_lastFormatSet = m_paraFormat;
    }

    // Whether the cursor is still in the paragraph InsertBlock made: no
    // paragraph was added and the cursor has not left for a cell, or past a
    // table.
    bool InMadeBlock() const
    {
        return m_madeAt.valid && m_madeAt.place == m_place
            && m_cursor.document()->blockCount() == m_madeAt.blocks
            && m_cursor.position() >= m_madeAt.start;
    }

    // Word restates the same paragraph format paragraph after paragraph: once
    // two in a row have it, a paragraph of the body is made with it, and
    // setting it again when the paragraph ends is left out.
    void InsertBlock()
    {
        const bool predicted
            = m_repeats && !m_lastPlain && m_tables.empty() && m_state.table.Level() == 0;
        m_cursor.insertBlock(
            predicted ? m_lastFormatSet : QTextBlockFormat(), Format(m_state.chars));
        m_madeAt
            = { true, predicted, m_cursor.position(), m_cursor.document()->blockCount(), m_place };
        m_madeFormat = predicted ? m_lastFormatSet : QTextBlockFormat();
    }

    QTextBlockFormat BlockFormat(const ParaProps& props, bool breakBefore) const
    {
        QTextBlockFormat format;
        if (props.align != Qt::AlignLeft)
            format.setAlignment(props.align);
        // A list item's indent is its list's.
        if (props.left != 0 && props.list == 0)
            format.setLeftMargin(TwipsToPixels(props.left));
        if (props.right != 0)
            format.setRightMargin(TwipsToPixels(props.right));
        if (props.first != 0 && props.list == 0)
            format.setTextIndent(TwipsToPixels(props.first));
        if (props.before != 0)
            format.setTopMargin(TwipsToPixels(props.before));
        if (props.after != 0)
            format.setBottomMargin(TwipsToPixels(props.after));
        if (props.lineMultiple && props.lineSpacing > 0)
            format.setLineHeight(
                props.lineSpacing * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        else if (!props.lineMultiple && props.lineSpacing > 0)
            format.setLineHeight(TwipsToPixels(props.lineSpacing), QTextBlockFormat::MinimumHeight);
        else if (!props.lineMultiple && props.lineSpacing < 0)
            format.setLineHeight(TwipsToPixels(-props.lineSpacing), QTextBlockFormat::FixedHeight);
        if (props.tabs != 0)
            format.setTabPositions(m_tabSets[static_cast<std::size_t>(props.tabs)].tabs);
        if (breakBefore)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        return format;
    }

    // The last \par closes the last paragraph; only text after it opens another.
    void Par()
    {
        EndParagraph();
        m_pendingBreak = true;
    }

    // Ends the paragraph being read where it goes, made if no text made it.
    void EndParagraph()
    {
        m_state.pard = false;
        ++m_made;
        FlushRun();
        if (!m_settled)
            Settle();
        if (m_pendingBreak) {
            InsertBlock();
            m_runsInBlock = 0;
        } else if (InMadeBlock() ? m_cursor.position() == m_madeAt.start
                                 : m_cursor.block().length() == 1)
            m_cursor.setBlockCharFormat(Format(m_state.chars));
        FinishParagraph();
        m_pendingBreak = false;
        m_settled = false;
    }

    void FinishParagraph()
    {
        ParaProps para = m_state.para;
        // Word's list, where the file defines it, over the old-style numbering.
        const int wordList = para.ls > 0 ? WordListKind(para.ls, para.ilvl) : 0;
        if (wordList > 0)
            para.list = wordList;
        SetParagraph(para);
        if (para.list > 0)
            JoinList(para.list, wordList > 0 ? para.ls : 0, para.ilvl);
        m_fallback = Fallback {};
    }

    // --- what is kept, and what is not ----------------------------------------
    struct KeptGroup {
        const char* open = nullptr;
        int depth = 0; // 0: none
        Keeping what = Keeping::Document;
        std::uint64_t made = 0; // m_made at its start
    };
    struct LastKept {
        const char* open = nullptr;
        const char* parent = nullptr; // its enclosing group's "{"
        std::uint64_t made = 0; // m_made once it was in
        Keeping what = Keeping::Document;
    };

    bool KeepingWord(const WordInfo& known, bool on)
    {
        switch (known.word) {
        case Word::Keep:
            Keep(static_cast<Keeping>(known.ch));
            return true;
        case Word::NotKept:
            if (m_state.dest == Dest::Text)
                Lose(static_cast<Loss>(known.ch));
            return true;
        case Word::NotKeptGroup:
            if (m_state.dest == Dest::Text)
                Lose(static_cast<Loss>(known.ch));
            m_state.dest = Dest::Skip;
            return true;
        case Word::Hidden:
            m_state.chars.hidden = on;
            return true;
        default:
            return false;
        }
    }

    static Loss LossOf(Keeping what)
    {
        switch (what) {
        case Keeping::Document:
            return Loss::DocumentGroups;
        case Keeping::Footnote:
        case Keeping::FootnoteMark:
            return Loss::Footnotes;
        case Keeping::Annotation:
        case Keeping::AnnotationMark:
            return Loss::Annotations;
        case Keeping::Object:
            return Loss::Objects;
        case Keeping::Shape:
            break;
        }
        return Loss::Shapes;
    }

    static bool IsMark(Keeping what)
    {
        return what == Keeping::FootnoteMark || what == Keeping::AnnotationMark;
    }

    // A word that makes its group one to keep whole: only a group of the
    // text that has made nothing yet, so that its bytes hold nothing shown.
    void Keep(Keeping what)
    {
        const bool whole = m_state.dest == Dest::Text && m_made == m_state.made && m_depth > 1
            && m_overflow == 0;
        if (!whole) {
            // A mark is a character: outside a group of its own it is nothing.
            if (IsMark(what))
                return;
            if (m_state.dest == Dest::Text)
                Lose(LossOf(what));
            m_state.dest = Dest::Skip;
            return;
        }
        m_state.dest = Dest::Skip;
        // Nothing in it shows, not even a \ud branch.
        m_state.resume = Dest::Skip;
        m_kept = { m_state.open, m_depth, what, m_made };
        m_shapePicture = QTextImageFormat();
    }

    // `group` has just closed; m_p is past its "}".
    void FinishKept(KeptGroup group)
    {
        // Nothing in it may have shown, or it would show twice.
        if (m_made != group.made) {
            Lose(LossOf(group.what));
            return;
        }
        QByteArray bytes(group.open, m_p - group.open);
        if (group.what == Keeping::Document) {
            if (m_documentGroups.size() >= kMaxDocumentGroups) {
                Lose(Loss::DocumentGroups);
                return;
            }
            // Kept, it is no longer the enclosing group's to keep.
            ++m_made;
            // In the order the writer puts them: the information first.
            if (bytes.startsWith("{\\info"))
                m_documentGroups.insert(m_infoGroups++, std::move(bytes));
            else
                m_documentGroups.append(std::move(bytes));
            return;
        }
        Keeping what = group.what;
        // A footnote's or annotation's marks come in groups of their own
        // before it: they go with it, the groups between them too, in a
        // group that keeps what they set to themselves.
        if (m_lastKept.parent == m_state.open && m_lastKept.made == m_made
            && IsMark(m_lastKept.what)
            && (IsMark(what) || what == Keeping::Footnote || what == Keeping::Annotation)) {
            m_cursor.deletePreviousChar();
            --m_placeholders;
            --m_runsInBlock;
            bytes = '{' + QByteArray(m_lastKept.open, m_p - m_lastKept.open) + '}';
            if (IsMark(what))
                what = m_lastKept.what;
            group.open = m_lastKept.open;
            group.what = what;
        }
        const Kept kind = what == Keeping::Footnote || what == Keeping::FootnoteMark
            ? Kept::Footnote
            : what == Keeping::Annotation || what == Keeping::AnnotationMark ? Kept::Annotation
            : what == Keeping::Object                                        ? Kept::Object
                                                                             : Kept::Shape;
        QTextImageFormat picture = std::exchange(m_shapePicture, QTextImageFormat());
        if (kind == Kept::Shape && !picture.name().isEmpty()) {
            // Drawn as its picture; written back as the shape it was read as.
            picture.setProperty(kKeptKind, static_cast<int>(kind));
            picture.setProperty(kKeptKey, static_cast<int>(qHash(bytes)));
            picture.setProperty(kKeptContent, std::move(bytes));
            if (InsertPicture(picture))
                m_lastKept = { group.open, m_state.open, m_made, what };
            return;
        }
        if (Placeholder(std::move(bytes), kind))
            m_lastKept = { group.open, m_state.open, m_made, what };
    }

    bool InsertPicture(const QTextImageFormat& format)
    {
        BeginText();
        FlushRun();
        if (m_placeholders >= kMaxPlaceholders || m_runsInBlock >= kMaxRunsPerParagraph) {
            Lose(Loss::Shapes);
            return false;
        }
        m_cursor.insertImage(format);
        ++m_runsInBlock;
        ++m_placeholders;
        ++m_made;
        return true;
    }

    // \chpgn: the page's number, shown as the first page's; written back as
    // the word while it still reads so.
    void PageNumber()
    {
        if (m_state.dest != Dest::Text)
            return;
        // Past a paragraph's runs it is the number alone, the word lost.
        if (m_runsInBlock >= kMaxRunsPerParagraph) {
            AppendChar(u'1');
            Lose(Loss::FieldCodes);
            return;
        }
        BeginText();
        FlushRun();
        QTextCharFormat format = Format(m_state.chars);
        format.setProperty(kPageNumber, true);
        m_cursor.insertText(QStringLiteral("1"), format);
        ++m_runsInBlock;
        ++m_made;
    }

    // Puts a kept group's character in the text; false, the group lost,
    // past the limits.
    bool Placeholder(QByteArray bytes, Kept kind)
    {
        QTextCharFormat format = Format(m_state.chars);
        format.setObjectType(kKeptObject);
        format.setProperty(kKeptKind, static_cast<int>(kind));
        format.setProperty(kKeptKey, static_cast<int>(qHash(bytes)));
        format.setProperty(kKeptContent, std::move(bytes));
        return InsertPlaceholder(format,
            kind == Kept::Footnote         ? Loss::Footnotes
                : kind == Kept::Annotation ? Loss::Annotations
                : kind == Kept::Object     ? Loss::Objects
                : kind == Kept::Picture    ? Loss::Pictures
                                           : Loss::Shapes);
    }

    // Hidden text, as a character that shows nothing.
    void Hidden(const QString& text, CharProps props)
    {
        QTextCharFormat format = Format(props);
        format.setObjectType(kHiddenObject);
        format.setProperty(kKeptContent, text);
        InsertPlaceholder(format, Loss::HiddenText);
    }

    bool InsertPlaceholder(const QTextCharFormat& format, Loss otherwise)
    {
        BeginText();
        FlushRun();
        if (m_placeholders >= kMaxPlaceholders || m_runsInBlock >= kMaxRunsPerParagraph) {
            Lose(otherwise);
            return false;
        }
        m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        ++m_runsInBlock;
        ++m_placeholders;
        ++m_made;
        return true;
    }

    void Lose(Loss loss) { m_losses.set(static_cast<std::size_t>(loss)); }

    // A word whose effect reaches past its group: the group it is in is not
    // kept as read, as its bytes written back would change what follows.
    void Reaches() { ++m_made; }

    void KeepInDocument()
    {
        if (m_documentGroups.isEmpty() && m_losses.none())
            return;
        QTextFrame* root = m_cursor.document()->rootFrame();
        QTextFrameFormat format = root->frameFormat();
        if (!m_documentGroups.isEmpty())
            format.setProperty(kDocumentGroups, QVariant::fromValue(m_documentGroups));
        QStringList names;
        for (std::size_t i = 0; i < m_losses.size(); ++i) {
            if (m_losses.test(i))
                names << LossName(static_cast<Loss>(i));
        }
        if (!names.isEmpty())
            format.setProperty(kNotKept, names);
        root->setFrameFormat(format);
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    QTextCursor m_cursor;
    const WordTable& m_words = Words();
    std::array<Stretch, kStretchSets * kStretchWays> m_stretches;
    std::array<std::uint8_t, kStretchSets> m_stretchNext {};
    std::string m_stretchBytes; // the stretch being read
    int m_replayMisses = 0;
    int m_replayPause = 0;
    std::vector<SetWord> m_stretchWords;

    GroupState m_state;
    std::vector<GroupState> m_stack;
    int m_depth = 0;
    int m_overflow = 0;
    int m_skipChars = 0;
    bool m_ignorable = false; // a \* came, and no control word since

    int m_ansiCodePage = kDefaultCodePage;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    QSet<QString> m_families;
    int m_runsInBlock = 0;
    int m_fontEntry = -1;
    QByteArray m_fontName;
    QString m_fontText;
    std::vector<std::optional<QColor>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;

    std::map<int, CodePageDecoder> m_decoders;
    const CodePageDecoder* m_decoder = nullptr; // for the font below; reset when fonts change
    int m_decoderFont = 0;
    struct DecoderSlot {
        int font = 0;
        const CodePageDecoder* decoder = nullptr;
    };
    std::array<DecoderSlot, 16> m_decoderSlots {};
    ParaProps m_paraProps;
    bool m_paraBreak = false;
    QTextBlockFormat m_paraFormat;
    // The format the last paragraph ended with, unless it was plain; whether
    // the one before ended with the same.
    QTextBlockFormat m_lastFormatSet;
    bool m_lastPlain = true;
    bool m_repeats = false;
    // The paragraph InsertBlock made with m_madeFormat, not yet ended.
    struct MadeBlock {
        bool valid = false;
        bool predicted = false;
        int start = 0;
        int blocks = 0; // the document's then
        int place = 0;
    } m_madeAt;
    QTextBlockFormat m_madeFormat;
    bool m_breakNext = false; // a page break came before the next paragraph
    QTextOption::TabType m_tabKind = QTextOption::LeftTab;
    std::vector<TabSet> m_tabSets { TabSet {} };
    std::map<std::vector<std::int64_t>, int> m_tabSetIndex;
    struct Picture {
        int kind = 0; // 1 PNG, 2 JPEG
        int width = 0; // twips; 0: the image's own
        int height = 0;
        int scaleX = 100;
        int scaleY = 100;
        QByteArray data;
        int half = -1; // a hex digit waiting for its pair
        const char* open = nullptr; // the group's "{", when it is kept if not shown
        std::uint64_t made = 0; // m_made at its start
    };
    Picture m_picture;
    int m_pictureDepth = 0;
    bool m_pictureInShape = false; // the picture being read is a kept shape's
    QTextImageFormat m_shapePicture; // the kept shape's picture, once read
    Numbering m_numbering;
    int m_numberingDepth = 0;
    std::vector<QTextListFormat> m_lists { QTextListFormat() };
    std::map<std::array<int, 4>, int> m_listIndex;
    std::map<std::pair<QString, QString>, int> m_labelIndex; // a level's prefix and suffix
    std::map<int, QString> m_prefixPatterns; // by list kind: a prefix naming levels above
    int m_levelTextDepth = -1; // the \leveltext group being read
    QPointer<QTextList> m_list; // the list of the last list item
    struct WordList {
        QPointer<QTextList> list;
        int kind = 0;
        int place = 0;
    };
    std::map<std::pair<int, int>, WordList> m_wordLists; // by \ls and level
    struct ListLevel {
        int style = QTextListFormat::ListDecimal; // 0: no number
        int start = 1;
        QString text; // \leveltext: its length, then its characters
        int font = -1;
    };
    struct ListDefinition {
        std::vector<ListLevel> levels;
    };
    struct ListOverride {
        int list = 0; // the \listid of its definition
        int level = -1; // the level its \lfolevel words are about
        std::array<int, kListLevels> starts = MakeStarts(); // -1: the definition's
    };
    static std::array<int, kListLevels> MakeStarts()
    {
        std::array<int, kListLevels> starts {};
        starts.fill(-1);
        return starts;
    }
    enum class ListContext : std::uint8_t { None, Definition, Override };
    ListContext m_listContext = ListContext::None;
    std::vector<ListDefinition> m_listDefinitions;
    std::map<int, std::size_t> m_listDefinitionIndex; // by \listid
    std::vector<ListOverride> m_listOverrides;
    std::map<int, std::size_t> m_listOverrideIndex; // by \ls
    struct Style {
        ParaProps para;
        CharProps chars;
    };
    std::map<std::pair<int, int>, Style> m_styles; // by kind and number
    std::pair<int, int> m_styleEntry { 1, 0 }; // the style being read
    int m_styleSheetDepth = -1;
    int m_listsMade = 0;
    int m_listKind = 0;
    int m_listBlock = -1;
    int m_listPlace = 0;
    struct Fallback {
        int block = -1;
        int start = -1;
        int end = -1;
        int depth = -1;
    };
    Fallback m_fallback; // the \pntext of the paragraph being read
    QString m_fieldCode; // of the field being read
    bool m_fieldCodeCut = false; // it was longer than kMaxFieldCode
    std::vector<QString> m_links { QString() };
    std::map<QString, int> m_linkIndex;
    QByteArray m_hexBytes;

    QString m_run;
    bool m_runUnchecked = false; // may hold characters that are not text
    CharProps m_runProps;
    bool m_runOpen = false;
    bool m_pendingBreak = false;

    std::uint64_t m_made = 0; // counts what went into the document
    KeptGroup m_kept; // being read
    LastKept m_lastKept; // the last one put in the text
    int m_placeholders = 0;
    QByteArrayList m_documentGroups;
    qsizetype m_infoGroups = 0; // at the start of m_documentGroups
    std::bitset<static_cast<std::size_t>(Loss::Count)> m_losses;
    CharProps m_lastShown; // of the last shown run

    std::unordered_map<CharProps, QTextCharFormat, CharPropsHash> m_formats;
    CharProps m_lastProps;
    const QTextCharFormat* m_lastFormat = nullptr;

    // Per nesting level, the last row defined.
    std::array<RowDefinition, kMaxNesting + 1> m_rowDefinitions {};
    std::vector<ReadTable> m_tables; // the tables the cursor is in, outermost first
    bool m_settled = false; // the paragraph being read has its place
    int m_place = 0; // counts the cursor's moves into and out of cells
    bool m_tablesOff = false;
    int m_tablesMade = 0;
    qint64 m_tableCells = 0;
    bool m_rowEndsFound = false;
    std::vector<qsizetype> m_rowEnds; // where each \row word ends in the input
    std::vector<qsizetype> m_nestRowEnds;
};

bool IsRtf(QByteArrayView bytes)
{
    if (!bytes.startsWith("{\\rtf"))
        return false;
    // "{\rtfoo" is another control word, not an RTF header.
    return bytes.size() == 5 || !IsLetter(bytes[5]);
}

} // namespace

QString KeptLabel(Kept kind)
{
    switch (kind) {
    case Kept::Footnote:
        return QStringLiteral("dipnot");
    case Kept::Annotation:
        return QStringLiteral("açıklama");
    case Kept::Object:
        return QStringLiteral("nesne");
    case Kept::Shape:
        return QStringLiteral("şekil");
    case Kept::Picture:
        break;
    }
    return QStringLiteral("resim");
}

bool Read(QByteArrayView bytes, QTextDocument& doc)
{
    if (!IsRtf(bytes))
        return false;
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    Reader(bytes, doc).Run();
    doc.setUndoRedoEnabled(undo);
    return true;
}

} // namespace rtf
