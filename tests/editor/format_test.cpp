// The Character menu's formatting and paragraph commands on real windows:
// what each does to the selection, that one Ctrl+Z takes it back, that the
// RTF written reads back the same, and the Paragraf dialog used by keys.

#include "editor/formatting.h"
#include "editor/paragraph.h"
#include "editor/save_support.h"
#include "platform/pieces.h"
#include "platform/rtf/reader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Converts pixels to twips at 96 pixels an inch: 1440 / 96 = 15. Rounding matters, since a margin
// set as 709 / 15.0 pixels may come back a hair under 709 after the multiplication, and cutting it
// off would give 708.
int Twips(qreal pixels)
{
    return static_cast<int>(std::lround(pixels * 15));
}

// Each paragraph of `doc` as one line: its text with the look of each stretch
// ("^(…)" superscript, "_(…)" subscript, "#rrggbb(…)" highlight), then what
// its format has beyond the plain one, lengths in twips; lists are told
// apart by letter, in the order they first appear.
QStringList Describe(const QTextDocument& doc)
{
    // The result is a list of strings, so one EXPECT_EQ compares a whole document and a failure
    // prints readable lines. Formatting that is not printed here, bold or the font for instance,
    // makes no difference to the tests that compare these lines.
    QStringList lines;
    // Keyed by the list object, not by its format: two lists that look alike still get two
    // letters, so "1.1a" beside "1.1b" means separate lists and the same letter twice means one
    // shared list.
    std::map<const QTextList*, QChar> lists;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line;
        // Qt keeps neighbouring characters of the same format in one fragment, so a new stretch
        // begins just where the format changes: "b^(ir)" is two fragments, a plain one and a
        // raised one.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            QString look;
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                look += QLatin1Char('^');
            else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
                look += QLatin1Char('_');
            // A background property that holds an empty brush counts as no highlight, so a command
            // may take the colour away either by clearing the property or by setting Qt::NoBrush.
            if (f.hasProperty(QTextFormat::BackgroundBrush)
                && f.background().style() != Qt::NoBrush)
                look += f.background().color().name();
            line += look.isEmpty() ? fragment.text() : look + u'(' + fragment.text() + u')';
        }
        const QTextBlockFormat b = block.blockFormat();
        QStringList props;
        // The order of this table is the order in the output, so expected lines must name the
        // lengths as li, ri, fi, sb, sa.
        const std::pair<QTextFormat::Property, const char*> lengths[] {
            { QTextFormat::BlockLeftMargin, "li" }, { QTextFormat::BlockRightMargin, "ri" },
            { QTextFormat::TextIndent, "fi" }, { QTextFormat::BlockTopMargin, "sb" },
            { QTextFormat::BlockBottomMargin, "sa" }
        };
        for (const auto& [property, name] : lengths) {
            // A zero length is left out, which makes a property set to 0 and one that is not set
            // look the same: a space before that is set back to 0 simply vanishes from the line.
            if (const int twips = Twips(b.doubleProperty(property)); twips != 0)
                props << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(twips);
        }
        if (b.indent() != 0)
            props << QStringLiteral("indent=%1").arg(b.indent());
        // Percentages are printed as they stand, while minimum and exact heights are lengths and
        // go through Twips: 14 pt exact is "line==280". Single spacing lands in the default branch
        // and prints nothing.
        switch (b.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            props << QStringLiteral("line=%1%").arg(b.lineHeight());
            break;
        case QTextBlockFormat::MinimumHeight:
            props << QStringLiteral("line>=%1").arg(Twips(b.lineHeight()));
            break;
        case QTextBlockFormat::FixedHeight:
            props << QStringLiteral("line==%1").arg(Twips(b.lineHeight()));
            break;
        default:
            break;
        }
        // The mask drops the vertical bits. A left-aligned paragraph and one without any alignment
        // fall through the three tests alike and print nothing.
        const Qt::Alignment align = b.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            props << QStringLiteral("centre");
        else if (align & Qt::AlignRight)
            props << QStringLiteral("right");
        else if (align & Qt::AlignJustify)
            props << QStringLiteral("justify");
        if (const QTextList* list = block.textList()) {
            // try_emplace keeps the letter of a list met before. The size is taken before the new
            // entry goes in, so the first list gets 'a' + 0 and the second 'a' + 1.
            const auto [at, added]
                = lists.try_emplace(list, QChar(u'a' + static_cast<int>(lists.size())));
            const bool bullet = list->format().style() == QTextListFormat::ListDisc;
            // The three parts are the kind, the level and the letter: "•1a" is a bullet at level 1
            // in the first list, "1.2b" a number at level 2 in the second. Any style other than
            // ListDisc is shown as "1.".
            props << QStringLiteral("%1%2%3")
                         .arg(bullet ? QStringLiteral("•") : QStringLiteral("1."))
                         .arg(list->format().indent())
                         .arg(at->second);
        }
        lines << (props.isEmpty() ? line : line + QStringLiteral(" |") + props.join(u' '));
    }
    return lines;
}

// Saves what the editor holds and reads the bytes into a fresh document, so nothing but the RTF
// can carry the formatting over. A failed read is recorded and the comparison in the caller still
// runs.
QStringList DescribeWrittenAndRead(const TRichEdit& edit)
{
    QTextDocument read;
    EXPECT_TRUE(rtf::Read(edit.SaveBytes(), read));
    return Describe(read);
}

void Select(TRichEdit* edit, int from, int to)
{
    QTextCursor cursor = edit->textCursor();
    // The first position becomes the anchor and the second the caret, so the caret ends at `to`.
    // The cursor is a copy and has no effect until it is set on the editor.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// Merges `format` into the paragraphs of `edit` from `from` to `to`.
void FormatParagraphs(TRichEdit* edit, int from, int to, const QTextBlockFormat& format)
{
    // Works on a cursor of its own, so the selection in the window stays where it was. Equal
    // `from` and `to` still format the paragraph they lie in: 4, 4 means "iki" alone.
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.mergeBlockFormat(format);
}

// Types `text` into a dialog's field as a person would: the old text selected first.
void TypeInto(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
}

class Formatting : public ::testing::Test {
protected:
    Program p;
    TEditForm* editor = nullptr;
    // Three paragraphs; the commands get the first two selected.
    static constexpr const char* kText = "bir\niki\nüç";
    void SetUp() override
    {
        // Every test starts with one new window, unmodified and with the keyboard in the text.
        // Command cases without a setUp also rely on SetText leaving no undo step, because they
        // expect an empty undo stack after one undo.
        editor = p.frame.NewEditor();
        editor->Editor->SetText(QString::fromUtf8(kText));
        editor->Editor->SetModified(false);
        editor->Editor->setFocus();
    }
    QTextDocument& Doc() { return *editor->Editor->document(); }
    // In kText "bir" takes positions 0 to 2, "iki" 4 to 6 and "üç" 8 and 9, with paragraph ends at
    // 3 and 7. So 1 to 7 runs from behind the "b" to the end of "iki": character commands must
    // leave the "b" alone, paragraph commands must take the whole of "bir".
    void SelectFirstTwo() { Select(editor->Editor, 1, 7); }
    void Undo()
    {
        // Undo goes by the key, so the shortcut itself is tested too; the text gets the focus
        // first because a command or dialog may have left it elsewhere.
        editor->Editor->setFocus();
        QTest::keyClick(editor->Editor, Qt::Key_Z, Qt::ControlModifier);
    }
};

// --- each command on two paragraphs: its effect, one undo step, the file -------

struct CommandCase {
    // Also becomes the last part of the test's name, for which gtest takes letters and digits, and
    // no name twice.
    const char* name;
    // What the document has before; the first two paragraphs are then selected.
    std::function<void(TEditForm*)> setUp;
    // Runs with positions 1 to 7 selected, but may select something else first, as the list cases
    // do. The dialogs are passed in so that a case can set an answer beforehand and look at what
    // was asked.
    std::function<void(TEditForm*, FakeDialogs&)> run;
    // Compared three times: after the command, after writing and reading back, and after undo and
    // redo.
    QStringList expected;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class Command : public Formatting, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(Command, ChangesTheSelectedParagraphsInOneStepAndIsWritten)
{
    const CommandCase& c = GetParam();
    if (c.setUp) {
        c.setUp(editor);
        // What the fixture made is no step of the command's.
        Doc().clearUndoRedoStacks();
    }
    // Taken after setUp, since this is the state that a single undo has to bring back, formatting
    // from the setup included.
    const QStringList before = Describe(Doc());
    SelectFirstTwo();
    c.run(editor, p.dialogs);
    EXPECT_EQ(Describe(Doc()), c.expected);
    EXPECT_EQ(DescribeWrittenAndRead(*editor->Editor), c.expected) << "written and read back";
    EXPECT_TRUE(p.dialogs.Errors().isEmpty()) << p.dialogs.Errors().join(u'\n').toStdString();

    Undo();
    EXPECT_EQ(Describe(Doc()), before) << "one Ctrl+Z takes it all back";
    // Together with the check above this pins the command to exactly one step: with two steps, one
    // undo would leave another to be undone.
    EXPECT_FALSE(Doc().isUndoAvailable()) << "it was one step";
    // Redo has to give the full result again, not just part of what the command did.
    editor->Redo1->trigger();
    EXPECT_EQ(Describe(Doc()), c.expected);
}

void Trigger(QAction* TEditForm::*item, TEditForm* editor)
{
    (editor->*item)->trigger();
}

// The cases are built before any window exists, so they hold a pointer to the member and look the
// action up in the editor that the running test passes in.
auto Item(QAction* TEditForm::*item)
{
    return [item](TEditForm* editor, FakeDialogs&) { Trigger(item, editor); };
}

void MakeList(TEditForm* editor, QTextListFormat::Style style, int from, int to)
{
    // Makes a new list with each call, even beside one of the same style. Positions 0 to 9 reach
    // into "üç" and so take in all three paragraphs; 0, 0 takes just the first.
    QTextCursor cursor(editor->Editor->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QTextListFormat format;
    format.setStyle(style);
    cursor.createList(format);
}

void Highlight(TEditForm* editor)
{
    // Gives the whole text two looks at once, colour and superscript. A case can then see that
    // taking one away leaves the other, and that the unselected "b" and "üç" keep both.
    QTextCursor all(editor->Editor->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setBackground(QColor(0, 255, 0));
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    all.mergeCharFormat(format);
}

QStringList Lines(std::initializer_list<const char*> lines)
{
    // The literals hold Turkish letters and bullets, so they are decoded as UTF-8 to compare equal
    // with the document's text.
    QStringList list;
    for (const char* line : lines)
        list << QString::fromUtf8(line);
    return list;
}

INSTANTIATE_TEST_SUITE_P(Formatting, Command,
    ::testing::Values(CommandCase { "Superscript", {}, Item(&TEditForm::Superscript1),
                          Lines({ "b^(ir)", "^(iki)", "üç" }) },
        CommandCase { "SubscriptOverSuperscript",
            [](TEditForm* e) {
                // Raises "bi", so the later selection starts on a raised "i" and goes on over
                // plain text. Subscript must replace the one and be added to the other, giving
                // "_(ir)" while the "b" before the selection stays raised.
                Select(e->Editor, 0, 2);
                e->Superscript1->trigger();
            },
            Item(&TEditForm::Subscript1), Lines({ "^(b)_(ir)", "_(iki)", "üç" }) },
        CommandCase { "SuperscriptOffWhereAllHaveIt", Highlight, Item(&TEditForm::Superscript1),
            Lines({ "^#00ff00(b)#00ff00(ir)", "#00ff00(iki)", "^#00ff00(üç)" }) },
        CommandCase { "HighlightChosen", {},
            [](TEditForm* e, FakeDialogs& d) {
                // The answer has to be in place before the trigger, which asks for the colour at
                // once. The record of the question is the kind of dialog and the colour it opened
                // with.
                d.colorAnswer = QColor(255, 255, 0);
                e->Highlight1->trigger();
                EXPECT_EQ(d.asked, QStringList { QStringLiteral("color|#ffff00") })
                    << "yellow comes up first";
            },
            Lines({ "b#ffff00(ir)", "#ffff00(iki)", "üç" }) },
        CommandCase { "HighlightRemoved", Highlight, Item(&TEditForm::NoHighlight1),
            Lines({ "^#00ff00(b)^(ir)", "^(iki)", "^#00ff00(üç)" }) },
        CommandCase { "Paragraph",
            [](TEditForm* e) {
                // Centres "bir" alone, so the two selected paragraphs disagree and the dialog has
                // no common alignment to show.
                QTextBlockFormat centred;
                centred.setAlignment(Qt::AlignHCenter);
                FormatParagraphs(e->Editor, 0, 0, centred);
            },
            [](TEditForm* e, FakeDialogs&) {
                // The handler is set up before the trigger because the dialog is modal: the
                // trigger does not return until the dialog is closed.
                WhenModal([](QWidget* modal) {
                    auto* dialog = qobject_cast<ParagraphDialog*>(modal);
                    ASSERT_NE(dialog, nullptr);
                    EXPECT_EQ(dialog->AlignBox->currentIndex(), -1) << "centred and left";
                    // Indents are in centimetres: 2 / 2.54 * 1440 = 1133.9, hence li=1134. In the
                    // same way 1,5 gives 850 and -0,5 gives -283.
                    TypeInto(dialog->LeftEdit, QStringLiteral("2"));
                    TypeInto(dialog->RightEdit, QStringLiteral("1,5"));
                    TypeInto(dialog->FirstEdit, QStringLiteral("-0,5"));
                    // Spaces are in points of 20 twips: 6 gives sb=120, and 3.5 below gives sa=70.
                    // The fields take both a comma and a point as the decimal sign.
                    TypeInto(dialog->BeforeEdit, QStringLiteral("6"));
                    TypeInto(dialog->AfterEdit, QStringLiteral("3.5"));
                    // The kind of spacing is chosen before its value is typed, since the value
                    // field is disabled for kinds that need none. 14 pt comes out as line==280.
                    dialog->SpacingBox->setCurrentIndex(4); // Tam
                    TypeInto(dialog->SpacingValueEdit, QStringLiteral("14"));
                    dialog->AlignBox->setCurrentIndex(3); // İki yana
                    dialog->OkButton->click();
                });
                e->Paragraph1->trigger();
            },
            Lines({ "bir |li=1134 ri=850 fi=-283 sb=120 sa=70 line==280 justify",
                "iki |li=1134 ri=850 fi=-283 sb=120 sa=70 line==280 justify", "üç" }) },
        CommandCase {
            "Bullets", {}, Item(&TEditForm::Bullets1), Lines({ "bir |•1a", "iki |•1a", "üç" }) },
        CommandCase { "Numbering", {}, Item(&TEditForm::Numbering1),
            Lines({ "bir |1.1a", "iki |1.1a", "üç" }) },
        CommandCase { "NumberingJoinsTwoListsIntoOne",
            [](TEditForm* e) {
                // Both paragraphs are list items already, but of two lists and two styles. The
                // command must number them together, so the expected lines carry the same letter.
                MakeList(e, QTextListFormat::ListDecimal, 0, 0);
                MakeList(e, QTextListFormat::ListDisc, 4, 4);
            },
            Item(&TEditForm::Numbering1), Lines({ "bir |1.1a", "iki |1.1a", "üç" }) },
        CommandCase { "NumberingConvertsBullets",
            [](TEditForm* e) { MakeList(e, QTextListFormat::ListDisc, 0, 9); },
            Item(&TEditForm::Numbering1), Lines({ "bir |1.1a", "iki |1.1a", "üç |•1b" }) },
        CommandCase { "BulletsOffKeepTheIndent",
            [](TEditForm* e) { MakeList(e, QTextListFormat::ListDisc, 0, 9); },
            Item(&TEditForm::Bullets1), Lines({ "bir |li=600", "iki |li=600", "üç |•1a" }) },
        CommandCase { "BulletsOnJoinTheListBefore",
            [](TEditForm* e) { MakeList(e, QTextListFormat::ListDisc, 0, 0); },
            [](TEditForm* e, FakeDialogs&) {
                // Positions 5 to 9 lie in "iki" and "üç", right behind the one-item list. No
                // second list may be made: the two paragraphs take the letter of the first.
                Select(e->Editor, 5, 9);
                e->Bullets1->trigger();
            },
            Lines({ "bir |•1a", "iki |•1a", "üç |•1a" }) },
        CommandCase { "IndentMore", {}, Item(&TEditForm::IndentMore1),
            Lines({ "bir |li=709", "iki |li=709", "üç" }) },
        CommandCase { "IndentLessToTheStepBelow",
            [](TEditForm* e) {
                QTextBlockFormat indented;
                // 1000 twips lies between two steps of 1,25 cm (709). Indenting less goes down to
                // the step, 709, and does not subtract a full step, which would leave 291. The
                // third paragraph is outside the selection and keeps 1000.
                indented.setLeftMargin(1000 / 15.0);
                FormatParagraphs(e->Editor, 0, 9, indented);
            },
            Item(&TEditForm::IndentLess1), Lines({ "bir |li=709", "iki |li=709", "üç |li=1000" }) },
        CommandCase { "IndentLessKeepsAHangingFirstLineInView",
            [](TEditForm* e) {
                QTextBlockFormat hanging;
                // The first line starts at 709 - 709 = 0, the left edge. Taking a step off the
                // margin alone would put it at -709, outside the page, so the hanging indent has
                // to shrink along with the margin.
                hanging.setLeftMargin(709 / 15.0);
                hanging.setTextIndent(-709 / 15.0);
                FormatParagraphs(e->Editor, 0, 9, hanging);
            },
            Item(&TEditForm::IndentLess1), Lines({ "bir", "iki", "üç |li=709 fi=-709" }) },
        CommandCase { "IndentMoreInAListIsTheLevel",
            [](TEditForm* e) { MakeList(e, QTextListFormat::ListDecimal, 0, 9); },
            [](TEditForm* e, FakeDialogs&) {
                // Selects inside "iki", the middle item. It moves to a list of its own at level 2,
                // while the items around it must stay together in one list, as the letters a, b, a
                // show.
                Select(e->Editor, 5, 6);
                e->IndentMore1->trigger();
            },
            Lines({ "bir |1.1a", "iki |1.2b", "üç |1.1a" }) },
        CommandCase { "IndentLessInAListJoinsTheLevelAbove",
            [](TEditForm* e) {
                MakeList(e, QTextListFormat::ListDecimal, 0, 0);
                QTextListFormat deeper;
                deeper.setStyle(QTextListFormat::ListDecimal);
                deeper.setIndent(2);
                QTextCursor cursor(e->Editor->document());
                // Puts "iki" and "üç" in a level 2 list behind the level 1 list of "bir". When
                // "iki" goes up a level it must join that list, not start another, and "üç" stays
                // where it was.
                cursor.setPosition(4);
                cursor.setPosition(9, QTextCursor::KeepAnchor);
                cursor.createList(deeper);
            },
            [](TEditForm* e, FakeDialogs&) {
                Select(e->Editor, 5, 6);
                e->IndentLess1->trigger();
            },
            Lines({ "bir |1.1a", "iki |1.1a", "üç |1.2b" }) }),
    [](const auto& info) { return std::string(info.param.name); });

// A cancelled colour or paragraph dialog changes nothing and leaves no step.
TEST_F(Formatting, CancelledDialogsChangeNothing)
{
    // No colorAnswer is set, which stands for a cancelled colour dialog.
    SelectFirstTwo();
    const QStringList before = Describe(Doc());
    editor->Highlight1->trigger();
    // The keyboard goes back to the text, wherever it was.
    editor->RadioButton1->setFocus();
    // Set up ahead of the trigger, as the modal dialog blocks until this key closes it.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    editor->Paragraph1->trigger();
    EXPECT_EQ(Describe(Doc()), before);
    EXPECT_FALSE(Doc().isUndoAvailable());
    // SetUp left the document unmodified, so a command that set the same formatting anew would
    // still show here.
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(editor->focusWidget(), editor->Editor);
}

// In a table the commands act on the cells' paragraphs, and a list stays in its cell.
TEST_F(Formatting, ListsInATableStayInTheirCells)
{
    QTextCursor end(&Doc());
    end.movePosition(QTextCursor::End);
    QTextTable* table = end.insertTable(1, 2);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    cell.insertText(QStringLiteral("a"));
    // The first cell gets two paragraphs, to show that a list may span paragraphs within a cell
    // although it may not cross into the next.
    cell.insertBlock();
    cell.insertText(QStringLiteral("b"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("c"));
    // From the second paragraph of the first cell into the second cell: both
    // cells whole.
    Select(editor->Editor, table->cellAt(0, 0).firstPosition() + 2,
        table->cellAt(0, 1).lastPosition());
    editor->Numbering1->trigger();
    const QStringList made = Describe(Doc());
    // The first three lines are the paragraphs before the table. The empty string at the end is
    // the paragraph that follows a table in Qt; it is outside the selection and gets no number.
    EXPECT_EQ(made.mid(3),
        (QStringList { QStringLiteral("a |1.1a"), QStringLiteral("b |1.1a"),
            QStringLiteral("c |1.1b"), QString() }))
        << made.join(u'\n').toStdString();
    EXPECT_EQ(DescribeWrittenAndRead(*editor->Editor).mid(3), made.mid(3));
}

// A paragraph too long to lay out whole is held in pieces: it is one list
// item, its later pieces beside the list where its text is, whatever is
// done to it, and so it reads back.
TEST_F(Formatting, ALongParagraphIsOneListItem)
{
    QByteArray words;
    // Goes far enough past kMaxPiece to force a split. The text is ASCII, so its bytes count the
    // same as its characters.
    while (words.size() < pieces::kMaxPiece + 4000)
        words += "kelime ";
    editor->Editor->LoadBytes("{\\rtf1 " + words + "\\par iki\\par}");
    // One entry for each block: "+" if it continues the block before, "•" and the level if it is a
    // list item, then its left margin. Describe would hide the split and print thousands of
    // characters.
    const auto shape = [](const QTextDocument& doc) {
        QStringList blocks;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            QString look = pieces::Continues(block) ? QStringLiteral("+") : QString();
            if (const QTextList* list = block.textList())
                look += QStringLiteral("•%1").arg(list->format().indent());
            blocks << look + QStringLiteral(" li=%1").arg(Twips(block.blockFormat().leftMargin()));
        }
        return blocks;
    };
    // Loads through a TRichEdit, as the text above was, so the saved paragraph is split into
    // pieces again and the "+" marks can be compared as well.
    const auto readBack = [&] {
        TRichEdit read;
        read.LoadBytes(editor->Editor->SaveBytes());
        return shape(*read.document());
    };
    // The test means nothing unless the paragraph was really split in two, so it stops here
    // otherwise.
    ASSERT_EQ(shape(Doc()), Lines({ " li=0", "+ li=0", " li=0" }));
    // With the caret in the continuation, the command must still find the start of the paragraph:
    // the bullet belongs to the first piece.
    editor->Editor->SetSelStart(pieces::kMaxPiece + 10); // in the second piece
    // The pieces must line up by different means: the first is placed by its list level, the
    // second by a margin of 600 twips a level. With the bullet off at level 2, both get the margin
    // 1200.
    const QStringList steps[] {
        Lines({ "•1 li=0", "+ li=600", " li=0" }),
        Lines({ "•2 li=0", "+ li=1200", " li=0" }),
        Lines({ " li=1200", "+ li=1200", " li=0" }),
    };
    editor->Bullets1->trigger();
    EXPECT_EQ(shape(Doc()), steps[0]);
    EXPECT_EQ(readBack(), steps[0]);
    editor->IndentMore1->trigger();
    EXPECT_EQ(shape(Doc()), steps[1]);
    EXPECT_EQ(readBack(), steps[1]);
    editor->Bullets1->trigger();
    EXPECT_EQ(shape(Doc()), steps[2]);
    EXPECT_EQ(readBack(), steps[2]);
    // The undo of the second Bullets1 shows steps[1], and the undo of IndentMore1 after it shows
    // steps[0].
    for (int i = 1; i >= 0; --i) {
        Undo();
        EXPECT_EQ(shape(Doc()), steps[i]);
    }
}

// --- the checks follow the caret -------------------------------------------------

TEST_F(Formatting, ChecksFollowTheCaret)
{
    // The paragraphs start at 0, 6, 11, 20 and 27, and the text ends at 30; the positions used
    // below are counted from these.
    editor->Editor->SetText(QStringLiteral("madde\nsayı\niki yana\nortada\nüst"));
    MakeList(editor, QTextListFormat::ListDisc, 0, 0);
    MakeList(editor, QTextListFormat::ListDecimal, 6, 6);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    FormatParagraphs(editor->Editor, 11, 11, justified);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    FormatParagraphs(editor->Editor, 20, 20, centred);
    Select(editor->Editor, 27, 30);
    editor->Superscript1->trigger();

    // Gives one character for each action in the order of the loop, 'x' where checked, so a state
    // compares as one string.
    const auto checks = [this] {
        QString shown;
        for (QAction* item : { editor->Bullets1, editor->Numbering1, editor->Left1, editor->Right1,
                 editor->Center1, editor->Superscript1, editor->Subscript1 })
            shown += item->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
        return shown;
    };
    struct At {
        int position;
        const char* checks; // bullets numbers left right centre super sub
    };
    // Position 13 is in the justified paragraph, for which none of these actions stands, so no
    // alignment is checked there. Position 2 comes twice to show that leaving the last paragraph
    // clears its checks again.
    for (const At& at : { At { 2, "x.x...." }, At { 8, ".xx...." }, At { 13, "......." },
             At { 22, "....x.." }, At { 29, "..x..x." }, At { 2, "x.x...." } }) {
        editor->Editor->SetSelStart(at.position);
        EXPECT_EQ(checks(), QString::fromLatin1(at.checks)) << at.position;
    }
    // A change without the caret moving shows too: undo, and the command itself.
    editor->Bullets1->trigger();
    EXPECT_EQ(checks(), QStringLiteral("..x...."));
    Undo();
    EXPECT_EQ(checks(), QStringLiteral("x.x...."));
}

// --- the Paragraf dialog ---------------------------------------------------------

class ParagraphDialogTest : public Formatting {
protected:
    // Opens the dialog from the menu item; `inDialog` uses it and closes it.
    void WithDialog(const std::function<void(ParagraphDialog&)>& inDialog)
    {
        // Guards against a dialog that does not come up: the handler would not run, and without
        // this flag its expectations would be passed over in silence.
        bool shown = false;
        WhenModal([&](QWidget* modal) {
            shown = true;
            auto* dialog = qobject_cast<ParagraphDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Shown is not yet active: the keyboard comes with activation,
            // which may take a turn more of the event loop (under the
            // sanitizers above all).
            EXPECT_TRUE(QTest::qWaitFor(
                [dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); }));
            inDialog(*dialog);
            // `inDialog` may have closed the dialog by Enter or its button. If it has not, the
            // dialog is closed here, or the trigger below would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        editor->Paragraph1->trigger();
        EXPECT_TRUE(shown);
    }
};

TEST_F(ParagraphDialogTest, ShowsTheParagraphsValuesAndBlanksWhereTheyDiffer)
{
    QTextBlockFormat shared;
    shared.setLeftMargin(709 / 15.0); // 1,25 cm
    shared.setTopMargin(240 / 15.0); // 12 pt
    shared.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    FormatParagraphs(editor->Editor, 0, 9, shared);
    QTextBlockFormat differs;
    // 567 twips are 1 cm. The merge overwrites the spacing and sets the right margin and alignment
    // on "iki" alone; the shared left margin and space before remain.
    differs.setRightMargin(567 / 15.0);
    differs.setLineHeight(300, QTextBlockFormat::ProportionalHeight);
    differs.setAlignment(Qt::AlignRight);
    FormatParagraphs(editor->Editor, 4, 4, differs);

    // Holds everything the dialog shows, so one comparison covers all the fields. In the two lists
    // an index of -1 means that nothing is chosen, in a field an empty text means that the
    // paragraphs differ.
    struct Shown {
        QString left, right, first, before, after;
        int spacing;
        QString value;
        int align;
        bool operator==(const Shown&) const = default;
    };
    const auto read = [](const ParagraphDialog& d) {
        return Shown { d.LeftEdit->text(), d.RightEdit->text(), d.FirstEdit->text(),
            d.BeforeEdit->text(), d.AfterEdit->text(), d.SpacingBox->currentIndex(),
            d.SpacingValueEdit->text(), d.AlignBox->currentIndex() };
    };
    // 150 percent has an entry of its own, index 1, so the value field is empty and disabled.
    editor->Editor->SetSelStart(1);
    WithDialog([&](ParagraphDialog& d) {
        EXPECT_TRUE(read(d)
            == (Shown { QStringLiteral("1,25"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("12"), QStringLiteral("0"), 1, QString(), 0 }));
        EXPECT_FALSE(d.SpacingValueEdit->isEnabled());
    });
    // 300 percent is no ready-made choice and is shown as the multiple, index 5, with the value 3
    // and the unit "satır".
    editor->Editor->SetSelStart(5);
    WithDialog([&](ParagraphDialog& d) {
        EXPECT_TRUE(read(d)
            == (Shown { QStringLiteral("1,25"), QStringLiteral("1"), QStringLiteral("0"),
                QStringLiteral("12"), QStringLiteral("0"), 5, QStringLiteral("3"), 2 }));
        EXPECT_EQ(d.SpacingUnit->text(), QStringLiteral("satır"));
    });
    SelectFirstTwo();
    WithDialog([&](ParagraphDialog& d) {
        EXPECT_TRUE(read(d)
            == (Shown { QStringLiteral("1,25"), QString(), QStringLiteral("0"),
                QStringLiteral("12"), QStringLiteral("0"), -1, QString(), -1 }));
        // Only what is changed is set: the right indents and spacing stay each
        // paragraph's own.
        TypeInto(d.BeforeEdit, QStringLiteral("0"));
        QTest::keyClick(d.BeforeEdit, Qt::Key_Return);
    });
    // A blank field must not be written back as zero. The space before is gone from the two
    // selected paragraphs, while ri=567, the two spacings and the right alignment survive.
    EXPECT_EQ(Describe(Doc()),
        Lines({ "bir |li=709 line=150%", "iki |li=709 ri=567 line=300% right",
            "üç |li=709 sb=240 line=150%" }));
}

// Everything by keys alone: each label's letter reaches its field, arrows
// choose in the lists, Enter says Tamam; the keyboard is back in the text.
TEST_F(ParagraphDialogTest, KeyboardAlone)
{
    SelectFirstTwo();
    editor->RadioButton1->setFocus();
    WithDialog([&](ParagraphDialog& d) {
        // The dialog opens with the keyboard in the first field and its "0" selected: the "1"
        // typed next gives li=567, that is 1 cm, not 10.
        EXPECT_EQ(QApplication::focusWidget(), d.LeftEdit);
        QTest::keyClicks(d.LeftEdit, QStringLiteral("1"));
        // Sends Alt and the letter to whatever has the focus and returns the widget that has it
        // afterwards, so each check also proves the way there from the field before.
        const auto alt = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            return QApplication::focusWidget();
        };
        EXPECT_EQ(alt(Qt::Key_T), d.FirstEdit);
        QTest::keyClicks(d.FirstEdit, QStringLiteral("0,5"));
        EXPECT_EQ(alt(Qt::Key_O), d.AfterEdit);
        QTest::keyClicks(d.AfterEdit, QStringLiteral("6"));
        EXPECT_EQ(alt(Qt::Key_R), d.SpacingBox);
        for (int i = 0; i < 5; ++i) // Tek to Katı
            QTest::keyClick(d.SpacingBox, Qt::Key_Down);
        EXPECT_EQ(d.SpacingBox->currentText(), QStringLiteral("Katı"));
        EXPECT_EQ(alt(Qt::Key_D), d.SpacingValueEdit);
        // Choosing the multiple fills in 3 as a start. Ctrl+A then selects it, so that typing
        // replaces it.
        EXPECT_EQ(d.SpacingValueEdit->text(), QStringLiteral("3"));
        QTest::keyClick(d.SpacingValueEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.SpacingValueEdit, QStringLiteral("2,5"));
        EXPECT_EQ(alt(Qt::Key_H), d.AlignBox);
        QTest::keyClick(d.AlignBox, Qt::Key_Down);
        EXPECT_EQ(alt(Qt::Key_S), d.LeftEdit);
        EXPECT_EQ(alt(Qt::Key_A), d.RightEdit);
        EXPECT_EQ(alt(Qt::Key_N), d.BeforeEdit);
        QTest::keyClick(d.BeforeEdit, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible()) << "Enter is Tamam";
    });
    // 1 cm is 567 twips, 0,5 cm is 283, 6 pt is 120, and 2,5 lines are 250 percent. One step down
    // in the alignment list leads from left to centred.
    const QStringList expected = Lines({ "bir |li=567 fi=283 sa=120 line=250% centre",
        "iki |li=567 fi=283 sa=120 line=250% centre", "üç" });
    EXPECT_EQ(Describe(Doc()), expected);
    EXPECT_EQ(DescribeWrittenAndRead(*editor->Editor), expected);
    EXPECT_EQ(editor->focusWidget(), editor->Editor);
}

// A list item's indent is its level's: the dialog does not offer it.
TEST_F(ParagraphDialogTest, ListItemsKeepTheirLevelsIndent)
{
    // Only "bir" is a list item. One item in the selection is enough to disable both fields, even
    // though "iki" could take an indent of its own.
    MakeList(editor, QTextListFormat::ListDisc, 0, 0);
    SelectFirstTwo();
    WithDialog([&](ParagraphDialog& d) {
        EXPECT_FALSE(d.LeftEdit->isEnabled());
        EXPECT_FALSE(d.FirstEdit->isEnabled());
        // The field that normally gets the keyboard is disabled, so the focus starts in the next
        // one that can be used.
        EXPECT_EQ(QApplication::focusWidget(), d.RightEdit);
        QTest::keyClicks(d.RightEdit, QStringLiteral("1"));
        d.OkButton->click();
    });
    EXPECT_EQ(Describe(Doc()), Lines({ "bir |ri=567 •1a", "iki |ri=567", "üç" }));
}

// With a large font every label, field and button has the room it asks for.
TEST_F(ParagraphDialogTest, GrowsWithTheFont)
{
    for (const int points : { 8, 24 }) {
        // Built directly from a default Paragraph and shown without being modal, so it can be
        // measured here with no handler.
        ParagraphDialog dialog(editor, formatting::Paragraph {});
        QFont font = dialog.font();
        font.setPointSize(points);
        dialog.setFont(font);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget* child : dialog.findChildren<QWidget*>()) {
            // Hidden children and those without a size hint ask for no room, so there is nothing
            // to measure them against.
            if (!child->isVisible() || child->sizeHint().isEmpty())
                continue;
            EXPECT_GE(child->width(), child->minimumSizeHint().width())
                << points << ' ' << child->metaObject()->className() << ' '
                << child->objectName().toStdString();
            EXPECT_GE(child->height(), child->minimumSizeHint().height())
                << points << ' ' << child->metaObject()->className();
        }
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // An ampersand marks the letter for Alt, but in Qt a label can pass that key on only
            // to a buddy.
            if (label->text().contains(u'&')) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
    }
}

// A list holds at most rtf::kMaxListItems items: the commands go on past it
// in another list of the same format, numbers starting again at 1, and the
// RTF written reads back the same.
TEST_F(Formatting, AListPastItsLengthGoesOnInAnother)
{
    const int cap = rtf::kMaxListItems;
    QAction* const commands[] = { editor->Bullets1, editor->Numbering1 };
    for (QAction* command : commands) {
        // A list filled exactly must stay one list; two more items must start a second that holds
        // just those two.
        for (const int count : { cap, cap + 2 }) {
            QStringList lines;
            for (int n = 1; n <= count; ++n)
                lines << QStringLiteral("madde %1").arg(n);
            editor->Editor->SetText(lines.join(u'\n'));
            editor->Editor->selectAll();
            command->trigger();
            const QTextList* first = Doc().begin().textList();
            ASSERT_NE(first, nullptr);
            const QTextList* second = Doc().lastBlock().textList();
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(first->count(), cap);
            // The pointers are compared: the first and last paragraph share a list object exactly
            // when everything fits into one.
            EXPECT_EQ(second == first, count == cap);
            EXPECT_EQ(second->format().style(), first->format().style());
            // itemNumber counts from 0. In a full list the last item is cap - 1; of the two items
            // carried over, the last is 1.
            EXPECT_EQ(second->itemNumber(Doc().lastBlock()), count == cap ? cap - 1 : 1);
            EXPECT_EQ(DescribeWrittenAndRead(*editor->Editor), Describe(Doc()));
        }
    }
}

} // namespace
