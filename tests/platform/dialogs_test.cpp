/*
 * Drives the program's dialogs as a user would and checks what they show and what they return.
 * Most tests follow one path: WhenModal is given a callback first, then a call on Dialogs() opens
 * a modal dialog and blocks, and the callback inspects the open dialog, presses a key or closes it
 * so that the call can return. What the callback saw travels out through locals captured by
 * reference and is checked after the call. The parameterized tests repeat this for several keys or
 * languages. The translators the tests load are shared by the whole application, so they are
 * deleted again before the next test.
 */
#include "gui_support.h"
#include "platform/formfont.h"
#include "platform/guard.h"
#include "platform/openfile.h"
#include "platform/savefile.h"
#include "platform/translations.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Each "label|pattern" pair becomes "label (pattern)", and pairs are joined with ";;". The pattern
// is added even where the label already ends in one, because Qt takes the last parentheses as the
// pattern list: "Şifreli Dosya(.kpz)" alone would give it no wildcard.
TEST(Dialogs, FiltersInQtsForm)
{
    EXPECT_EQ(QtNameFilter(QStringLiteral("Normal Metin (*.txt)|*.txt")),
        QStringLiteral("Normal Metin (*.txt) (*.txt)"));
    EXPECT_EQ(QtNameFilter(QStringLiteral("Şifreli Dosya(.kpz)|*.kpz")),
        QStringLiteral("Şifreli Dosya(.kpz) (*.kpz)"));
    // Three pairs from six fields. The single semicolon within "*.rtf;*.doc" stays as it is; only
    // the double one separates filters.
    EXPECT_EQ(QtNameFilter(QStringLiteral("A (*.txt)|*.txt|Hepsi (*)|*|R|*.rtf;*.doc")),
        QStringLiteral("A (*.txt) (*.txt);;Hepsi (*) (*);;R (*.rtf;*.doc)"));
}

// The real open dialog offers each filter under its own name, the first
// chosen, and lists what each lets through.
TEST(Dialogs, OpenDialogOffersEveryFilterTheFirstChosen)
{
    QTemporaryDir dir;
    // Of these three, "*.txt" lets through a.txt, "*.rtf" lets through b.rtf, and c.md is matched
    // by "*" alone.
    for (const char* name : { "a.txt", "b.rtf", "c.md" }) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget parent;
    QStringList shown;
    QString chosen;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // This object name, like "fileNameEdit" below, belongs to the inner widgets of Qt's own
        // file dialog. A native dialog would have no such children, and the assertion after it
        // would fail.
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(filters, nullptr);
        for (int i = 0; i < filters->count(); ++i)
            shown << filters->itemText(i);
        // Read before another filter is selected below, or it would no longer tell which one the
        // dialog came up with.
        chosen = filters->currentText();
        // Index 2 is the RTF filter, the third pair in the string passed to OpenFileName, so b.rtf
        // is among the files it lets through.
        dialog->selectNameFilter(dialog->nameFilters().at(2));
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("b.rtf"));
        // Return in the name field accepts the dialog, which ends the blocking OpenFileName call.
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString opened = Dialogs().OpenFileName(
        &parent, QStringLiteral("Normal Metin (*.txt)|*.txt|Tüm dosyalar (*)|*|RTF (*.rtf)|*.rtf"));
    // The labels appear without the second pattern list that QtNameFilter puts behind them.
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("Normal Metin (*.txt)"), QStringLiteral("Tüm dosyalar (*)"),
            QStringLiteral("RTF (*.rtf)") }));
    EXPECT_EQ(chosen, QStringLiteral("Normal Metin (*.txt)"));
    EXPECT_EQ(opened, dir.filePath(QStringLiteral("b.rtf")));
}

// The real save dialog returns the name as typed and asks nothing itself:
// only the caller knows the name it will really write.
TEST(Dialogs, SaveDialogLeavesTheReplaceQuestionToTheCaller)
{
    QTemporaryDir dir;
    // The file has to exist already, otherwise the dialog would have no reason to ask about
    // replacing it. Its ending is not the filter's, so an added ".txt" would also show in the
    // result.
    QFile existing(dir.filePath(QStringLiteral("rapor.v2")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    QWidget parent;
    bool askedItself = false;
    QTimer watch; // a question of the dialog's own, over it
    watch.setInterval(5);
    // The timer also fires inside the event loops of modal dialogs. A modal widget that is not the
    // file dialog must be a question lying over it; closing it lets the blocked call go on, so the
    // test fails at the check below instead of hanging.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && qobject_cast<QFileDialog*>(modal) == nullptr) {
            askedItself = true;
            modal->close();
        }
    });
    // Must run before SaveFileName is called, since that call blocks until the dialog is closed.
    watch.start();
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_GE(dialog->width(), 700) << "wide enough for its columns";
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("rapor.v2"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen
        = Dialogs().SaveFileName(&parent, QStringLiteral("Normal Metin (*.txt)|*.txt"));
    EXPECT_FALSE(askedItself);
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("rapor.v2")));
}

// Asked again after a No to replacing, the save dialog comes up in the
// folder with the name typed, to be changed rather than typed anew.
TEST(Dialogs, SaveDialogComesBackWithTheNameTyped)
{
    QTemporaryDir dir;
    QWidget parent;
    QString shown;
    QString folder;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Name and folder are read before anything is typed, so they are what the dialog was
        // opened with.
        shown = name->text();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    // The third argument is a full path; the dialog is expected to split it into its folder and
    // the name in the edit field. The result is of no interest, as the dialog is rejected.
    Dialogs().SaveFileName(&parent, QStringLiteral("Normal Metin (*.txt)|*.txt"),
        dir.filePath(QStringLiteral("rapor.v2")));
    EXPECT_EQ(shown, QStringLiteral("rapor.v2"));
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
}

// Return presses whichever button is the default, so a false result shows that the default is No.
// The test creates no such file: the question is made from the path alone.
TEST(Dialogs, ReplaceQuestionNamesTheFileAndDefaultsToNo)
{
    QWidget parent;
    QString text;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(Dialogs().ConfirmReplace(&parent, QStringLiteral("/tmp/yok/mektup.kpz")));
    EXPECT_TRUE(text.contains(QStringLiteral("mektup.kpz"))) << text.toStdString();
}

// A message box is at least as wide as its title needs.
TEST(Dialogs, MessageBoxIsWideEnoughForItsTitle)
{
    QWidget parent;
    int width = 0;
    int needed = 0;
    WhenModal([&](QWidget* modal) {
        // Everything is measured while the box is open, because it is only reached through the
        // callback.
        width = modal->width();
        // The title is measured in bold, which is normally wider than the plain face, so the box
        // also has room where title bars are drawn bold.
        QFont bold = modal->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(modal->windowTitle());
        QTest::keyClick(modal, Qt::Key_Return);
    });
    Dialogs().Message(&parent, QStringLiteral("Yanlış"));
    EXPECT_GT(width, needed + 100);
}

// The font dialog is one dialog with its colour choice inside: Escape
// cancels the whole of it, Enter confirms the whole of it.
struct FontKeyCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only characters GoogleTest accepts there.
    const char* name;
    Qt::Key key;
    // Whether the dialog must return a choice after this key; false means an empty optional.
    bool confirmed;
};

// Adds nothing to its base; it exists so that each key runs as a test of its own.
class FontDialogKeys : public ::testing::TestWithParam<FontKeyCase> { };

TEST_P(FontDialogKeys, ActOnTheWholeDialog)
{
    QWidget parent;
    bool hadColor = false;
    // Starts with the failing value, as hadColor does, so a callback that stops early cannot leave
    // the test passing.
    bool shownAfterKey = true;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* color = dialog->findChild<QPushButton*>(QStringLiteral("ColorButton"));
        // Looked up among the font dialog's own children, which shows that the colour choice is
        // inside it and not a window beside it.
        hadColor = color != nullptr && color->isVisible();
        // Whatever has the keyboard inside the dialog: the family list.
        QWidget* focus = QApplication::focusWidget();
        // Sent to the focused widget, as a real key press would be, so an inner widget that
        // swallows Escape or Return makes the test fail. The dialog itself gets the key only if
        // nothing has the focus.
        QTest::keyClick(focus != nullptr ? focus : dialog, GetParam().key);
        shownAfterKey = dialog->isVisible();
        // If the key did not close the dialog, it is closed here; otherwise ChooseFont would never
        // return and the failure could not be reported.
        if (shownAfterKey)
            dialog->reject();
    });
    const auto choice
        = Dialogs().ChooseFont(&parent, QFont(QStringLiteral("DejaVu Sans"), 12), Qt::red);
    EXPECT_TRUE(hadColor);
    EXPECT_FALSE(shownAfterKey);
    EXPECT_EQ(choice.has_value(), GetParam().confirmed);
    if (choice) {
        // Nothing was changed in the dialog, so Enter must give back the red and the 12 points it
        // was preset with.
        EXPECT_EQ(choice->color, QColor(Qt::red));
        EXPECT_EQ(choice->font.pointSize(), 12);
        // The preset face, not the family's first one.
        EXPECT_FALSE(choice->font.italic());
        EXPECT_FALSE(choice->font.bold());
    }
}

// The lambda builds the test names, such as "Dialogs/FontDialogKeys.ActOnTheWholeDialog/Escape".
INSTANTIATE_TEST_SUITE_P(Dialogs, FontDialogKeys,
    ::testing::Values(FontKeyCase { "Escape", Qt::Key_Escape, false },
        FontKeyCase { "Enter", Qt::Key_Return, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The colour dialog comes up with the colour given; Enter takes it, Escape
// takes nothing.
class ColorDialogKeys : public ::testing::TestWithParam<FontKeyCase> { };

TEST_P(ColorDialogKeys, TakeThePresetOrNothing)
{
    QWidget parent;
    QColor shown;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Taken before the key is sent, so it is the colour the dialog came up with.
        shown = dialog->currentColor();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : dialog, GetParam().key);
        if (dialog->isVisible())
            dialog->reject();
    });
    const std::optional<QColor> chosen = Dialogs().ChooseColor(&parent, QColor(0, 128, 255));
    EXPECT_EQ(shown, QColor(0, 128, 255));
    // The colour is wrapped in an optional so that both branches of the conditional have a common
    // type. Escape must give an empty optional, not the preset colour.
    EXPECT_EQ(chosen, GetParam().confirmed ? std::optional(QColor(0, 128, 255)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ColorDialogKeys,
    ::testing::Values(FontKeyCase { "Escape", Qt::Key_Escape, false },
        FontKeyCase { "Enter", Qt::Key_Return, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The font dialog's sample field: the QLineEdit in its "Sample" box.
QLineEdit* FontSample(QWidget* dialog)
{
    // In Qt's font dialog the edits for family, style and size lie directly in the dialog, and
    // only the sample's parent is a group box. Matching by the parent's type and not by its title
    // keeps this working when the title is translated. Null if there is none, which the caller
    // asserts against.
    for (auto* edit : dialog->findChildren<QLineEdit*>()) {
        if (qobject_cast<QGroupBox*>(edit->parentWidget()) != nullptr)
            return edit;
    }
    return nullptr;
}

// The sample shows its text in the colour the font will have: the preset one
// at once, then each one chosen with the colour button.
TEST(Dialogs, FontSampleShowsTheChosenColor)
{
    QWidget parent;
    std::vector<std::string> shown; // the sample's text colour, step by step
    WhenModal([&](QWidget* modal) {
        QLineEdit* sample = FontSample(modal);
        ASSERT_NE(sample, nullptr);
        const auto look = [&] {
            // name() gives lower case "#rrggbb", so QColor(0x12, 0x34, 0xab) is recorded as
            // "#1234ab". Plain strings make a failed comparison readable.
            shown.push_back(sample->palette().color(sample->foregroundRole()).name().toStdString());
        };
        look();
        auto* button = modal->findChild<QPushButton*>(QStringLiteral("ColorButton"));
        ASSERT_NE(button, nullptr);
        for (const QColor& chosen : { QColor(Qt::darkGreen), QColor(0x12, 0x34, 0xab) }) {
            // The inner callback must be in place before the click, because click() does not
            // return until the colour dialog it opens is closed.
            WhenModal([chosen](QWidget* colors) {
                auto* dialog = qobject_cast<QColorDialog*>(colors);
                ASSERT_NE(dialog, nullptr);
                dialog->setCurrentColor(chosen);
                dialog->accept();
            });
            button->click();
            look();
        }
        // A cancelled choice keeps the colour.
        WhenModal([](QWidget* colors) { colors->close(); });
        button->click();
        look();
        // Closes the font dialog so that ChooseFont returns; its result is not used here.
        qobject_cast<QDialog*>(modal)->reject();
    });
    Dialogs().ChooseFont(
        &parent, QFont(QStringLiteral("DejaVu Sans"), 12), QColor(0xc0, 0x10, 0x20));
    // One entry per look: the preset, dark green, the second colour, and that same colour again
    // after the cancelled dialog.
    EXPECT_EQ(shown, (std::vector<std::string> { "#c01020", "#008000", "#1234ab", "#1234ab" }));
}

// Qt's own catalog makes the standard dialogs Turkish on a Turkish system
// and leaves them English on an English one.
TEST(Dialogs, StandardTextsFollowTheSystemLanguage)
{
    // Looks the text up anew on each call, so it shows which translators are installed at that
    // moment.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    QTranslator* english = LoadQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    // Deleting a translator also removes it from the application, and deleting a null pointer does
    // nothing, so this holds whether or not a catalog was loaded for English.
    delete english;
    QTranslator* turkish = LoadQtTranslations(QLocale(QLocale::Turkish, QLocale::Turkey));
    ASSERT_NE(turkish, nullptr) << "qt6-translations-l10n is needed";
    EXPECT_EQ(cancel(), QStringLiteral("İptal"));
    EXPECT_EQ(
        QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Farklı Kaydet"));
    delete turkish;
    // With the translator gone, the lookup falls back to the source text.
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

// Our own texts and those of the dialogs follow the system's language:
// Turkish with the Turkish catalogs, the English sources with none.
struct LanguageCase {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    // Whether LoadOwnTranslations must return a translator for this locale; SetUp checks it.
    bool ownCatalog;
    // This and the next two are UTF-8 formats in which %1 stands for the path.
    const char* cannotOpen;
    const char* tooLarge;
    const char* cannotCreate;
    const char* savePromptTitle;
    const char* strikeout;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay beside
// LanguageCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LanguageCase& language, std::ostream* out)
{
    *out << language.name;
}

class Language : public ::testing::TestWithParam<LanguageCase> {
protected:
    // A failed assertion here skips the test body, but TearDown still runs and removes whatever
    // was loaded.
    void SetUp() override
    {
        const QLocale locale(GetParam().language, GetParam().territory);
        m_qt = LoadQtTranslations(locale);
        m_own = LoadOwnTranslations(locale);
        ASSERT_EQ(m_own != nullptr, GetParam().ownCatalog);
    }
    // Removed whatever happens, so that no other test sees them.
    void TearDown() override
    {
        // Either pointer may be null, which delete accepts; for the others, deletion is also what
        // uninstalls them.
        delete m_own;
        delete m_qt;
    }

    // The entry the fake dialogs are expected to record for an error: "error|", then the message
    // with the path in native form in place of %1.
    static std::string Error(const char* format, const QString& path)
    {
        return "error|"
            + QString::fromUtf8(format).arg(QDir::toNativeSeparators(path)).toStdString();
    }

private:
    QTranslator* m_qt = nullptr;
    QTranslator* m_own = nullptr;
};

// File errors as the error box shows them, made where they really arise.
TEST_P(Language, FileErrors)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("yok.txt"));
    const QString large = dir.filePath(QStringLiteral("büyük.txt"));
    const QString noFolder = dir.filePath(QStringLiteral("yok/yeni.txt"));
    QFile big(large);
    // One byte over the limit is the smallest size that must be refused. resize() sets the length
    // without the test having to write the contents.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxDocumentBytes + 1));
    big.close();

    FakeDialogs dialogs;
    // Errors now go to the fake, which notes them in asked instead of blocking on a box. It is a
    // local object, so it has to be taken out again before the test ends.
    SetDialogs(&dialogs);
    for (const QString& path : { missing, large }) {
        Guard(nullptr, [&] {
            QFile file;
            OpenDocumentFile(file, path);
        });
    }
    // The writer does nothing, so the error can only come from the file itself: its folder "yok"
    // was never made.
    Guard(nullptr, [&] { SaveFileAtomically(noFolder, [](QIODevice&) {}); });
    SetDialogs(nullptr);

    std::vector<std::string> asked;
    for (const QString& question : dialogs.asked)
        asked.push_back(question.toStdString());
    // The order is that of the calls: missing, too large, no folder.
    EXPECT_EQ(asked,
        (std::vector { Error(GetParam().cannotOpen, missing), Error(GetParam().tooLarge, large),
            Error(GetParam().cannotCreate, noFolder) }));
}

// The question's text is supplied by the caller and is the same in both languages; only the title
// has to follow the locale. Escape must count as Cancel, not as a No.
TEST_P(Language, SavePromptTitle)
{
    QWidget parent;
    QString title;
    WhenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(Dialogs().Confirm(&parent, QStringLiteral("Kaydedilsin mi?")),
        DialogProvider::Answer::Cancel);
    EXPECT_EQ(title.toStdString(), GetParam().savePromptTitle);
}

TEST_P(Language, FontDialogEffects)
{
    QWidget parent;
    QStringList boxes;
    WhenModal([&](QWidget* modal) {
        // The ampersand that marks a shortcut letter is stripped, so "Stri&keout" compares equal
        // to "Strikeout". text() returns a copy, so the box itself is not changed.
        for (const QCheckBox* box : modal->findChildren<QCheckBox*>())
            boxes << box->text().remove(QLatin1Char('&'));
        qobject_cast<QDialog*>(modal)->reject();
    });
    Dialogs().ChooseFont(&parent, QFont(QStringLiteral("DejaVu Sans"), 12), Qt::black);
    EXPECT_TRUE(boxes.contains(QString::fromUtf8(GetParam().strikeout)))
        << boxes.join(QLatin1Char('|')).toStdString();
}

// Each language runs through all three Language tests, which makes six, named like
// "Dialogs/Language.FileErrors/Turkish".
INSTANTIATE_TEST_SUITE_P(Dialogs, Language,
    ::testing::Values(
        LanguageCase { "Turkish", QLocale::Turkish, QLocale::Turkey, true, "Dosya açılamıyor: %1.",
            "Dosya açılamıyor: %1: boyutu 16 MB'tan büyük.",
            "Dosya oluşturulamıyor: %1: Böyle bir dosya ya da dizin yok.", "Onay", "Üstü çizili" },
        LanguageCase { "English", QLocale::English, QLocale::UnitedStates, false,
            "Cannot open file %1.", "Cannot open file %1: it is larger than 16 MB.",
            "Cannot create file %1: No such file or directory.", "Confirm", "Strikeout" }),
    [](const auto& info) { return std::string(info.param.name); });

// The base font the font dialog is preset with offers a bold face.
TEST(Dialogs, FormFontHasBold)
{
    // QFontInfo gives the family really used, which can differ from the one the font asks for; the
    // styles must be looked up under that name.
    const QString shown = QFontInfo(FormFont()).family();
    const QStringList styles = QFontDatabase::styles(shown);
    EXPECT_TRUE(std::any_of(styles.cbegin(), styles.cend(), [&](const QString& style) {
        return QFontDatabase::bold(shown, style);
    })) << shown.toStdString();
}

} // namespace
