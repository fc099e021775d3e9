#include "platform/windowplace.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// What a saved geometry says, where it is one a person could have left: Qt
// restores a cut or edited one as best it can, say as a window too small to
// use. Only the layout this Qt writes is looked into; `known` is false for
// another, which Qt judges itself.
struct SavedGeometry {
    bool plausible = false;
    bool known = false;
    QRect frame; // the whole window, its title bar included
    QRect normal; // its inside when not maximised
    QRect shown; // its inside as it was
    bool maximised = false;
};

SavedGeometry ReadGeometry(const QByteArray& saved)
{
    constexpr quint32 kMagic = 0x1D9D0CB;
    constexpr quint16 kLayout = 3;
    constexpr int kLeast = 100;
    constexpr int kMost = 1 << 15;
    SavedGeometry read;
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    in >> magic >> major >> minor;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return read;
    if (major != kLayout) {
        read.plausible = true;
        return read;
    }
    qint32 screen = 0;
    quint8 maximised = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    in >> read.frame >> read.normal >> screen >> maximised >> fullScreen >> screenWidth
        >> read.shown;
    const auto sane = [](const QRect& r) {
        return r.width() >= kLeast && r.height() >= kLeast / 2 && r.width() <= kMost
            && r.height() <= kMost && std::abs(r.x()) <= kMost && std::abs(r.y()) <= kMost;
    };
    read.plausible = in.status() == QDataStream::Ok && sane(read.frame) && sane(read.normal)
        && sane(read.shown);
    read.known = read.plausible;
    read.maximised = maximised != 0;
    return read;
}

// The inside `client` of a window whose frame adds `margins` around it,
// moved (and made smaller if need be) so that the whole window lies on the
// screen that holds most of it. Qt moves a window only when none of it is
// left on a screen: a corner showing is not a window one can use.
QRect OnAScreen(const QRect& client, const QMargins& margins)
{
    const QRect outer = client.marginsAdded(margins);
    const QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = -1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(outer);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (best == nullptr)
        return client;
    const QRect room = best->availableGeometry();
    if (room.contains(outer))
        return client;
    QRect fitted(outer.topLeft(), outer.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() - fitted.height() + 1));
    return fitted.marginsRemoved(margins);
}

} // namespace

void RestoreWindowPlace(QWidget& window, const QByteArray& saved)
{
    const SavedGeometry read = ReadGeometry(saved);
    if (!read.plausible || !window.restoreGeometry(saved) || !read.known)
        return;
    // The frame around the inside as it was when saved: this window has
    // none yet to measure.
    static constexpr int kWidestFrame = 200;
    const auto side = [](int width) { return std::clamp(width, 0, kWidestFrame); };
    const QMargins margins(side(read.shown.left() - read.frame.left()),
        side(read.shown.top() - read.frame.top()), side(read.frame.right() - read.shown.right()),
        side(read.frame.bottom() - read.shown.bottom()));
    // A maximised window fills the screen it is on; the place it goes back
    // to when made normal again must be on a screen too.
    const Qt::WindowStates state = window.windowState();
    if (read.maximised)
        window.setWindowState(state & ~Qt::WindowMaximized);
    const QRect placed = OnAScreen(window.geometry(), margins);
    if (placed != window.geometry())
        window.setGeometry(placed);
    if (read.maximised)
        window.setWindowState(state);
}
