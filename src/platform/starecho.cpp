/*
 * A proxy style set on one line edit answers two hints itself and forwards the rest.
 */
#include "platform/starecho.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

class StarEchoStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        // Zero masks a typed character at once, without briefly showing it.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

void UseStarEcho(QLineEdit* edit)
{
    auto* style = new StarEchoStyle;
    // setStyle() takes no ownership, so the edit deletes the style as its parent.
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
