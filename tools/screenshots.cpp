// Renders the main window with two documents open, and the about box, to PNG
// files in the folder given on the command line. Runs offscreen.
#include "about/about.h"
#include "platform/icon.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"
#include "shell/program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vema Yazmira"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;

    ProgramWindows windows;
    TFrameForm& frame = windows.Frame();
    frame.resize(900, 620);
    frame.show();
    QApplication::setActiveWindow(&frame);

    TEditForm* secret = frame.NewEditor();
    secret->setWindowTitle(QStringLiteral("mektup.kpz"));
    secret->RadioButton2->setChecked(true);
    secret->Edit2->setText(QStringLiteral("gizli"));
    secret->Editor->SetText(QStringLiteral("Sevgili Ayşe,\n\nGüzel günler dileğiyle.\nÇağrı"));

    TEditForm* notes = frame.NewEditor();
    notes->setWindowTitle(QStringLiteral("notlar.txt"));
    notes->Editor->SetText(
        QStringLiteral("Yazmira ile yazılmış bir belge.\nOrtalanmış başlık\n\nSağa yaslı satır"));
    QTextCursor cursor(notes->Editor->document()->findBlockByNumber(1));
    notes->Editor->setTextCursor(cursor);
    notes->Editor->SetParagraphAlignment(Qt::AlignHCenter);
    QFont big(QStringLiteral("DejaVu Serif"), 16);
    big.setBold(true);
    cursor.select(QTextCursor::BlockUnderCursor);
    notes->Editor->setTextCursor(cursor);
    notes->Editor->SetSelAttributes(big, QColor(160, 20, 20));
    notes->Editor->setTextCursor(QTextCursor(notes->Editor->document()->lastBlock()));
    notes->Editor->SetParagraphAlignment(Qt::AlignRight);
    qobject_cast<QMdiSubWindow*>(notes->parentWidget())->showMaximized();
    // The status bar counts a moment after the last change.
    const auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 400)
            QApplication::processEvents();
    };
    settle();
    bool ok = frame.grab().save(out.filePath(QStringLiteral("main-maximised.png")));

    qobject_cast<QMdiSubWindow*>(notes->parentWidget())->showNormal();
    frame.Cascade1Click();
    settle();
    ok = frame.grab().save(out.filePath(QStringLiteral("main-cascaded.png"))) && ok;

    windows.AboutBox().show();
    QApplication::processEvents();
    ok = windows.AboutBox().grab().save(out.filePath(QStringLiteral("about.png"))) && ok;
    windows.AboutBox().hide();

    for (const int size : { 32, 128 })
        ok = AppPixmap(size).save(out.filePath(QStringLiteral("icon-%1.png").arg(size))) && ok;

    windows.PasswordDialog().show();
    QApplication::processEvents();
    ok = windows.PasswordDialog().grab().save(out.filePath(QStringLiteral("password.png"))) && ok;
    windows.PasswordDialog().hide();
    return ok ? 0 : 1;
}
