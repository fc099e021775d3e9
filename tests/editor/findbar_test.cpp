#include "editor/findbar.h"
#include "editor/save_support.h"
#include "platform/background.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Finding : public ::testing::Test {
protected:
    Program p;
    TEditForm* editor = nullptr;

    TEditForm* EditorWith(const QString& text)
    {
        editor = p.frame.NewEditor();
        editor->Editor->SetText(text);
        editor->Editor->SetModified(false);
        editor->Editor->setFocus();
        return editor;
    }
    FindBar& Bar() const { return *editor->FindBar1; }
    QString Selected() const { return editor->Editor->textCursor().selectedText(); }
    int SelectionStart() const { return editor->Editor->textCursor().selectionStart(); }
    // Presses a key where the keyboard is, as a person would.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
    // An access key: a button shows itself pressed for a moment first.
    static void Access(Qt::Key key)
    {
        Press(key, Qt::AltModifier);
        QTest::qWait(150);
    }
    void Search(const QString& text)
    {
        Bar().FindField->setText(text);
        Press(Qt::Key_Return);
    }
};

// The find keys, from the text and from the bar's own fields: each runs its
// item once and no other item; the fields keep the editing keys.
TEST_F(Finding, EachKeyReachesItsItemOnce)
{
    EditorWith(QStringLiteral("ılık su, ILIK su"));
    editor->Editor->SetSelStart(1);
    const QList<QAction*> counted { editor->Find1, editor->Replace1, editor->FindNext1,
        editor->FindPrevious1, editor->Paste1, editor->Selectall1, editor->Undo1, editor->Delete1 };
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* a : counted)
        spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    const auto fired = [&] {
        QList<int> counts;
        for (auto& s : spies)
            counts << static_cast<int>(s->count());
        return counts;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

    Press(Qt::Key_F, ctrl);
    EXPECT_EQ(fired(), (QList<int> { 1, 0, 0, 0, 0, 0, 0, 0 }));
    ASSERT_TRUE(Bar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Bar().FindField);
    EXPECT_FALSE(Bar().ReplaceShown());

    Type(Bar().FindField, QStringLiteral("ılık"));
    Press(Qt::Key_G, ctrl);
    Press(Qt::Key_G, ctrl | Qt::ShiftModifier);
    Press(Qt::Key_H, ctrl);
    EXPECT_EQ(fired(), (QList<int> { 1, 1, 1, 1, 0, 0, 0, 0 }));
    EXPECT_TRUE(Bar().ReplaceShown());
    // On to the second, back to the first.
    EXPECT_EQ(SelectionStart(), 0);

    // In the field, select all is the field's, not the document's.
    Bar().FindField->setFocus();
    Bar().FindField->deselect();
    Press(Qt::Key_A, ctrl);
    EXPECT_EQ(fired(), (QList<int> { 1, 1, 1, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(Bar().FindField->selectedText(), QStringLiteral("ılık"));
    EXPECT_EQ(Selected(), QStringLiteral("ılık"));
    // Nor does Sil delete the match while one types a search.
    Press(Qt::Key_D, ctrl);
    EXPECT_EQ(fired(), (QList<int> { 1, 1, 1, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(Selected(), QStringLiteral("ılık"));

    // From the text again, Ctrl+G goes on without taking the keyboard.
    editor->Editor->setFocus();
    Press(Qt::Key_G, ctrl);
    EXPECT_EQ(fired(), (QList<int> { 1, 1, 2, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(Selected(), QStringLiteral("ILIK"));
    EXPECT_EQ(QApplication::focusWidget(), editor->Editor);
}

TEST_F(Finding, EnterGoesOnShiftEnterBackEscapeReturnsToTheText)
{
    EditorWith(QStringLiteral("İstanbul\nbir istanbul\nISTANBUL değil"));
    editor->Find1->trigger();
    Search(QStringLiteral("İSTANBUL"));
    EXPECT_EQ(SelectionStart(), 0);
    Press(Qt::Key_Return);
    EXPECT_EQ(SelectionStart(), 13);
    EXPECT_EQ(Bar().Status(), QString());
    // Around the end, and says so.
    Press(Qt::Key_Return);
    EXPECT_EQ(SelectionStart(), 0);
    EXPECT_EQ(Bar().Status(), QStringLiteral("Baştan devam edildi"));
    Press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(SelectionStart(), 13);
    EXPECT_EQ(Bar().Status(), QStringLiteral("Sondan devam edildi"));

    Press(Qt::Key_Escape);
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor->Editor);
    // The keyboard is the text's: typing goes over the match.
    Type(editor->Editor, QStringLiteral("İzmir"));
    EXPECT_EQ(editor->Editor->Lines().Get(1), QStringLiteral("bir İzmir"));
}

TEST_F(Finding, NotFoundIsSaidInTheBar)
{
    EditorWith(QStringLiteral("iğdir"));
    editor->Find1->trigger();
    const QColor plain = Bar().FindField->palette().color(QPalette::Base);
    Search(QStringLiteral("IĞDIR"));
    EXPECT_EQ(Bar().Status(), QStringLiteral("Bulunamadı"));
    EXPECT_TRUE(p.dialogs.asked.isEmpty()); // no box
    EXPECT_EQ(Selected(), QString());
    const QColor base = Bar().FindField->palette().color(QPalette::Base);
    EXPECT_NE(base, plain);
    EXPECT_GT(base.red(), base.blue());
    // Typing again takes the word back, and the colour.
    Type(Bar().FindField, QStringLiteral("x"));
    EXPECT_EQ(Bar().Status(), QString());
    EXPECT_EQ(Bar().FindField->palette().color(QPalette::Base), plain);
}

struct OptionCase {
    const char* name;
    bool matchCase;
    bool wholeWords;
    bool wrap;
    int from;
    std::optional<int> found;
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindOptions : public Finding, public ::testing::WithParamInterface<OptionCase> { };

// "Kara" stands at 0 (Kara'da), 9 (kara) and 14 (karakol).
TEST_P(FindOptions, AreTheBoxes)
{
    const OptionCase& c = GetParam();
    EditorWith(QStringLiteral("Kara'da, kara karakol"));
    editor->Find1->trigger();
    Bar().MatchCaseBox->setChecked(c.matchCase);
    Bar().WholeWordsBox->setChecked(c.wholeWords);
    Bar().WrapBox->setChecked(c.wrap);
    editor->Editor->SetSelStart(c.from);
    Bar().FindField->setFocus();
    Search(QStringLiteral("kara"));
    if (c.found)
        EXPECT_EQ(SelectionStart(), *c.found);
    else
        EXPECT_EQ(Bar().Status(), QStringLiteral("Bulunamadı"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, FindOptions,
    ::testing::Values(OptionCase { "folded", false, false, true, 0, 0 },
        OptionCase { "match_case", true, false, true, 0, 9 },
        OptionCase { "whole_words_after_the_first", false, true, true, 1, 9 },
        OptionCase { "whole_words_skip_karakol", false, true, true, 10, 0 },
        OptionCase { "no_wrap", false, false, false, 15, std::nullopt },
        OptionCase { "wrap", false, false, true, 15, 0 },
        OptionCase { "wrap_on_by_default", false, false, true, 20, 0 }));

TEST_F(Finding, WrapIsOnByDefault)
{
    EditorWith(QString());
    EXPECT_TRUE(Bar().WrapBox->isChecked());
    EXPECT_FALSE(Bar().MatchCaseBox->isChecked());
    EXPECT_FALSE(Bar().WholeWordsBox->isChecked());
}

TEST_F(Finding, ReplaceAllIsUndoneAtOnceAndSaysHowMany)
{
    EditorWith(QStringLiteral("kış KIŞ\nbir kış daha, kiş değil"));
    // A match in a format of its own keeps it.
    QTextCursor bold(editor->Editor->document());
    bold.setPosition(4);
    bold.setPosition(7, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
    const QString before = editor->Editor->Text();

    editor->Replace1->trigger();
    Bar().FindField->setText(QStringLiteral("kış"));
    Bar().ReplaceField->setText(QStringLiteral("yaz"));
    Bar().ReplaceAllButton->click();
    EXPECT_EQ(editor->Editor->toPlainText(), QStringLiteral("yaz yaz\nbir yaz daha, kiş değil"));
    EXPECT_EQ(Bar().Status(), QStringLiteral("3 yer değiştirildi"));
    QTextCursor at(editor->Editor->document());
    at.setPosition(6);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(2);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(editor->Editor->Modified());

    editor->Undo1->trigger();
    EXPECT_EQ(editor->Editor->Text(), before);
    EXPECT_FALSE(editor->Editor->document()->isUndoAvailable() && [&] {
        editor->Editor->undo();
        return editor->Editor->Text() != before;
    }()) << "undone in more than one go";

    // Nothing there: said, nothing changed.
    Bar().FindField->setText(QStringLiteral("yok"));
    Bar().ReplaceAllButton->click();
    EXPECT_EQ(Bar().Status(), QStringLiteral("Bulunamadı"));
    EXPECT_EQ(editor->Editor->Text(), before);
}

// A long replacement lets the event loop run between its slices, saying how
// far it got, and is still undone as one change.
TEST_F(Finding, ALongReplaceAllShowsItsWay)
{
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral("Kış geldi, bu kış soğuk.\n");
    EditorWith(text);
    const QString before = editor->Editor->toPlainText();
    editor->Replace1->trigger();
    Bar().FindField->setText(QStringLiteral("KIŞ"));
    Bar().ReplaceField->setText(QStringLiteral("yaz"));
    QStringList said;
    QTimer watch;
    watch.setInterval(0);
    // Meanwhile the program counts as busy: a recovery copy or a file handed
    // over waits for the whole edit.
    bool busy = false;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        busy = busy || BusyInBackground();
        if (said.isEmpty() || said.last() != Bar().Status())
            said << Bar().Status();
    });
    watch.start();
    EXPECT_EQ(Bar().ReplaceAll(), 100000);
    watch.stop();
    ASSERT_FALSE(said.isEmpty()) << "the event loop never ran";
    EXPECT_TRUE(busy);
    EXPECT_FALSE(BusyInBackground());
    EXPECT_TRUE(said.first().startsWith(QStringLiteral("Değiştiriliyor… ")))
        << said.first().toStdString();
    EXPECT_EQ(Bar().Status(), QStringLiteral("100000 yer değiştirildi"));
    EXPECT_TRUE(editor->Editor->viewport()->updatesEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(editor->Editor->toPlainText().count(QStringLiteral("yaz")), 100000);
    editor->Undo1->trigger();
    EXPECT_EQ(editor->Editor->toPlainText(), before);
}

TEST_F(Finding, ReplaceTakesOnlyAMatchThenFindsTheNext)
{
    EditorWith(QStringLiteral("ağaç, AĞAÇ ve ağaçlık"));
    editor->Replace1->trigger();
    Bar().FindField->setText(QStringLiteral("ağaç"));
    Bar().ReplaceField->setText(QStringLiteral("çam"));
    // A selection that is no match is left alone.
    QTextCursor some(editor->Editor->document());
    some.setPosition(0);
    some.setPosition(3, QTextCursor::KeepAnchor);
    editor->Editor->setTextCursor(some);
    Bar().ReplaceButton->click();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("ağaç, AĞAÇ ve ağaçlık"));
    EXPECT_EQ(Selected(), QStringLiteral("AĞAÇ"));
    // Enter in the replace field replaces the match and goes on.
    Bar().ReplaceField->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("ağaç, çam ve ağaçlık"));
    EXPECT_EQ(Selected(), QStringLiteral("ağaç"));
    EXPECT_EQ(SelectionStart(), 13);
    editor->Undo1->trigger();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("ağaç, AĞAÇ ve ağaçlık"));
}

TEST_F(Finding, TheLastTextIsOfferedAgainInANewWindow)
{
    EditorWith(QStringLiteral("Çanakkale"));
    editor->Find1->trigger();
    Search(QStringLiteral("çanakkale"));
    Press(Qt::Key_Escape);
    editor->Find1->trigger();
    EXPECT_EQ(Bar().FindField->text(), QStringLiteral("çanakkale"));
    EXPECT_EQ(Bar().FindField->selectedText(), QStringLiteral("çanakkale"));

    EditorWith(QStringLiteral("Bir ÇANAKKALE"));
    EXPECT_FALSE(Bar().isVisible());
    // Ctrl+G in a window that never searched finds the text searched last.
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Selected(), QStringLiteral("ÇANAKKALE"));
    EXPECT_EQ(Bar().FindField->text(), QStringLiteral("çanakkale"));
}

// Every button and field is reached by its access key, and what they do is
// done by keys alone.
TEST_F(Finding, KeyboardAlone)
{
    EditorWith(QStringLiteral("elma armut elma"));
    Press(Qt::Key_H, Qt::ControlModifier);
    Type(Bar().FindField, QStringLiteral("elma"));
    Access(Qt::Key_Y);
    EXPECT_EQ(QApplication::focusWidget(), Bar().ReplaceField);
    Type(Bar().ReplaceField, QStringLiteral("ayva"));
    Access(Qt::Key_L);
    EXPECT_EQ(QApplication::focusWidget(), Bar().FindField);
    Access(Qt::Key_S);
    EXPECT_EQ(SelectionStart(), 0);
    Access(Qt::Key_S);
    EXPECT_EQ(SelectionStart(), 11);
    Access(Qt::Key_N);
    EXPECT_EQ(SelectionStart(), 0);
    Access(Qt::Key_Z);
    EXPECT_TRUE(Bar().WholeWordsBox->isChecked());
    Access(Qt::Key_H);
    EXPECT_TRUE(Bar().MatchCaseBox->isChecked());
    Access(Qt::Key_A);
    EXPECT_FALSE(Bar().WrapBox->isChecked());
    Access(Qt::Key_E);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("ayva armut elma"));
    Access(Qt::Key_T);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("ayva armut ayva"));
    EXPECT_EQ(Bar().Status(), QStringLiteral("1 yer değiştirildi"));

    // Each field has its label, each label its field.
    for (QLabel* label : Bar().findChildren<QLabel*>()) {
        if (label == Bar().StatusLabel)
            continue;
        EXPECT_TRUE(label->buddy() == Bar().FindField || label->buddy() == Bar().ReplaceField)
            << label->text().toStdString();
    }
    // Tab goes through the fields before the buttons.
    Bar().FindField->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Bar().ReplaceField);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Bar().NextButton);
}

// With bars open in two windows, an access key is the active window's.
TEST_F(Finding, AccessKeysWorkWithABarInAnotherWindow)
{
    TEditForm* first = EditorWith(QStringLiteral("bir elma"));
    first->Find1->trigger();
    TEditForm* second = EditorWith(QStringLiteral("iki elma, üç elma"));
    second->Find1->trigger();
    Type(Bar().FindField, QStringLiteral("elma"));
    Access(Qt::Key_S);
    EXPECT_EQ(SelectionStart(), 4);
    Access(Qt::Key_S);
    EXPECT_EQ(SelectionStart(), 13);
    EXPECT_EQ(first->Editor->textCursor().selectedText(), QString());
}

// The access keys of the bar are no menu's in the bar above.
TEST_F(Finding, AccessKeysAreTheBarsOwn)
{
    EditorWith(QString());
    editor->Replace1->trigger();
    QSet<QChar> menus;
    for (const QAction* menu : p.frame.menuBar()->actions()) {
        const auto at = menu->text().indexOf(QLatin1Char('&'));
        if (at >= 0)
            menus << menu->text().at(at + 1).toUpper();
    }
    QSet<QChar> own;
    for (const QAbstractButton* b : Bar().findChildren<QAbstractButton*>()) {
        const auto at = b->text().indexOf(QLatin1Char('&'));
        if (at < 0)
            continue;
        const QChar key = b->text().at(at + 1).toUpper();
        EXPECT_FALSE(menus.contains(key)) << b->text().toStdString();
        EXPECT_FALSE(own.contains(key)) << b->text().toStdString();
        own << key;
    }
}

// A window reaching past the main window's area, as the first one does at
// the main window's first size, moves so the whole bar shows.
TEST_F(Finding, TheBarOpensInView)
{
    p.frame.resize(473, 347);
    EditorWith(QStringLiteral("metin"));
    auto* window = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    ASSERT_NE(window, nullptr);
    window->move(0, 120);
    editor->Find1->trigger();
    Settle();
    const QRect bar(Bar().mapTo(p.frame.MdiArea->viewport(), QPoint(0, 0)), Bar().size());
    EXPECT_TRUE(p.frame.MdiArea->viewport()->rect().contains(bar))
        << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height() << " in "
        << p.frame.MdiArea->viewport()->width() << "x" << p.frame.MdiArea->viewport()->height();
}

TEST_F(Finding, OddSearchTexts)
{
    EditorWith(QStringLiteral("a  b e\u0301 😀 x"));
    editor->Find1->trigger();
    // Nothing to look for: nothing said, nothing selected.
    Search(QString());
    EXPECT_EQ(Bar().Status(), QString());
    EXPECT_EQ(Selected(), QString());
    Search(QStringLiteral("  "));
    EXPECT_EQ(SelectionStart(), 1);
    Search(QStringLiteral("\u0301"));
    EXPECT_EQ(Selected(), QStringLiteral("\u0301"));
    Search(QStringLiteral("😀"));
    EXPECT_EQ(Selected(), QStringLiteral("😀"));
    Search(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(Bar().Status(), QStringLiteral("Bulunamadı"));
    // A paragraph's end pasted in is never found.
    Bar().FindField->setText(QStringLiteral("b\u2029e"));
    EXPECT_FALSE(Bar().FindNext());
    // A letter of two units goes whole; one holding the search text, and
    // nothing, replace as well.
    Bar().FindField->setText(QStringLiteral("😀"));
    Bar().ReplaceField->setText(QStringLiteral("😀😀"));
    EXPECT_EQ(Bar().ReplaceAll(), 1);
    Bar().ReplaceField->clear();
    EXPECT_EQ(Bar().ReplaceAll(), 2);
    EXPECT_EQ(editor->Editor->toPlainText(), QStringLiteral("a  b e\u0301  x"));
}

} // namespace
