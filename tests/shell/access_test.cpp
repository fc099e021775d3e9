// Large fonts, the keyboard alone and screen readers: what a person meets in
// every window of the program.
#include "gui_support.h"
#include "platform/contrast.h"
#include "platform/formfont.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The windows of the program, each as a person sees it, opened for a test.
struct WindowCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // Shows the window (a modal one is looked at while `look` runs).
    std::function<void(Program&, const std::function<void(QWidget*)>& look)> open;
};

// Like the other openers, this one calls `look` before it returns; the tests rely on that, because
// their lambdas capture locals by reference.
void OpenMain(Program& p, const std::function<void(QWidget*)>& look)
{
    // With a document, the menu bar holds its menus too: the widest bar.
    p.frame.New1->trigger();
    // Lets posted show and layout events through, so that `look` meets the settled geometry.
    QApplication::processEvents();
    look(&p.frame);
}

void OpenDocument(Program& p, const std::function<void(QWidget*)>& look)
{
    p.frame.New1->trigger();
    QApplication::processEvents();
    // Hands over the widget around the editor, not the editor itself, so the document window's own
    // caption is looked at too.
    look(p.frame.ActiveEditor()->parentWidget());
}

void OpenPassword(Program& p, const std::function<void(QWidget*)>& look)
{
    p.form1.show();
    QApplication::processEvents();
    look(&p.form1);
    p.form1.hide();
}

void OpenAbout(Program& p, const std::function<void(QWidget*)>& look)
{
    p.form2.show();
    QApplication::processEvents();
    look(&p.form2);
    p.form2.hide();
}

// The real message box, as the real dialogs show it.
void OpenMessage(Program&, const std::function<void(QWidget*)>& look)
{
    SetDialogs(nullptr);
    // Has to be set up before Message, which doesn't return until the box is closed: `look` runs
    // while the box is open, and accept() then lets Message go on.
    WhenModal([&](QWidget* box) {
        look(box);
        static_cast<QMessageBox*>(box)->accept();
    });
    Dialogs().Message(nullptr,
        QStringLiteral("Şifre girilmedi. Şifreli kaydetmek için önce şifre kutusuna bir "
                       "şifre yazın."));
}

const WindowCase kWindows[] {
    { "MainWindow", OpenMain },
    { "DocumentWindow", OpenDocument },
    { "PasswordDialog", OpenPassword },
    { "AboutBox", OpenAbout },
    { "MessageBox", OpenMessage },
};

std::string CaseName(const testing::TestParamInfo<WindowCase>& info)
{
    return info.param.name;
}

// Doubles the windows' font and the application's for the test's life.
class LargeFont : public testing::TestWithParam<WindowCase> {
protected:
    // Runs before the test body, so the Program built there meets the doubled font from the start.
    // The application's font must be sized in points, since pointSizeF() is -1 for one sized in
    // pixels.
    void SetUp() override
    {
        m_font = QApplication::font();
        QFont large = m_font;
        large.setPointSizeF(m_font.pointSizeF() * 2);
        QApplication::setFont(large);
        ScaleFormFont(2);
    }
    // Runs even after a fatal failure in the body. The application's font outlives the test, and
    // the size checks further down expect the normal scale.
    void TearDown() override
    {
        ScaleFormFont(1);
        QApplication::setFont(m_font);
    }

private:
    QFont m_font;
};

// Every label, button and field shown in `window`, with what is wrong with
// it: smaller than it needs, or reaching past the window's edge.
QStringList Cut(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Asks whether the widget would show along with `window`, so controls hidden on purpose
        // are not measured.
        if (!w->isVisibleTo(window))
            continue;
        // Document windows are looked at on their own: they may reach past
        // the main window's area, which scrolls.
        if (qobject_cast<QMainWindow*>(window) != nullptr
            && static_cast<TFrameForm*>(window)->MdiArea->isAncestorOf(w))
            continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)
            && !qobject_cast<QLineEdit*>(w))
            continue;
        const QString name = w->objectName().isEmpty()
            ? QString::fromLatin1(w->metaObject()->className())
            : w->objectName();
        // A label that wraps its words may be narrower than its one line.
        const auto* label = qobject_cast<QLabel*>(w);
        // For a wrapping label the width is given and the height follows from it, so 0 stands for
        // "any width will do". Other widgets state both through minimumSizeHint(); a widget
        // without a hint returns -1 x -1 and passes.
        const QSize needed = label != nullptr && label->wordWrap()
            ? QSize(0, label->heightForWidth(w->width()))
            : w->minimumSizeHint();
        // Either dimension is enough to fail: a 65x25 button that needs 70x25 is listed as "65x25
        // < 70x25".
        if (w->width() < needed.width() || w->height() < needed.height())
            cut << QStringLiteral("%1 %2x%3 < %4x%5")
                       .arg(name)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(needed.width())
                       .arg(needed.height());
        // Whole inside each of the widgets it is drawn in.
        for (QWidget* in = w->parentWidget(); in != nullptr; in = in->parentWidget()) {
            // The widget's rectangle is moved into the coordinates of each ancestor in turn,
            // because a parent clips its children: a label can be inside the window and still be
            // cut by a panel between them. The first ancestor that fails is reported and ends the
            // walk.
            if (!in->rect().contains(QRect(w->mapTo(in, QPoint(0, 0)), w->size()))) {
                cut << QStringLiteral("%1 past the edge of %2").arg(name, in->objectName());
                break;
            }
            // Tested after the rectangle, so `window` itself is checked too, but nothing above it.
            if (in == window)
                break;
        }
    }
    return cut;
}

TEST_P(LargeFont, NothingIsCutOrHidden)
{
    Program p;
    // Without this flag, an opener that failed to call the lambda would let the test pass with
    // nothing examined.
    bool looked = false;
    GetParam().open(p, [&](QWidget* window) {
        looked = true;
        // Comparing with an empty list, rather than asking isEmpty(), makes a failure print the
        // entries.
        EXPECT_EQ(Cut(window), QStringList());
        // Nothing falls into an overflow.
        for (auto* bar : window->findChildren<QToolBar*>()) {
            // The name is the one Qt gives its own overflow button. Should it change, the null
            // check fails loudly instead of leaving the overflow untested. A fatal assertion here
            // leaves the lambda, not the test.
            auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            ASSERT_NE(more, nullptr);
            EXPECT_FALSE(more->isVisible()) << bar->objectName().toStdString();
        }
        if (auto* frame = qobject_cast<QMainWindow*>(window)) {
            auto* more = frame->menuBar()->findChild<QToolButton*>(
                QStringLiteral("qt_menubar_ext_button"));
            ASSERT_NE(more, nullptr);
            EXPECT_FALSE(more->isVisible());
        }
    });
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Windows, LargeFont, testing::ValuesIn(kWindows), CaseName);

// At the default font the windows keep their old sizes.
struct SizeCase {
    const char* name;
    std::function<QSize(Program&)> size;
    // A dimension of 0 is one that is not compared: the matching function returns 0 for it as
    // well, as QSize(0, height) does for the tool bar.
    QSize expected;
};

// The returned editor is the active one, so a second call gives the second document and leaves the
// first open behind it.
TEditForm* NewDocument(Program& p)
{
    p.frame.New1->trigger();
    QApplication::processEvents();
    return p.frame.ActiveEditor();
}

class DefaultFont : public testing::TestWithParam<SizeCase> { };

TEST_P(DefaultFont, OldSizes)
{
    Program p;
    EXPECT_EQ(GetParam().size(p), GetParam().expected);
}

// Each function opens what it measures on a fresh Program, so the cases don't depend on one
// another. The last one carries a position in its QSize: x = 40 and y = 184 of the label, not a
// width and height.
const SizeCase kSizes[] {
    { "MainWindow", [](Program& p) { return p.frame.size(); }, { 473, 347 } },
    { "MainWindowWithDocument",
        [](Program& p) {
            NewDocument(p);
            return p.frame.size();
        },
        { 473, 347 } },
    { "Orvik", [](Program& p) { return QSize(0, p.frame.Label1->height()); }, { 0, 13 } },
    { "DocumentWindow", [](Program& p) { return NewDocument(p)->parentWidget()->size(); },
        { 566, 415 } },
    { "ToolBar", [](Program& p) { return QSize(0, NewDocument(p)->ToolBar1->height()); },
        { 0, 29 } },
    { "NormalMetin", [](Program& p) { return NewDocument(p)->RadioButton1->size(); }, { 113, 21 } },
    { "SifreliMetin", [](Program& p) { return QSize(0, NewDocument(p)->RadioButton2->height()); },
        { 0, 21 } },
    { "PasswordField", [](Program& p) { return NewDocument(p)->Edit2->size(); }, { 89, 21 } },
    { "PasswordDialog", [](Program& p) { return p.form1.size(); }, { 152, 86 } },
    { "PasswordDialogField", [](Program& p) { return p.form1.LabeledEdit1->geometry().size(); },
        { 137, 21 } },
    { "PasswordDialogTamam", [](Program& p) { return p.form1.SpeedButton1->size(); }, { 65, 25 } },
    { "AboutBox", [](Program& p) { return p.form2.size(); }, { 223, 257 } },
    { "AboutBoxTamam", [](Program& p) { return p.form2.SpeedButton1->size(); }, { 137, 33 } },
    { "AboutBoxGuitarSite",
        [](Program& p) { return QSize(p.form2.Label7->x(), p.form2.Label7->y()); }, { 40, 184 } },
};

INSTANTIATE_TEST_SUITE_P(Windows, DefaultFont, testing::ValuesIn(kSizes),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// --- screen readers ----------------------------------------------------------

bool Interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
        return true;
    default:
        return false;
    }
}

// The interactive controls a screen reader finds under `root` without a name.
void Nameless(QAccessibleInterface* node, const QString& path, QStringList& nameless)
{
    // An invisible node ends the walk for its whole subtree, and child() may hand back null, which
    // is why the check sits here and not at the call.
    if (node == nullptr || node->state().invisible)
        return;
    // The path is built from role numbers in hexadecimal, so it can be read even where objects
    // have no names: a push button directly inside a dialog appears as "/12/2b".
    const QString here = path + QLatin1Char('/') + QString::number(node->role(), 16);
    // A name made of spaces counts as none, since a screen reader would have nothing to say.
    if (Interactive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = node->object();
        // Some nodes have no QObject behind them; for these the path has to be enough.
        nameless << here
                + (object != nullptr ? QLatin1Char(' ') + object->objectName() : QString());
    }
    for (int i = 0; i < node->childCount(); ++i)
        Nameless(node->child(i), here, nameless);
}

class ScreenReader : public testing::TestWithParam<WindowCase> { };

TEST_P(ScreenReader, EveryControlHasAName)
{
    Program p;
    bool looked = false;
    GetParam().open(p, [&](QWidget* window) {
        looked = true;
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
        // Nameless returns at once for a null root, so without this assertion a window with no
        // accessible interface would seem to have no nameless controls.
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->text(QAccessible::Name).isEmpty()) << "the window's caption";
        QStringList nameless;
        Nameless(root, QString(), nameless);
        EXPECT_EQ(nameless, QStringList());
    });
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenReader, testing::ValuesIn(kWindows), CaseName);

struct Spoken {
    QString name;
    QString description;
    QAccessible::Role role;
};

// Expects a widget that has an accessible interface; the result of the query is used unchecked.
Spoken Speak(QWidget* widget)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return { node->text(QAccessible::Name), node->text(QAccessible::Description), node->role() };
}

TEST(ScreenReaderWords, NamesDescriptionsAndLinks)
{
    Program p;
    TEditForm* editor = NewDocument(p);
    EXPECT_EQ(Speak(editor->Edit2).name, QStringLiteral("Şifre"));
    EXPECT_EQ(Speak(editor->Editor).name, QStringLiteral("Belge metni"));
    // The description has to repeat the tool tip, so that what a mouse user reads on hovering also
    // reaches a listener.
    for (QRadioButton* button : { editor->RadioButton2, editor->RadioButton3 }) {
        const Spoken spoken = Speak(button);
        EXPECT_EQ(spoken.name, button->text());
        EXPECT_EQ(spoken.description, button->toolTip());
        EXPECT_EQ(spoken.role, QAccessible::RadioButton);
    }
    EXPECT_EQ(Speak(p.form1.LabeledEdit1).name, QStringLiteral("Şifre"));
    // These are QLabel objects, yet they have to report the role of a link; Label4 below shows
    // that an ordinary label stays static text.
    for (QLabel* link : { p.form2.Label5, p.form2.Label7 }) {
        const Spoken spoken = Speak(link);
        EXPECT_EQ(spoken.role, QAccessible::Link);
        EXPECT_EQ(spoken.name, link->text());
    }
    EXPECT_EQ(Speak(p.form2.Label4).role, QAccessible::StaticText);
    // Each document window says which document it is.
    TEditForm* second = NewDocument(p);
    EXPECT_NE(Speak(second->parentWidget()).name, Speak(editor->parentWidget()).name);
}

// --- the keyboard ------------------------------------------------------------

void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    // Ends this helper alone; the calling test goes on to its next line.
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

TEST(FormButtons, OneTabStopChosenByArrowsThenThePassword)
{
    Program p;
    TEditForm* editor = NewDocument(p);
    editor->Editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor->Editor);

    // Ordinary: no password to give, the chosen form is the stop before the text.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    // Edit2 is disabled while RadioButton1 is chosen, so Shift+Tab from the text passes over it
    // and lands on the checked button.
    EXPECT_EQ(QApplication::focusWidget(), editor->RadioButton1);
    Key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), editor->RadioButton2);
    // An arrow both moves the focus and checks the button it reaches.
    EXPECT_TRUE(editor->RadioButton2->isChecked());
    EXPECT_TRUE(editor->Edit2->isEnabled()) << "chosen as a click chooses";
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->Edit2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gizli"));
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("gizli"));
    // The typed letters must end up in the password field and not leak into the document.
    EXPECT_TRUE(editor->Editor->toPlainText().isEmpty());
    // Back from the password: the chosen form, not the last button.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor->RadioButton2);
    Key(Qt::Key_Right);
    EXPECT_TRUE(editor->RadioButton3->isChecked());
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("gizli")) << "the password stays";
    // Two steps back, from RadioButton3 over RadioButton2 to RadioButton1, where the password
    // field is disabled again.
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_TRUE(editor->RadioButton1->isChecked());
    EXPECT_FALSE(editor->Edit2->isEnabled());
    // From the password field on, Tab goes into the text.
    Key(Qt::Key_Right);
    // Right has chosen RadioButton2 and so enabled Edit2; the first Tab stops there and the second
    // reaches the text.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->Editor);
}

struct PaneCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
};

class Panes : public testing::TestWithParam<PaneCase> { };

TEST_P(Panes, F6GoesBetweenTextAndToolBar)
{
    Program p;
    TEditForm* editor = NewDocument(p);
    // Choosing the third button shows that F6 goes to the checked one and not simply to the first.
    // It also enables Edit2, which the Tab below needs.
    editor->RadioButton3->click();
    editor->Editor->setFocus();
    QApplication::processEvents();
    Key(Qt::Key_F6, GetParam().modifiers);
    EXPECT_EQ(QApplication::focusWidget(), editor->RadioButton3);
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor->Edit2);
    // With two panes, forwards and backwards lead to the same place, so F6 and Shift+F6 share
    // these expectations. Leaving from the password field shows that the whole tool bar counts as
    // one pane.
    Key(Qt::Key_F6, GetParam().modifiers);
    EXPECT_EQ(QApplication::focusWidget(), editor->Editor);
    // The key is the active window's alone.
    TEditForm* second = NewDocument(p);
    second->Editor->setFocus();
    QApplication::processEvents();
    Key(Qt::Key_F6, GetParam().modifiers);
    // The first document still has RadioButton3 chosen, so landing on this button shows that the
    // key acted in the second document.
    EXPECT_EQ(QApplication::focusWidget(), second->RadioButton1);
}

INSTANTIATE_TEST_SUITE_P(Keys, Panes,
    testing::Values(PaneCase { "F6", Qt::NoModifier }, PaneCase { "ShiftF6", Qt::ShiftModifier }),
    [](const testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

// Stands in for the browser and records the addresses. QDesktopServices calls the slot by its
// name, which needs Q_OBJECT and the moc file included at the end.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(AboutBoxKeys, TabReachesTheLinksAndEnterOpensThem)
{
    Program p;
    OpenedUrls urls;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls, "open");
    // Declared after `urls`, so it runs first on the way out and the handler is gone before the
    // object it points to.
    const auto unset
        = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });
    bool closed = false;
    // Set up ahead of exec(), which blocks until the box closes; the steps inside run while it is
    // open.
    WhenModal([&](QWidget* box) {
        EXPECT_EQ(QApplication::focusWidget(), p.form2.SpeedButton1);
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), p.form2.Label5);
        Key(Qt::Key_Return);
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), p.form2.Label7);
        // This is the keypad's key, where the first link was opened with Return, so both are
        // covered.
        Key(Qt::Key_Enter);
        EXPECT_TRUE(box->isVisible()) << "a link opens, the box stays";
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), p.form2.SpeedButton1);
        Key(Qt::Key_Return);
        // Noted before the fallback below, so that closing the box by force still fails the test.
        // Without that fallback, exec() would not return and the run would hang.
        closed = !box->isVisible();
        if (!closed)
            box->close();
    });
    p.form2.exec();
    EXPECT_TRUE(closed);
    // The order counts as well: Label5 was opened first, then Label7, once each.
    EXPECT_EQ(urls.opened,
        (QList<QUrl> {
            QUrl(QString::fromLatin1(kClubSite)), QUrl(QString::fromLatin1(kGuitarSite)) }));
}

// --- colours -----------------------------------------------------------------

struct ContrastCase {
    const char* name;
    QColor a;
    QColor b;
    double ratio;
};

class Contrast : public testing::TestWithParam<ContrastCase> { };

TEST_P(Contrast, RatioAsWcagGivesIt)
{
    EXPECT_NEAR(ContrastRatio(GetParam().a, GetParam().b), GetParam().ratio, 0.05);
    // The ratio must not depend on which colour is the text and which the background.
    EXPECT_NEAR(ContrastRatio(GetParam().b, GetParam().a), GetParam().ratio, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Contrast,
    testing::Values(ContrastCase { "BlackOnWhite", Qt::black, Qt::white, 21.0 },
        ContrastCase { "Same", QColor(91, 157, 230), QColor(91, 157, 230), 1.0 },
        ContrastCase { "RedOnWhite", Qt::red, Qt::white, 4.0 },
        ContrastCase { "BlueOnWhite", Qt::blue, Qt::white, 8.59 },
        ContrastCase { "GreyOnWhite", QColor(0x76, 0x76, 0x76), Qt::white, 4.54 }),
    [](const testing::TestParamInfo<ContrastCase>& info) { return std::string(info.param.name); });

struct ReadableCase {
    const char* name;
    QColor wanted;
    QColor background;
    bool kept; // the colour as it is
};

class ReadableColour : public testing::TestWithParam<ReadableCase> { };

TEST_P(ReadableColour, KeptWhereReadableOtherwiseTheNearestShadeThatIs)
{
    const ReadableCase& c = GetParam();
    const QColor shown = Readable(c.wanted, c.background);
    EXPECT_GE(ContrastRatio(shown, c.background), kReadableContrast);
    // A colour that already reads well has to come back unchanged. A replaced one may exceed the
    // threshold by less than 0.2, which rules out jumping straight to black or white where a
    // nearer shade would do.
    if (c.kept)
        EXPECT_EQ(shown, c.wanted);
    else
        EXPECT_LT(ContrastRatio(shown, c.background), kReadableContrast + 0.2)
            << "no more than needed";
}

// WhiteOnBlue is the case where lightening can't help: white on that blue reaches about 2.8 to 1
// and has no lighter shade, so the result has to be darker than the background.
INSTANTIATE_TEST_SUITE_P(Palettes, ReadableColour,
    testing::Values(
        // The default palette's light window keeps today's colours.
        ReadableCase { "NavyOnLight", QColor(0, 0, 128), QColor(0xef, 0xef, 0xef), true },
        ReadableCase { "LinkOnLight", Qt::blue, QColor(0xef, 0xef, 0xef), true },
        ReadableCase { "BlackOnBlue", Qt::black, QColor(91, 157, 230), true },
        // A dark palette: lighter shades of them.
        ReadableCase { "NavyOnDark", QColor(0, 0, 128), QColor(0x35, 0x35, 0x35), false },
        ReadableCase { "LinkOnDark", Qt::blue, QColor(0x35, 0x35, 0x35), false },
        ReadableCase { "RedOnBlack", Qt::red, Qt::black, true },
        ReadableCase { "WhiteOnBlue", Qt::white, QColor(91, 157, 230), false },
        // A middle grey, where only one end gets far enough.
        ReadableCase { "GreyOnGrey", QColor(120, 120, 120), QColor(118, 118, 118), false }),
    [](const testing::TestParamInfo<ReadableCase>& info) { return std::string(info.param.name); });

TEST(Colours, AboutBoxAndPasswordDialogOnADarkPalette)
{
    const QPalette before = QApplication::palette();
    // Declared before the Program, so the windows are destroyed first and the old palette comes
    // back afterwards, even if the test ends early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    // Comes before the Program is built, so its windows start out under the dark palette.
    QApplication::setPalette(dark);
    Program p;
    // The title is large text.
    EXPECT_GE(ContrastRatio(p.form2.Label1->palette().color(QPalette::WindowText),
                  p.form2.Label1->palette().color(QPalette::Window)),
        kLargeTextContrast);
    // The colours are read from the labels' own palettes, so this checks what each label was given
    // and not the application's default. The object name tells which one failed.
    for (QLabel* label : { p.form2.Label2, p.form2.Label3, p.form2.Label5, p.form2.Label7 })
        EXPECT_GE(ContrastRatio(label->palette().color(QPalette::WindowText),
                      label->palette().color(QPalette::Window)),
            kReadableContrast)
            << label->objectName().toStdString();
    const QPalette form1 = p.form1.LabeledEdit1Label->palette();
    EXPECT_GE(ContrastRatio(form1.color(QPalette::WindowText), form1.color(QPalette::Window)),
        kReadableContrast);
}

} // namespace

#include "access_test.moc"
