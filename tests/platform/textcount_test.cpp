/*
 * Checks word counts, running totals and caret places, mostly by comparing a fast, stateful answer
 * with a plain one worked out from nothing. Literal strings pin down what counts as a word or a
 * character. DocumentCounter goes through random edits and must then agree with a block-by-block
 * count, and CaretPlacer, which is told of edits and layout changes by signals, must agree with
 * CaretPlace. The random sequences have fixed seeds, so a failing round number can be reached
 * again.
 */
#include "platform/pieces.h"
#include "platform/textcount.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace textcount {
// GoogleTest finds this through argument-dependent lookup, so it has to stand in the namespace of
// Counts for failures to print readable values.
void PrintTo(const Counts& c, std::ostream* os)
{
    *os << c.words << " words, " << c.characters << " characters";
}
void PrintTo(const Place& p, std::ostream* os)
{
    *os << "line " << p.line << ", column " << p.column;
}
} // namespace textcount

namespace {

using textcount::Counts;
using textcount::Place;

struct CountCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    const char16_t* text;
    qint64 words;
    qint64 characters;
};

class CountText : public ::testing::TestWithParam<CountCase> { };

TEST_P(CountText, WordsAndCharacters)
{
    const CountCase& c = GetParam();
    // The view ends at the first null unit, so a case can't hold U+0000 inside its text.
    EXPECT_EQ(textcount::Count(QStringView(c.text)), (Counts { c.words, c.characters }));
}

INSTANTIATE_TEST_SUITE_P(TextCount, CountText,
    ::testing::Values(CountCase { "Empty", u"", 0, 0 }, CountCase { "OneWord", u"kelime", 1, 6 },
        CountCase { "SpacesOnly", u"   \t ", 0, 5 },
        CountCase { "PunctuationIsNoWord", u"- , . ! ?", 0, 9 },
        CountCase { "ApostropheKeepsAWord", u"Ali'nin kitabı", 2, 14 },
        CountCase { "TypographicApostrophe", u"Türkiye\u2019nin başkenti", 2, 20 },
        CountCase { "DottedAndDotlessI", u"İstanbul ılık ISPARTA", 3, 21 },
        CountCase { "Numbers", u"3,14 ile 2.000 sayı", 4, 19 },
        CountCase { "CombiningMarkIsOneCharacter", u"e\u0301 o\u0308", 2, 3 },
        CountCase { "FlagIsOneCharacter", u"\U0001F1F9\U0001F1F7", 0, 1 },
        CountCase { "LineBreakAndObjectAreNoCharacters", u"bir\u2028iki\uFFFC", 2, 6 },
        CountCase { "WordsApartByQuotes", u"\"alıntı\" (ayraç)", 2, 16 }),
    [](const auto& info) { return std::string(info.param.name); });

// The counter against a count of the whole text, after each of many edits.
Counts CountedAfresh(const QTextDocument& doc)
{
    // Each block is counted alone, so this is a valid reference only where blocks are whole
    // paragraphs. A word cut by a block break would count twice here, which is why the test with
    // pieces uses fixed numbers instead.
    Counts all;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const Counts one = textcount::Count(block.text());
        all.words += one.words;
        all.characters += one.characters;
    }
    return all;
}

Counts CountedBy(textcount::DocumentCounter& counter)
{
    // Recount returns false while work remains. The small argument makes it stop and resume often,
    // so progress kept between calls is tested too.
    while (!counter.Recount(7)) { }
    return counter.Totals();
}

TEST(DocumentCounter, FollowsEditsAsAFreshCountWould)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Birinci paragraf.\nİkinci, biraz daha uzun paragraf.\n\n"
                                    "Dördüncü: Ali'nin defteri."));
    textcount::DocumentCounter counter;
    counter.SetDocument(&doc);
    ASSERT_EQ(CountedBy(counter), CountedAfresh(doc));

    // Typing, paragraph breaks, removals across paragraphs, undo and redo,
    // in a fixed random order.
    QRandomGenerator random(20240601);
    // The lone apostrophe matters: between letters it joins them into one word, so a single
    // character can change the word count. The entries with a newline split paragraphs.
    const QString inserts[] = { QStringLiteral("söz"), QStringLiteral(" "), QStringLiteral("\n"),
        QStringLiteral("iki kelime\nve satır"), QStringLiteral("'") };
    for (int round = 0; round < 300; ++round) {
        QTextCursor cursor(&doc);
        // characterCount includes the final paragraph separator, so one less is the last caret
        // position. As bounded excludes its limit, size + 1 lets the end be drawn as well.
        const int size = doc.characterCount() - 1;
        cursor.setPosition(random.bounded(size + 1));
        switch (random.bounded(4)) {
        case 0:
        case 1:
            cursor.insertText(inserts[random.bounded(int(std::size(inserts)))]);
            break;
        case 2:
            cursor.setPosition(
                std::min(size, cursor.position() + random.bounded(12)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 3:
            if (random.bounded(2) == 0)
                doc.undo();
            else
                doc.redo();
            break;
        }
        // Now and then the count catches up in between, as after a pause.
        if (random.bounded(3) == 0) {
            // Catching up in only about a third of the rounds leaves several edits for one recount
            // to take in.
            ASSERT_EQ(CountedBy(counter), CountedAfresh(doc)) << "round " << round;
        }
    }
    EXPECT_EQ(CountedBy(counter), CountedAfresh(doc));

    doc.clear();
    EXPECT_EQ(CountedBy(counter), (Counts { 0, 0 }));
}

TEST(DocumentCounter, TellsOfChangesAndCountsOnlyWhenAsked)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("bir iki"));
    textcount::DocumentCounter counter;
    counter.SetDocument(&doc);
    EXPECT_FALSE(counter.UpToDate());
    EXPECT_EQ(CountedBy(counter), (Counts { 2, 7 }));

    int told = 0;
    QObject::connect(&counter, &textcount::DocumentCounter::changed, [&told] { ++told; });
    QTextCursor(&doc).insertText(QStringLiteral("sıfır "));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(counter.UpToDate());
    // Totals keeps the old numbers until Recount is called. The inserted "sıfır " then adds one
    // word and six characters to 2 and 7.
    EXPECT_EQ(counter.Totals(), (Counts { 2, 7 })) << "counted at the change itself";
    EXPECT_EQ(CountedBy(counter), (Counts { 3, 13 }));
}

TEST(DocumentCounter, AWordCutBetweenPiecesIsOneWord)
{
    // Held in pieces, a long paragraph's breaks may fall inside a word.
    QTextDocument doc;
    const QString word(pieces::kMaxPiece * 2 + 10, QLatin1Char('a'));
    doc.setPlainText(QStringLiteral("önce ") + word + QStringLiteral(" sonra"));
    pieces::Prepare(doc);
    ASSERT_GT(doc.blockCount(), 2);
    textcount::DocumentCounter counter;
    counter.SetDocument(&doc);
    // The 11 is "önce " with five characters and " sonra" with six. The breaks that Prepare made
    // add nothing.
    EXPECT_EQ(CountedBy(counter), (Counts { 3, word.size() + 11 }));
}

TEST(DocumentCounter, CountsAHugeDocumentInSlices)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kelime kelime\n").repeated(2000));
    textcount::DocumentCounter counter;
    counter.SetDocument(&doc);
    int slices = 0;
    while (!counter.Recount(1000))
        ++slices;
    // Counts only the calls that left work over; the one that finished isn't included.
    EXPECT_GT(slices, 10);
    // 2000 paragraphs of 2 words and 13 characters; the empty paragraph after the last newline
    // adds nothing.
    EXPECT_EQ(counter.Totals(), (Counts { 4000, 26000 }));
}

struct PlaceCase {
    const char* name;
    // A document position, or a marker resolved in the test body once the layout is known:
    // negative, or 1000, which lies beyond this text of about 300 characters.
    int position;
    bool wrapped;
    Place place;
};

class CaretPlace : public ::testing::TestWithParam<PlaceCase> {
protected:
    // Three paragraphs, the second wrapping onto several lines at this width.
    static QTextDocument& Doc()
    {
        // Built on first use and shared by the cases, which only read it.
        static QTextDocument* doc = [] {
            auto* d = new QTextDocument;
            d->setPlainText(QStringLiteral("kısa\n")
                + QStringLiteral("uzun bir satır ").repeated(20) + QStringLiteral("\nson"));
            d->setTextWidth(300);
            d->documentLayout()->documentSize(); // laid out
            return d;
        }();
        return *doc;
    }
};

TEST_P(CaretPlace, AsAPersonCounts)
{
    const PlaceCase& c = GetParam();
    QTextDocument& doc = Doc();
    const QTextBlock second = doc.begin().next();
    ASSERT_GT(second.layout()->lineCount(), 2);
    int position = c.position;
    Place expected = c.place;
    // Negative: on the second paragraph's second display line, that many
    // characters into it.
    if (c.position < 0) {
        const QTextLine line = second.layout()->lineAt(1);
        position = second.position() + line.textStart() - c.position - 1;
        expected
            = c.wrapped ? Place { 3, -c.position } : Place { 2, line.textStart() - c.position };
    }
    // 1000: the start of the last paragraph.
    if (c.position == 1000) {
        position = doc.lastBlock().position();
        // Wrapped, the first paragraph's single line and all the second's lines come before it.
        // The column stays as the case gives it.
        expected.line = c.wrapped ? 2 + second.layout()->lineCount() : 3;
    }
    EXPECT_EQ(textcount::CaretPlace(doc, position, c.wrapped), expected);
}

INSTANTIATE_TEST_SUITE_P(TextCount, CaretPlace,
    ::testing::Values(PlaceCase { "Start", 0, true, { 1, 1 } },
        PlaceCase { "EndOfFirstParagraph", 4, false, { 1, 5 } },
        PlaceCase { "StartOfSecond", 5, true, { 2, 1 } },
        PlaceCase { "SecondDisplayLineWrapped", -1, true, {} },
        PlaceCase { "SecondDisplayLineUnwrapped", -3, false, {} },
        PlaceCase { "LastParagraphWrapped", 1000, true, { 0, 1 } },
        PlaceCase { "LastParagraphUnwrapped", 1000, false, { 0, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Remembering where the last place was must never give another answer than
// counting from the top: after edits above, below and in the caret's
// paragraph, caret moves both ways, and layouts at other widths.
TEST(CaretPlacer, AgreesWithACountFromTheTop)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kısa satır\n").repeated(20)
        + QStringLiteral("uzun uzun bir paragraf ").repeated(15) + QLatin1Char('\n')
        + QStringLiteral("son\n").repeated(10));
    doc.setTextWidth(250);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    textcount::CaretPlacer placer;
    // As the editor tells it.
    QObject::connect(
        &doc, &QTextDocument::contentsChange, [&](int from, int, int) { placer.Changed(from); });
    // A new width rewraps lines without any change of content, so contentsChange alone wouldn't
    // tell the placer.
    QObject::connect(
        layout, &QAbstractTextDocumentLayout::documentSizeChanged, [&] { placer.Forget(); });
    // Asking for the last block's rectangle makes the layout reach the end, so the line counts
    // above any caret are current.
    const auto layOut = [&] { (void)layout->blockBoundingRect(doc.lastBlock()); };
    layOut();

    QRandomGenerator random(7);
    const QString inserts[] = { QStringLiteral("x"), QStringLiteral("\n"),
        QStringLiteral(" çok daha uzun bir ek metin parçası "), QStringLiteral("a\nb") };
    int caret = 0;
    for (int round = 0; round < 400; ++round) {
        const int size = doc.characterCount() - 1;
        QTextCursor cursor(&doc);
        switch (random.bounded(6)) {
        case 0:
        case 1:
            caret = random.bounded(size + 1);
            break;
        case 2:
            // Short steps of up to 40 either way, so that the next place is often close to the
            // remembered one.
            caret = std::clamp(caret + random.bounded(-40, 41), 0, size);
            break;
        case 3:
            cursor.setPosition(random.bounded(size + 1));
            cursor.insertText(inserts[random.bounded(int(std::size(inserts)))]);
            break;
        case 4:
            cursor.setPosition(random.bounded(size + 1));
            cursor.setPosition(
                std::min(size, cursor.position() + random.bounded(30)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 5:
            doc.setTextWidth(random.bounded(120, 400));
            break;
        }
        layOut();
        // Edits don't move this number, so a removal can leave it past the new end.
        caret = std::clamp(caret, 0, doc.characterCount() - 1);
        ASSERT_EQ(placer.Find(doc, caret, true), textcount::CaretPlace(doc, caret, true))
            << "round " << round;
    }
}

TEST(TextCountPlace, AnEmptyDocumentIsAtItsStart)
{
    QTextDocument doc;
    EXPECT_EQ(textcount::CaretPlace(doc, 0, true), (Place { 1, 1 }));
    EXPECT_EQ(textcount::CaretPlace(doc, 0, false), (Place { 1, 1 }));
}

} // namespace
