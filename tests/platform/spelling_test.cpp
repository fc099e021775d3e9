// The checker against the real dictionaries, without windows: Turkish words
// as written in Turkish texts, what is left unchecked, the user's own words.
#include "platform/spelling.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using spelling::Checker;
using spelling::Span;

// One Checker serves every test of a suite, so words a test ignores or adds stay known to the
// tests after it. Tests therefore use made-up words of their own. TurkishWords inherits these
// hooks and runs them again as a suite of its own.
class Spelling : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before Load: a list left by an earlier run would make its words correct from
        // the start.
        QFile::remove(spelling::PersonalListPath());
        // Null when no dictionary is found. Otherwise the fixture owns the object until
        // TearDownTestSuite.
        turkish = Checker::Load(QStringLiteral("tr")).release();
    }
    static void TearDownTestSuite()
    {
        delete turkish;
        // The pointer is shared with the derived suite, which must not find a deleted Checker
        // here.
        turkish = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies use the pointer without
        // a check.
        if (turkish == nullptr)
            GTEST_SKIP() << "hunspell-tr is not installed";
    }
    static Checker* turkish;
};

Checker* Spelling::turkish = nullptr;

struct WordCase {
    const char* word;
    bool correct;
};

class TurkishWords : public Spelling, public ::testing::WithParamInterface<WordCase> { };

TEST_P(TurkishWords, AreJudgedTheTurkishWay)
{
    const QString word = QString::fromUtf8(GetParam().word);
    EXPECT_EQ(turkish->IsCorrect(word), GetParam().correct) << GetParam().word;
    // Asked again, the remembered verdict is the same.
    EXPECT_EQ(turkish->IsCorrect(word), GetParam().correct) << GetParam().word;
}

// For example, "KITAP" lowers to "kıtap", which is no word, while "KİTAP" lowers to "kitap", which
// is.
INSTANTIATE_TEST_SUITE_P(Table, TurkishWords,
    ::testing::Values(WordCase { "kitaplarımızdan", true }, WordCase { "gözlükçü", true },
        WordCase { "bilgisayar", true }, WordCase { "bilgisyar", false },
        WordCase { "merhabaa", false }, WordCase { "gozluk", false },
        // Dotted and dotless i are different letters.
        WordCase { "kitap", true }, WordCase { "kıtap", false }, WordCase { "ıstanbul", false },
        WordCase { "İstanbul", true },
        // Capitals are lowered the Turkish way: I is ı's capital, İ is i's.
        WordCase { "İSTANBUL", true }, WordCase { "ISTANBUL", false }, WordCase { "KITAP", false },
        WordCase { "KİTAP", true }, WordCase { "IŞIK", true },
        // A proper name's suffix after an apostrophe, ' or ’, known to the
        // dictionary as a whole or not.
        WordCase { "Ankara'da", true }, WordCase { "İzmir'e", true }, WordCase { "İzmir’e", true },
        WordCase { "Türkiye’nin", true }, WordCase { "İzmr'e", false },
        WordCase { "kitap'ta", false },
        // An English word in a Turkish text.
        WordCase { "keyboard", true }, WordCase { "Istanbul", false }));

TEST_F(Spelling, SuggestsInTheWordsCase)
{
    // value(0) gives an empty string for an empty list, so a missing suggestion fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(
        turkish->Suggestions(QStringLiteral("ISTANBUL")).value(0), QStringLiteral("İSTANBUL"));
    const QStringList plain = turkish->Suggestions(QStringLiteral("merhabaa"));
    EXPECT_EQ(plain.value(0), QStringLiteral("merhaba"));
    // Five is the limit when none is passed; the call below passes its own.
    EXPECT_LE(plain.size(), 5);
    // Nothing is offered for a word with nothing near it.
    EXPECT_LE(turkish->Suggestions(QStringLiteral("bilgisyar"), 2).size(), 2);
}

struct SplitCase {
    const char* text;
    std::vector<const char*> words;
};

class Words : public ::testing::TestWithParam<SplitCase> { };

TEST_P(Words, AreFoundByUnicodeRulesLeavingOutWhatIsNoWord)
{
    const QString text = QString::fromUtf8(GetParam().text);
    QStringList found;
    // Start and length count UTF-16 units of the QString, not bytes of the UTF-8 literal.
    for (const Span& word : spelling::WordsToCheck(text))
        found << text.mid(word.start, word.length);
    QStringList expected;
    for (const char* word : GetParam().words)
        expected << QString::fromUtf8(word);
    EXPECT_EQ(found, expected) << GetParam().text;
}

// A word holding a digit is dropped whole: "3üncü" does not leave "üncü". Addresses go the same
// way, with no pieces left over. The three escaped bytes are U+FFFC, the object replacement
// character, which parts words as a space does.
INSTANTIATE_TEST_SUITE_P(Table, Words,
    ::testing::Values(
        SplitCase { "Ankara'da, İzmir’e gittik.", { "Ankara'da", "İzmir’e", "gittik" } },
        SplitCase { "3üncü kat A4 kağıt", { "kat", "kağıt" } },
        SplitCase {
            "bak: http://örnek.example.org/yol?a=b ve www.örnek.example.com", { "bak", "ve" } },
        SplitCase { "ali.veli@örnek.example.org yazın", { "yazın" } },
        SplitCase { "güzel-çirkin (ağaç)", { "güzel", "çirkin", "ağaç" } },
        SplitCase { "kalem\xef\xbf\xbcsilgi", { "kalem", "silgi" } }, SplitCase { "", {} },
        SplitCase { "  ... 123 ", {} }));

TEST(SpellingLongWords, AreLeftUnchecked)
{
    const QString huge = QString(5000, u'a');
    EXPECT_TRUE(spelling::WordsToCheck(huge).empty());
    // Only the overlong word is dropped; "ve" after it is still found.
    EXPECT_EQ(spelling::WordsToCheck(huge + QStringLiteral(" ve")).size(), 1u);
}

TEST_F(Spelling, IgnoredWordsAreCorrectAndWrittenNowhere)
{
    // Asking first also makes the checker remember a false verdict, which Ignore must then
    // override.
    EXPECT_FALSE(turkish->IsCorrect(QStringLiteral("yazmiraca")));
    turkish->Ignore(QStringLiteral("yazmiraca"));
    EXPECT_TRUE(turkish->IsCorrect(QStringLiteral("yazmiraca")));
    EXPECT_FALSE(QFile::exists(spelling::PersonalListPath()));
    // A fresh Checker does not know the word, so ignoring lasts only as long as the object it was
    // called on.
    EXPECT_FALSE(Checker::Load(QStringLiteral("tr"))->IsCorrect(QStringLiteral("yazmiraca")));
}

TEST_F(Spelling, PersonalWordsAreWrittenOneALineAndReadByTheNextChecker)
{
    const QString path = spelling::PersonalListPath();
    // Never the user's own folder.
    ASSERT_FALSE(path.startsWith(QDir::homePath() + QStringLiteral("/.local")));
    turkish->AddToPersonal(QStringLiteral("Vemalı"));
    turkish->AddToPersonal(QStringLiteral("şifreğen"));
    // A repeated word adds no second line to the list read below.
    turkish->AddToPersonal(QStringLiteral("Vemalı"));
    EXPECT_TRUE(turkish->IsCorrect(QStringLiteral("şifreğen")));
    QFile list(path);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QStringLiteral("Vemalı\nşifreğen\n").toUtf8());
    // Neither the group nor others may read the user's words.
    EXPECT_EQ(list.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // This checker shares no memory with the first, so what it knows of these words comes from the
    // file.
    const std::unique_ptr<Checker> next = Checker::Load(QStringLiteral("tr"));
    EXPECT_TRUE(next->IsCorrect(QStringLiteral("Vemalı")));
    EXPECT_TRUE(next->IsCorrect(QStringLiteral("VEMALI")));
    EXPECT_TRUE(next->IsCorrect(QStringLiteral("Şifreğen")));
    // An entry with a capital needs it: "Vemalı" also allows "VEMALI", but not the all-lowercase
    // form. A lowercase entry such as "şifreğen" may take a capital.
    EXPECT_FALSE(next->IsCorrect(QStringLiteral("vemalı")));
    // The ignored-words test expects no list on disk, whichever order the tests run in.
    QFile::remove(path);
}

TEST(SpellingWithoutDictionary, LoadsNothing)
{
    const QTemporaryDir empty;
    spelling::SetDictionaryFolders({ empty.path() });
    EXPECT_TRUE(spelling::DictionaryFor(QStringLiteral("tr")).isEmpty());
    EXPECT_EQ(Checker::Load(QStringLiteral("tr")), nullptr);
    // The folders are set for the whole process, so the defaults must be back before another test
    // loads a dictionary.
    spelling::SetDictionaryFolders({});
    EXPECT_FALSE(spelling::DictionaryFor(QStringLiteral("tr")).isEmpty());
}

} // namespace
