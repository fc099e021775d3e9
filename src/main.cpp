#include "about/about.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"
#include "shell/icon.h"
#include "shell/instance.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vema Yazmira"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.vema.Yazmira"));
    QApplication::setWindowIcon(AppIcon());

    // Files named on the command line (the file manager's "open with") go to
    // the program already running, if there is one.
    const QStringList files
        = FilesFromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    if (SingleInstance::SendToRunning(files))
        return 0;

    TFrameForm frame;
    TForm1 form1(&frame, *frame.RichEdit1, [&frame] { return frame.NewEditor(); });
    TForm2 form2(&frame);
    frame.SetDialogs(&form1, &form2);

    SingleInstance instance;
    instance.Listen([&frame](const QStringList& sent) {
        if (frame.isMinimized())
            frame.showNormal();
        frame.raise();
        frame.activateWindow();
        frame.OpenFilesWhenIdle(sent);
    });

    frame.show();
    if (!files.isEmpty())
        frame.OpenFilesWhenIdle(files);
    return QApplication::exec();
}
