// The baseline for start-up: a bare Qt program with the same kind of main
// window (a QMainWindow around a QMdiArea), ended at its first paint.
#include "probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    window.resize(473, 347);
    window.show();
    ExitAtFirstPaint probe(window);
    return QApplication::exec();
}
