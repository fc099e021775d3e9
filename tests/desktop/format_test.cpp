// The Paragraf dialog on the real desktop: reached from the menu by keys,
// filled in by keys, closed with Enter; the keyboard is back in the text and
// the file saved carries the indent.

#include "desktop.h"
#include "editor/save_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace desktop;

class FormatDesktop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Yazmira> app;

    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(Session::Start(&why)) << why.toStdString();
        app = std::make_unique<Yazmira>();
        ASSERT_TRUE(app->Ready()) << "the main window did not come up active";
    }
    void TearDown() override
    {
        if (app != nullptr && HasFailure())
            ReportFailure(*app);
        app.reset();
    }
};

// The RTF paragraph that holds `text`: from its \pard to its \par.
QByteArray ParagraphHolding(const QByteArray& rtf, const QByteArray& text)
{
    const qsizetype at = rtf.indexOf(text);
    if (at < 0)
        return {};
    const qsizetype from = rtf.lastIndexOf("\\pard", at);
    return rtf.mid(from, rtf.indexOf("\\par", at) - from);
}

TEST_F(FormatDesktop, ParagraphDialogByKeysIndentsAndIsSaved)
{
    Key(QStringLiteral("F2"));
    Type(QStringLiteral("birinci"));
    Key(QStringLiteral("Return"));
    Type(QStringLiteral("ikinci"));
    Key(QStringLiteral("alt+k"));
    Key(QStringLiteral("p"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Paragraf$")));
    // The left indent has the keyboard, its value selected; "Sonra" by its letter.
    Type(QStringLiteral("2"));
    Key(QStringLiteral("alt+o"));
    Type(QStringLiteral("6"));
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(kMainTitle)) << "Enter did not close the dialog";
    Type(QStringLiteral(" son"));

    Key(QStringLiteral("alt+d"));
    Key(QStringLiteral("f"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("^Save As$")));
    const QString path = dir.filePath(QStringLiteral("girinti"));
    Type(path);
    Key(QStringLiteral("Return"));
    const QString saved = path + QStringLiteral(".txt");
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(saved).contains("ikinci son"); }))
        << "the text typed after the dialog did not reach the document";
    const QByteArray rtf = ReadBytes(saved);
    // 2 cm is 1134 twips, 6 pt 120.
    const QByteArray second = ParagraphHolding(rtf, "ikinci son");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\\\li1134(?!\\d)"))
                    .match(QString::fromLatin1(second))
                    .hasMatch())
        << second.toStdString();
    EXPECT_TRUE(second.contains("\\sa120")) << second.toStdString();
    const QByteArray first = ParagraphHolding(rtf, "birinci");
    EXPECT_FALSE(first.contains("\\li")) << first.toStdString();
}

} // namespace
