#include "platform/pieces.h"
#include "platform/textsearch.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using textsearch::DocumentSearch;
using textsearch::Folding;
using textsearch::Options;
using textsearch::Pattern;
using textsearch::Range;

Options Folded(Folding folding = Folding::Turkish)
{
    return Options { false, false, folding };
}

Options WholeWords(Folding folding = Folding::Turkish)
{
    return Options { false, true, folding };
}

// What each match covers in `text`.
QStringList Found(const QString& needle, const QString& text, const Options& options)
{
    QStringList found;
    for (const Range& r : Pattern(needle, options).All(text))
        found << text.mid(r.start, r.length);
    return found;
}

// --- case folding --------------------------------------------------------------------

struct FoldCase {
    const char* needle;
    const char* text;
    std::vector<const char*> found;
};

void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.needle << " in " << c.text;
}

class TurkishFolding : public ::testing::TestWithParam<FoldCase> { };

// Matching by QString::toLower or toCaseFolded gets the starred cases wrong:
// both take I to i, so "ı" would miss "I" (*1) and "i" and "IĞDIR" would find
// "I" and "iğdir" (*2); neither takes İ to a plain i (toLower gives i with a
// dot above, toCaseFolded leaves İ), so "i" would miss "İ" and "İSTANBUL"
// would miss "istanbul" (*3).
TEST_P(TurkishFolding, FindsWhatATurkishReaderCallsTheSameLetter)
{
    const FoldCase& c = GetParam();
    QStringList expected;
    for (const char* f : c.found)
        expected << QString::fromUtf8(f);
    EXPECT_EQ(Found(QString::fromUtf8(c.needle), QString::fromUtf8(c.text), Folded()), expected);
}

INSTANTIATE_TEST_SUITE_P(Letters, TurkishFolding,
    ::testing::Values(FoldCase { "ı", "I ı i İ", { "I", "ı" } }, // *1 *2
        FoldCase { "i", "I ı i İ", { "i", "İ" } }, // *2 *3
        FoldCase { "I", "I ı i İ", { "I", "ı" } }, // *1 *2
        FoldCase { "İ", "I ı i İ", { "i", "İ" } }, // *3
        FoldCase { "İSTANBUL", "istanbul İstanbul ISTANBUL", { "istanbul", "İstanbul" } }, // *3
        FoldCase { "istanbul", "İSTANBUL'da", { "İSTANBUL" } }, // *3
        FoldCase { "IĞDIR", "ığdır Iğdır iğdir", { "ığdır", "Iğdır" } }, // *2
        FoldCase { "ığdır", "IĞDIR", { "IĞDIR" } }, // *1
        FoldCase { "KIŞ", "kış kiş KİŞ", { "kış" } }, // *2
        FoldCase { "çiçek", "ÇİÇEK Çiçek", { "ÇİÇEK", "Çiçek" } }, // *3
        FoldCase { "öğün", "ÖĞÜN", { "ÖĞÜN" } }));

TEST(UnicodeFolding, IsOrdinaryOutsideTurkish)
{
    // Where I and i are one letter, as in English or German.
    EXPECT_EQ(Found(QStringLiteral("i"), QStringLiteral("I ı i"), Folded(Folding::Unicode)),
        (QStringList { QStringLiteral("I"), QStringLiteral("i") }));
    // İ folds to i with a dot above: a plain i is half of it.
    EXPECT_EQ(
        Found(QStringLiteral("i"), QStringLiteral("İ"), Folded(Folding::Unicode)), QStringList());
    EXPECT_EQ(Found(QStringLiteral("İ"), QStringLiteral("xİx"), Folded(Folding::Unicode)),
        QStringList { QStringLiteral("İ") });
}

TEST(MatchCase, FindsOnlyTheSameLetters)
{
    const Options exact { true, false, Folding::Turkish };
    EXPECT_EQ(Found(QStringLiteral("İz"), QStringLiteral("iz İz İZ"), exact),
        QStringList { QStringLiteral("İz") });
    EXPECT_EQ(Found(QStringLiteral("ß"), QStringLiteral("ss ß"), exact),
        QStringList { QStringLiteral("ß") });
}

struct LanguageCase {
    QLocale::Language language;
    Folding folding;
};

class LanguageFolding : public ::testing::TestWithParam<LanguageCase> { };

TEST_P(LanguageFolding, FollowsTheLanguage)
{
    EXPECT_EQ(textsearch::FoldingFor(GetParam().language), GetParam().folding);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFolding,
    ::testing::Values(LanguageCase { QLocale::Turkish, Folding::Turkish },
        LanguageCase { QLocale::Azerbaijani, Folding::Turkish },
        LanguageCase { QLocale::C, Folding::Turkish },
        LanguageCase { QLocale::English, Folding::Unicode },
        LanguageCase { QLocale::German, Folding::Unicode }));

// --- lengths that change under folding ------------------------------------------------

struct LengthCase {
    const char* needle;
    const char* text;
    Folding folding;
    std::vector<Range> found; // in the text's own positions
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.needle << " in " << c.text;
}

class FoldedLengths : public ::testing::TestWithParam<LengthCase> { };

TEST_P(FoldedLengths, MapBackToTheTextsOwnPositions)
{
    const LengthCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const std::vector<Range> found
        = Pattern(QString::fromUtf8(c.needle), Folded(c.folding)).All(text);
    EXPECT_EQ(found, c.found);
}

INSTANTIATE_TEST_SUITE_P(Expanding, FoldedLengths,
    ::testing::Values(
        // ß folds to ss: the match is the six letters of "Straße".
        LengthCase { "strasse", "Die Straße", Folding::Turkish, { { 4, 6 } } },
        // Half of a letter's folding is not a match.
        LengthCase { "s", "ß", Folding::Turkish, {} },
        LengthCase { "ss", "ßß", Folding::Turkish, { { 0, 1 }, { 1, 1 } } },
        // Positions after letters that grew.
        LengthCase { "abc", "ßxß abc", Folding::Turkish, { { 4, 3 } } },
        LengthCase { "abc", "İİ abc", Folding::Unicode, { { 3, 3 } } },
        LengthCase { "file", "ﬁle", Folding::Turkish, { { 0, 3 } } },
        LengthCase { "f", "ﬁ", Folding::Turkish, {} },
        // Letters beyond the basic plane, two units each.
        LengthCase { "𐐨x", "a𐐀X", Folding::Turkish, { { 1, 3 } } },
        LengthCase { "😀", "a😀b😀", Folding::Turkish, { { 1, 2 }, { 4, 2 } } },
        // A lone combining mark is found where it stands, not inside a
        // letter whose folding holds one.
        LengthCase { "\u0307", "İ i\u0307", Folding::Unicode, { { 3, 1 } } }));

// --- whole words ----------------------------------------------------------------------

struct WordCase {
    const char* needle;
    const char* text;
    std::vector<const char*> found;
};

void PrintTo(const WordCase& c, std::ostream* os)
{
    *os << c.needle << " in " << c.text;
}

class WholeWord : public ::testing::TestWithParam<WordCase> { };

TEST_P(WholeWord, FollowsWordBoundaries)
{
    const WordCase& c = GetParam();
    QStringList expected;
    for (const char* f : c.found)
        expected << QString::fromUtf8(f);
    EXPECT_EQ(
        Found(QString::fromUtf8(c.needle), QString::fromUtf8(c.text), WholeWords()), expected);
}

INSTANTIATE_TEST_SUITE_P(Words, WholeWord,
    ::testing::Values(
        // The apostrophe before a suffix ends the word, in either form.
        WordCase { "Ankara", "Ankara'da", { "Ankara" } },
        WordCase { "Ankara", "Ankara’da", { "Ankara" } },
        WordCase { "ankara", "ANKARA'DA", { "ANKARA" } },
        WordCase { "Ankara", "Ankaralı ve xAnkara", {} },
        WordCase { "kara", "Ankara kara", { "kara" } },
        WordCase { "çiçek", "çiçekçi, bir çiçek.", { "çiçek" } },
        WordCase { "ığdır", "IĞDIR'a, Iğdırlı", { "IĞDIR" } },
        // Letters with marks are letters of the word.
        WordCase { "cafe", "café cafe", { "cafe" } },
        WordCase { "iki kelime", "iki kelimelik, iki kelime", { "iki kelime" } }));

// --- documents -------------------------------------------------------------------------

QTextDocument* DocumentWith(const QString& text)
{
    auto* doc = new QTextDocument;
    doc->setPlainText(text);
    return doc;
}

TEST(DocumentFind, MatchesAcrossFormattingRuns)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("bu İstan"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("bul'da"), italic);
    const Pattern pattern(QStringLiteral("istanbul"), WholeWords());
    EXPECT_EQ(DocumentSearch::Of(doc).Next(pattern, 0, false), (Range { 3, 8 }));
}

// A table's cells are paragraphs of their own between the frame's marks:
// positions in and after it are the document's.
TEST(DocumentFind, InTablesAndAfterThem)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("önce Işık"));
    QTextTable* table = cursor.insertTable(2, 2);
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("ışık"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("a IŞIK"));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("sonra ışık"));
    const QStringList texts { QStringLiteral("Işık"), QStringLiteral("ışık"),
        QStringLiteral("IŞIK"), QStringLiteral("ışık") };
    const Pattern pattern(QStringLiteral("IŞIK"), Folded());
    DocumentSearch& search = DocumentSearch::Of(doc);
    const std::vector<Range> found = search.All(pattern);
    ASSERT_EQ(found.size(), 4u);
    // Each is where the document has it.
    for (std::size_t i = 0; i < found.size(); ++i) {
        QTextCursor at(&doc);
        at.setPosition(found[i].start);
        at.setPosition(found[i].end(), QTextCursor::KeepAnchor);
        EXPECT_EQ(at.selectedText(), texts[static_cast<qsizetype>(i)]) << i;
    }
    EXPECT_EQ(search.Next(pattern, found[1].end(), false), found[2]);
    EXPECT_EQ(search.Previous(pattern, found[3].start, false), found[2]);
}

// A long paragraph is held in pieces: a match over the break between two
// is found, and its range holds the break.
TEST(DocumentFind, AcrossThePiecesOfALongParagraph)
{
    QString text;
    while (text.size() < 3 * pieces::kMaxPiece)
        text += QStringLiteral("kış geldi ");
    QTextDocument doc;
    doc.setPlainText(text);
    pieces::Prepare(doc);
    ASSERT_GE(doc.blockCount(), 3);
    const int breaks = doc.blockCount() - 1;
    const Pattern pattern(QStringLiteral("KIŞ GELDİ"), Folded());
    const auto inText = [&](const Range& r) {
        QTextCursor at(&doc);
        at.setPosition(r.start);
        at.setPosition(r.end(), QTextCursor::KeepAnchor);
        return at.selectedText().remove(QChar::ParagraphSeparator);
    };
    DocumentSearch& search = DocumentSearch::Of(doc);
    const std::vector<Range> all = search.All(pattern);
    EXPECT_EQ(static_cast<qsizetype>(all.size()), text.count(QStringLiteral("kış geldi")));
    for (const Range& r : all)
        ASSERT_EQ(inText(r), QStringLiteral("kış geldi")) << r.start;
    // The ones over a break, found going either way.
    int over = 0;
    for (QTextBlock piece = doc.begin().next(); piece.isValid(); piece = piece.next()) {
        const int at = piece.position() - 1;
        const auto next = search.Next(pattern, at - 12, false);
        ASSERT_TRUE(next.has_value());
        if (next->start < at && next->end() > at) {
            ++over;
            EXPECT_EQ(search.Previous(pattern, next->end(), false), next);
            EXPECT_NE(std::find(all.begin(), all.end(), *next), all.end());
        }
    }
    EXPECT_GT(over, 0) << "no break fell inside a match: " << breaks;
}

TEST(DocumentFind, NeverAcrossAParagraphsEnd)
{
    std::unique_ptr<QTextDocument> doc(DocumentWith(QStringLiteral("Anka\nra\nAnkara")));
    DocumentSearch& search = DocumentSearch::Of(*doc);
    EXPECT_EQ(
        search.All(Pattern(QStringLiteral("ankara"), Folded())), (std::vector<Range> { { 8, 6 } }));
    // A search text holding a paragraph's end finds nothing, not even where
    // the document has one there.
    for (const QString& needle : { QStringLiteral("Anka\nra"), QStringLiteral("Anka\u2029ra"),
             QStringLiteral("Anka\rra") }) {
        const Pattern pattern(needle, Folded());
        EXPECT_TRUE(pattern.FindsNothing());
        EXPECT_EQ(search.Next(pattern, 0, true), std::nullopt);
    }
}

struct MoveCase {
    const char* name;
    int from;
    bool backward;
    bool wrap;
    std::optional<int> start; // of the match found
    bool wrapped;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentMove : public ::testing::TestWithParam<MoveCase> { };

// "ılık" stands at 0, 13 and 24.
TEST_P(DocumentMove, GoesFromTheCaretAndAroundTheEnd)
{
    const MoveCase& c = GetParam();
    std::unique_ptr<QTextDocument> doc(
        DocumentWith(QStringLiteral("ILIK suyu\nsu ILIK mı\nsu ılık..")));
    const Pattern pattern(QStringLiteral("ılık"), Folded());
    bool wrapped = false;
    DocumentSearch& search = DocumentSearch::Of(*doc);
    const auto found = c.backward ? search.Previous(pattern, c.from, c.wrap, &wrapped)
                                  : search.Next(pattern, c.from, c.wrap, &wrapped);
    ASSERT_EQ(found.has_value(), c.start.has_value());
    if (found) {
        EXPECT_EQ(found->start, *c.start);
        EXPECT_EQ(found->length, 4);
    }
    EXPECT_EQ(wrapped, c.wrapped);
}

INSTANTIATE_TEST_SUITE_P(Moves, DocumentMove,
    ::testing::Values(MoveCase { "next_from_start", 0, false, false, 0, false },
        MoveCase { "next_inside_a_match", 1, false, false, 13, false },
        MoveCase { "next_in_a_later_paragraph", 14, false, false, 24, false },
        MoveCase { "next_past_the_last", 25, false, false, std::nullopt, false },
        MoveCase { "next_wraps", 25, false, true, 0, true },
        MoveCase { "previous_from_the_end", 30, true, false, 24, false },
        MoveCase { "previous_inside_a_match", 27, true, false, 13, false },
        MoveCase { "previous_before_the_first", 3, true, false, std::nullopt, false },
        MoveCase { "previous_wraps", 3, true, true, 24, true }));

TEST(DocumentFind, WrapsBackIntoTheParagraphItStartedIn)
{
    std::unique_ptr<QTextDocument> doc(DocumentWith(QStringLiteral("kış ve kış")));
    DocumentSearch& search = DocumentSearch::Of(*doc);
    const Pattern pattern(QStringLiteral("KIŞ"), Folded());
    EXPECT_EQ(search.Next(pattern, 5, true), (Range { 7, 3 }));
    EXPECT_EQ(search.Next(pattern, 8, true), (Range { 0, 3 }));
    EXPECT_EQ(search.Previous(pattern, 5, true), (Range { 0, 3 }));
    EXPECT_EQ(search.Previous(pattern, 2, true), (Range { 7, 3 }));
    // The only match, the caret at its end: found again from around the end.
    std::unique_ptr<QTextDocument> one(DocumentWith(QStringLiteral("a kış b")));
    EXPECT_EQ(DocumentSearch::Of(*one).Next(pattern, 5, true), (Range { 2, 3 }));
}

TEST(DocumentFind, WhatWasFoldedFollowsEveryChange)
{
    std::unique_ptr<QTextDocument> doc(DocumentWith(QStringLiteral("bir\niki\nüç\niki")));
    DocumentSearch& search = DocumentSearch::Of(*doc);
    const Pattern iki(QStringLiteral("İKİ"), Folded());
    ASSERT_EQ(search.All(iki), (std::vector<Range> { { 4, 3 }, { 11, 3 } }));

    QTextCursor cursor(doc.get());
    // Paragraphs made before the ones folded: theirs move on with them.
    cursor.insertText(QStringLiteral("sıfır\nyarım\n"));
    EXPECT_EQ(search.All(iki), (std::vector<Range> { { 16, 3 }, { 23, 3 } }));
    // A paragraph's own text changed, under the same number of paragraphs.
    cursor.setPosition(16);
    cursor.insertText(QStringLiteral("iki "));
    EXPECT_EQ(search.All(iki), (std::vector<Range> { { 16, 3 }, { 20, 3 }, { 27, 3 } }));
    // Paragraphs joined away.
    cursor.setPosition(0);
    cursor.setPosition(doc->findBlockByNumber(3).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(search.All(iki), (std::vector<Range> { { 0, 3 }, { 4, 3 }, { 11, 3 } }));
    // Undone, and the document cleared.
    doc->undo();
    EXPECT_EQ(search.All(iki), (std::vector<Range> { { 16, 3 }, { 20, 3 }, { 27, 3 } }));
    doc->setPlainText(QStringLiteral("yok\nİki"));
    EXPECT_EQ(search.All(iki), (std::vector<Range> { { 4, 3 } }));
    // The same paragraphs under another folding are folded again.
    EXPECT_EQ(
        search.All(Pattern(QStringLiteral("İKİ"), Folded(Folding::Unicode))), std::vector<Range>());
}

} // namespace
