#pragma once

class QByteArray;
class QWidget;

// Gives a top-level window that is not shown yet the size, place and
// maximised state `saved` (QWidget::saveGeometry) holds, so that the whole
// window is on a screen there is now. A saved geometry no person could have
// left (cut, edited, a window too small to use) is ignored.
void RestoreWindowPlace(QWidget& window, const QByteArray& saved);
