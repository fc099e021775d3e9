#include "platform/icon.h"

#include <QIconEngine>
#include <QImageReader>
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
    if (size == 32) {
        // Named outright, the format needs no probing of every image plug-in
        // (loading them all was a noticeable part of start-up).
        QImageReader reader(QStringLiteral(":/icons/yazmira-32.png"), "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }
    QSvgRenderer renderer(QStringLiteral(":/icons/yazmira.svg"));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

namespace {

// Qt's SVG icon engine parses the drawing as soon as it is given one, and
// loading it is a plug-in load: a good part of start-up on a platform that
// never asks for the window icon. The icon is made when first drawn.
class DeferredIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine; }
    QString key() const override { return QStringLiteral("yazmira-deferred"); }

private:
    static const QIcon& Icon()
    {
        static const QIcon icon = [] {
            InitResources();
            // Qt's SVG engine draws each size when it is first asked for; the
            // 32 px glyph is drawn by hand.
            QIcon scalable(QStringLiteral(":/icons/yazmira.svg"));
            scalable.addPixmap(AppPixmap(32));
            return scalable;
        }();
        return icon;
    }
};

} // namespace

QIcon AppIcon()
{
    static const QIcon icon(new DeferredIconEngine);
    return icon;
}
