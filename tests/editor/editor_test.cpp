/*
 * Drives the editor window and the main window of the program in process: the state a document
 * window shows, opening dropped files, the Edit and Character menus, printing, the time stamp,
 * line numbering and undo. The tests share one fixture that owns a temporary folder and a fresh
 * Program; they trigger actions or send Qt events, then read widgets, the document or files
 * written to the folder. Answers to dialogs are queued in p.dialogs, or armed with WhenModal,
 * before the action that asks for them, since the action waits for its answer. Work put off to the
 * event loop is waited for with Settle() or QTest::qWaitFor before results are read. Tables of
 * cases run through parameterised suites, and printed PDFs are read back with the poppler
 * command-line tools.
 */
#include "editor/save_support.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

using Answer = DialogProvider::Answer;

// GoogleTest builds a new fixture for each test, so no window, queued answer or file passes from
// one test to the next. The clipboard belongs to the application and is not reset that way.
class Editing : public ::testing::Test {
protected:
    // Declared before p, so it is destroyed after it: the program is gone before its files are
    // removed.
    QTemporaryDir dir;
    Program p;
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Gives a new window holding text and counted as unmodified. The mark is cleared last, because
    // a later check of Modified() must show what the test did and not this filling in.
    TEditForm* EditorWith(const QString& text)
    {
        TEditForm* editor = p.frame.NewEditor();
        editor->Editor->SetText(text);
        editor->Editor->SetModified(false);
        return editor;
    }
    // Saves as an ordinary document, closes it and opens it again.
    TEditForm* SaveAndReopen(TEditForm* editor)
    {
        // The name is given without an ending but opened as kayit.txt, so this also relies on the
        // save adding .txt. The window passed in is closed on the way; go on with the returned
        // one, whose content has come through the file.
        p.dialogs.saveAnswers = { Path(QStringLiteral("kayit")) };
        editor->Saveas1->trigger();
        editor->Close1->trigger();
        Settle();
        p.dialogs.openAnswers = { Path(QStringLiteral("kayit.txt")) };
        p.frame.Open1->trigger();
        return p.frame.ActiveEditor();
    }
};

// --- the document's state and the fields that show it ----------------------------

struct StateCase {
    const char* name;
    // Called in the test body and not in the table, because the temporary folder is known only
    // once the fixture exists. It gets the folder with its closing slash, so a case simply adds
    // the file name.
    std::function<Document(const QString& dir)> state;
    const char* docPath; // relative to dir, or a fixed name
    const char* target; // Edit3
    const char* base; // Edit4
    // 1 is an ordinary document, 2 the Legacy form and 3 the Strong form, in the order of
    // RadioButton1 to RadioButton3.
    int radio; // 1..3
    bool passwordField; // enabled
    const char* caption;
};

// Editing already brings in ::testing::Test, so the parameter comes from WithParamInterface, which
// adds GetParam() without a second Test base.
class StateShown : public Editing, public ::testing::WithParamInterface<StateCase> { };

TEST_P(StateShown, ByEveryField)
{
    const StateCase& c = GetParam();
    const QString folder = dir.path() + QLatin1Char('/');
    // Turns a name from the table into the text expected in a field. "mektup" becomes the folder
    // plus "mektup", while an empty name and the two fixed names stay as they are, since they are
    // not paths.
    const auto in = [&folder](const char* name) {
        const QString text = QString::fromUtf8(name);
        return text.isEmpty() || text == Document::kUntitled || text == Document::kProtectedName
            ? text
            : folder + text;
    };
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    // A window that showed another document before: nothing of it may stay.
    editor->RadioButton3->setChecked(true);
    // Together with the third radio button this leaves the window in a state that differs from
    // what Bind() is about to set. A field that Bind() forgot would keep its old value and fail
    // below.
    editor->Edit2->setText(QStringLiteral("eski"));
    editor->Bind(*editor->Editor, c.state(folder));
    EXPECT_EQ(editor->DocPath(), in(c.docPath));
    EXPECT_EQ(editor->Edit3->text(), in(c.target));
    EXPECT_EQ(editor->Edit4->text(), in(c.base));
    const QRadioButton* radios[] { editor->RadioButton1, editor->RadioButton2,
        editor->RadioButton3 };
    // The table counts from 1 and the array from 0: for radio 2 the button at i = 1 must be
    // checked and the other two not.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(radios[i]->isChecked(), i + 1 == c.radio) << i + 1;
    EXPECT_EQ(editor->Edit2->isEnabled(), c.passwordField);
    // Compared with the state and not with a literal, so the field and the document must agree
    // whatever password the case carries.
    EXPECT_EQ(editor->Edit2->text(), editor->State().Password());
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8(c.caption));
    // Bind() changes the radio buttons and the password field, which count as edits when the user
    // does it. Binding must not leave the document marked as modified.
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin")) << "its own text stays";
}

// The last argument names each case after its name field. GoogleTest wants these names unique and
// made of letters, digits and underscores, so the Turkish file names cannot serve.
INSTANTIATE_TEST_SUITE_P(Editing, StateShown,
    ::testing::Values(StateCase { "Untitled", [](const QString&) { return Document(); }, "Adsız",
                          "", "", 1, false, "Adsız" },
        StateCase { "OpenedFile",
            [](const QString& d) { return Document::Opened(d + QStringLiteral("mektup.txt")); },
            "mektup.txt", "mektup.txt", "mektup", 1, false, "mektup.txt" },
        // Any ending goes whole, not four characters of it; no ending, none.
        StateCase { "OpenedShortEnding",
            [](const QString& d) { return Document::Opened(d + QStringLiteral("notlar.md")); },
            "notlar.md", "notlar.md", "notlar", 1, false, "notlar.md" },
        StateCase { "OpenedWithoutEnding",
            [](const QString& d) { return Document::Opened(d + QStringLiteral("BENİOKU")); },
            "BENİOKU", "BENİOKU", "BENİOKU", 1, false, "BENİOKU" },
        StateCase { "UnlockedOldForm",
            [](const QString& d) {
                // For a protected file the document path is the fixed name, while the target, the
                // base and the caption still give the real file. The Strong case below differs in
                // the radio button, 3 instead of 2.
                return Document::Unlocked(
                    d + QStringLiteral("gizli.kpz"), Document::Form::Legacy, QStringLiteral("pw"));
            },
            "Şifreli Dosya.kpz", "gizli.kpz", "gizli", 2, true, "gizli.kpz" },
        StateCase { "UnlockedStrong",
            [](const QString& d) {
                return Document::Unlocked(
                    d + QStringLiteral("güçlü.kpz"), Document::Form::Strong, QStringLiteral("pw"));
            },
            "Şifreli Dosya.kpz", "güçlü.kpz", "güçlü", 3, true, "güçlü.kpz" }),
    [](const auto& info) { return std::string(info.param.name); });

// The other direction from StateShown: there the state sets the fields, here clicks and keys on
// the fields must reach the state.
TEST_F(Editing, WhatTheUserSetsIsTheState)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    // The click goes near the top left corner because a radio button reacts on its mark and label;
    // the centre, where QTest clicks by default, can lie beyond them in a wide widget.
    QTest::mouseClick(editor->RadioButton3, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(editor->State().form(), Document::Form::Strong);
    EXPECT_TRUE(editor->Edit2->isEnabled());
    // The order matters: the field takes keys only while it is enabled, which the click on
    // RadioButton3 has just brought about.
    QTest::keyClicks(editor->Edit2, QStringLiteral("gizli"));
    EXPECT_EQ(editor->State().Password(), QStringLiteral("gizli"));
    EXPECT_TRUE(editor->Editor->Modified()) << "a new password is a change to save";
    QTest::mouseClick(editor->RadioButton2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(editor->State().form(), Document::Form::Legacy);
    QTest::mouseClick(editor->RadioButton1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(editor->State().IsProtected());
    EXPECT_FALSE(editor->Edit2->isEnabled());
    EXPECT_EQ(editor->State().Password(), QStringLiteral("gizli")) << "kept for a switch back";
}

// --- dropped files ---------------------------------------------------------------

void Drop(QWidget* target, const QStringList& paths)
{
    // Sends the enter and drop events straight to target, with no real drag. The ASSERTs below
    // leave just this function, which is why it returns void; the calling test runs on after a
    // failure.
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
    // The files open later, one a turn of the event loop.
    auto* frame = qobject_cast<TFrameForm*>(target->window());
    // window() gives the top-level window that target sits in, so target may be a widget deep
    // inside it. If that is not the main window the cast gives null and the wait ends at once.
    EXPECT_TRUE(
        QTest::qWaitFor([frame] { return frame == nullptr || !frame->IsOpeningFiles(); }, 10000));
    Settle();
    // The events hold a bare pointer to the data and do not own it, so it is deleted here, after
    // the files have opened.
    delete mime;
}

// The titles follow the order of Editors(), so comparing this list checks the number and order of
// the windows as well as their names.
QStringList Titles(Program& p)
{
    QStringList titles;
    for (TEditForm* editor : p.frame.Editors())
        titles << editor->windowTitle();
    return titles;
}

// Three kinds of file in one drop: a.txt opens at once, b.kpz has to ask for its password, and
// c.doc opens no window but leaves its path and ending in the main window's Edit1 and Edit2.
TEST_F(Editing, DroppedFilesOpenInOrder)
{
    WriteBytes(Path(QStringLiteral("a.txt")), "{\\rtf1 birinci}");
    // The password comes first, then a line break, then the text: "pw" is typed into the dialog
    // below and "x" is what the window must show.
    WriteBytes(Path(QStringLiteral("b.kpz")), Kpz("pw\r\nx"));
    WriteBytes(Path(QStringLiteral("c.doc")), "word");
    QStringList seenWhileAsked;
    // Armed before the drop, because opening b.kpz stops at the password dialog until it is
    // answered. The titles are taken inside the dialog to see which windows exist at that moment.
    WhenModal([&](QWidget*) {
        seenWhileAsked = Titles(p);
        p.form1.LabeledEdit1->setText(QStringLiteral("pw"));
        QTest::keyClick(p.form1.LabeledEdit1, Qt::Key_Return);
    });
    Drop(&p.frame,
        { Path(QStringLiteral("a.txt")), Path(QStringLiteral("b.kpz")),
            Path(QStringLiteral("c.doc")) });
    // One file a turn of the event loop.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return p.frame.Edit2->text() == QLatin1String(".doc"); }, 5000));
    // When the question came up a.txt was already open and b.kpz had no window yet, so files are
    // dealt with one after another and a window follows its password.
    EXPECT_EQ(seenWhileAsked, QStringList { QStringLiteral("a.txt") });
    EXPECT_EQ(Titles(p), (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.kpz") }));
    EXPECT_EQ(p.frame.Editors().first()->TargetPath(), Path(QStringLiteral("a.txt")));
    EXPECT_EQ(p.frame.Editors().last()->Editor->Text(), QStringLiteral("x"));
    EXPECT_EQ(p.frame.Edit1->text(), Path(QStringLiteral("c.doc")));
    EXPECT_EQ(p.frame.Edit2->text(), QStringLiteral(".doc"));
    EXPECT_TRUE(p.dialogs.Errors().isEmpty());
}

TEST_F(Editing, DropOntoTheEditorReachesTheMainWindow)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    WriteBytes(Path(QStringLiteral("d.txt")), "d");
    // The viewport is the part of the editor that receives drops. The file must open in a window
    // of its own; if the editor took the drop itself, the path could end up in its text, hence the
    // last check.
    Drop(editor->Editor->viewport(), { Path(QStringLiteral("d.txt")) });
    EXPECT_EQ(Titles(p), (QStringList { QStringLiteral("Adsız"), QStringLiteral("d.txt") }));
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));
}

class IgnoredDrops : public Editing, public ::testing::WithParamInterface<const char*> { };

TEST_P(IgnoredDrops, OpenNothing)
{
    const QString name = QString::fromUtf8(GetParam());
    // A closing slash in the case name asks for a folder; the other names become files with one
    // byte in them.
    if (name.endsWith(QLatin1Char('/')))
        QDir(dir.path()).mkpath(name);
    else
        WriteBytes(Path(name), "x");
    // This call does its work before it returns, so the results are read straight after it, here
    // and in the tests below. OpenFilesWhenIdle() returns first and has to be waited for.
    p.frame.OpenDroppedFiles({ Path(name) });
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
}

// Endings are matched with their case, so a.TXT and a.KPZ are passed over like a.doc. "txt" has no
// dot and "klasor/" is a folder. None of them may even raise an error message.
INSTANTIATE_TEST_SUITE_P(
    Editing, IgnoredDrops, ::testing::Values("a.TXT", "a.Txt", "a.KPZ", "a.doc", "txt", "klasor/"));

// A folder named like a document is refused with the error any unreadable
// file gives, whichever way it arrives.
class FolderNamedLikeADocument : public Editing,
                                 public ::testing::WithParamInterface<const char*> { };

TEST_P(FolderNamedLikeADocument, IsRefusedWithTheError)
{
    const QString folder = Path(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(QDir().mkpath(folder));
    p.frame.OpenFilesWhenIdle({ folder });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.frame.IsOpeningFiles(); }, 5000));
    // The whole list is compared, so a second message about the same folder would fail as well as
    // a missing one. The folder is written with the platform's own separators, as the message
    // shows it.
    EXPECT_EQ(p.dialogs.Errors(),
        QStringList {
            QStringLiteral("error|Cannot open file %1.").arg(QDir::toNativeSeparators(folder)) });
    EXPECT_EQ(p.WindowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editing, FolderNamedLikeADocument, ::testing::Values("x.txt", "x.kpz"));

TEST_F(Editing, TwoProtectedFilesAskTwiceEvenAfterACancel)
{
    WriteBytes(Path(QStringLiteral("1.kpz")), "`\r\n");
    WriteBytes(Path(QStringLiteral("2.kpz")), "`\r\n");
    int asked = 0;
    // A std::function and not a plain lambda, because it hands itself to WhenModal again from
    // within its own body.
    std::function<void(QWidget*)> answer = [&](QWidget*) {
        ++asked;
        if (asked == 1) {
            // Armed before the click that closes the first dialog: the second one opens inside the
            // same OpenDroppedFiles() call, which does not come back to the test in between.
            WhenModal(answer); // the second dialog
            QTest::mouseClick(p.form1.SpeedButton2, Qt::LeftButton);
        } else {
            QTest::mouseClick(p.form1.SpeedButton1, Qt::LeftButton);
        }
    };
    WhenModal(answer);
    p.frame.OpenDroppedFiles({ Path(QStringLiteral("1.kpz")), Path(QStringLiteral("2.kpz")) });
    EXPECT_EQ(asked, 2);
    // The cancelled 1.kpz gets no window and 2.kpz still opens. A cancel skips one file, while an
    // unreadable file, in the next test, ends the whole drop.
    EXPECT_EQ(Titles(p), QStringList { QStringLiteral("2.kpz") });
}

TEST_F(Editing, AnUnreadableFileEndsTheDrop)
{
    WriteBytes(Path(QStringLiteral("b.txt")), "b");
    p.frame.OpenDroppedFiles({ Path(QStringLiteral("yok.txt")), Path(QStringLiteral("b.txt")) });
    EXPECT_EQ(p.dialogs.Errors().size(), 1);
    EXPECT_TRUE(Titles(p).isEmpty()) << "no window for the missing file, none for the next";
}

TEST_F(Editing, LongPathsOpen)
{
    QString folder = dir.path();
    // Each turn adds 27 characters, so the folder ends up 300 to 326 characters long. The length
    // comes from depth, because file systems also limit the length of a single name.
    while (folder.size() < 300)
        folder += QStringLiteral("/uzun-bir-klasor-adi-burada");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/belge.txt");
    WriteBytes(path, "uzak");
    p.frame.OpenDroppedFiles({ path });
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QStringLiteral("uzak"));
}

TEST_F(Editing, OnlyLocalFilesAreTakenAtDragEnter)
{
    QMimeData mime;
    // The address ends in .txt, so the ending alone must not be enough for the drag to be
    // accepted.
    mime.setUrls({ QUrl(QStringLiteral("http://example.com/a.txt")) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&p.frame, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// --- the Edit menu ----------------------------------------------------------------

struct ClipboardForm {
    const char* type; // nullptr: an empty clipboard
    QByteArray data;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClipboardForm. Failure messages then give the type instead of raw bytes.
void PrintTo(const ClipboardForm& form, std::ostream* os)
{
    *os << (form.type != nullptr ? form.type : "empty");
}

// Whether text is selected, and what the clipboard holds.
using MenuCase = std::tuple<bool, ClipboardForm>;

class EditMenuEnabling : public Editing, public ::testing::WithParamInterface<MenuCase> { };

TEST_P(EditMenuEnabling, FollowsSelectionAndClipboard)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    const auto& [selection, form] = GetParam();
    // The clipboard is shared by the whole application and may still hold what an earlier test put
    // there, which would spoil the empty case.
    QApplication::clipboard()->clear();
    if (form.type != nullptr) {
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(form.type), form.data);
        // The clipboard takes ownership of the data here, so it is not deleted, unlike in Drop().
        QApplication::clipboard()->setMimeData(mime);
    }
    editor->Editor->SetSelStart(1);
    // From position 1, three characters of "metin" are "eti"; with length 0 there is a caret and
    // no selection.
    editor->Editor->SetSelLength(selection ? 3 : 0);
    for (QMenu* menu : { editor->Edit1, editor->PopupMenu1 }) {
        // The signal is emitted by hand, so the code that enables the items runs without a menu
        // opening on the screen. The items of both menus are checked after each signal.
        emit menu->aboutToShow();
        for (QAction* a : { editor->Paste1, editor->Paste2 })
            EXPECT_EQ(a->isEnabled(), form.type != nullptr);
        for (QAction* a :
            { editor->Cut1, editor->Cut2, editor->Copy1, editor->Copy2, editor->Delete1 })
            EXPECT_EQ(a->isEnabled(), selection);
        EXPECT_TRUE(editor->Selectall1->isEnabled());
        emit menu->aboutToHide();
    }
}

// Two selection states by four clipboard contents make eight cases. Plain text, HTML and RTF must
// each be enough to offer Paste.
INSTANTIATE_TEST_SUITE_P(Editing, EditMenuEnabling,
    ::testing::Combine(::testing::Bool(),
        ::testing::Values(ClipboardForm { nullptr, {} }, ClipboardForm { "text/plain", "pano" },
            ClipboardForm { "text/html", "<b>pano</b>" },
            ClipboardForm { "text/rtf", "{\\rtf1 \\b pano}" })),
    [](const auto& info) {
        const char* type = std::get<1>(info.param).type;
        std::string name = std::get<0>(info.param) ? "Selection" : "NoSelection";
        name += type == nullptr ? std::string("_Empty") : std::string("_") + type;
        // GoogleTest does not allow a slash in a test name: a selection with "text/rtf" becomes
        // Selection_text_rtf.
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

TEST_F(Editing, ClipboardCommandsFromTheMenuAndThePopup)
{
    TEditForm* editor = EditorWith(QStringLiteral("bir iki"));
    editor->Editor->SetSelStart(4);
    editor->Editor->SetSelLength(3);
    editor->Copy2->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("iki"));
    // Delete must leave the clipboard alone: the two pastes that follow still find "iki" there.
    // Each puts it at the caret behind the last, so "bir " becomes "bir ikiiki".
    editor->Delete1->trigger();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("bir "));
    editor->Paste2->trigger();
    editor->Paste1->trigger();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("bir ikiiki"));
    editor->Selectall1->trigger();
    editor->Cut1->trigger();
    EXPECT_EQ(editor->Editor->Text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bir ikiiki"));
}

// --- the Character menu -----------------------------------------------------------

TEST_F(Editing, AlignmentChecksOneItemAndSurvivesSaving)
{
    TEditForm* editor = EditorWith(QStringLiteral("sol\nsağ\nsağ da\nsol"));
    editor->Editor->SetSelStart(5);
    // Positions 5 to 11 begin inside "sağ" and end inside "sağ da". Alignment belongs to
    // paragraphs, so both must move as a whole although neither is fully selected.
    editor->Editor->SetSelLength(6); // the second and third paragraphs
    editor->Right1->trigger();
    EXPECT_FALSE(editor->Left1->isChecked());
    EXPECT_TRUE(editor->Right1->isChecked());
    EXPECT_FALSE(editor->Center1->isChecked());
    TEditForm* reopened = SaveAndReopen(editor);
    QStringList aligns;
    for (QTextBlock b = reopened->Editor->document()->begin(); b.isValid(); b = b.next())
        aligns << ((b.blockFormat().alignment() & Qt::AlignRight) ? QStringLiteral("R")
                                                                  : QStringLiteral("L"));
    EXPECT_EQ(aligns,
        (QStringList {
            QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("R"), QStringLiteral("L") }));
    EXPECT_TRUE(reopened->Left1->isChecked()) << "check marks belong to each window";
}

TEST_F(Editing, WordWrapFlipsScrollBarsCheckAndLines)
{
    // Forty letters and a space, twenty times over: 820 characters with no line break, so more
    // than one line can come from wrapping alone.
    TEditForm* editor = EditorWith(QString(40, u'a').append(QStringLiteral(" ")).repeated(20));
    p.frame.resize(600, 500);
    Settle();
    // Counted after the resize has settled, since the number of display lines depends on the
    // width. The same number must come back when wrapping is turned on again.
    const int wrapped = editor->Editor->Lines().Count();
    EXPECT_GT(wrapped, 1);
    editor->Wordwrap1->trigger();
    EXPECT_FALSE(editor->Wordwrap1->isChecked());
    EXPECT_EQ(editor->Editor->ScrollBars(), TRichEdit::ScrollStyle::Both);
    EXPECT_EQ(editor->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor->Editor->Lines().Count(), 1);
    editor->Wordwrap1->trigger();
    EXPECT_TRUE(editor->Wordwrap1->isChecked());
    EXPECT_EQ(editor->Editor->ScrollBars(), TRichEdit::ScrollStyle::Vertical);
    EXPECT_EQ(editor->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(editor->Editor->Lines().Count(), wrapped);
}

TEST_F(Editing, FontWithColourGoesToTheSelectionAndIsSaved)
{
    TEditForm* editor = EditorWith(QStringLiteral("düz renkli"));
    editor->Editor->SetSelStart(4);
    editor->Editor->SetSelLength(6);
    QFont font(QStringLiteral("DejaVu Serif"), 15);
    font.setItalic(true);
    p.dialogs.fontAnswer = DialogProvider::FontChoice { font, QColor(0, 128, 0) };
    editor->Font1->trigger();
    // The first thing asked must be the font dialog, opened with the editor's own font family.
    // value(0) gives an empty string if nothing was asked, so that fails here without a crash.
    EXPECT_EQ(p.dialogs.asked.value(0), QStringLiteral("font|") + editor->Editor->font().family());
    TEditForm* reopened = SaveAndReopen(editor);
    QTextCursor at(reopened->Editor->document());
    // charFormat() describes the character before the cursor. Position 7 reads the "n" of
    // "renkli", inside the selection that began at 4; position 2, further down, reads the "ü" of
    // "düz", outside it.
    at.setPosition(7);
    EXPECT_EQ(
        at.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize(), 15);
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(0, 128, 0));
    at.setPosition(2);
    EXPECT_NE(at.charFormat().foreground().color(), QColor(0, 128, 0));
}

// No fontAnswer is set, which stands for a cancelled dialog. All the text is selected, so a font
// applied all the same would mark the document as modified.
TEST_F(Editing, CancelledFontDialogChangesNothing)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    editor->Editor->SelectAll();
    editor->Font1->trigger();
    EXPECT_FALSE(editor->Editor->Modified());
}

// --- printing -----------------------------------------------------------------------

QString Tool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // False after twenty seconds, and also when the program could not be started. The caller then
    // gets an empty string, which is how a missing tool shows itself.
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(Editing, PrintsTheWholeDocumentTitledWithItsPath)
{
    QString text;
    // Two hundred lines are more than a page holds, so the page count and the first and last lines
    // together show that printing did not stop early.
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("Satır %1 çiçek\n").arg(i);
    TEditForm* editor = EditorWith(text);
    // A protected file's window prints under the marker, not the file's name.
    editor->Bind(*editor->Editor,
        Document::Unlocked(
            Path(QStringLiteral("gizli.kpz")), Document::Form::Legacy, QStringLiteral("pw")));
    p.dialogs.printToPdf = Path(QStringLiteral("baski.pdf"));
    editor->Printersetup1->trigger();
    editor->Print1->trigger();
    ASSERT_TRUE(p.dialogs.Errors().isEmpty()) << p.dialogs.Errors().join(u' ').toStdString();
    const QString info = Tool(QStringLiteral("pdfinfo"), { p.dialogs.printToPdf });
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo (poppler-utils) is needed";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Şifreli Dosya.kpz"))));
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // If pdfinfo printed no page count the capture is empty and toInt() gives 0, so the check
    // fails then too.
    EXPECT_GT(pages.captured(1).toInt(), 1);
    const QString printed
        = Tool(QStringLiteral("pdftotext"), { p.dialogs.printToPdf, QStringLiteral("-") });
    EXPECT_TRUE(printed.contains(QStringLiteral("Satır 1 çiçek")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Satır 200 çiçek")));
}

TEST_F(Editing, PageSetupHoldsForTheNextPrintOfThatWindow)
{
    TEditForm* editor = EditorWith(QStringLiteral("yatay sayfa"));
    p.dialogs.setupLandscape = true;
    // The page setup is asked for once, before the print. Print1 must use what this window
    // remembers from it, which shows as a page wider than it is high.
    editor->Printersetup1->trigger();
    p.dialogs.printToPdf = Path(QStringLiteral("yatay.pdf"));
    editor->Print1->trigger();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                          .match(Tool(QStringLiteral("pdfinfo"), { p.dialogs.printToPdf }));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
}

// The page is printed over the printer's printable area, without a frame
// of Qt's own inside it and without page numbers.
TEST_F(Editing, PrintsOverThePrintableArea)
{
    TEditForm* editor = EditorWith(QStringLiteral("Kenar\nikinci"));
    p.dialogs.printToPdf = Path(QStringLiteral("kenar.pdf"));
    editor->Print1->trigger();
    // A PDF printer with default settings, used just to learn its margins; nothing is printed with
    // it. The first word of the document must begin at that left margin, within 3 points.
    QPrinter reference(QPrinter::HighResolution);
    reference.setOutputFormat(QPrinter::PdfFormat);
    const double marginPt = reference.pageLayout().margins(QPageLayout::Point).left();
    // pdftotext -bbox gives each word's box in points.
    const QString boxes = Tool(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), p.dialogs.printToPdf, QStringLiteral("-") });
    const auto word
        = QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Kenar<"))
              .match(boxes);
    ASSERT_TRUE(word.hasMatch()) << boxes.toStdString();
    EXPECT_NEAR(word.captured(1).toDouble(), marginPt, 3.0);
    EXPECT_LT(
        word.captured(2).toDouble(), reference.pageLayout().margins(QPageLayout::Point).top() + 20);
    const QString text
        = Tool(QStringLiteral("pdftotext"), { p.dialogs.printToPdf, QStringLiteral("-") });
    // The pattern looks for a line holding nothing but 1. It needs MultilineOption, since ^ and $
    // would otherwise match only at the ends of the whole text; the document itself has no digits.
    EXPECT_FALSE(text.contains(
        QRegularExpression(QStringLiteral("^\\s*1\\s*$"), QRegularExpression::MultilineOption)))
        << "no page number";
}

// Both password fields are one line: a line break never gets in, whether
// pasted or set.
struct PasswordCase {
    const char* name;
    const char* pasted;
    const char* kept;
};

class PasswordFields : public Editing, public ::testing::WithParamInterface<PasswordCase> { };

TEST_P(PasswordFields, TakeNoLineBreaks)
{
    TEditForm* editor = EditorWith(QString());
    // The window's password field is disabled for an ordinary document and would not take the
    // paste, so protected mode comes first.
    UseProtectedMode(editor, QString());
    for (QLineEdit* field : { editor->Edit2, p.form1.LabeledEdit1 }) {
        field->clear();
        QApplication::clipboard()->setText(QString::fromUtf8(GetParam().pasted));
        field->setFocus();
        // Pasting goes through the keyboard and the clipboard, setText() below goes past both. The
        // two ways must leave the same text, in the window's field and in the password dialog's.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString::fromUtf8(GetParam().kept))
            << field->objectName().toStdString();
        field->setText(QString::fromUtf8(GetParam().pasted));
        EXPECT_EQ(field->text(), QString::fromUtf8(GetParam().kept))
            << field->objectName().toStdString();
    }
}

// A break is taken out and not turned into a space: "ab\ncd" gives "abcd". The Unicode line and
// paragraph separators count as breaks too.
INSTANTIATE_TEST_SUITE_P(Editing, PasswordFields,
    ::testing::Values(PasswordCase { "TrailingBreakDropped", "gizli\n", "gizli" },
        PasswordCase { "CrLfDropped", "gizli\r\n", "gizli" },
        PasswordCase { "InnerBreakTakenOut", "ab\ncd", "abcd" },
        PasswordCase { "UnicodeBreaksTakenOut", "a\u2028b\u2029", "ab" },
        PasswordCase { "PlainKept", "Şifre 1", "Şifre 1" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, CancelledPrintPrintsNothing)
{
    TEditForm* editor = EditorWith(QStringLiteral("metin"));
    p.dialogs.printAnswer = false;
    // A file name is set although nothing should be printed: a print that went ahead despite the
    // cancel would leave this file behind.
    p.dialogs.printToPdf = Path(QStringLiteral("yok.pdf"));
    editor->Print1->trigger();
    EXPECT_FALSE(QFileInfo::exists(p.dialogs.printToPdf));
}

// --- the stamp and line numbering ---------------------------------------------------

const QRegularExpression kStamp(
    QStringLiteral("^Bu gün .+  Saat \\d{1,2}[:.]\\d{2}[:.]\\d{2}( ?[AP]M)?$"));

struct StampCase {
    const char* name;
    QString before;
    QStringList kept; // the lines before the stamp
};

class Stamp : public Editing, public ::testing::WithParamInterface<StampCase> { };

TEST_P(Stamp, AppendsALastLine)
{
    TEditForm* editor = EditorWith(GetParam().before);
    editor->arihSata1->trigger();
    TRichEditStrings& lines = editor->Editor->Lines();
    // An ASSERT, because the loop and the pattern below read lines by index and need the count to
    // be right.
    ASSERT_EQ(lines.Count(), GetParam().kept.size() + 1);
    for (int i = 0; i < GetParam().kept.size(); ++i)
        EXPECT_EQ(lines.Get(i), GetParam().kept[i]);
    // The time is not known in advance, so the line is matched by shape. The pattern takes a colon
    // or a dot between the numbers and an optional AM or PM, as locales differ.
    EXPECT_TRUE(kStamp.match(lines.Get(lines.Count() - 1)).hasMatch())
        << lines.Get(lines.Count() - 1).toStdString();
    EXPECT_TRUE(editor->Editor->Modified());
}

// A closing break does not make a line of its own: "a\n" ends as "a" and the stamp, two lines.
// "a\n\n" does hold a blank line, which is kept, so it ends with three. An empty document gets the
// stamp alone.
INSTANTIATE_TEST_SUITE_P(Editing, Stamp,
    ::testing::Values(StampCase { "Empty", QString(), {} },
        StampCase { "AfterText", QStringLiteral("a"), { QStringLiteral("a") } },
        StampCase { "AfterAClosingBreak", QStringLiteral("a\n"), { QStringLiteral("a") } },
        StampCase {
            "AfterABlankLine", QStringLiteral("a\n\n"), { QStringLiteral("a"), QString() } }),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    QString before;
    // Whether wrapping is on while numbering; it decides whether display lines or paragraphs get
    // the numbers.
    bool wrap;
    int times;
    QString after;
};

class Numbering : public Editing, public ::testing::WithParamInterface<NumberCase> { };

TEST_P(Numbering, NumbersEveryLine)
{
    TEditForm* editor = EditorWith(GetParam().before);
    // A new window starts with wrapping on, so one trigger turns it off.
    if (!GetParam().wrap)
        editor->Wordwrap1->trigger();
    for (int i = 0; i < GetParam().times; ++i)
        editor->SatrNumaralandr1->trigger();
    EXPECT_EQ(editor->Editor->Text(), GetParam().after);
}

// The result ends in a line break even if the text did not, and that break is not numbered on the
// next run: "a\nb" numbered twice still has two lines. With a line separator, "ab" and "cd" are
// two lines while wrapping but one paragraph without it, so "cd" then gets no number.
INSTANTIATE_TEST_SUITE_P(Editing, Numbering,
    ::testing::Values(NumberCase { "ThreeLines", QStringLiteral("a\nb\nc"), false, 1,
                          QStringLiteral("1-) a\r\n2-) b\r\n3-) c\r\n") },
        NumberCase { "BlankLinesToo", QStringLiteral("a\n\nc\n"), false, 1,
            QStringLiteral("1-) a\r\n2-) \r\n3-) c\r\n") },
        NumberCase { "Twice", QStringLiteral("a\nb"), false, 2,
            QStringLiteral("1-) 1-) a\r\n2-) 2-) b\r\n") },
        NumberCase { "EmptyStaysEmpty", QString(), true, 1, QString() },
        NumberCase { "WrapOnShortLines", QStringLiteral("x\ny"), true, 1,
            QStringLiteral("1-) x\r\n2-) y\r\n") },
        // A line separator ends a display line, not a paragraph.
        NumberCase { "SeparatorWhileWrapping", QStringLiteral("ab\u2028cd"), true, 1,
            QStringLiteral("1-) ab\r\n2-) cd\r\n") },
        NumberCase { "SeparatorNotWrapping", QStringLiteral("ab\u2028cd"), false, 1,
            QStringLiteral("1-) ab\r\ncd\r\n") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, NumberingWhileWrappingNumbersDisplayLines)
{
    TEditForm* editor = EditorWith(QString(60, u'k').append(u' ').repeated(10));
    p.frame.resize(600, 500);
    Settle();
    const int lines = editor->Editor->Lines().Count();
    ASSERT_GT(lines, 1);
    editor->Wordwrap1->trigger(); // off: the numbered lines are paragraphs now
    editor->Wordwrap1->trigger();
    // Wrapping is on again at this point, so the one long paragraph is numbered by display line,
    // each becoming a paragraph. With wrapping off it would get a single number.
    editor->SatrNumaralandr1->trigger();
    editor->Wordwrap1->trigger();
    // With wrapping off each paragraph counts as one line, so the same count as before shows that
    // each display line got its own paragraph. The last one must carry that count as its number.
    EXPECT_EQ(editor->Editor->Lines().Count(), lines);
    EXPECT_TRUE(editor->Editor->Lines().Get(lines - 1).startsWith(
        QString::number(lines) + QStringLiteral("-) ")));
}

// Bold on a selection that is partly bold makes all of it bold; on one all
// bold, takes it off. Each change is one step to undo.
TEST_F(Editing, StyleTogglesOnTheSelection)
{
    TEditForm* editor = EditorWith(QStringLiteral("ab"));
    const auto boldText = [editor] { return BoldText(*editor->Editor->document()); };
    editor->Editor->SetSelStart(0);
    editor->Editor->SetSelLength(1);
    editor->Bold1->trigger();
    EXPECT_EQ(boldText(), QStringLiteral("a"));
    EXPECT_TRUE(editor->Bold1->isChecked());
    editor->Editor->SelectAll();
    editor->Bold1->trigger();
    EXPECT_EQ(boldText(), QStringLiteral("ab"));
    editor->Bold1->trigger();
    EXPECT_EQ(boldText(), QString());
    // From no bold text one undo leads to "ab" and the next to "a". If the last two changes shared
    // a step, the first undo would already go past "ab".
    editor->Undo1->trigger();
    EXPECT_EQ(boldText(), QStringLiteral("ab"));
    editor->Undo1->trigger();
    EXPECT_EQ(boldText(), QStringLiteral("a"));
}

// Undo and redo are offered as far as the history goes, in the Edit menu and
// the popup alike; a loaded document starts with none.
TEST_F(Editing, UndoAndRedoFollowTheHistory)
{
    TEditForm* editor = p.frame.NewEditor();
    // Four digits, 1 for enabled: Undo1, Undo2, Redo1, Redo2. "1100" means undo is offered in both
    // places and redo in neither.
    const auto offered = [editor] {
        return QStringLiteral("%1%2%3%4")
            .arg(int(editor->Undo1->isEnabled()))
            .arg(int(editor->Undo2->isEnabled()))
            .arg(int(editor->Redo1->isEnabled()))
            .arg(int(editor->Redo2->isEnabled()));
    };
    EXPECT_EQ(offered(), QStringLiteral("0000"));
    editor->Editor->setFocus();
    Type(editor->Editor, QStringLiteral("yazı"));
    EXPECT_EQ(offered(), QStringLiteral("1100"));
    // The four typed letters form one step, so a single undo empties the window and leaves nothing
    // further to undo.
    editor->Undo2->trigger();
    EXPECT_EQ(editor->Editor->Text(), QString());
    EXPECT_EQ(offered(), QStringLiteral("0011"));
    editor->Redo1->trigger();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("yazı"));
    EXPECT_EQ(offered(), QStringLiteral("1100"));

    WriteBytes(Path(QStringLiteral("y.txt")), "yüklendi");
    // Loaded into the same window, which still has a history from the typing. If that stayed, undo
    // would carry the old text into the new document.
    editor->LoadDocument(Path(QStringLiteral("y.txt")));
    EXPECT_EQ(offered(), QStringLiteral("0000"));
}

// Numbering keeps every line's formatting (the number takes the format of
// the line's first character) and Ctrl+Z takes the whole of it back.
TEST_F(Editing, NumberingKeepsFormattingAndIsOneUndoStep)
{
    TEditForm* editor = EditorWith(QStringLiteral("kalın metin\nortada"));
    editor->Wordwrap1->trigger(); // off: one line a paragraph
    BoldRedFirstParagraph(*editor->Editor->document());
    // The second paragraph begins at 12, after eleven characters and the break, so 13 is inside
    // "ortada" and the centring applies to that paragraph.
    editor->Editor->SetSelStart(13);
    editor->Center1->trigger();
    // Taken after the formatting and just before the numbering, so undoing has to bring back the
    // bold, the colour and the centring and not just the words.
    const QByteArray before = editor->Editor->SaveBytes();

    editor->SatrNumaralandr1->trigger();
    ASSERT_EQ(editor->Editor->Text(), QStringLiteral("1-) kalın metin\r\n2-) ortada\r\n"));
    const QTextDocument* doc = editor->Editor->document();
    // QTextCursor wants a non-const document, hence the cast; the cursor is moved and read but
    // changes nothing.
    QTextCursor at(const_cast<QTextDocument*>(doc));
    for (const int position : { 1, 6, 9 }) { // the number, the word, the second word
        // The format read is that of the character before the cursor, so position 1 reads the "1"
        // that numbering put in, and not the old text.
        at.setPosition(position);
        EXPECT_TRUE(at.charFormat().fontWeight() == QFont::Bold
            && at.charFormat().foreground().color() == QColor(Qt::red))
            << position;
    }
    // Blocks count from 0, so this is the second paragraph. The mask keeps the horizontal part of
    // the alignment for the comparison.
    EXPECT_EQ(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
        Qt::AlignHCenter);
    EXPECT_EQ(doc->findBlockByNumber(1).text(), QStringLiteral("2-) ortada"));

    editor->Editor->setFocus();
    QTest::keyClick(editor->Editor, Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z must give the same bytes as before. Had numbering made a step for each line, a
    // number would still be left here.
    EXPECT_EQ(editor->Editor->SaveBytes(), before);
}

} // namespace
