#include "editor/save_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ProtectedOpen : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Program p;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Opens `path` from the menu and runs `inDialog` while the password dialog is up.
    void OpenWith(const QString& path, std::function<void(TForm1&)> inDialog)
    {
        p.dialogs.openAnswers = { path };
        bool shown = false;
        WhenModal([&](QWidget* modal) {
            shown = true;
            EXPECT_EQ(modal, &p.form1);
            inDialog(p.form1);
            if (p.form1.isVisible())
                p.form1.reject();
        });
        p.frame.ifreliDosyaA1->trigger();
        EXPECT_TRUE(shown);
    }
};

void Enter(TForm1& form, const QString& password)
{
    form.LabeledEdit1->setText(password);
    QTest::keyClick(form.LabeledEdit1, Qt::Key_Return);
}

TEST_F(ProtectedOpen, TheRoundTripAUserMakes)
{
    TEditForm* writer = p.frame.NewEditor();
    writer->Editor->setFocus();
    Type(
        writer->Editor, QStringLiteral("Sevgili Ayşe,\n\nGüzel günler görmek dileğiyle.\n\nÇağrı"));
    UseProtectedMode(writer, QStringLiteral("Gizli"));
    p.dialogs.saveAnswers = { Path("mektup") };
    writer->Save1->trigger();
    writer->Close1->trigger();
    Settle();
    ASSERT_EQ(p.WindowCount(), 0);
    const QByteArray written = ReadBytes(Path("mektup.kpz"));

    OpenWith(Path("mektup.kpz"), [&](TForm1& form) {
        EXPECT_EQ(form.size(), QSize(152, 86));
        EXPECT_EQ(form.LabeledEdit1Label->text(), QStringLiteral("Dosya Şifresi:"));
        EXPECT_EQ(form.SpeedButton1->text(), QStringLiteral("Tamam"));
        EXPECT_EQ(form.SpeedButton2->text(), QStringLiteral("İptal"));
        Enter(form, QStringLiteral("yanlış"));
        EXPECT_EQ(p.dialogs.asked.last(), QStringLiteral("message|Girdiğiniz Şifre Yanlış"));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.LabeledEdit1->text().isEmpty());
        form.LabeledEdit1->setText(QStringLiteral("gizli")); // case differs
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        Enter(form, QStringLiteral("Gizli"));
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(p.WindowCount(), 1);
    TEditForm* editor = p.frame.ActiveEditor();
    EXPECT_EQ(editor->Editor->Text(),
        QStringLiteral("Sevgili Ayşe,\r\n\r\nGüzel günler görmek dileğiyle.\r\n\r\nÇağrı"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("mektup.kpz"));
    EXPECT_EQ(editor->DocPath, QStringLiteral("Şifreli Dosya.kpz"));
    EXPECT_TRUE(editor->RadioButton2->isChecked());
    EXPECT_TRUE(editor->Edit2->isEnabled());
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("Gizli"));
    EXPECT_EQ(editor->TargetPath(), Path("mektup.kpz"));
    EXPECT_EQ(editor->Editor->SelStart(), 0);
    EXPECT_FALSE(editor->Editor->Modified());
    EXPECT_EQ(p.frame.RichEdit1->Text(), QString()) << "the decoded payload is not kept";

    p.dialogs.asked.clear();
    editor->Save1->trigger();
    EXPECT_TRUE(p.dialogs.asked.isEmpty());
    EXPECT_EQ(ReadBytes(Path("mektup.kpz")), written);

    // Saved as ordinary, it goes beside the protected file, which stays as it was.
    editor->RadioButton1->setChecked(true);
    editor->Save1->trigger();
    TRichEdit plain;
    plain.Lines().LoadFromFile(Path("mektup.txt"));
    EXPECT_EQ(plain.Text(), editor->Editor->Text());
    EXPECT_EQ(ReadBytes(Path("mektup.kpz")), written);
}

// Undo never brings the password back: not after the open, not after a
// protected save; the user's typing after them stays undoable.
TEST_F(ProtectedOpen, UndoNeverShowsThePassword)
{
    WriteBytes(Path("m.kpz"), Kpz("{\\rtf1 Gizli\\par metin}"));
    OpenWith(Path("m.kpz"), [&](TForm1& form) { Enter(form, QStringLiteral("Gizli")); });
    TEditForm* editor = p.frame.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    const auto undoAll = [editor] {
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(editor->Editor, Qt::Key_Z, Qt::ControlModifier);
    };
    editor->Editor->setFocus();
    undoAll();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));

    editor->Save1->trigger();
    ASSERT_EQ(PayloadLines(Path("m.kpz")),
        (QStringList { QStringLiteral("Gizli"), QStringLiteral("metin") }));
    undoAll();
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));

    QTest::keyClick(editor->Editor, Qt::Key_End, Qt::ControlModifier);
    Type(editor->Editor, QStringLiteral(" ek"));
    QTest::keyClick(editor->Editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Editor->Text(), QStringLiteral("metin"));
}

TEST_F(ProtectedOpen, CancelOpensNothingAndSaysNothing)
{
    WriteBytes(Path("a.kpz"), "`\r\n");
    OpenWith(
        Path("a.kpz"), [](TForm1& form) { QTest::mouseClick(form.SpeedButton2, Qt::LeftButton); });
    EXPECT_EQ(p.WindowCount(), 0);
    EXPECT_EQ(p.dialogs.asked.size(), 1); // the open dialog only
}

struct KpzCase {
    const char* name;
    QByteArray file;
    const char* password;
    const char* text;
};

class ProtectedFiles : public ProtectedOpen, public ::testing::WithParamInterface<KpzCase> { };

TEST_P(ProtectedFiles, OpenWithTheirPassword)
{
    WriteBytes(Path("f.kpz"), GetParam().file);
    OpenWith(
        Path("f.kpz"), [](TForm1& form) { Enter(form, QString::fromUtf8(GetParam().password)); });
    ASSERT_EQ(p.WindowCount(), 1);
    EXPECT_EQ(p.frame.ActiveEditor()->Editor->Text(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(ProtectedOpen, ProtectedFiles,
    ::testing::Values(KpzCase { "TerminatorOnly", "`\r\n", "", "" },
        KpzCase { "PlainTextPayload", Kpz("pw\r\nmetin"), "pw", "metin" },
        KpzCase { "LfOnlyLines", Kpz("pw\r\nsat\xfdr", "\n"), "pw", "satır" },
        KpzCase { "RtfPayload", Kpz("{\\rtf1 \\'fe\\par a\\par\\par b\\par}"), "ş", "a\r\n\r\nb" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtectedOpen, UnreadableFileShowsTheErrorAndNoDialog)
{
    p.dialogs.openAnswers = { Path("yok.kpz") };
    p.frame.ifreliDosyaA1->trigger();
    EXPECT_EQ(p.dialogs.Errors(),
        QStringList { QStringLiteral("error|Cannot open file %1.")
                          .arg(QDir::toNativeSeparators(Path("yok.kpz"))) });
    EXPECT_EQ(p.WindowCount(), 0);
}

} // namespace
