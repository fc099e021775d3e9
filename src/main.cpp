#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Vema Yazmira"));
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("VEMA Yazmira 2003"));
    frame.setCentralWidget(new QMdiArea(&frame));
    frame.show();
    return QApplication::exec();
}
