#pragma once

#include <QColor>

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on
// white).
double ContrastRatio(const QColor& a, const QColor& b);

// The least for body text (WCAG AA).
inline constexpr double kReadableContrast = 4.5;
// The least for large text: from 14 points bold or 18 points on (WCAG AA).
inline constexpr double kLargeTextContrast = 3.0;

// `wanted` itself where it stands out enough from `background`; otherwise
// the nearest shade of it, darker or lighter, that does.
QColor Readable(const QColor& wanted, const QColor& background, double ratio = kReadableContrast);
