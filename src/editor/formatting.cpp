#include "editor/formatting.h"

#include "platform/pieces.h"
#include "platform/rtf/reader.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace formatting {

namespace {

constexpr double kTwipsPerCm = 1440 / 2.54;

// The document's lengths are pixels at 96 per inch, as the RTF reader makes them.
int Twips(qreal pixels)
{
    return static_cast<int>(std::lround(pixels * 15));
}

void SetLength(QTextBlockFormat& format, QTextFormat::Property property, int twips)
{
    if (twips == 0)
        format.clearProperty(property);
    else
        format.setProperty(property, twips / 15.0);
}

int LengthOf(const QTextBlockFormat& format, QTextFormat::Property property)
{
    return Twips(format.doubleProperty(property));
}

LineSpacing SpacingOf(const QTextBlockFormat& format)
{
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight: {
        const int value = static_cast<int>(std::lround(format.lineHeight() * 240 / 100));
        switch (value) {
        case 240:
            return {};
        case 360:
            return { LineSpacing::Rule::OneAndHalf, 0 };
        case 480:
            return { LineSpacing::Rule::Double, 0 };
        default:
            return { LineSpacing::Rule::Multiple, value };
        }
    }
    case QTextBlockFormat::MinimumHeight:
        return { LineSpacing::Rule::AtLeast, Twips(format.lineHeight()) };
    case QTextBlockFormat::FixedHeight:
        return { LineSpacing::Rule::Exactly, Twips(format.lineHeight()) };
    default:
        return {};
    }
}

void SetSpacing(QTextBlockFormat& format, const LineSpacing& spacing)
{
    // As the RTF reader makes each, so that what is set here reads back the same.
    switch (spacing.rule) {
    case LineSpacing::Rule::Single:
        format.clearProperty(QTextFormat::LineHeight);
        format.clearProperty(QTextFormat::LineHeightType);
        break;
    case LineSpacing::Rule::OneAndHalf:
        format.setLineHeight(360 * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        break;
    case LineSpacing::Rule::Double:
        format.setLineHeight(480 * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        break;
    case LineSpacing::Rule::Multiple:
        format.setLineHeight(
            std::max(spacing.value, 1) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        break;
    case LineSpacing::Rule::AtLeast:
        format.setLineHeight(spacing.value / 15.0, QTextBlockFormat::MinimumHeight);
        break;
    case LineSpacing::Rule::Exactly:
        format.setLineHeight(spacing.value / 15.0, QTextBlockFormat::FixedHeight);
        break;
    }
}

Align AlignOf(const QTextBlockFormat& format)
{
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        return Align::Center;
    if (align & Qt::AlignRight)
        return Align::Right;
    if (align & Qt::AlignJustify)
        return Align::Justify;
    return Align::Left;
}

void SetAlign(QTextBlockFormat& format, Align align)
{
    switch (align) {
    case Align::Left:
        format.setAlignment(Qt::AlignLeft);
        break;
    case Align::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case Align::Right:
        format.setAlignment(Qt::AlignRight);
        break;
    case Align::Justify:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
}

// A wait cursor while a command goes through many paragraphs: Qt re-marks
// every item of a list each time one joins it, so a list of tens of
// thousands takes minutes.
class Busy {
public:
    explicit Busy(std::size_t paragraphs)
        : m_shown(paragraphs > 2000)
    {
        if (m_shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~Busy()
    {
        if (m_shown)
            QApplication::restoreOverrideCursor();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool m_shown;
};

// A first line hangs at most as far as the paragraph is indented: further
// on it would start left of the text's edge, where nothing shows.
void KeepFirstLineIn(QTextBlockFormat& format)
{
    const int left = LengthOf(format, QTextFormat::BlockLeftMargin);
    if (LengthOf(format, QTextFormat::TextIndent) < -left)
        SetLength(format, QTextFormat::TextIndent, -left);
}

// Keeps what all the paragraphs share.
template <typename T> void Meet(std::optional<T>& shared, const T& value, bool first)
{
    if (first)
        shared = value;
    else if (shared && !(*shared == value))
        shared.reset();
}

// The stretches of text the selection holds: one, or one per selected cell.
void ForEachRange(const QTextCursor& cursor, const std::function<void(int, int)>& each)
{
    if (cursor.hasComplexSelection()) {
        if (QTextTable* table = cursor.currentTable()) {
            int row = 0, rows = 0, column = 0, columns = 0;
            cursor.selectedTableCells(&row, &rows, &column, &columns);
            for (int r = row; r < row + rows; ++r) {
                for (int c = column; c < column + columns; ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    // A merged cell once, where it starts.
                    if (cell.row() == r && cell.column() == c)
                        each(cell.firstPosition(), cell.lastPosition());
                }
            }
            return;
        }
    }
    each(cursor.selectionStart(), cursor.selectionEnd());
}

// A change to the selection's characters (or to what is typed next), as one step.
void MergeChars(QTextEdit& edit, const QTextCharFormat& change)
{
    QTextCursor step = edit.textCursor();
    step.beginEditBlock();
    // Closed on any way out: a block left open stops the document's signals.
    const auto endBlock = qScopeGuard([&step] { step.endEditBlock(); });
    edit.mergeCurrentCharFormat(change);
}

// Where a paragraph lies: a list goes on only within one cell, or outside
// tables, within one frame.
std::pair<const void*, int> PlaceOf(const QTextBlock& block)
{
    const QTextCursor at(block);
    if (QTextTable* table = at.currentTable()) {
        const QTextTableCell cell = table->cellAt(at);
        return { table, cell.row() * table->columns() + cell.column() };
    }
    return { at.currentFrame(), -1 };
}

int LevelOf(const QTextList& list)
{
    return std::clamp(list.format().indent(), 1, 9);
}

bool IsBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

void SetFormat(const QTextBlock& block, const QTextBlockFormat& format)
{
    if (format != block.blockFormat())
        QTextCursor(block).setBlockFormat(format);
}

QTextBlock FirstPiece(QTextBlock block)
{
    while (pieces::Continues(block))
        block = block.previous();
    return block;
}

// A later piece of a paragraph has its first piece's format; an item's is
// out of the list, beside it, as the pieces of a document read are.
void FollowFirstPiece(const QTextBlock& piece)
{
    if (QTextList* list = piece.textList())
        list->remove(piece);
    const QTextBlock first = FirstPiece(piece);
    QTextBlockFormat format = first.blockFormat();
    format.setProperty(pieces::kContinuesParagraph, true);
    if (const QTextList* list = first.textList())
        format = pieces::BesideList(format, *list);
    else
        format.clearProperty(QTextFormat::ObjectIndex);
    SetFormat(piece, format);
}

// Puts `block` into `list`, out of any other: its indent becomes the list's.
void JoinList(const QTextBlock& block, QTextList& list)
{
    QTextBlockFormat join;
    join.setObjectIndex(list.objectIndex());
    QTextCursor(block).mergeBlockFormat(join);
    QTextBlockFormat format = block.blockFormat();
    format.clearProperty(QTextFormat::BlockLeftMargin);
    format.clearProperty(QTextFormat::TextIndent);
    format.clearProperty(QTextFormat::BlockIndent);
    SetFormat(block, format);
}

void FollowFirstPieces(const std::vector<QTextBlock>& blocks)
{
    for (const QTextBlock& block : blocks) {
        if (pieces::Continues(block))
            FollowFirstPiece(block);
    }
}

QTextList* NewList(const QTextBlock& block, const QTextListFormat& format)
{
    QTextList* list = QTextCursor(block).createList(format);
    JoinList(block, *list);
    return list;
}

// A full list goes on as another of its format. Qt numbers each list from
// 1: a numbered one's numbers start again there.
QTextListFormat Restarted(QTextListFormat format)
{
    format.clearProperty(rtf::kListStart);
    return format;
}

// Takes `block` out of its list; its text stays where the list put it.
void LeaveList(const QTextBlock& block)
{
    QTextList* list = block.textList();
    const QTextBlockFormat before = block.blockFormat();
    const qreal shown = before.leftMargin()
        + (before.indent() + list->format().indent()) * block.document()->indentWidth();
    list->remove(block);
    QTextBlockFormat format = block.blockFormat();
    format.clearProperty(QTextFormat::BlockIndent);
    SetLength(format, QTextFormat::BlockLeftMargin, std::clamp(Twips(shown), 0, rtf::kMaxTwips));
    SetFormat(block, format);
}

// The list a paragraph at `level` of `style` continues: the nearest one
// before it in its place at that level, over deeper items only.
QTextList* ListBefore(const QTextBlock& block, int level, QTextListFormat::Style style)
{
    const auto place = PlaceOf(block);
    for (QTextBlock before = block.previous(); before.isValid(); before = before.previous()) {
        QTextList* list = before.textList();
        if (list == nullptr || PlaceOf(before) != place)
            return nullptr;
        const int at = LevelOf(*list);
        if (at < level)
            return nullptr;
        if (at == level)
            return IsBullet(list->format().style()) == IsBullet(style) ? list : nullptr;
    }
    return nullptr;
}

} // namespace

bool AllHave(const QTextEdit& edit, const std::function<bool(const QTextCharFormat&)>& has)
{
    const QTextCursor cursor = edit.textCursor();
    if (!cursor.hasSelection())
        return has(edit.currentCharFormat());
    bool all = true;
    const QTextDocument* doc = cursor.document();
    ForEachRange(cursor, [&](int from, int to) {
        for (QTextBlock block = doc->findBlock(from);
             all && block.isValid() && block.position() < to; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment piece = it.fragment();
                if (piece.position() + piece.length() > from && piece.position() < to
                    && !has(piece.charFormat())) {
                    all = false;
                    break;
                }
            }
        }
    });
    return all;
}

int CmToTwips(double cm)
{
    return static_cast<int>(std::lround(cm * kTwipsPerCm));
}

double TwipsToCm(int twips)
{
    return twips / kTwipsPerCm;
}

std::vector<QTextBlock> SelectedBlocks(const QTextCursor& cursor)
{
    std::vector<QTextBlock> blocks;
    const QTextDocument* doc = cursor.document();
    if (doc == nullptr)
        return blocks;
    const bool complex = cursor.hasComplexSelection();
    ForEachRange(cursor, [&](int from, int to) {
        QTextBlock first = doc->findBlock(from);
        while (pieces::Continues(first))
            first = first.previous();
        QTextBlock last = doc->findBlock(to);
        // A selection that ends where a paragraph starts does not take it in.
        if (!complex && to > from && last.position() == to && !pieces::Continues(last)
            && last.previous().isValid())
            last = last.previous();
        while (pieces::Continues(last.next()))
            last = last.next();
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            blocks.push_back(block);
            if (block == last)
                break;
        }
    });
    return blocks;
}

Paragraph ParagraphOf(const QTextCursor& cursor)
{
    Paragraph shared;
    bool first = true;
    for (const QTextBlock& block : SelectedBlocks(cursor)) {
        if (pieces::Continues(block))
            continue;
        const QTextBlockFormat format = block.blockFormat();
        if (block.textList() != nullptr)
            shared.inList = true;
        Meet(shared.left, LengthOf(format, QTextFormat::BlockLeftMargin), first);
        Meet(shared.right, LengthOf(format, QTextFormat::BlockRightMargin), first);
        Meet(shared.first, LengthOf(format, QTextFormat::TextIndent), first);
        Meet(shared.before, LengthOf(format, QTextFormat::BlockTopMargin), first);
        Meet(shared.after, LengthOf(format, QTextFormat::BlockBottomMargin), first);
        Meet(shared.spacing, SpacingOf(format), first);
        Meet(shared.align, AlignOf(format), first);
        first = false;
    }
    if (shared.inList) {
        shared.left.reset();
        shared.first.reset();
    }
    return shared;
}

void SetParagraph(QTextEdit& edit, const Paragraph& change)
{
    QTextCursor step = edit.textCursor();
    const std::vector<QTextBlock> blocks = SelectedBlocks(step);
    const Busy busy(blocks.size());
    const std::pair<const std::optional<int>&, QTextFormat::Property> lengths[] {
        { change.left, QTextFormat::BlockLeftMargin },
        { change.right, QTextFormat::BlockRightMargin },
        { change.first, QTextFormat::TextIndent },
        { change.before, QTextFormat::BlockTopMargin },
        { change.after, QTextFormat::BlockBottomMargin },
    };
    step.beginEditBlock();
    // Closed on any way out: a block left open stops the document's signals.
    const auto endBlock = qScopeGuard([&step] { step.endEditBlock(); });
    for (const QTextBlock& block : blocks) {
        QTextBlockFormat format = block.blockFormat();
        const bool listed = FirstPiece(block).textList() != nullptr;
        for (const auto& [value, property] : lengths) {
            const bool indent
                = property == QTextFormat::BlockLeftMargin || property == QTextFormat::TextIndent;
            if (value && !(indent && listed))
                SetLength(format, property, *value);
        }
        if ((change.left || change.first) && !listed)
            KeepFirstLineIn(format);
        if (change.spacing)
            SetSpacing(format, *change.spacing);
        if (change.align)
            SetAlign(format, *change.align);
        SetFormat(block, format);
    }
}

void ToggleScript(QTextEdit& edit, QTextCharFormat::VerticalAlignment script)
{
    const bool all = AllHave(edit,
        [script](const QTextCharFormat& format) { return format.verticalAlignment() == script; });
    QTextCharFormat change;
    change.setVerticalAlignment(all ? QTextCharFormat::AlignNormal : script);
    MergeChars(edit, change);
}

std::optional<QColor> HighlightOf(const QTextEdit& edit)
{
    const QTextCharFormat format = edit.currentCharFormat();
    if (!format.hasProperty(QTextFormat::BackgroundBrush)
        || format.background().style() == Qt::NoBrush)
        return std::nullopt;
    return format.background().color();
}

void SetHighlight(QTextEdit& edit, const QColor& color)
{
    QTextCharFormat change;
    change.setBackground(color);
    MergeChars(edit, change);
}

void RemoveHighlight(QTextEdit& edit)
{
    QTextCursor cursor = edit.textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = edit.currentCharFormat();
        format.clearProperty(QTextFormat::BackgroundBrush);
        edit.setCurrentCharFormat(format);
        return;
    }
    // A merge cannot take a property away: each highlighted stretch gets its
    // own format again without it. Found first, changed after, as changing
    // formats joins and splits the fragments.
    struct Stretch {
        int from;
        int to;
        QTextCharFormat format;
    };
    std::vector<Stretch> stretches;
    const QTextDocument* doc = cursor.document();
    ForEachRange(cursor, [&](int from, int to) {
        for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment piece = it.fragment();
                const int start = std::max(from, piece.position());
                const int end = std::min(to, piece.position() + piece.length());
                QTextCharFormat format = piece.charFormat();
                if (start < end && format.hasProperty(QTextFormat::BackgroundBrush)) {
                    format.clearProperty(QTextFormat::BackgroundBrush);
                    stretches.push_back({ start, end, format });
                }
            }
        }
    });
    cursor.beginEditBlock();
    // Closed on any way out: a block left open stops the document's signals.
    const auto endBlock = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    QTextCursor at(cursor.document());
    for (const Stretch& stretch : stretches) {
        at.setPosition(stretch.from);
        at.setPosition(stretch.to, QTextCursor::KeepAnchor);
        at.setCharFormat(stretch.format);
    }
}

ListKind ListOf(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (list == nullptr)
        return ListKind::None;
    return IsBullet(list->format().style()) ? ListKind::Bullets : ListKind::Numbers;
}

void ToggleList(QTextEdit& edit, ListKind kind)
{
    if (kind == ListKind::None)
        return;
    QTextCursor step = edit.textCursor();
    const std::vector<QTextBlock> blocks = SelectedBlocks(step);
    const Busy busy(blocks.size());
    const bool all = std::all_of(blocks.begin(), blocks.end(),
        [kind](const QTextBlock& b) { return pieces::Continues(b) || ListOf(b) == kind; });
    const QTextListFormat::Style style
        = kind == ListKind::Bullets ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
    step.beginEditBlock();
    // Closed on any way out: a block left open stops the document's signals.
    const auto endBlock = qScopeGuard([&step] { step.endEditBlock(); });
    if (all) {
        for (const QTextBlock& block : blocks) {
            if (!pieces::Continues(block))
                LeaveList(block);
        }
    } else {
        // One list per place and level: Qt holds each level of a list apart.
        std::map<std::pair<std::pair<const void*, int>, int>, QTextList*> lists;
        for (const QTextBlock& block : blocks) {
            if (pieces::Continues(block))
                continue;
            QTextList* now = block.textList();
            const int level = now != nullptr ? LevelOf(*now) : 1;
            QTextList*& list = lists[{ PlaceOf(block), level }];
            if (list == nullptr && ListOf(block) == kind) {
                list = now;
                continue;
            }
            if (list != nullptr && list == now)
                continue;
            if (list == nullptr)
                list = ListBefore(block, level, style);
            if (list != nullptr && list->count() >= rtf::kMaxListItems) {
                list = NewList(block, Restarted(list->format()));
            } else if (list != nullptr) {
                JoinList(block, *list);
            } else {
                QTextListFormat format;
                format.setStyle(style);
                format.setIndent(level);
                list = NewList(block, format);
            }
        }
    }
    FollowFirstPieces(blocks);
}

void Indent(QTextEdit& edit, int steps)
{
    QTextCursor step = edit.textCursor();
    const std::vector<QTextBlock> blocks = SelectedBlocks(step);
    const Busy busy(blocks.size());
    // The items of one list going to one level go into one list.
    std::map<std::pair<QTextList*, int>, QTextList*> moved;
    step.beginEditBlock();
    // Closed on any way out: a block left open stops the document's signals.
    const auto endBlock = qScopeGuard([&step] { step.endEditBlock(); });
    for (const QTextBlock& block : blocks) {
        if (pieces::Continues(block))
            continue;
        if (QTextList* list = block.textList()) {
            const int level = std::clamp(LevelOf(*list) + steps, 1, 9);
            if (level == LevelOf(*list))
                continue;
            QTextList*& target = moved[{ list, level }];
            if (target == nullptr)
                target = ListBefore(block, level, list->format().style());
            if (target != nullptr && target->count() >= rtf::kMaxListItems) {
                target = NewList(block, Restarted(target->format()));
            } else if (target != nullptr) {
                JoinList(block, *target);
            } else {
                QTextListFormat format = list->format();
                format.setIndent(level);
                format.clearProperty(rtf::kListStart);
                target = NewList(block, format);
            }
            continue;
        }
        QTextBlockFormat format = block.blockFormat();
        const int left = LengthOf(format, QTextFormat::BlockLeftMargin);
        // To the next step's multiple, as tab stops are.
        const int stepsIn = steps > 0 ? left / kIndentStep : (left + kIndentStep - 1) / kIndentStep;
        SetLength(format, QTextFormat::BlockLeftMargin,
            std::clamp((stepsIn + steps) * kIndentStep, 0, rtf::kMaxTwips));
        KeepFirstLineIn(format);
        SetFormat(block, format);
    }
    FollowFirstPieces(blocks);
}

} // namespace formatting
