#include "about/about.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"
#include "shell/icon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vema Yazmira"));
    QApplication::setWindowIcon(AppIcon());

    TFrameForm frame;
    TForm1 form1(&frame, *frame.RichEdit1, [&frame] { return frame.NewEditor(); });
    TForm2 form2(&frame);
    frame.SetDialogs(&form1, &form2);
    frame.show();
    return QApplication::exec();
}
