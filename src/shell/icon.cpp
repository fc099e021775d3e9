#include "shell/icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

#include <algorithm>
#include <map>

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

namespace {

// Draws each size when it is first asked for: rendering them all at start
// took a good part of it, and most are never shown.
class AppIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        QPixmap& made = m_made[side];
        if (made.isNull())
            made = AppPixmap(side);
        if (mode == QIcon::Disabled)
            return QApplication::style()->generatedIconPixmap(mode, made, nullptr);
        return made;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 },
            { 256, 256 } };
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return { side, side };
    }
    QIconEngine* clone() const override { return new AppIconEngine(*this); }
    QString key() const override { return QStringLiteral("yazmira-app"); }

private:
    std::map<int, QPixmap> m_made;
};

} // namespace

QIcon AppIcon()
{
    static const QIcon icon(new AppIconEngine);
    return icon;
}
