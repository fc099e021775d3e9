#include "gui_support.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Dialogs, FiltersInQtsForm)
{
    EXPECT_EQ(QtNameFilter(QStringLiteral("Normal Metin (*.txt)|*.txt")),
        QStringLiteral("Normal Metin (*.txt) (*.txt)"));
    EXPECT_EQ(QtNameFilter(QStringLiteral("Şifreli Dosya(.kpz)|*.kpz")),
        QStringLiteral("Şifreli Dosya(.kpz) (*.kpz)"));
}

// The real save dialog: a bare name is checked for replacing with the
// extension the save will add, so an existing file is never replaced unasked.
TEST(Dialogs, SaveAsksBeforeReplacingTheFileItWillWrite)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("mektup.kpz")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    QWidget parent;
    QString asked;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("mektup"));
        WhenModal([&](QWidget* question) {
            auto* box = qobject_cast<QMessageBox*>(question);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            box->button(QMessageBox::No)->click();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen
        = Dialogs().SaveFileName(&parent, QStringLiteral("Şifreli Dosya(.kpz)|*.kpz"));
    EXPECT_TRUE(asked.contains(QStringLiteral("mektup.kpz"))) << asked.toStdString();
    EXPECT_TRUE(chosen.isEmpty());
}

} // namespace
