#pragma once

// The Character menu's formatting and paragraph commands, on an editor's
// selection (or its caret). Each change is one step to undo.
//
// Lengths are whole twips, as RTF holds them: a value set here is written and
// read back exactly.

#include <QColor>
#include <QTextCharFormat>

#include <functional>
#include <optional>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextEdit;

namespace formatting {

// 1,25 cm, the indent step and tab width of Turkish word processors.
inline constexpr int kIndentStep = 709;

int CmToTwips(double cm);
double TwipsToCm(int twips);

enum class Align { Left, Center, Right, Justify };

struct LineSpacing {
    enum class Rule { Single, OneAndHalf, Double, AtLeast, Exactly, Multiple };
    Rule rule = Rule::Single;
    // AtLeast, Exactly: twips; Multiple: 240ths of a line, as RTF's \sl.
    int value = 0;
    bool operator==(const LineSpacing&) const = default;
};

// A paragraph format: each part the paragraphs share, or nothing where they
// differ (read) or where it stays as it is (set).
struct Paragraph {
    std::optional<int> left, right, first, before, after; // twips
    std::optional<LineSpacing> spacing;
    std::optional<Align> align;
    // Some paragraph is a list item: its left and first-line indent are its
    // list level's.
    bool inList = false;
    bool operator==(const Paragraph&) const = default;
};

// The whole paragraphs the selection touches, the pieces of a long one
// included; a selection ending at a paragraph's start leaves that one out.
std::vector<QTextBlock> SelectedBlocks(const QTextCursor& cursor);

Paragraph ParagraphOf(const QTextCursor& cursor);
// Sets what `change` holds on the selected paragraphs; left and first-line
// indent only on those in no list.
void SetParagraph(QTextEdit& edit, const Paragraph& change);

// Whether every character selected has `has`; without a selection, whether
// what is typed next would.
bool AllHave(const QTextEdit& edit, const std::function<bool(const QTextCharFormat&)>& has);

// Superscript or subscript on the selection (or for what is typed next), or
// back to normal when all of it already has it.
void ToggleScript(QTextEdit& edit, QTextCharFormat::VerticalAlignment script);
// The highlight of the selection's start, if any.
std::optional<QColor> HighlightOf(const QTextEdit& edit);
void SetHighlight(QTextEdit& edit, const QColor& color);
void RemoveHighlight(QTextEdit& edit);

enum class ListKind { None, Bullets, Numbers };
ListKind ListOf(const QTextBlock& block);
// On: the selected paragraphs join one list of `kind` per level (a list of
// the other kind is converted). Off, when all of them are in such lists:
// they leave them, their text staying where it stood.
void ToggleList(QTextEdit& edit, ListKind kind);
// The left indent by `steps` indent steps (negative: less); a list item goes
// to a deeper or shallower list level instead.
void Indent(QTextEdit& edit, int steps);

} // namespace formatting
