#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icon, drawn from its SVG at every size asked for.
QIcon AppIcon();
QPixmap AppPixmap(int size);
