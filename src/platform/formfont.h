#pragma once

#include <QFont>

// The windows' font: "MS Sans Serif", 8 point. Where the system lacks it and
// would show a family without a bold face, one with bold stands in for it.
QFont FormFont();

// Windows made from now on get the font `factor` times its size. A person
// gets a larger one through the screen's font resolution; this is the way to
// the same where the platform has none (offscreen).
void ScaleFormFont(double factor);
