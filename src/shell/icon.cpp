#include "shell/icon.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: the linker keeps them only when
// someone asks for them.
static bool InitYazmiraResources()
{
    Q_INIT_RESOURCE(yazmira);
    return true;
}

static void InitResources()
{
    static const bool done = InitYazmiraResources();
    (void)done;
}

QPixmap AppPixmap(int size)
{
    InitResources();
    if (size == 32)
        return QPixmap(QStringLiteral(":/icons/yazmira-32.png"));
    QSvgRenderer renderer(QStringLiteral(":/icons/yazmira.svg"));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon AppIcon()
{
    static const QIcon icon = [] {
        InitResources();
        // Qt's SVG icon engine draws each size when it is first asked for
        // (drawing them all at start took a good part of it); the 32 px
        // glyph is drawn by hand.
        QIcon scalable(QStringLiteral(":/icons/yazmira.svg"));
        scalable.addFile(QStringLiteral(":/icons/yazmira-32.png"), QSize(32, 32));
        return scalable;
    }();
    return icon;
}
