// The protected forms chosen, given a password, saved and opened again with
// the keyboard alone, on the real desktop with the real dialogs.
#include "desktop.h"
#include "editor/save_support.h"
#include "protected/strong.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

const QString kPasswordTitle = QStringLiteral("^Vema Yazmira$");

// What the protected file at `path` holds, read with `password`: its text
// lines after the password for the old form, the document's bytes for the
// strong one.
QString Holds(const QString& path, const QString& password, bool strong)
{
    if (!strong)
        return PayloadLines(path).join(u'|');
    QByteArray payload;
    if (strong::Read(ReadBytes(path), password, &payload) != strong::Result::Ok)
        return {};
    TRichEdit text;
    text.LoadBytes(payload);
    return password + QLatin1Char('|') + text.Text().trimmed();
}

struct FormCase {
    const char* name;
    int rights; // Right arrows from Normal Metin to the form
    bool strong;
};

class KeyboardOnly : public ::testing::TestWithParam<FormCase> {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;

    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(Session::Start(&why)) << why.toStdString();
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
    }
};

TEST_P(KeyboardOnly, ChosenGivenAPasswordSavedAndOpenedAgain)
{
    const FormCase& form = GetParam();
    const QString password = QStringLiteral("parola 5");
    const QString kpz = dir.filePath(QStringLiteral("kasa.kpz"));
    app = std::make_unique<Yazmira>();
    ASSERT_TRUE(app->Ready());
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("gizli metin"));
    // From the text back to the form buttons, one stop, then along them.
    Key(QStringLiteral("shift+Tab"));
    for (int i = 0; i < form.rights; ++i)
        Key(QStringLiteral("Right"));
    Key(QStringLiteral("Tab"));
    Type(password);
    // Back into the text: what is typed there is the document's.
    Key(QStringLiteral("F6"));
    Type(QStringLiteral(" son"));
    Key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$"))) << "no save dialog";
    Type(kpz);
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle));
    const QString saved = password + QStringLiteral("|gizli metin son");
    ASSERT_TRUE(WaitFor([&] { return Holds(kpz, password, form.strong) == saved; }, 30000))
        << Holds(kpz, password, form.strong).toStdString();

    // Closed, and opened again by its menu key.
    Key(QStringLiteral("ctrl+F4"));
    ASSERT_TRUE(WaitUntilIdle(app->Pid()));
    Key(QStringLiteral("F4"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Open$")));
    Type(kpz);
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kPasswordTitle)) << "no password dialog";
    Type(password);
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle)) << "the password was not taken";
    // The document is back in its form: a save writes it there again.
    Type(QStringLiteral("ilk "));
    Key(QStringLiteral("ctrl+s"));
    const QString again = password + QStringLiteral("|ilk gizli metin son");
    EXPECT_TRUE(WaitFor([&] { return Holds(kpz, password, form.strong) == again; }, 30000))
        << Holds(kpz, password, form.strong).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyboardOnly,
    ::testing::Values(FormCase { "SifreliMetin", 1, false }, FormCase { "GucluSifreli", 2, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
