// Spell checking in a document window: the wavy line the view draws and the
// document never holds, the popup's offers on a misspelt word.
#include "editor/save_support.h"
#include "platform/spellmarks.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {

// Each test gets its own Program and one editor window. The helpers run the checker to its end
// before reading the marks, so no test depends on timing.
class Spell : public ::testing::Test {
protected:
    Program p;
    // Stays null when SetUp skips. The test body does not run then but TearDown still does, so
    // TearDown must not touch it.
    TEditForm* editor = nullptr;

    void SetUp() override
    {
        if (!SpellMarks::Available())
            GTEST_SKIP() << "hunspell-tr is not installed";
        // The list is a file that outlives the process. A run that stopped before TearDown could
        // leave words in it that would count as correct here.
        QFile::remove(spelling::PersonalListPath());
        editor = p.frame.NewEditor();
        // A fixed size limits how much text is in view, which the long paragraph test relies on.
        editor->resize(600, 400);
        QApplication::processEvents();
    }
    void TearDown() override { QFile::remove(spelling::PersonalListPath()); }

    // Text as a loaded document holds it, checked to the end.
    void Load(const QString& text)
    {
        editor->Editor->LoadBytes(text.toUtf8());
        // Also brings the top of the text into view; marks are made only for what is in view.
        editor->Editor->moveCursor(QTextCursor::Start);
        editor->Spelling().Finish();
    }
    // Reads the view's extra selections, not the document's formats, because the wavy line exists
    // only there. Other selections are filtered out by their underline style.
    QStringList Underlined() const
    {
        QStringList words;
        for (const auto& selection : editor->Editor->extraSelections()) {
            if (selection.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << selection.cursor.selectedText();
        }
        return words;
    }
    // `position` is a character offset and picks the word; the point passed along is the same for
    // every call. Use the returned actions before calling again, since opening the popup elsewhere
    // drops the earlier offers.
    QList<QAction*> SpellItemsAt(int position)
    {
        editor->ShowPopupFor(position, editor->Editor->mapToGlobal(QPoint(10, 10)));
        QList<QAction*> items = editor->PopupMenu1->actions();
        editor->PopupMenu1->hide();
        return items;
    }
    // Separators become "-", so a whole menu can be compared as one list. Captions keep their "&"
    // mnemonics.
    static QStringList Captions(const QList<QAction*>& items)
    {
        QStringList captions;
        for (const QAction* item : items)
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return captions;
    }
};

TEST_F(Spell, IsOnByDefaultAndUnderlinesOnlyMisspeltWords)
{
    EXPECT_TRUE(editor->SpellCheck1->isEnabled());
    EXPECT_TRUE(editor->SpellCheck1->isChecked());
    // With IndentLess1 at index n, the separator is at n + 1 and SpellCheck1 at n + 2.
    const QList<QAction*> menu = editor->Character1->actions();
    // After the formatting items, behind a separator of its own.
    EXPECT_EQ(menu.indexOf(editor->SpellCheck1), menu.indexOf(editor->IndentLess1) + 2);
    Load(QStringLiteral("Bugün İSTANBUL'a gittik, ISTANBUL güzeldi.\n"
                        "Bilgisyar 3üncü www.örnek.example.org ali@örnek.example.org merhabaa"));
    EXPECT_EQ(Underlined(),
        (QStringList {
            QStringLiteral("ISTANBUL"), QStringLiteral("Bilgisyar"), QStringLiteral("merhabaa") }));
}

TEST_F(Spell, TheLineIsDrawnButStaysOutOfTheDocument)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Arial;}}"
                           "\\f0\\fs20 iyi {\\b gozluk} g\\'fczel\\par}";
    editor->Editor->LoadBytes(rtf);
    // Saved before the check runs, so the comparison further down catches any byte that checking
    // adds.
    const QByteArray saved = editor->Editor->SaveBytes();
    editor->Spelling().Finish();
    ASSERT_EQ(Underlined(), QStringList { QStringLiteral("gozluk") });

    // Drawn: the view is red under the word, and not without checking.
    const QImage on = editor->Editor->viewport()->grab().toImage();
    // Counts pixels whose red exceeds both green and blue by more than 80: (255, 0, 0) counts,
    // while black, white and grey do not.
    const auto reds = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > c.green() + 80 && c.red() > c.blue() + 80;
            }
        }
        return count;
    };
    EXPECT_GT(reds(on), 5);

    QTextDocument* doc = editor->Editor->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_NE(
                it.fragment().charFormat().underlineStyle(), QTextCharFormat::SpellCheckUnderline);
    }
    // Setting the underline through a text cursor would have left an undo step and set the
    // modified state.
    EXPECT_FALSE(doc->isUndoAvailable());
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(editor->Editor->SaveBytes(), saved);
    editor->Editor->SelectAll();
    EXPECT_FALSE(editor->Editor->textCursor().selection().toHtml().contains(
        QStringLiteral("spell"), Qt::CaseInsensitive));
    editor->Editor->CopyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->html().contains(QStringLiteral("spell"), Qt::CaseInsensitive));
    EXPECT_FALSE(copied->data(QStringLiteral("text/rtf")).contains("ulwave"));

    // No Finish() follows: switching off must clear the marks at once, along with the data kept on
    // the first block.
    editor->SpellCheck1->trigger();
    EXPECT_FALSE(editor->SpellCheck1->isChecked());
    EXPECT_TRUE(Underlined().isEmpty());
    EXPECT_EQ(reds(editor->Editor->viewport()->grab().toImage()), 0);
    EXPECT_EQ(doc->begin().userData(), nullptr);
}

TEST_F(Spell, AnotherDocumentInTheWindowIsCheckedAfresh)
{
    Load(QStringLiteral("iyi merhabaa"));
    ASSERT_EQ(Underlined().size(), 1);
    // The lines over the old document went with it.
    Load(QStringLiteral("bilgisyar ve gozluk"));
    EXPECT_EQ(
        Underlined(), (QStringList { QStringLiteral("bilgisyar"), QStringLiteral("gozluk") }));
    // This text has no mistakes, so any mark found would be left over from the text before.
    Load(QStringLiteral("temiz"));
    EXPECT_TRUE(Underlined().isEmpty());
}

TEST_F(Spell, AWordBeingTypedIsMarkedOnceTheCaretLeavesIt)
{
    Load(QString());
    editor->Editor->setFocus();
    Type(editor->Editor, QStringLiteral("iyi merhabaa"));
    editor->Spelling().Finish();
    // The check has finished, yet the word stays unmarked because the caret still stands at its
    // end.
    EXPECT_TRUE(Underlined().isEmpty());
    Type(editor->Editor, QStringLiteral(" "));
    editor->Spelling().Finish();
    EXPECT_EQ(Underlined(), QStringList { QStringLiteral("merhabaa") });
    // Corrected by typing, the line goes.
    QTest::keyClick(editor->Editor, Qt::Key_Backspace);
    // The first Backspace took the space, this one takes the extra "a", leaving "merhaba". The
    // caret then moves away, since a word still being typed would be unmarked even if wrong.
    QTest::keyClick(editor->Editor, Qt::Key_Backspace);
    editor->Editor->moveCursor(QTextCursor::Start);
    editor->Spelling().Finish();
    EXPECT_TRUE(Underlined().isEmpty());
}

TEST_F(Spell, ThePopupOffersSuggestionsAfterItsOwnItemsOnAMisspeltWordOnly)
{
    Load(QStringLiteral("iyi merhabaa"));
    const QStringList own { QStringLiteral("&Kes"), QStringLiteral("K&opyala"),
        QStringLiteral("&Yapıştır"), QStringLiteral("-"), QStringLiteral("&Geri Al"),
        QStringLiteral("Yi&nele") };
    // Offset 1 lies in "iyi" (0 to 2), offset 8 in "merhabaa" (4 to 11).
    EXPECT_EQ(Captions(SpellItemsAt(1)), own);
    const QStringList offered = Captions(SpellItemsAt(8));
    // A separator and the two closing items make three, so more than that means at least one
    // suggestion. The upper limit below allows five: 6 + 1 + 5 + 2 = 14.
    ASSERT_GT(offered.size(), own.size() + 3);
    EXPECT_EQ(offered.mid(0, own.size()), own);
    EXPECT_EQ(offered[own.size()], QStringLiteral("-"));
    EXPECT_EQ(offered[own.size() + 1], QStringLiteral("merhaba"));
    EXPECT_LE(offered.size(), own.size() + 1 + 5 + 2);
    EXPECT_EQ(offered.mid(offered.size() - 2),
        (QStringList { QStringLiteral("Yoksay"), QStringLiteral("Sözlüğe Ekle") }));
    // Opened again elsewhere, the offers of before are gone.
    EXPECT_EQ(Captions(SpellItemsAt(1)), own);
}

TEST_F(Spell, ASuggestionReplacesTheWordInItsFormatAsOneUndoStep)
{
    const QByteArray rtf
        = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 iyi {\\b\\i merhabaa} son\\par}";
    editor->Editor->LoadBytes(rtf);
    editor->Spelling().Finish();
    // Suggestion actions do not exist until the popup opens on a misspelt word.
    QAction* first = editor->PopupMenu1->findChild<QAction*>(QStringLiteral("Suggestion1"));
    EXPECT_EQ(first, nullptr);
    SpellItemsAt(6);
    first = editor->PopupMenu1->findChild<QAction*>(QStringLiteral("Suggestion1"));
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("iyi merhaba son"));
    QTextCursor at(editor->Editor->document());
    // A cursor reports the format of the character before it, so 6 tests inside the new word and
    // 11 its last letter.
    at.setPosition(6);
    EXPECT_TRUE(at.charFormat().font().bold());
    EXPECT_TRUE(at.charFormat().font().italic());
    at.setPosition(11);
    EXPECT_TRUE(at.charFormat().font().bold());
    editor->Spelling().Finish();
    EXPECT_TRUE(Underlined().isEmpty());
    editor->Editor->undo();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("iyi merhabaa son"));
    // One undo restored the word and nothing is left to undo, so the replacement was a single
    // step.
    EXPECT_FALSE(editor->Editor->document()->isUndoAvailable());
}

TEST_F(Spell, YoksayClearsTheWordInEveryWindowUntilTheProgramEnds)
{
    Load(QStringLiteral("yazmiraca ve yazmiraca"));
    TEditForm* other = p.frame.NewEditor();
    other->Editor->LoadBytes("bir yazmiraca");
    other->Spelling().Finish();
    EXPECT_EQ(Underlined().size(), 2);
    SpellItemsAt(3);
    editor->PopupMenu1->findChild<QAction*>(QStringLiteral("Ignore1"))->trigger();
    editor->Spelling().Finish();
    other->Spelling().Finish();
    EXPECT_TRUE(Underlined().isEmpty());
    // Underlined() reads only the fixture's window, so the second one is asked directly.
    EXPECT_TRUE(other->Spelling().Shown().isEmpty());
    // An ignored word is not written to disk.
    EXPECT_FALSE(QFile::exists(spelling::PersonalListPath()));
}

TEST_F(Spell, SozlugeEkleWritesThePersonalList)
{
    Load(QStringLiteral("Zeyrekoğlu geldi"));
    SpellItemsAt(2);
    editor->PopupMenu1->findChild<QAction*>(QStringLiteral("AddToDictionary1"))->trigger();
    editor->Spelling().Finish();
    EXPECT_TRUE(Underlined().isEmpty());
    EXPECT_EQ(ReadBytes(spelling::PersonalListPath()), QStringLiteral("Zeyrekoğlu\n").toUtf8());
    // A newly loaded checker has to get the word from the file, not from the window's memory.
    EXPECT_TRUE(
        spelling::Checker::Load(QStringLiteral("tr"))->IsCorrect(QStringLiteral("Zeyrekoğlu")));
}

TEST_F(Spell, ALongParagraphIsCheckedInSlicesAndMarkedWhereInView)
{
    QString text;
    // The phrase is 32 characters long, so the loop stops at exactly 20000 with 625 misspelt words
    // in one paragraph.
    while (text.size() < 20000)
        text += QStringLiteral("güzel kitaplarımızdan bilgisyar ");
    // The long paragraph first, then many short ones out of view.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("\nbilgisyar");
    Load(text);
    const QStringList underlined = Underlined();
    ASSERT_FALSE(underlined.isEmpty());
    // A slice that cut a word in two would show up here as a different string.
    EXPECT_EQ(underlined.count(QStringLiteral("bilgisyar")), underlined.size());
    // Only what is in view carries a selection.
    EXPECT_LT(underlined.size(), 20000 / 32 + 100);
}

} // namespace

// Kept apart from Spell, whose SetUp skips the test when no dictionary is available.
class NoDictionary : public ::testing::Test { };

TEST_F(NoDictionary, LeavesTheItemGreyWithAHint)
{
    const QTemporaryDir empty;
    // Must come before Program is built. The setting outlives the test, so it is reset once the
    // inner block has destroyed Program.
    spelling::SetDictionaryFolders({ empty.path() });
    {
        Program p;
        TEditForm* editor = p.frame.NewEditor();
        EXPECT_FALSE(editor->SpellCheck1->isEnabled());
        EXPECT_FALSE(editor->SpellCheck1->isChecked());
        EXPECT_FALSE(editor->SpellCheck1->toolTip().isEmpty());
        editor->Editor->LoadBytes("merhabaa");
        QApplication::processEvents();
        EXPECT_TRUE(editor->Editor->extraSelections().isEmpty());
    }
    spelling::SetDictionaryFolders({});
}
