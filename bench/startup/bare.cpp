// The baseline for start-up: a bare Qt program with the same kind of main
// window (a QMainWindow with a menu bar around a QMdiArea), ended at its
// first paint. The menu titles make it show text, as every real program
// does: without them it would never load a font.
#include "probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    for (const char* title : { "&Dosya", "&Pencereler", "Hakkında" })
        window.menuBar()->addMenu(QString::fromUtf8(title));
    window.resize(473, 347);
    window.show();
    ExitAtFirstPaint probe(window);
    return QApplication::exec();
}
