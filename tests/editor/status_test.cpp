/*
 * Drives the program's real windows and checks the status bar, the modified mark and zooming by
 * what they show. A fixture builds a fresh Program with scripted dialogs; a test then acts through
 * menu items, keys, the wheel or the editor's own setters and reads back labels, titles, sizes or
 * saved bytes. Status text is compared through Shows, which polls while the event loop runs, and
 * Settle gives pending work a short turn before measurements. An answer for a dialog has to be
 * queued before the menu item that asks for it is triggered.
 */
#include "editor/save_support.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The condition is tried before the clock is read, so it is tried at least once even with a
// timeout of 0. qWait runs the event loop between tries; a plain sleep would hold back the very
// updates being waited for.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// What the status bar shows, its four fields apart by "|".
QString Shown(const TFrameForm& frame)
{
    // An empty field still leaves its separators, so a bar with nothing in it reads "|||".
    return QStringList { frame.StatusPlace->text(), frame.StatusCounts->text(),
        frame.StatusModified->text(), frame.StatusZoom->text() }
        .join(QLatin1Char('|'));
}

::testing::AssertionResult Shows(const TFrameForm& frame, const QString& expected)
{
    // The labels are read afresh on every try and again for the failure message, which therefore
    // tells the text as it is after the timeout.
    if (Eventually([&] { return Shown(frame) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "it shows \"" << Shown(frame).toStdString()
                                         << "\", not \"" << expected.toStdString() << '"';
}

class Status : public ::testing::Test {
protected:
    // Declared before the program and so destroyed after it: the windows are gone by the time the
    // directory and its files are removed.
    QTemporaryDir dir;
    Program p;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

// --- the status bar --------------------------------------------------------------

struct StatusCase {
    // Becomes part of the test's name, for which GoogleTest takes only letters, digits and
    // underscores; it must also be unique among the cases.
    const char* name;
    const char16_t* text;
    bool wrap;
    int caret; // -1: the end
    const char16_t* shown;
};

class StatusBar : public Status, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(StatusBar, ShowsTheCaretAndTheCounts)
{
    const StatusCase& c = GetParam();
    TEditForm* editor = p.frame.NewEditor();
    // The item toggles and a new editor starts wrapped, so one trigger turns wrapping off.
    if (!c.wrap)
        editor->Wordwrap1->trigger();
    editor->Editor->SetText(QString::fromUtf16(c.text));
    editor->Editor->SetModified(false);
    // characterCount() includes the final paragraph's end, so it is one past the last caret
    // position: 8 for "merhaba", whose end is 7. The expected column 8 holds only if the caret
    // lands at the end of the text.
    editor->Editor->SetSelStart(
        c.caret < 0 ? editor->Editor->document()->characterCount() : c.caret);
    EXPECT_TRUE(Shows(p.frame, QString::fromUtf16(c.shown)));
}

// Columns and lines count from 1, and paragraph breaks are not counted as characters. In
// SeveralParagraphs the third paragraph starts at position 7 + 1 + 2 + 1 = 11, so caret 13 is
// column 3, and the count is 7 + 2 + 13 = 22. Either kind of apostrophe leaves its word a single
// one.
INSTANTIATE_TEST_SUITE_P(Status, StatusBar,
    ::testing::Values(
        StatusCase { "Empty", u"", true, 0, u"Satır 1, Sütun 1|0 sözcük, 0 karakter||%100" },
        StatusCase {
            "OneWord", u"merhaba", true, -1, u"Satır 1, Sütun 8|1 sözcük, 7 karakter||%100" },
        StatusCase { "TurkishApostrophes", u"Ali'nin ve Ayşe’nin kitapları", true, 4,
            u"Satır 1, Sütun 5|4 sözcük, 29 karakter||%100" },
        StatusCase { "SeveralParagraphs", u"bir iki\nüç\ndört beş altı", true, 13,
            u"Satır 3, Sütun 3|6 sözcük, 22 karakter||%100" },
        StatusCase { "UnwrappedParagraphs", u"bir\n\nüç dört", false, -1,
            u"Satır 3, Sütun 8|3 sözcük, 10 karakter||%100" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Status, ThousandsAreGroupedAndAWrappedLineCountsAsShown)
{
    TEditForm* editor = p.frame.NewEditor();
    // 1234 times 7 characters less the trimmed last space is 8637, which is also the caret
    // position at the end.
    editor->Editor->SetText(QStringLiteral("kelime ").repeated(1234).trimmed());
    editor->Editor->SetSelStart(0);
    EXPECT_TRUE(
        Shows(p.frame, QStringLiteral("Satır 1, Sütun 1|1.234 sözcük, 8.637 karakter||%100")));

    // The end of the paragraph is on its last display line while word wrap
    // is on, on its only line when it is off.
    editor->Editor->SetSelStart(8637);
    const int lines = editor->Editor->Lines().Count();
    // With only a line or so, the wrapped and unwrapped expectations would hardly differ and the
    // test would prove nothing.
    ASSERT_GT(lines, 10);
    const QTextBlock block = editor->Editor->document()->begin();
    // The text is a single block starting at 0, so textStart() is a document position as well. If
    // the last line started at 8600, the column would be 8637 - 8600 + 1 = 38.
    const int column = 8637 - block.layout()->lineAt(lines - 1).textStart() + 1;
    // The line and column go in without a thousands separator, so this expectation fits only while
    // both stay below 1.000.
    EXPECT_TRUE(Shows(p.frame,
        QStringLiteral("Satır %1, Sütun %2|1.234 sözcük, 8.637 karakter||%100")
            .arg(lines)
            .arg(column)));
    editor->Wordwrap1->trigger();
    EXPECT_TRUE(
        Shows(p.frame, QStringLiteral("Satır 1, Sütun 8.638|1.234 sözcük, 8.637 karakter||%100")));
}

TEST_F(Status, TheLineFollowsTheZoomedLayout)
{
    // Large enough to be laid out anew over many turns of the event loop.
    TEditForm* editor = p.frame.NewEditor();
    QString text = (QStringLiteral("kelime ").repeated(100) + QLatin1Char('\n')).repeated(3000);
    // Without its last line break the text ends in a full paragraph, not an empty one, so the
    // caret at the end stands on a line of words.
    text.chop(1);
    editor->Editor->SetText(text);
    editor->Editor->SetSelStart(int(text.size()));
    // Both sides are live: the label and the line count at the moment of the call. The count is
    // formatted in the Turkish locale because the bar groups thousands with a dot.
    const auto atLastLine = [&] {
        return p.frame.StatusPlace->text().startsWith(
            QStringLiteral("Satır %1,")
                .arg(QLocale(QLocale::Turkish).toString(editor->Editor->Lines().Count())));
    };
    // Label and count can agree on a smaller number while the layout is still under way, so the
    // condition alone does not show that it is finished. The wait gives it time before `lines` is
    // taken as the reference.
    QTest::qWait(1000);
    ASSERT_TRUE(Eventually(atLastLine)) << p.frame.StatusPlace->text().toStdString();
    const int lines = editor->Editor->Lines().Count();

    // No key is pressed while the text is laid out anew: the place follows it.
    editor->Editor->SetZoom(200);
    // The same wait as before the zoom: the label may match a count that is still growing.
    QTest::qWait(2000);
    EXPECT_GT(editor->Editor->Lines().Count(), lines);
    EXPECT_TRUE(Eventually(atLastLine)) << p.frame.StatusPlace->text().toStdString();
}

TEST_F(Status, ModifiedWhileChangedAndNotAfterASave)
{
    TEditForm* editor = p.frame.NewEditor();
    EXPECT_TRUE(Shows(p.frame, QStringLiteral("Satır 1, Sütun 1|0 sözcük, 0 karakter||%100")));
    Type(editor->Editor, QStringLiteral("Yeni söz"));
    EXPECT_TRUE(
        Shows(p.frame, QStringLiteral("Satır 1, Sütun 9|2 sözcük, 8 karakter|Değiştirildi|%100")));
    // The answer has no extension, yet the file is looked for as not.txt: saving is expected to
    // add it.
    p.dialogs.saveAnswers = { Path(QStringLiteral("not")) };
    editor->Save1->trigger();
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("not.txt"))).isEmpty(), false);
    EXPECT_TRUE(Shows(p.frame, QStringLiteral("Satır 1, Sütun 9|2 sözcük, 8 karakter||%100")));
    // The line break adds a line but no character: 8 + 1 = 9, with the caret behind the x in
    // column 2.
    Type(editor->Editor, QStringLiteral("\nx"));
    EXPECT_TRUE(
        Shows(p.frame, QStringLiteral("Satır 2, Sütun 2|3 sözcük, 9 karakter|Değiştirildi|%100")));
}

TEST_F(Status, FollowsTheActiveWindowAndIsEmptyWithoutOne)
{
    // Compared at once, without polling: the fields have to be empty from the start, not become
    // so.
    EXPECT_EQ(Shown(p.frame), QStringLiteral("|||"));
    TEditForm* first = p.frame.NewEditor();
    first->Editor->SetText(QStringLiteral("bir iki üç"));
    TEditForm* second = p.frame.NewEditor();
    second->Editor->SetText(QStringLiteral("tek"));
    second->Editor->SetZoom(200);
    EXPECT_TRUE(Shows(p.frame, QStringLiteral("Satır 1, Sütun 1|1 sözcük, 3 karakter||%200")));
    p.frame.ActivateEditor(first);
    EXPECT_TRUE(Shows(p.frame, QStringLiteral("Satır 1, Sütun 1|3 sözcük, 10 karakter||%100")));
    // A window in the back goes on counting for when it comes to the front.
    second->Editor->Lines().Add(QStringLiteral("iki"));
    p.frame.ActivateEditor(second);
    EXPECT_TRUE(
        Shows(p.frame, QStringLiteral("Satır 1, Sütun 1|2 sözcük, 6 karakter|Değiştirildi|%200")));
    for (TEditForm* editor : { first, second }) {
        // Cleared so that closing has nothing to ask about: the scripted Confirm answers Cancel
        // when no answer is queued, and a window could then stay open.
        editor->Editor->SetModified(false);
        editor->Close1->trigger();
    }
    EXPECT_TRUE(Eventually([&] { return p.WindowCount() == 0; }));
    EXPECT_TRUE(Shows(p.frame, QStringLiteral("|||")));
}

// --- the modified mark --------------------------------------------------------------

// The Window menu's item for the only window, as the menu shows it on opening.
QString WindowItem(TFrameForm& frame)
{
    // Emitting the signal runs what is connected to the menu's opening without popping it up. The
    // window's item is taken to be the last one, which holds for a single window only.
    emit frame.Window1->aboutToShow();
    return frame.Window1->actions().constLast()->text();
}

TEST_F(Status, AStarMarksAModifiedWindowUntilSavedOrUndone)
{
    TEditForm* editor = p.frame.NewEditor();
    auto* window = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    ASSERT_NE(window, nullptr);
    Settle();
    EXPECT_EQ(WindowItem(p.frame), QStringLiteral("&1 Adsız"));
    EXPECT_FALSE(window->isWindowModified());

    Type(editor->Editor, QStringLiteral("a"));
    EXPECT_EQ(WindowItem(p.frame), QStringLiteral("&1 Adsız*"));
    // windowTitle() returns the raw text, in which Qt's placeholder [*] stays whether or not the
    // window is modified. The star is drawn in its place only while isWindowModified() is true, so
    // the two are checked separately.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Adsız[*]"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Adsız")) << "the name itself stays";

    p.dialogs.saveAnswers = { Path(QStringLiteral("mektup")) };
    editor->Save1->trigger();
    EXPECT_EQ(WindowItem(p.frame), QStringLiteral("&1 mektup.txt"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("mektup.txt[*]"));

    Type(editor->Editor, QStringLiteral("b"));
    EXPECT_TRUE(window->isWindowModified());
    editor->Undo1->trigger();
    EXPECT_FALSE(window->isWindowModified()) << "back at what was saved";
    EXPECT_EQ(WindowItem(p.frame), QStringLiteral("&1 mektup.txt"));

    // Maximised, the main window's caption carries the mark.
    window->showMaximized();
    Type(editor->Editor, QStringLiteral("c"));
    EXPECT_TRUE(p.frame.windowTitle().contains(QStringLiteral("[mektup.txt[*]]")));
    EXPECT_TRUE(p.frame.isWindowModified());
    editor->Editor->SetModified(false);
}

TEST_F(Status, AnOpenedDocumentStartsUnmarkedAndANameKeepsItsOwnBrackets)
{
    WriteBytes(Path(QStringLiteral("a[*].txt")), QByteArray("metin"));
    TEditForm* editor = p.frame.OpenDocument(Path(QStringLiteral("a[*].txt")));
    auto* window = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    Settle();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(WindowItem(p.frame), QStringLiteral("&1 a[*].txt"));
    // Qt reads a doubled [*][*] as a literal [*], so the one in the file name has to be doubled or
    // it would be taken for the placeholder. Only the last one stands for the mark. The menu item
    // above shows the name undoubled.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a[*][*].txt[*]"));
}

// --- zoom ----------------------------------------------------------------------------

// Explicit point sizes, as all RTF text has: a default-font zoom would leave
// them as they are.
const QByteArray kSized = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fcharset162 Arial;}}"
                          "\\f0\\fs40 B\\'fcy\\'fck ba\\'fel\\'fdk\\par\\fs20 K\\'fc\\'e7\\'fck "
                          "metin, biraz uzun bir paragraf olarak yaz\\'fdld\\'fd.\\par}";

// Starts each test with two paragraphs of different explicit sizes in an unmodified editor at 100
// %. The second paragraph is the document's last block, which the caret test relies on.
class Zoom : public Status {
protected:
    TEditForm* editor = nullptr;
    void SetUp() override
    {
        editor = p.frame.NewEditor();
        editor->Editor->LoadBytes(kSized);
        editor->Editor->SetModified(false);
        Settle();
    }
    QSizeF Laid() const { return editor->Editor->document()->documentLayout()->documentSize(); }
    QImage Drawn() const { return editor->Editor->viewport()->grab().toImage(); }
    // Every block's and fragment's format, as the document holds them.
    QStringList Formats() const
    {
        QStringList formats;
        for (QTextBlock b = editor->Editor->document()->begin(); b.isValid(); b = b.next()) {
            // A block is represented by how many properties its format has, so a zoom that set a
            // margin or line height of its own there would change the entry.
            formats << QString::number(b.blockFormat().properties().size());
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                formats << QStringLiteral("%1 %2 %3")
                               .arg(it.fragment().text())
                               .arg(f.fontPointSize())
                               .arg(f.fontFamilies().toStringList().join(QLatin1Char(',')));
            }
        }
        return formats;
    }
};

TEST_F(Zoom, GrowsWhatIsDrawnAndLeavesTheDocumentAlone)
{
    // Everything is recorded before the first zoom, to be compared both while zoomed and after the
    // return to 100 %.
    const QByteArray saved = editor->Editor->SaveBytes();
    const QStringList formats = Formats();
    const QSizeF size = Laid();
    const QImage drawn = Drawn();
    const int lines = editor->Editor->Lines().Count();
    const int caretHeight = editor->Editor->cursorRect().height();

    editor->Editor->SetZoom(200);
    Settle();
    EXPECT_EQ(editor->Editor->Zoom(), 200);
    EXPECT_GT(Laid().height(), size.height() * 1.7) << "explicit point sizes grow too";
    // The tolerance is a share of the old height: a caret of 30 pixels may become 51 to 69.
    EXPECT_NEAR(editor->Editor->cursorRect().height(), caretHeight * 2, caretHeight * 0.3);
    EXPECT_GT(editor->Editor->Lines().Count(), lines) << "word wrap follows the zoomed text";
    EXPECT_NE(Drawn(), drawn);
    EXPECT_EQ(editor->Editor->SaveBytes(), saved);
    EXPECT_EQ(Formats(), formats);
    EXPECT_FALSE(editor->Editor->Modified());
    // Zooming must not be recorded as an edit, or the first undo would take back the zoom instead
    // of the user's last change.
    EXPECT_FALSE(editor->Editor->document()->isUndoAvailable());
    EXPECT_EQ(editor->Editor->document()->defaultFont(), editor->Editor->font());

    editor->ZoomReset1->trigger();
    Settle();
    EXPECT_EQ(editor->Editor->Zoom(), 100);
    // Size and picture have to match exactly: a zoom worked out from already scaled values could
    // drift by rounding on the way back.
    EXPECT_EQ(Laid(), size);
    EXPECT_EQ(Drawn(), drawn);

    // Saved while zoomed, the file is what it would be at 100 %.
    editor->Editor->SetZoom(50);
    p.dialogs.saveAnswers = { Path(QStringLiteral("boyut")) };
    editor->Save1->trigger();
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("boyut.txt"))), saved);
}

// Each printed word's box, as pdftotext finds it.
QStringList PrintedWords(const QString& pdf)
{
    QProcess tool;
    // The final "-" sends the result to standard output, where -bbox writes one <word> element per
    // word with its coordinates. If the tool cannot be started, the list comes back empty.
    tool.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    tool.waitForFinished(20000);
    QStringList words;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (line.trimmed().startsWith(QStringLiteral("<word")))
            words << line.trimmed();
    }
    return words;
}

TEST_F(Zoom, PrintingIsAsAt100Percent)
{
    p.dialogs.printToPdf = Path(QStringLiteral("yuzde100.pdf"));
    editor->Print1->trigger();
    const QStringList actual = PrintedWords(p.dialogs.printToPdf);
    // Two empty lists would be equal too, so a missing tool or an empty PDF has to fail here. The
    // text has ten words.
    ASSERT_GT(actual.size(), 5);
    editor->Editor->SetZoom(300);
    p.dialogs.printToPdf = Path(QStringLiteral("yuzde300.pdf"));
    editor->Print1->trigger();
    EXPECT_EQ(PrintedWords(p.dialogs.printToPdf), actual);
}

TEST_F(Zoom, TheCaretAndTheMouseMeetTheTextAtAnyZoom)
{
    for (const int zoom : { 50, 200, 400 }) {
        editor->Editor->SetZoom(zoom);
        Settle();
        QTextCursor at(editor->Editor->document());
        // Six characters into the last paragraph is just behind "Küçük ", before "metin".
        at.setPosition(editor->Editor->document()->lastBlock().position() + 6);
        const QRect rect = editor->Editor->cursorRect(at);
        // A click outside the viewport would say nothing about hit testing, so the place has to be
        // visible at this zoom.
        ASSERT_TRUE(editor->Editor->viewport()->rect().contains(rect.center())) << zoom;
        // Just right of the caret's place: the click lands before the next letter.
        QTest::mouseClick(editor->Editor->viewport(), Qt::LeftButton, {},
            QPoint(rect.left() + 1, rect.center().y()));
        EXPECT_EQ(editor->Editor->textCursor().position(), at.position()) << zoom;
        // A click with Shift at the paragraph's start selects up to there.
        QTest::mouseClick(editor->Editor->viewport(), Qt::LeftButton, Qt::ShiftModifier,
            QPoint(
                editor->Editor->cursorRect(QTextCursor(at.block())).left() + 1, rect.center().y()));
        // The first click set the anchor behind the sixth character; the click with Shift moves
        // only the caret, which leaves "Küçük " selected. It uses the same height, so those six
        // characters have to share a display line.
        EXPECT_EQ(editor->Editor->SelLength(), 6) << zoom;
    }
}

struct LevelCase {
    const char* name;
    int from;
    const char* keys; // '+', '=', '-', '0'
    int zoom;
};

class ZoomKeys : public Zoom, public ::testing::WithParamInterface<LevelCase> { };

TEST_P(ZoomKeys, GoThroughTheLevels)
{
    const LevelCase& c = GetParam();
    const QString text = editor->Editor->toPlainText();
    editor->Editor->SetZoom(c.from);
    // Each character is one press with Ctrl. From 100, "==" goes over 110 to 125, and "---" from
    // 67 has to end at 50, however many presses follow.
    for (const char* key = c.keys; *key != 0; ++key) {
        const Qt::Key code = *key == '+' ? Qt::Key_Plus
            : *key == '='                ? Qt::Key_Equal
            : *key == '-'                ? Qt::Key_Minus
                                         : Qt::Key_0;
        QTest::keyClick(editor->Editor, code, Qt::ControlModifier);
    }
    EXPECT_EQ(editor->Editor->Zoom(), c.zoom);
    // The fixture's paragraphs have 2 and 8 words, 12 and 52 characters. The caret stays at the
    // start, so only the last field depends on the case.
    EXPECT_TRUE(Shows(p.frame,
        QStringLiteral("Satır 1, Sütun 1|10 sözcük, 64 karakter||%") + QString::number(c.zoom)));
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(editor->Editor->toPlainText(), text) << "no key went into the text";
}

INSTANTIATE_TEST_SUITE_P(Status, ZoomKeys,
    ::testing::Values(LevelCase { "In", 100, "+", 110 }, LevelCase { "InByEquals", 100, "==", 125 },
        LevelCase { "Out", 100, "-", 90 }, LevelCase { "NotBelowHalf", 67, "---", 50 },
        LevelCase { "NotBeyondFourTimes", 300, "+++", 400 },
        LevelCase { "BackToActualSize", 250, "0", 100 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Zoom, ControlWheelZoomsAndThePlainWheelScrolls)
{
    // Far more lines than fit the viewport, so that the plain wheel has something to scroll.
    editor->Editor->SetText(QStringLiteral("satır\n").repeated(300));
    Settle();
    const auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        QWidget* viewport = editor->Editor->viewport();
        const QPointF at = viewport->rect().center();
        // Only the angle delta is filled in, where 120 is one notch of an ordinary wheel; the
        // pixel delta stays empty.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(editor->Editor->Zoom(), 110);
    // Two notches in one event have to count as two levels: 110 to 100 to 90.
    wheel(-240, Qt::ControlModifier);
    EXPECT_EQ(editor->Editor->Zoom(), 90);
    // A fine wheel's small turns add up to a level.
    for (int i = 0; i < 3; ++i)
        wheel(40, Qt::ControlModifier);
    EXPECT_EQ(editor->Editor->Zoom(), 100);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(editor->Editor->Zoom(), 100);
    // A negative delta scrolls down, so the bar leaves its top position.
    EXPECT_GT(editor->Editor->verticalScrollBar()->value(), 0);
}

// A picture and a kept group's mark grow with the text around them.
TEST_F(Zoom, ObjectsGrowWithTheText)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    editor->Editor->LoadBytes(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 a{\\footnote dipnot}b "
        "{\\pict\\pngblip "
        + png.toHex() + "}c\\par}");
    // An object's width is the distance between the caret places before and after it, which holds
    // only while both are on one line.
    const auto widthOf = [this](int position) {
        QTextCursor at(editor->Editor->document());
        at.setPosition(position);
        const int left = editor->Editor->cursorRect(at).left();
        at.setPosition(position + 1);
        return editor->Editor->cursorRect(at).left() - left;
    };
    // The footnote has become a single object character, so the positions are a 0, mark 1, b 2,
    // space 3, picture 4, c 5.
    ASSERT_EQ(editor->Editor->toPlainText().mid(1, 1), QString(QChar::ObjectReplacementCharacter));
    const int mark = widthOf(1);
    const int picture = widthOf(4);
    // Widths near zero would pass the doubling checks below without showing any growth.
    ASSERT_GT(mark, 5);
    ASSERT_GT(picture, 5);
    editor->Editor->SetZoom(200);
    Settle();
    EXPECT_NEAR(widthOf(1), 2 * mark, 0.2 * mark);
    // A picture 40 pixels wide may measure 72 to 88 after the zoom.
    EXPECT_NEAR(widthOf(4), 2 * picture, 0.2 * picture);
}

TEST_F(Zoom, LineNumberingNumbersTheLinesAsShown)
{
    editor->Editor->SetZoom(200);
    Settle();
    // Counted before the command, since the inserted numbers change the text and its wrapping.
    // With 4 lines there must be a "4-) " at a line start and no "5-) ".
    const int lines = editor->Editor->Lines().Count();
    const QByteArray before = editor->Editor->SaveBytes();
    editor->SatrNumaralandr1->trigger();
    const QString numbered = editor->Editor->toPlainText();
    EXPECT_TRUE(numbered.startsWith(QStringLiteral("1-) Büyük")));
    EXPECT_TRUE(numbered.contains(QStringLiteral("\n%1-) ").arg(lines)));
    EXPECT_FALSE(numbered.contains(QStringLiteral("\n%1-) ").arg(lines + 1)));
    // A single undo has to take back all the numbers, down to identical saved bytes.
    editor->Undo1->trigger();
    EXPECT_EQ(editor->Editor->SaveBytes(), before);
    editor->Editor->SetModified(false);
}

TEST_F(Zoom, EachWindowHasItsOwnAndANewDocumentKeepsIt)
{
    editor->Editor->SetZoom(150);
    TEditForm* other = p.frame.NewEditor();
    other->Editor->SetText(QStringLiteral("başka"));
    // The new window starts at 100 although the one active before it is at 150.
    EXPECT_EQ(other->Editor->Zoom(), 100);
    EXPECT_TRUE(Shows(p.frame, QStringLiteral("Satır 1, Sütun 1|1 sözcük, 5 karakter||%100")));
    other->Editor->SetModified(false);

    // The same text laid out anew in the zoomed window is as large as before.
    const QSizeF zoomed = Laid();
    editor->Editor->LoadBytes(kSized);
    // Loading replaces the text but must keep the zoom; at 100 % the same text would be laid out
    // smaller.
    EXPECT_EQ(Laid(), zoomed);
}

} // namespace
