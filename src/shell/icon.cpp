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
        QIcon sizes;
        for (int size : { 16, 24, 32, 48, 64, 128, 256 })
            sizes.addPixmap(AppPixmap(size));
        return sizes;
    }();
    return icon;
}
