#pragma once

#include <QFont>

// The windows' font: "MS Sans Serif", 8 point. Where the system lacks it and
// would show a family without a bold face, one with bold stands in for it.
QFont FormFont();
