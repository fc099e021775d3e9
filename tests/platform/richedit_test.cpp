/*
 * Exercises the rich text control through its own calls and through keys, drops and resizes, then
 * reads the outcome back from its line list, its text, its saved bytes or the QTextDocument behind
 * it. Small case structs feed the parameterised tests, so one body covers many inputs and a new
 * input needs a new case, not a new test. Round trips go through rtf::Read or a second control,
 * which makes the reader the measure of what was written or copied. The application clipboard is
 * shared by the tests that copy and paste, so each fills it before reading from it. Tests of
 * scrolling and layout size and show the control before they measure anything, because their
 * results depend on the viewport.
 */
#include "format_support.h"
#include "platform/background.h"
#include "platform/errors.h"
#include "platform/openfile.h"
#include "platform/richedit.h"
#include "platform/rtf/reader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>

#include <array>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

// YAZMIRA_FIXTURES has to expand to a string literal, since it is joined to the "/" at compile
// time.
QString Fixture(const char* name)
{
    return QStringLiteral(YAZMIRA_FIXTURES "/") + QString::fromUtf8(name);
}

// Goes through Count and Get as a caller would, so a count that is off by one shows up as a
// missing or extra entry in the returned list.
QStringList AllLines(const TRichEdit& edit)
{
    QStringList lines;
    for (int i = 0; i < edit.Lines().Count(); ++i)
        lines << edit.Lines().Get(i);
    return lines;
}

// The expected lines hold no break characters, and they leave out the empty line that follows a
// closing break.
struct CountCase {
    const char* name;
    QString text;
    QStringList lines;
};

class LinesOfParagraphs : public ::testing::TestWithParam<CountCase> { };

TEST_P(LinesOfParagraphs, CountAndGet)
{
    TRichEdit edit;
    // Without wrapping a line is a whole paragraph. With wrapping on, the 5000 character case
    // would be counted in display lines and its result would depend on the control's width.
    edit.SetWordWrap(false);
    edit.SetText(GetParam().text);
    EXPECT_EQ(edit.Lines().Count(), GetParam().lines.size());
    EXPECT_EQ(AllLines(edit), GetParam().lines);
}

// The rule behind the cases is that one empty line at the end is not counted. "a\n\n" makes the
// paragraphs "a", "" and "", and the last is dropped, which leaves two lines. A lone "\r" makes
// two empty paragraphs, which leaves one. The lambda supplies the test names, which must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(RichEdit, LinesOfParagraphs,
    ::testing::Values(CountCase { "Empty", QString(), {} },
        CountCase { "OneLine", QStringLiteral("a"), { QStringLiteral("a") } },
        CountCase { "ClosingBreakNotCounted", QStringLiteral("a\r\n"), { QStringLiteral("a") } },
        CountCase { "BlankLinesCount", QStringLiteral("a\r\n\r\nb"),
            { QStringLiteral("a"), QString(), QStringLiteral("b") } },
        CountCase { "OnlyTheLastEmptyLineIsDropped", QStringLiteral("a\n\n"),
            { QStringLiteral("a"), QString() } },
        CountCase { "LoneBreak", QStringLiteral("\r"), { QString() } },
        CountCase { "LongLineIsOneParagraph", QString(5000, u'x'), { QString(5000, u'x') } }),
    [](const auto& info) { return std::string(info.param.name); });

// The operation gets the control's own line list, so it changes the control and needs no return
// value.
struct EditCase {
    const char* name;
    QString before;
    std::function<void(TRichEditStrings&)> op;
    QString after; // Text(): CR LF between lines
};

class LinesEditing : public ::testing::TestWithParam<EditCase> { };

TEST_P(LinesEditing, ChangesTheText)
{
    // Editing by line index has to give the same text in both modes. The 600 pixels set below
    // leave room for these short texts on one display line each, so an index means the same line
    // with and without wrapping.
    for (const bool wrap : { false, true }) {
        TRichEdit edit;
        edit.resize(600, 300);
        edit.SetWordWrap(wrap);
        edit.SetText(GetParam().before);
        GetParam().op(edit.Lines());
        // The whole text is compared, not just the changed line, so a break lost or doubled next
        // to the edit is caught too.
        EXPECT_EQ(edit.Text(), GetParam().after) << "word wrap " << wrap;
    }
}

// Add fills the uncounted empty line at the end if there is one: "a\r\n" plus "x" gives "a\r\nx",
// not a blank line in between. With "a\n\n" the first blank line counts and stays, so the result
// is "a\r\n\r\nx". Deleting the last of several lines also takes the break before it, so "a\nb\nc"
// becomes "a\r\nb" with no break at the end.
INSTANTIATE_TEST_SUITE_P(RichEdit, LinesEditing,
    ::testing::Values(EditCase { "PutOnEmpty", QString(),
                          [](auto& l) { l.Put(0, QStringLiteral("x")); }, QStringLiteral("x") },
        EditCase { "PutReplacesOneLine", QStringLiteral("a\nb\nc"),
            [](auto& l) { l.Put(1, QStringLiteral("B")); }, QStringLiteral("a\r\nB\r\nc") },
        EditCase { "AddToEmpty", QString(), [](auto& l) { l.Add(QStringLiteral("x")); },
            QStringLiteral("x") },
        EditCase { "AddAfterTheLastLine", QStringLiteral("a"),
            [](auto& l) { l.Add(QStringLiteral("x")); }, QStringLiteral("a\r\nx") },
        EditCase { "AddIntoTheFinalEmptyLine", QStringLiteral("a\r\n"),
            [](auto& l) { l.Add(QStringLiteral("x")); }, QStringLiteral("a\r\nx") },
        EditCase { "AddKeepsBlankLines", QStringLiteral("a\n\n"),
            [](auto& l) { l.Add(QStringLiteral("x")); }, QStringLiteral("a\r\n\r\nx") },
        EditCase { "AddEmptyLines", QString(),
            [](auto& l) {
                // An added empty line must leave a break behind even in an empty control.
                // Otherwise the two empty lines would vanish and "x" would end up on the first
                // line instead of the third.
                l.Add(QString());
                l.Add(QString());
                l.Add(QStringLiteral("x"));
            },
            QStringLiteral("\r\n\r\nx") },
        EditCase { "DeleteFirst", QStringLiteral("şifre\na\n\nb"), [](auto& l) { l.Delete(0); },
            QStringLiteral("a\r\n\r\nb") },
        EditCase { "DeleteLast", QStringLiteral("a\nb\nc"), [](auto& l) { l.Delete(2); },
            QStringLiteral("a\r\nb") },
        EditCase {
            "DeleteOnlyLine", QStringLiteral("şifre"), [](auto& l) { l.Delete(0); }, QString() },
        EditCase { "DeleteOutOfRangeDoesNothing", QStringLiteral("a"), [](auto& l) { l.Delete(5); },
            QStringLiteral("a") },
        EditCase { "Clear", QStringLiteral("a\nb"), [](auto& l) { l.Clear(); }, QString() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEdit, WordWrapCountsDisplayLines)
{
    TRichEdit edit;
    // Narrow enough that the forty words below need several display lines. The control is shown
    // and exposed first so that the wrapping uses its real width.
    edit.resize(160, 300);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QString paragraph;
    for (int i = 0; i < 40; ++i)
        paragraph += QStringLiteral("kelime%1 ").arg(i);
    // Drops the space after the last word, so that the paragraph ends in a visible character and
    // the joined display lines can be compared with it exactly.
    paragraph = paragraph.trimmed();
    edit.SetText(paragraph + QStringLiteral("\nson\n"));

    edit.SetWordWrap(true);
    const int count = edit.Lines().Count();
    // At least three display lines of the long paragraph plus "son". The empty line after the
    // closing break is not counted in this mode either, which is why "son" stands at count - 1.
    ASSERT_GT(count, 3);
    EXPECT_EQ(edit.Lines().Get(count - 1), QStringLiteral("son"));
    QString joined;
    for (int i = 0; i < count - 1; ++i)
        joined += edit.Lines().Get(i);
    // Display lines keep the space at which they were wrapped, so joining them without a separator
    // restores the paragraph.
    EXPECT_EQ(joined, paragraph);

    // Switching modes changes how lines are counted and not the text: two paragraphs without
    // wrapping, and the earlier count again once wrapping is back.
    edit.SetWordWrap(false);
    EXPECT_EQ(AllLines(edit), (QStringList { paragraph, QStringLiteral("son") }));
    edit.SetWordWrap(true);
    EXPECT_EQ(edit.Lines().Count(), count);

    // A display line that is not the end of its paragraph goes without a break.
    const QString second = edit.Lines().Get(1);
    edit.Lines().Delete(1);
    EXPECT_EQ(edit.Text(),
        QString(paragraph).remove(edit.Lines().Get(0).size(), second.size())
            + QStringLiteral("\r\nson\r\n"));
}

// A lone CR, a CR LF pair and a lone LF are each one break on the way in, and each comes out as CR
// LF. The pair must not count as two, or "b" and "c" would have a blank line between them.
TEST(RichEdit, TextUsesCrLfAndLineBreaks)
{
    TRichEdit edit;
    edit.SetText(QStringLiteral("a\rb\r\nc\nd"));
    EXPECT_EQ(edit.Text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

// The bytes come from C string literals, so a case cannot hold a zero byte: the conversion stops
// at the first one.
struct LoadCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

class Loading : public ::testing::TestWithParam<LoadCase> { };

TEST_P(Loading, ReadsRtfOrPlainText)
{
    TRichEdit edit;
    edit.SetWordWrap(false);
    // QBuffer wants a pointer to an array it may write to, and the test parameter is const, hence
    // the copy. The buffer keeps pointing at it, so it has to outlive the load.
    QByteArray bytes = GetParam().bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    edit.Lines().LoadFromStream(buffer);
    EXPECT_EQ(AllLines(edit), GetParam().lines);
}

// The form is judged from the bytes. An opening brace alone is not RTF, so the JSON-like text
// keeps its braces. After the UTF-8 byte order mark, C5 9F and C4 B1 read as "ş" and "ı". FE, FD
// and D0 are not valid UTF-8 and read as "ş", "ı" and "Ğ" in Windows-1254.
INSTANTIATE_TEST_SUITE_P(RichEdit, Loading,
    ::testing::Values(
        LoadCase { "Rtf", "{\\rtf1 a\\par b}", { QStringLiteral("a"), QStringLiteral("b") } },
        LoadCase { "PlainBracesKept", "{ \"a\": 1 }", { QStringLiteral("{ \"a\": 1 }") } },
        LoadCase { "Utf8WithBom", "\xef\xbb\xbf\xc5\x9f\xc4\xb1", { QStringLiteral("şı") } },
        LoadCase {
            "Windows1254", "\xfe\xfd\r\n\xd0", { QStringLiteral("şı"), QStringLiteral("Ğ") } },
        LoadCase { "EveryLineEnd", "a\r\nb\rc\nd",
            { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                QStringLiteral("d") } },
        LoadCase { "Empty", "", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEdit, LoadsFixturesFromFiles)
{
    TRichEdit edit;
    edit.SetWordWrap(false);
    edit.Lines().LoadFromFile(Fixture("plain-utf8.txt"));
    EXPECT_EQ(AllLines(edit),
        (QStringList { QStringLiteral("Çalışkan öğrenci"), QStringLiteral("{ \"a\": 1 }"),
            QStringLiteral("son satır") }));
    // The same control is loaded again without being cleared, so each list also shows that a load
    // replaces the earlier text instead of adding to it.
    edit.Lines().LoadFromFile(Fixture("plain-cp1254.txt"));
    EXPECT_EQ(AllLines(edit),
        (QStringList { QStringLiteral("Çalışkan öğrenci"), QString(), QStringLiteral("ŞİĞ") }));
    edit.Lines().LoadFromFile(Fixture("richedit20.rtf"));
    EXPECT_EQ(AllLines(edit),
        (QStringList { QStringLiteral("Ünlü çiçek"), QString(), QStringLiteral("kalın ince"),
            QStringLiteral("α euro") }));
}

TEST(RichEdit, SaveAndLoadKeepTextAndAlignment)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("belge.txt"));
    TRichEdit edit;
    edit.SetText(QStringLiteral("sol\nortada\n\nsağ"));
    // Block 1 is "ortada". The cursor has no selection, so the alignment has to reach the whole
    // paragraph that holds the caret, and just that one.
    QTextCursor cursor(edit.document()->findBlockByNumber(1));
    edit.setTextCursor(cursor);
    edit.SetParagraphAlignment(Qt::AlignHCenter);
    // The name ends in .txt, yet RTF is written, as the check of the first bytes shows. Loading it
    // again therefore depends on the content and not on the extension.
    edit.Lines().SaveToFile(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("{\\rtf1\\ansi\\ansicpg1254"));

    TRichEdit back;
    back.Lines().LoadFromFile(path);
    // Comparing the text covers the blank third line as well, which is easily lost when paragraphs
    // are written out and read back.
    EXPECT_EQ(back.Text(), edit.Text());
    EXPECT_EQ(
        back.document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
        Qt::AlignHCenter);
}

// Messages show the path with the platform's own separators, so the expected text converts it in
// the same way.
TEST(RichEdit, FileErrorsNameTheFile)
{
    QTemporaryDir dir;
    TRichEdit edit;
    const QString missing = dir.filePath(QStringLiteral("yok.txt"));
    try {
        edit.Lines().LoadFromFile(missing);
        // FAIL returns from the test, so a load that does not throw ends here and the later checks
        // do not run.
        FAIL() << "no error";
    } catch (const YazmiraError& e) {
        EXPECT_EQ(
            e.message(), QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing));
    }
    // The folder "yok" does not exist, so the file cannot be created. Unlike the message for a
    // failed open, this one ends with the system's reason.
    const QString noFolder = dir.filePath(QStringLiteral("yok/belge.txt"));
    try {
        edit.Lines().SaveToFile(noFolder);
        FAIL() << "no error";
    } catch (const YazmiraError& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(noFolder)
                + QStringLiteral(": No such file or directory"));
    }
    // The path exists but is a directory, so a check for existence would not be enough to reject
    // it. Just the type of the error is tested here, not its words.
    EXPECT_THROW(edit.Lines().LoadFromFile(dir.path()), YazmiraError);
}

TEST(RichEdit, TypingSetsModified)
{
    TRichEdit edit;
    edit.show();
    EXPECT_FALSE(edit.Modified());
    QTest::keyClicks(&edit, QStringLiteral("su"));
    EXPECT_TRUE(edit.Modified());
    EXPECT_EQ(edit.Text(), QStringLiteral("su"));
    // Clearing the flag by hand is what a caller can do after a save. It has to hold until the
    // next change.
    edit.SetModified(false);
    EXPECT_FALSE(edit.Modified());
}

// Text typed at a paragraph's start looks like the paragraph's first
// character, wherever the reader's formats changed before it.
TEST(RichEdit, TypingAtAParagraphStartTakesItsFormat)
{
    TRichEdit edit;
    edit.show();
    // RTF gives font sizes in half points, so \fs40 is 20 points and \fs20 is 10. \plain drops the
    // bold before the second paragraph sets its own font and italics.
    edit.LoadBytes("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f0\\fs40\\b bir\\par "
                   "\\plain\\f1\\fs20\\i iki\\par}");
    // Types one character and returns its format. A cursor's charFormat describes the character
    // before it, so it has to stand at position + 1 to report on the "X" just typed.
    const auto typedAt = [&](int position) {
        edit.SetSelStart(position);
        QTest::keyClicks(&edit, QStringLiteral("X"));
        QTextCursor cursor(edit.document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    const QTextCharFormat first = typedAt(0);
    EXPECT_EQ(first.fontPointSize(), 20);
    EXPECT_EQ(first.fontWeight(), QFont::Bold);
    // The "X" already typed moved everything by one: X, b, i and r take positions 0 to 3 and the
    // break takes 4, so "iki" starts at 5. Without the first insertion it would start at 4.
    const QTextCharFormat second = typedAt(5);
    EXPECT_EQ(second.fontPointSize(), 10);
    EXPECT_TRUE(second.fontItalic());
    EXPECT_EQ(second.fontFamilies().toStringList(), QStringList { QStringLiteral("Courier New") });
    EXPECT_EQ(edit.Text(), QStringLiteral("Xbir\r\nXiki"));
}

TEST(RichEdit, SelectionAndClipboard)
{
    TRichEdit edit;
    edit.SetText(QStringLiteral("merhaba dünya"));
    // "merhaba " fills positions 0 to 7, so "dünya" starts at 8 and is 5 characters long. The
    // start is set before the length, since the selection extends from it.
    edit.SetSelStart(8);
    edit.SetSelLength(5);
    EXPECT_EQ(edit.SelStart(), 8);
    EXPECT_EQ(edit.SelLength(), 5);
    edit.CutToClipboard();
    EXPECT_EQ(edit.Text(), QStringLiteral("merhaba "));
    // The caret goes to the front so that the pasted word shows up in a new place, and a paste
    // that did nothing cannot pass for a correct one.
    edit.SetSelStart(0);
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), QStringLiteral("dünyamerhaba "));
    edit.SelectAll();
    EXPECT_EQ(edit.SelLength(), 13);
    // This deletes the selected text. It does not merely drop the selection, so after SelectAll
    // the control is empty.
    edit.ClearSelection();
    EXPECT_EQ(edit.Text(), QString());
}

TEST(RichEdit, SelAttributesApplyFontAndColourToTheSelection)
{
    TRichEdit edit;
    edit.SetText(QStringLiteral("düz kalın"));
    // Selects "kalın", positions 4 to 8. The space at 3 and the word before it must keep their
    // format.
    edit.SetSelStart(4);
    edit.SetSelLength(5);
    QFont font(QStringLiteral("Courier New"), 14);
    font.setBold(true);
    edit.SetSelAttributes(font, QColor(200, 0, 0));
    QTextCursor at(edit.document());
    // Reads the character at 5, inside the selection. Further down, position 2 reads the "ü" of
    // "düz", which lies outside it and must not have turned bold.
    at.setPosition(6);
    EXPECT_EQ(
        at.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(200, 0, 0));
    at.setPosition(2);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
}

// --- the clipboard -----------------------------------------------------------

// Bold Turkish text in Windows-1254, as a word processor puts it on the
// clipboard.
const QByteArray kTurkishRtf
    = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 "
      "Arial;}}\\f0\\fs24 d\\'fcz \\b kal\\'fdn \\'de\\'dd\\'d0\\b0\\par}";

struct PasteCase {
    const char* name;
    // A vector of pairs and not a map, so that a case can put a poorer form before a richer one
    // and show that the order does not decide.
    std::vector<std::pair<const char*, QByteArray>> forms; // MIME type, data
    QString text; // after the paste between "<" and ">"
    QString bold; // the pasted bold characters
    bool padRtf = false; // the RTF forms made larger than any document opened
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case runs through both the paste and the drop test with a fresh control, whose caret stands
// between "<" and ">". The two marks reveal text that lands in the wrong place as well as a stray
// break at either end.
class Pasting : public ::testing::TestWithParam<PasteCase> {
protected:
    void SetUp() override
    {
        edit.resize(400, 200);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        edit.SetText(QStringLiteral("<>"));
        edit.SetSelStart(1);
    }
    // The caller has to see to the ownership of the returned object: the clipboard takes it over
    // in the paste test, and a unique_ptr holds it in the drop test.
    QMimeData* Forms() const
    {
        auto* mime = new QMimeData;
        for (const auto& [type, data] : GetParam().forms) {
            QByteArray bytes = data;
            // The newlines go in before the last byte, the closing brace, so the data stays
            // well-formed RTF in which they mean nothing. The added bytes alone reach
            // kMaxDocumentBytes, so with the original bytes the form is over that size. The data
            // must not be empty, or the insert position would be -1.
            if (GetParam().padRtf && QByteArray(type).contains("rtf"))
                bytes.insert(bytes.size() - 1, QByteArray(kMaxDocumentBytes, '\n'));
            mime->setData(QString::fromLatin1(type), bytes);
        }
        return mime;
    }
    TRichEdit edit;
};

TEST_P(Pasting, TakesTheRichestFormItCanRead)
{
    QApplication::clipboard()->setMimeData(Forms());
    // Asked before pasting, since the control has to offer Paste even when RTF is the sole form on
    // the clipboard.
    EXPECT_TRUE(edit.canPaste());
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), GetParam().text);
    EXPECT_EQ(BoldText(*edit.document()), GetParam().bold);
}

// A drop reads the same forms, at the place it lands.
TEST_P(Pasting, DroppedTheSameWay)
{
    // Drag and drop events just point at the data, so it has to stay alive until the last of them
    // has been handled.
    const std::unique_ptr<QMimeData> mime(Forms());
    QTextCursor at(edit.document());
    at.setPosition(1);
    // cursorRect gives viewport coordinates, which are also what the events carry. Position 1 lies
    // between "<" and ">", where the drop is meant to land.
    const QPoint point = edit.cursorRect(at).center();
    // The events follow the order of a real drag: enter, move, drop. They go to the viewport
    // because that is the widget of a scroll area that receives them.
    QDragEnterEvent enter(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
    EXPECT_EQ(edit.Text(), GetParam().text);
    EXPECT_EQ(BoldText(*edit.document()), GetParam().bold);
}

// RTF comes before HTML, and HTML before plain text, in whatever order the forms are listed. Where
// two names both hold RTF, application/rtf is taken before text/richtext. RTF that is too large,
// does not begin as RTF or yields no text gives way to the next form. A closing \par adds no
// break, so "bir\par" pastes as "<bir>", while the \par between two paragraphs is kept.
INSTANTIATE_TEST_SUITE_P(RichEdit, Pasting,
    ::testing::Values(PasteCase { "OnlyRtf", { { "text/rtf", kTurkishRtf } },
                          QStringLiteral("<düz kalın ŞİĞ>"), QStringLiteral("kalın ŞİĞ") },
        PasteCase { "RtfUnderOtherNames",
            { { "application/rtf", "{\\rtf1 \\b bir\\b0\\par}" },
                { "text/richtext", "{\\rtf1 iki\\par}" } },
            QStringLiteral("<bir>"), QStringLiteral("bir") },
        PasteCase { "RichTextNamedRtf", { { "text/richtext", kTurkishRtf } },
            QStringLiteral("<düz kalın ŞİĞ>"), QStringLiteral("kalın ŞİĞ") },
        PasteCase { "OnlyHtml", { { "text/html", "<b>kal\xc4\xb1n</b> ince" } },
            QStringLiteral("<kalın ince>"), QStringLiteral("kalın") },
        PasteCase { "OnlyPlainText", { { "text/plain", "d\xc3\xbcz" } }, QStringLiteral("<düz>"),
            QString() },
        PasteCase { "RtfBeforeHtml",
            { { "text/html", "<i>html</i>" }, { "text/plain", "plain" },
                { "text/rtf", kTurkishRtf } },
            QStringLiteral("<düz kalın ŞİĞ>"), QStringLiteral("kalın ŞİĞ") },
        PasteCase { "OversizedRtfFallsBackToHtml",
            { { "text/rtf", "{\\rtf1 rtf}" }, { "text/html", "<b>html</b>" } },
            QStringLiteral("<html>"), QStringLiteral("html"), true },
        PasteCase { "NotRtfFallsBackToText",
            { { "text/rtf", "rtf de\xc4\x9fil" }, { "text/plain", "d\xc3\xbcz" } },
            QStringLiteral("<düz>"), QString() },
        PasteCase { "RtfWithoutTextFallsBack",
            { { "text/rtf", "{\\rtf1{\\pict 0102}}" }, { "text/plain", "resim" } },
            QStringLiteral("<resim>"), QString() },
        PasteCase { "ParagraphsKeepTheirBreaks",
            { { "text/rtf", "{\\rtf1 bir\\par \\b iki\\par}" } }, QStringLiteral("<bir\r\niki>"),
            QStringLiteral("iki") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEdit, PasteIsOneUndoStep)
{
    TRichEdit edit;
    edit.SetText(QStringLiteral("<seçili>"));
    // Selects "seçili", six characters from position 1, so the paste has to remove text as well as
    // insert it, and both must fall into the same undo step.
    edit.SetSelStart(1);
    edit.SetSelLength(6);
    auto* mime = new QMimeData;
    // Several formats and three paragraphs, so that an insertion made piece by piece without
    // grouping would leave more than one step to undo.
    mime->setData(QStringLiteral("text/rtf"),
        "{\\rtf1 bir \\b kal\\'fdn\\b0  \\i e\\'f0ik\\i0\\par iki\\par \\ul \\'fc\\'e7\\par}");
    QApplication::clipboard()->setMimeData(mime);
    edit.PasteFromClipboard();
    const QString pasted = QStringLiteral("<bir kalın eğik\r\niki\r\nüç>");
    ASSERT_EQ(edit.Text(), pasted);
    edit.undo();
    EXPECT_EQ(edit.Text(), QStringLiteral("<seçili>"));
    // After one undo nothing is left, which also shows that SetText itself is not on the undo
    // stack.
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    edit.redo();
    EXPECT_EQ(edit.Text(), pasted);
}

// Positions in the document, where a paragraph break counts as one character.
struct CopyCase {
    const char* name;
    int from;
    int length;
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

// A document with formats of every kind the RTF carries, some of its text
// in the editor's own font.
class Copying : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override
    {
        edit.setFont(QFont(QStringLiteral("DejaVu Serif"), 13));
        // "düz" starts at 0, "kalın" at 4, "eğik" at 10, "kırmızı" at 15, "çizgili" at 23 and
        // "son" at 31. The breaks stand at 14 and 30, and the text is 40 characters long. The
        // ranges below and the copy cases rely on these positions.
        edit.SetText(QStringLiteral("düz kalın eğik\nkırmızı çizgili\nson satır"));
        Format(4, 5, [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
        Format(10, 4, [](QTextCharFormat& f) { f.setFontItalic(true); });
        Format(15, 15, [](QTextCharFormat& f) {
            f.setForeground(QColor(200, 0, 0));
            f.setFontPointSize(18);
            f.setFontFamilies(QStringList { QStringLiteral("DejaVu Sans Mono") });
        });
        // Lies within the range formatted just before, so "çizgili" ends up with colour, size and
        // font together with underline and strikeout.
        Format(23, 7, [](QTextCharFormat& f) {
            f.setFontUnderline(true);
            f.setFontStrikeOut(true);
        });
    }
    void Format(int from, int length, const std::function<void(QTextCharFormat&)>& set)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(from);
        cursor.setPosition(from + length, QTextCursor::KeepAnchor);
        // Starts empty, so that it holds just the properties the callback sets. Merging then
        // leaves the others as they were, which is what lets two ranges overlap.
        QTextCharFormat format;
        set(format);
        cursor.mergeCharFormat(format);
    }
    TRichEdit edit;
};

TEST_P(Copying, OffersRtfThatReadsBackTheSame)
{
    const int from = GetParam().from;
    const int to = from + GetParam().length;
    edit.SetSelStart(from);
    edit.SetSelLength(GetParam().length);
    // Taken before the copy, as the reference for both round trips: through the reader directly,
    // and through a paste into another control.
    const QStringList copied = Runs(*edit.document(), from, to);
    edit.CopyToClipboard();

    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->formats().contains(QStringLiteral("text/rtf")))
        << mime->formats().join(u' ').toStdString();
    EXPECT_TRUE(mime->hasHtml());
    EXPECT_EQ(mime->text(), edit.textCursor().selection().toPlainText());
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(mime->data(QStringLiteral("text/rtf")), back));
    // Qt's characterCount includes the separator that closes the last paragraph, hence the minus
    // one.
    EXPECT_EQ(Runs(back, 0, back.characterCount() - 1), copied);

    // Pasted back, a paragraph copied whole comes with its break and no
    // other; a piece of one goes in inline.
    TRichEdit target;
    target.SetText(QStringLiteral("<>"));
    target.SetSelStart(1);
    target.PasteFromClipboard();
    // Qt gives paragraph breaks in selectedText as U+2029, while Text uses CR LF, so they are
    // converted before the two are compared.
    QString text = edit.textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    EXPECT_EQ(target.Text(), QLatin1Char('<') + text + QLatin1Char('>'));
    // The copied text starts at 1, after the "<". The target has its own default font, so the text
    // that carried just the source control's font has to bring it along.
    EXPECT_EQ(Runs(*target.document(), 1, 1 + GetParam().length), copied);
}

// The first case takes "z kalın" and so crosses into the bold word. The second is positions 15 to
// 30, a paragraph with its break. The third takes "eğik", the break and "kırmı": 4 + 1 + 5 = 10
// characters.
INSTANTIATE_TEST_SUITE_P(RichEdit, Copying,
    ::testing::Values(CopyCase { "InsideALine", 2, 7 },
        CopyCase { "WholeParagraphWithItsBreak", 15, 16 }, CopyCase { "AcrossParagraphs", 10, 10 },
        CopyCase { "Everything", 0, 40 }),
    [](const auto& info) { return std::string(info.param.name); });

// Whole paragraphs copied keep their alignment on the clipboard and where
// they are pasted; the paragraph pasted into keeps its own.
TEST(RichEdit, ParagraphAlignmentTravelsWithWholeParagraphs)
{
    TRichEdit edit;
    edit.LoadBytes("{\\rtf1 sol\\par\\qc orta\\par\\qr sa\\'f0\\par\\pard son\\par}");
    // "sol" and its break take positions 0 to 3. From 4 on come "orta" (4), a break (1), "sağ" (3)
    // and a break (1), nine in all.
    edit.SetSelStart(4);
    edit.SetSelLength(9); // "orta", "sağ" and their breaks
    edit.CopyToClipboard();
    // Describes each paragraph as its text, a bar and its alignment. Left is the fallback, so a
    // paragraph with no alignment set counts as left too.
    const auto paragraphs = [](const QTextDocument& doc) {
        QStringList out;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            out << block.text() + QLatin1Char('|')
                    + (align & Qt::AlignHCenter        ? QStringLiteral("center")
                            : align & Qt::AlignRight   ? QStringLiteral("right")
                            : align & Qt::AlignJustify ? QStringLiteral("justify")
                                                       : QStringLiteral("left"));
        }
        return out;
    };
    QTextDocument copied;
    ASSERT_TRUE(
        rtf::Read(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")), copied));
    // The copy ends in a break, so a third, empty paragraph follows when it is read on its own. It
    // is left-aligned and carries nothing over from "sağ".
    EXPECT_EQ(paragraphs(copied),
        (QStringList {
            QStringLiteral("orta|center"), QStringLiteral("sağ|right"), QStringLiteral("|left") }));

    // The target has "x" at 0, a break at 1 and "yy" at 2 and 3. Pasted at 2, both paragraphs
    // arrive whole and keep their alignment. Pasted at 3, "orta" joins the first "y" and takes
    // that paragraph's justification, "sağ" keeps its own, and the second "y" stays justified.
    const struct {
        int at;
        QStringList after;
    } cases[] = {
        { 2,
            { QStringLiteral("x|left"), QStringLiteral("orta|center"), QStringLiteral("sağ|right"),
                QStringLiteral("yy|justify") } },
        { 3,
            { QStringLiteral("x|left"), QStringLiteral("yorta|justify"),
                QStringLiteral("sağ|right"), QStringLiteral("y|justify") } },
    };
    for (const auto& c : cases) {
        TRichEdit target;
        target.LoadBytes("{\\rtf1 x\\par\\qj yy\\par}");
        target.SetSelStart(c.at);
        target.PasteFromClipboard();
        EXPECT_EQ(paragraphs(*target.document()), c.after) << "pasted at " << c.at;
    }
}

// A document taller than Qt's layout handles without a page height (INT_MAX/256
// pixels): thousands of paragraphs in the largest font. It lays out whole,
// in either wrap mode, instead of hanging.
TEST(RichEdit, VeryTallDocumentLaysOut)
{
    QByteArray rtf = "{\\rtf1\\fs32767 ";
    for (int i = 0; i < 5000; ++i)
        rtf += "x\\par ";
    rtf += "}";
    TRichEdit edit;
    edit.resize(560, 380);
    edit.show();
    edit.LoadBytes(rtf);
    // Wrapping is switched while the document is in place, so the second round covers a fresh
    // layout of the same text and not just the one made on loading.
    for (const bool wrap : { true, false }) {
        edit.SetWordWrap(wrap);
        const QSizeF size = edit.document()->documentLayout()->documentSize();
        // More than 8 190 000 pixels for the 5000 paragraphs together. A layout that stopped early
        // or let the height overflow would fall short of it.
        EXPECT_GT(size.height(), 5000 * 1638.0) << wrap;
        EXPECT_EQ(edit.Lines().Count(), 5000) << wrap;
    }
}

// A line with no break opportunity for thousands of characters is broken
// anywhere (linear), other text at word boundaries; a long run typed or
// pasted later switches too. The text itself never changes.
TEST(RichEdit, LongRunsAreBrokenAnywhere)
{
    TRichEdit edit;
    edit.resize(560, 380);
    edit.show();
    edit.SetWordWrap(true);
    edit.SetText(QStringLiteral("kısa sözcükler ") + QString(3000, u'a'));
    // The short words in front do not prevent the switch: one long run is enough to change the
    // mode for the whole document.
    EXPECT_EQ(edit.wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(edit.Text(), QStringLiteral("kısa sözcükler ") + QString(3000, u'a'));
    EXPECT_GT(edit.Lines().Count(), 5);

    // New text is judged afresh, so an earlier long run must not leave the control in the linear
    // mode.
    edit.SetText(QStringLiteral("olağan bir metin"));
    EXPECT_EQ(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    // Inserted through a cursor on the document and not through a call of the control, so the
    // control has to notice the change by itself.
    end.insertText(QString(2500, u'b'));
    EXPECT_EQ(edit.wordWrapMode(), QTextOption::WrapAnywhere);
}

// A large file is read on a worker thread: the event loop (and so painting)
// goes on meanwhile, and the document is the one the reader makes.
TEST(RichEdit, LargeLoadKeepsTheEventLoopRunning)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    // Grows the text to at least 2 MiB, enough for the reading to go to a worker thread and last
    // longer than a tick of the timer.
    while (rtf.size() < (2 << 20))
        rtf += "\\b kal\\'fdn\\b0  d\\'fcz metin\\par ";
    rtf += "}";
    TRichEdit edit;
    edit.show();
    int ticksWhileReading = 0;
    QTimer timer;
    timer.setInterval(1);
    // The timer belongs to this thread, so it can fire during LoadBytes just when events are being
    // handled there. Ticks at other times are left out by the check of BusyInBackground.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        if (BusyInBackground())
            ++ticksWhileReading;
    });
    timer.start();
    edit.LoadBytes(rtf);
    timer.stop();
    EXPECT_GT(ticksWhileReading, 0);
    // LoadBytes returns when the document is in place, so nothing may still be running and the
    // checks below need no waiting.
    EXPECT_FALSE(BusyInBackground());
    // A document built on another thread belongs to that thread until it is moved. Qt does not
    // allow a parent and child on different threads, so the move has to come before the control
    // can become its parent.
    EXPECT_EQ(edit.document()->thread(), edit.thread());
    EXPECT_EQ(edit.document()->parent(), &edit);

    QTextDocument direct;
    // The same bytes read on this thread give the text to compare with, so a difference can come
    // just from the way through the worker.
    ASSERT_TRUE(rtf::Read(rtf, direct));
    EXPECT_EQ(edit.toPlainText(), direct.toPlainText());
    EXPECT_TRUE(
        edit.document()->begin().begin().fragment().charFormat().fontWeight() == QFont::Bold);
}

// Each load or SetText puts a fresh document in place; the one it replaces
// must go, or every save in the old protected form would keep a copy of the
// whole text alive until the window closes.
TEST(RichEdit, ReplacedDocumentsAreFreed)
{
    TRichEdit edit;
    TRichEdit scratch;
    QList<QPointer<QTextDocument>> replaced;
    // Notes the current document before the step replaces it. A QPointer turns null when its
    // object is deleted, so it can be asked later without touching freed memory.
    const auto replace = [&](const std::function<void()>& step) {
        replaced << edit.document();
        step();
    };
    replace([&] { edit.LoadBytes("{\\rtf1 bir}"); });
    replace([&] { edit.SetText(QStringLiteral("iki")); });
    // Built on a worker thread.
    replace([&] { edit.LoadBytes(QByteArray("bir satır\n").repeated(100'000)); });
    scratch.LoadBytes("{\\rtf1 \\b kal\\'fdn}");
    const QPointer<QTextDocument> adopted = scratch.document();
    // The document itself changes hands and is not copied, as the comparison with the adopted
    // pointer below shows. Its previous owner must therefore not delete it.
    replace([&] { edit.AdoptDocument(scratch); });
    for (const auto& doc : replaced)
        EXPECT_TRUE(doc.isNull());
    ASSERT_FALSE(adopted.isNull());
    EXPECT_EQ(edit.document(), adopted.data());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("kalın"));
    // One document as a direct child means that no replaced one is still waiting under the
    // control. The control that gave its document away must have one as well, since a text edit
    // cannot be without.
    EXPECT_EQ(edit.findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(scratch.findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly).size(), 1);
}

// What a file holds that is not shown stays with its document however the
// control comes to show it, and goes when other text takes its place.
struct KeptCase {
    const char* name;
    // Each case brings the same bytes into the control by a different route. When it returns, the
    // control must show them and own all it needs, since any helper control is already destroyed.
    std::function<void(TRichEdit& edit, const QByteArray& bytes)> load;
};

class KeptWithTheDocument : public ::testing::TestWithParam<KeptCase> { };

TEST_P(KeptWithTheDocument, IsSavedAgain)
{
    // The two groups are kept in variables because the saved bytes must contain them unchanged,
    // byte for byte.
    const QByteArray header = "{\\header \\pard ust\\par}";
    const QByteArray footnote = "{\\footnote dip}";
    const QByteArray bytes = "{\\rtf1\\paperw11906" + header + "a" + footnote + "b\\par "
        + QByteArray(600'000, 'x') + "}";
    TRichEdit edit;
    GetParam().load(edit, bytes);
    EXPECT_EQ(edit.NotKept(), QStringList { QStringLiteral("sayfa düzeni") });
    // An ordinary edit in front of everything. It has to be saved along with the kept groups and
    // must not push the footnote out of its place between "a" and "b".
    QTextCursor start(edit.document());
    start.insertText(QStringLiteral("yeni "));
    const QByteArray saved = edit.SaveBytes();
    EXPECT_TRUE(saved.contains(header)) << saved.left(300).toStdString();
    EXPECT_TRUE(saved.contains("yeni ")) << saved.left(300).toStdString();
    EXPECT_TRUE(saved.contains("a" + footnote + "b")) << saved.left(300).toStdString();

    // The kept header belongs to the replaced document, so it must not turn up in a file saved
    // from the new text.
    edit.SetText(QStringLiteral("başka"));
    EXPECT_TRUE(edit.NotKept().isEmpty());
    EXPECT_FALSE(edit.SaveBytes().contains("header"));
}

// ReadAside reads the bytes without showing them, and AdoptDocument then brings the result into
// view. In the last case a control adopts from itself, so source and target being the same object
// has to work too.
INSTANTIATE_TEST_SUITE_P(RichEdit, KeptWithTheDocument,
    ::testing::Values(KeptCase { "Loaded",
                          [](TRichEdit& edit, const QByteArray& bytes) { edit.LoadBytes(bytes); } },
        KeptCase { "ReadAsideAndAdopted",
            [](TRichEdit& edit, const QByteArray& bytes) {
                TRichEdit scratch;
                scratch.ReadAside(bytes);
                edit.AdoptDocument(scratch);
            } },
        KeptCase { "ShownElsewhereAndAdopted",
            [](TRichEdit& edit, const QByteArray& bytes) {
                TRichEdit other;
                other.LoadBytes(bytes);
                edit.AdoptDocument(other);
            } },
        KeptCase { "ReadAsideHere",
            [](TRichEdit& edit, const QByteArray& bytes) {
                edit.ReadAside(bytes);
                edit.AdoptDocument(edit);
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// A kept group shows as a small mark and goes as one character; hidden text
// takes no room.
TEST(RichEdit, KeptGroupsShowAsOneCharacter)
{
    TRichEdit edit;
    edit.resize(400, 200);
    // Six characters result: "a" at 0, the footnote at 1, "b" at 2, the hidden group at 3, "c" at
    // 4 and the object at 5. The widths below are read at these positions.
    edit.LoadBytes("{\\rtf1 a{\\footnote dip}b{\\v gizli}c{\\object nesne}}");
    const QTextBlock block = edit.document()->begin();
    edit.document()->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineAt(0);
    const auto width = [&](int at) { return line.cursorToX(at + 1) - line.cursorToX(at); };
    EXPECT_GT(width(1), width(0)) << "the footnote's mark is wider than a letter";
    EXPECT_EQ(width(3), 0) << "hidden text";
    EXPECT_GT(width(5), width(0)) << "the object's mark";

    QTextCursor cursor(edit.document());
    cursor.setPosition(1);
    // One deletion removes the whole footnote from the saved file. The other two groups have to
    // come out as they were read, although the positions after it have moved.
    cursor.deleteChar();
    const QByteArray saved = edit.SaveBytes();
    EXPECT_FALSE(saved.contains("footnote"));
    EXPECT_TRUE(saved.contains("{\\v gizli}"));
    EXPECT_TRUE(saved.contains("{\\object nesne}"));
}

// --- the view across resizes ---------------------------------------------------

// Paragraphs that wrap into several lines at any of the widths below.
QString WrappedParagraphs(int count)
{
    // Each paragraph ends in a break, so an empty one follows the last. Moving the caret to the
    // end puts it there.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Paragraf %1: bir iki üç dört beş altı yedi sekiz dokuz on, "
                               "on bir on iki on üç on dört on beş on altı.\n")
                    .arg(i);
    return text;
}

bool CaretInView(const TRichEdit& edit)
{
    const QRect caret = edit.cursorRect();
    // The whole caret has to be visible, not just a part. The comparison is strict because the
    // bottom of a QRect is its last row of pixels, which is height - 1 at most.
    return caret.top() >= 0 && caret.bottom() < edit.viewport()->height();
}

// Where the character at `position` stands in the view, in viewport pixels.
int ViewY(const TRichEdit& edit, int position)
{
    // A separate cursor, so that measuring moves neither the caret nor the view.
    QTextCursor at(edit.document());
    at.setPosition(position);
    return edit.cursorRect(at).top();
}

// Where the view stands before the resize. With the first two the caret is visible and must stay
// so. With the last it is out of view and the top line counts.
enum class Caret { AtTheEnd, InTheMiddle, ScrolledAway };

struct ResizeCase {
    const char* name;
    Caret caret;
    QSize from;
    QSize to;
};

class ViewOnResize : public ::testing::TestWithParam<ResizeCase> { };

// A caret in view stays in view when the text rewraps; otherwise the line at
// the top stays at the top.
TEST_P(ViewOnResize, KeepsTheCaretOrTheTopLine)
{
    const ResizeCase& c = GetParam();
    TRichEdit edit;
    edit.SetWordWrap(true);
    edit.resize(c.from);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetText(WrappedParagraphs(2000));
    QScrollBar* bar = edit.verticalScrollBar();
    switch (c.caret) {
    case Caret::AtTheEnd:
        edit.moveCursor(QTextCursor::End);
        break;
    case Caret::InTheMiddle:
        edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(1000)));
        // cursorRect is relative to the viewport, so adding the scroll value turns it into a
        // height in the document. With a value of 500, a caret at 250 and a viewport of 300, the
        // new value is 600 and the caret moves to 150, the middle.
        bar->setValue(bar->value() + edit.cursorRect().top() - edit.viewport()->height() / 2);
        break;
    case Caret::ScrolledAway:
        // The caret stays where SetText left it, at the start of the text, while the view goes to
        // the middle.
        bar->setValue(bar->maximum() / 2);
        break;
    }
    // Checks the starting state, since a caret on the wrong side of the view would make the result
    // below mean nothing.
    ASSERT_EQ(CaretInView(edit), c.caret != Caret::ScrolledAway);
    // Remembered as a position in the text and not as a scroll value: after rewrapping the same
    // value shows different text.
    const int top = edit.cursorForPosition(QPoint(0, 0)).position();
    const int topY = ViewY(edit, top);

    edit.resize(c.to);
    if (c.caret == Caret::ScrolledAway) {
        // One pixel of tolerance allows for rounding. The character may now stand in the middle of
        // a line, but that line has to be where the old one was.
        EXPECT_NEAR(ViewY(edit, top), topY, 1);
        EXPECT_FALSE(CaretInView(edit));
    } else {
        EXPECT_TRUE(CaretInView(edit));
    }
}

// In the case with the shorter height the width stays the same, so nothing rewraps, and the caret
// at the bottom would be cut off if the control reacted to changes of width alone.
INSTANTIATE_TEST_SUITE_P(RichEdit, ViewOnResize,
    ::testing::Values(
        ResizeCase { "NarrowerCaretAtTheEnd", Caret::AtTheEnd, { 600, 300 }, { 300, 300 } },
        ResizeCase { "WiderCaretAtTheEnd", Caret::AtTheEnd, { 300, 300 }, { 600, 400 } },
        ResizeCase { "NarrowerCaretInTheMiddle", Caret::InTheMiddle, { 600, 300 }, { 300, 300 } },
        ResizeCase { "WiderCaretInTheMiddle", Caret::InTheMiddle, { 300, 300 }, { 600, 300 } },
        ResizeCase { "ShorterCaretAtTheBottom", Caret::AtTheEnd, { 300, 300 }, { 300, 120 } },
        ResizeCase { "NarrowerScrolledAway", Caret::ScrolledAway, { 600, 300 }, { 300, 300 } },
        ResizeCase { "WiderScrolledAway", Caret::ScrolledAway, { 300, 300 }, { 600, 300 } }),
    [](const auto& info) { return std::string(info.param.name); });

bool LaidOut(const QTextBlock& block)
{
    // Qt gives a block its lines when it lays it out, so a block without any has not been reached
    // yet.
    return block.layout() != nullptr && block.layout()->lineCount() > 0;
}

// A huge document is not laid out whole within the resize: the rest follows
// a slice per turn of the event loop, and the caret comes back into view
// once the text above it is laid out. Scrolling meanwhile wins.
TEST(RichEdit, HugeDocumentRewrapsWithoutFreezing)
{
    TRichEdit edit;
    edit.SetWordWrap(true);
    edit.resize(600, 300);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetText(WrappedParagraphs(25000));
    edit.moveCursor(QTextCursor::End);
    ASSERT_TRUE(CaretInView(edit));

    edit.resize(300, 300);
    // Read straight after the resize, with no events handled in between. A last block already laid
    // out would mean that the resize had done all the work itself.
    EXPECT_FALSE(LaidOut(edit.document()->lastBlock()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return CaretInView(edit); }, 60000));

    edit.resize(600, 300);
    // The caret is still at the end, so the control has a reason to scroll down. The slider action
    // stands for the user's scrolling, which has to take priority.
    edit.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LaidOut(edit.document()->lastBlock()); }, 60000));
    // Gives a late scroll to the caret time to happen, so that it would be seen in the next check.
    QTest::qWait(50);
    EXPECT_EQ(edit.verticalScrollBar()->value(), 0);
}

// The first block from the top that is not laid out yet (Qt lays out in order).
int LaidOutBlocks(const QTextDocument& doc)
{
    int count = 0;
    for (QTextBlock block = doc.begin(); block.isValid() && LaidOut(block); block = block.next())
        ++count;
    return count;
}

// The caret blinks on a timer of the text control, and the control asks
// whether it is in view first: that question lays out nothing more of a
// document being laid out after it opened, in view or not.
TEST(RichEdit, CaretBlinkLaysOutNothingMore)
{
    TRichEdit edit;
    edit.SetWordWrap(true);
    edit.resize(560, 380);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetText(WrappedParagraphs(25000));
    QCoreApplication::processEvents();
    // The class is private to Qt and has no public header, so it is found among the children by
    // its name.
    QObject* control = nullptr;
    for (QObject* child : edit.children()) {
        if (child->inherits("QWidgetTextControl"))
            control = child;
    }
    ASSERT_NE(control, nullptr);
    const QTextDocument& doc = *edit.document();
    const int before = LaidOutBlocks(doc);
    // Much of the document must still be waiting. If it were already laid out, the count could not
    // grow and the test would pass without showing anything.
    ASSERT_LT(before, doc.blockCount() / 2);
    ASSERT_TRUE(CaretInView(edit));

    // The event is made by hand and sent straight to the control, so the test need not wait for a
    // real blink, during which the layout would move on. No event loop turn comes between the two
    // counts.
    QTimerEvent blink(std::numeric_limits<int>::max());
    QCoreApplication::sendEvent(control, &blink);
    EXPECT_EQ(LaidOutBlocks(doc), before);
}

// Qt lays a document out after it opens in steps that grow to 200 000
// characters a turn of the event loop, a great many rows of a long table: the
// control lays it out in slices of a few milliseconds instead, a piece or two
// of the table a turn, and the scroll range grows as it goes.
TEST(RichEdit, LongTableIsLaidOutAFewPiecesATurn)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int r = 0; r < 6000; ++r)
        rtf += "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a" + QByteArray::number(r)
            + "\\cell b\\cell\\row\n";
    TRichEdit edit;
    edit.resize(560, 380);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.LoadBytes(rtf + "\\pard son}");
    const QTextDocument& doc = *edit.document();
    QList<const QTextTable*> pieces;
    // A long table arrives as several QTextTable pieces. The text holds no other kind of frame, so
    // each cast gives a table, which the code below relies on.
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        pieces << qobject_cast<const QTextTable*>(frame);
    ASSERT_GT(pieces.size(), 40);
    // A piece counts as finished when the block at its last position has lines, since the layout
    // goes from top to bottom.
    const auto laidOut = [&] {
        return std::count_if(pieces.cbegin(), pieces.cend(),
            [&](const QTextTable* piece) { return LaidOut(doc.findBlock(piece->lastPosition())); });
    };
    int turns = 0;
    int rangeGrew = 0;
    auto before = laidOut();
    // The limit on turns ends the loop if the layout stalls, and the check after it then reports
    // the failure instead of letting the test hang.
    while (!LaidOut(doc.lastBlock()) && turns < 100000) {
        const int range = edit.verticalScrollBar()->maximum();
        QCoreApplication::processEvents();
        ++turns;
        const auto now = laidOut();
        // Eight leaves room above the piece or two expected per turn, while a step of 200 000
        // characters would cover far more of these short rows.
        EXPECT_LE(now - before, 8) << "at piece " << before;
        before = now;
        rangeGrew += edit.verticalScrollBar()->maximum() > range ? 1 : 0;
    }
    EXPECT_TRUE(LaidOut(doc.lastBlock()));
    // The range has to grow on at least two separate turns, which tells gradual growth from a
    // single jump at the end.
    EXPECT_GT(rangeGrew, 1);
}

struct JoinCase {
    const char* name;
    Qt::Key key;
    // piece, row, column; the caret at the cell's end, or its start for Left
    std::array<int, 3> from;
    std::array<int, 3> to;
};

class TableJoin : public ::testing::TestWithParam<JoinCase> { };

// The paragraph between two pieces of a long table is not the document's:
// keys that move the caret across the join go from row to row, and what is
// typed then goes into the cell.
TEST_P(TableJoin, CaretStepsOverIt)
{
    const JoinCase& c = GetParam();
    QByteArray rtf = "{\\rtf1\\ansi ";
    // Ten rows more than one piece holds, so the table falls into two pieces with one join between
    // them.
    for (int r = 0; r < rtf::kTablePieceRows + 10; ++r)
        rtf += "\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl a\\cell b\\cell "
               "c\\cell\\row\n";
    TRichEdit edit;
    edit.resize(560, 380);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.LoadBytes(rtf + "\\pard son}");
    QList<QTextTable*> pieces;
    for (QTextFrame* frame : edit.document()->rootFrame()->childFrames())
        pieces << qobject_cast<QTextTable*>(frame);
    ASSERT_EQ(pieces.size(), 2);
    // A negative row stands for the last row of the piece, so the cases need not know how many
    // rows a piece has.
    const auto cellAt = [&](const std::array<int, 3>& at) {
        return pieces[at[0]]->cellAt(at[1] < 0 ? pieces[at[0]]->rows() - 1 : at[1], at[2]);
    };
    QTextCursor start(edit.document());
    const QTextTableCell from = cellAt(c.from);
    // Left has to start at the front of the cell and Right at its end. Otherwise the key would
    // just move within the cell's text and not reach the join.
    start.setPosition(c.key == Qt::Key_Left ? from.firstPosition() : from.lastPosition());
    edit.setTextCursor(start);

    QTest::keyClick(&edit, c.key);
    // Typing shows where the caret really is: a caret resting on the paragraph between the pieces
    // would put the "x" there.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    const QTextCursor caret = edit.textCursor();
    ASSERT_EQ(caret.currentTable(), pieces[c.to[0]]);
    const QTextTableCell to = cellAt(c.to);
    EXPECT_EQ(pieces[c.to[0]]->cellAt(caret.position()).row(), to.row());
    EXPECT_EQ(pieces[c.to[0]]->cellAt(caret.position()).column(), to.column());
    // The position before the second piece belongs to the paragraph at the join. A length of 1 is
    // its separator alone, so nothing was typed into it.
    EXPECT_EQ(edit.document()->findBlock(pieces[1]->firstPosition() - 1).length(), 1);
}

// Up and Down keep the column. Right from the last column goes to column 0 of the next row, and
// Left from column 0 goes to the last column, 2, of the row before, as within a single table.
INSTANTIATE_TEST_SUITE_P(RichEdit, TableJoin,
    ::testing::Values(JoinCase { "Down", Qt::Key_Down, { 0, -1, 1 }, { 1, 0, 1 } },
        JoinCase { "Up", Qt::Key_Up, { 1, 0, 2 }, { 0, -1, 2 } },
        JoinCase { "RightFromTheLastCell", Qt::Key_Right, { 0, -1, 2 }, { 1, 0, 0 } },
        JoinCase { "LeftFromTheFirstCell", Qt::Key_Left, { 1, 0, 0 }, { 0, -1, 2 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEdit, ScrollBarsFollowTheStyle)
{
    TRichEdit edit;
    // Just the chosen bar is shown, and it stays visible even when there is nothing to scroll. The
    // other one is off altogether, not shown on demand.
    edit.SetScrollBars(TRichEdit::ScrollStyle::Vertical);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    edit.SetScrollBars(TRichEdit::ScrollStyle::Both);
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

} // namespace
