#include "platform/formfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>

namespace {

bool HasBold(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.cbegin(), styles.cend(),
        [&family](const QString& style) { return QFontDatabase::bold(family, style); });
}

} // namespace

namespace {
double g_scale = 1.0;
} // namespace

void ScaleFormFont(double factor)
{
    g_scale = factor;
}

QFont FormFont()
{
    static const QFont resolved = [] {
        const QString wanted = QStringLiteral("MS Sans Serif");
        QFont font(wanted, 8);
        font.setStyleHint(QFont::SansSerif);
        // The name stays first: documents name it in their font table. What
        // shows in its place is a family with a bold face.
        const QString dejaVu = QStringLiteral("DejaVu Sans");
        // The family list, not hasFamily(): that asks fontconfig to resolve
        // the name as an alias, a good part of start-up.
        if (!QFontDatabase::families().contains(wanted, Qt::CaseInsensitive)
            && !HasBold(QFontInfo(font).family()) && HasBold(dejaVu))
            font.setFamilies({ wanted, dejaVu });
        return font;
    }();
    if (g_scale == 1.0)
        return resolved;
    QFont scaled = resolved;
    scaled.setPointSizeF(resolved.pointSizeF() * g_scale);
    return scaled;
}
