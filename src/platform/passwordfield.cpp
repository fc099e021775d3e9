#include "platform/passwordfield.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QValidator>

namespace {

class StarEchoStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// QLineEdit keeps line breaks that arrive by paste or by setText. The field
// passes every change through here, so they are taken out wherever they come
// from; a copied password's trailing break simply disappears.
class NoLineBreaks : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        qsizetype kept = 0;
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (IsLineBreak(input[i])) {
                if (i < pos)
                    --newPos;
                continue;
            }
            input[kept++] = input[i];
        }
        input.truncate(kept);
        pos = newPos;
        return Acceptable;
    }
};

} // namespace

void MakePasswordField(QLineEdit* edit)
{
    auto* style = new StarEchoStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
    edit->setValidator(new NoLineBreaks(edit));
}
