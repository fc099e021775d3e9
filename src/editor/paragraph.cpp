/*
 * Turns a paragraph format in twips into a dialog's text fields and combo boxes, and turns what
 * was edited back into a partial format. The constructor fills the fields and keeps the texts and
 * indexes they came up with; Changes compares the fields with those and converts just the ones
 * that differ. Number and Parse stand on either side of that trip, both working in the Turkish
 * locale. The line spacing value is the intricate part: its unit depends on the chosen rule, so
 * SpacingChosen keeps the field, its unit label and its enabled state in step with the combo box.
 */
#include "editor/paragraph.h"

#include "platform/formfont.h"
#include "platform/rtf/reader.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using formatting::LineSpacing;

namespace {

constexpr int kTwipsPerPoint = 20;
// LineSpacing holds a multiple in 240ths of a line, so 1,5 lines is 360.
constexpr int kTwipsPerLine = 240;

// Decimal commas, as a Turkish word processor shows its lengths.
const QLocale& Turkish()
{
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

// Rounds to `decimals` places, then drops the decimals that say nothing: "1,50" becomes "1,5" and
// "10,00" becomes "10". Zeros are cut only from a text with a comma, or a whole "10" would shrink
// to "1".
QString Number(double value, int decimals)
{
    QString text = Turkish().toString(value, 'f', decimals);
    const QChar comma = Turkish().decimalPoint().front();
    if (text.contains(comma)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(comma))
            text.chop(1);
    }
    // A tiny negative length can round to "-0,00", which the trimming above leaves as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Nothing for a blank text or one that is no number, such as the lone "-" the validator lets
// stand; callers take that as no value given.
std::optional<double> Parse(const QString& text)
{
    QString number = text.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    // A point typed for the decimal comma means the same.
    number.replace(QLatin1Char('.'), Turkish().decimalPoint());
    bool ok = false;
    const double value = Turkish().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString Cm(const std::optional<int>& twips)
{
    return twips ? Number(formatting::TwipsToCm(*twips), 2) : QString();
}

// A tenth of a point is two twips, so an odd number of twips is shown rounded.
QString Points(const std::optional<int>& twips)
{
    return twips ? Number(*twips / double(kTwipsPerPoint), 1) : QString();
}

bool HasValue(int index)
{
    const auto rule = static_cast<LineSpacing::Rule>(index);
    return rule == LineSpacing::Rule::AtLeast || rule == LineSpacing::Rule::Exactly
        || rule == LineSpacing::Rule::Multiple;
}

// The pattern takes up to four digits and two decimals after a comma or a point, with a leading
// minus only if `negative`. An empty text passes too, which a field needs when the paragraphs
// differ.
QLineEdit* NumberField(QWidget* parent, const char* name, bool negative)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    const QString pattern = negative ? QStringLiteral("-?\\d{0,4}([.,]\\d{0,2})?")
                                     : QStringLiteral("\\d{0,4}([.,]\\d{0,2})?");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    // Room for "-12,25" in whatever font.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-000,00")) + 16);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// A row of a grid: the label, its field, and the unit after it.
QLabel* AddRow(QGridLayout* grid, const QString& caption, QWidget* field, const QString& unit)
{
    const int row = grid->rowCount();
    auto* label = new QLabel(caption);
    // The buddy gives the letter after & in the caption its effect: Alt with it moves the focus to
    // the field.
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    auto* after = new QLabel(unit);
    grid->addWidget(after, row, 2);
    return after;
}

} // namespace

ParagraphDialog::ParagraphDialog(QWidget* parent, const formatting::Paragraph& shown)
    : QDialog(parent)
    , m_shown(shown)
{
    setObjectName(QStringLiteral("ParagraphDialog"));
    setWindowTitle(QStringLiteral("Paragraf"));
    setFont(FormFont());

    auto* indents = new QGroupBox(QStringLiteral("Girinti"), this);
    auto* indentGrid = new QGridLayout(indents);
    LeftEdit = NumberField(indents, "LeftEdit", false);
    RightEdit = NumberField(indents, "RightEdit", false);
    FirstEdit = NumberField(indents, "FirstEdit", true);
    FirstEdit->setToolTip(QStringLiteral("Eksi değer: asılı girinti"));
    AddRow(indentGrid, QStringLiteral("&Sol:"), LeftEdit, QStringLiteral("cm"));
    AddRow(indentGrid, QStringLiteral("S&ağ:"), RightEdit, QStringLiteral("cm"));
    AddRow(indentGrid, QStringLiteral("İlk sa&tır:"), FirstEdit, QStringLiteral("cm"));
    if (shown.inList) {
        // A list item's indent is its level's: Girintiyi Artır and Azalt change it.
        for (QLineEdit* edit : { LeftEdit, FirstEdit }) {
            // Disabling also keeps the field out of the result: Changes skips a field that is not
            // enabled.
            edit->setEnabled(false);
            edit->setToolTip(QStringLiteral("Listedeki paragrafların girintisi liste düzeyinden "
                                            "gelir: Girintiyi Artır / Azalt ile değişir."));
        }
    }

    auto* spacing = new QGroupBox(QStringLiteral("Aralık"), this);
    auto* spacingGrid = new QGridLayout(spacing);
    BeforeEdit = NumberField(spacing, "BeforeEdit", false);
    AfterEdit = NumberField(spacing, "AfterEdit", false);
    AddRow(spacingGrid, QStringLiteral("Ö&nce:"), BeforeEdit, QStringLiteral("pt"));
    AddRow(spacingGrid, QStringLiteral("S&onra:"), AfterEdit, QStringLiteral("pt"));
    SpacingBox = new QComboBox(spacing);
    SpacingBox->setObjectName(QStringLiteral("SpacingBox"));
    // In the order of LineSpacing::Rule.
    SpacingBox->addItems(
        { QStringLiteral("Tek"), QStringLiteral("1,5 satır"), QStringLiteral("Çift"),
            QStringLiteral("En az"), QStringLiteral("Tam"), QStringLiteral("Katı") });
    AddRow(spacingGrid, QStringLiteral("Satır a&ralığı:"), SpacingBox, QString());
    SpacingValueEdit = NumberField(spacing, "SpacingValueEdit", false);
    SpacingUnit = AddRow(spacingGrid, QStringLiteral("&Değer:"), SpacingValueEdit, QString());

    auto* alignment = new QWidget(this);
    auto* alignGrid = new QGridLayout(alignment);
    alignGrid->setContentsMargins(0, 0, 0, 0);
    AlignBox = new QComboBox(alignment);
    AlignBox->setObjectName(QStringLiteral("AlignBox"));
    // In the order of formatting::Align.
    AlignBox->addItems({ QStringLiteral("Sola"), QStringLiteral("Ortaya"), QStringLiteral("Sağa"),
        QStringLiteral("İki yana") });
    AddRow(alignGrid, QStringLiteral("&Hizalama:"), AlignBox, QString());
    alignGrid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("Tamam"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(indents);
    layout->addWidget(spacing);
    layout->addWidget(alignment);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // As large as the font makes the fields, and no smaller.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // What the paragraphs have now.
    m_leftText = LeftEdit->isEnabled() ? Cm(shown.left) : QString();
    m_rightText = Cm(shown.right);
    m_firstText = FirstEdit->isEnabled() ? Cm(shown.first) : QString();
    m_beforeText = Points(shown.before);
    m_afterText = Points(shown.after);
    LeftEdit->setText(m_leftText);
    RightEdit->setText(m_rightText);
    FirstEdit->setText(m_firstText);
    BeforeEdit->setText(m_beforeText);
    AfterEdit->setText(m_afterText);
    // -1 selects no entry, which is how a combo box shows that the paragraphs differ.
    m_spacingIndex = shown.spacing ? static_cast<int>(shown.spacing->rule) : -1;
    SpacingBox->setCurrentIndex(m_spacingIndex);
    // The stored number is read by its rule: 360 is "1,5" lines for Multiple, but 18 points for
    // Exactly. For the rules without a value m_valueText stays empty.
    if (shown.spacing && shown.spacing->rule == LineSpacing::Rule::Multiple)
        m_valueText = Number(shown.spacing->value / double(kTwipsPerLine), 2);
    else if (shown.spacing && HasValue(m_spacingIndex))
        m_valueText = Points(shown.spacing->value);
    SpacingValueEdit->setText(m_valueText);
    // Called by hand, since the signal is connected only afterwards. The unit label is still empty
    // here, so a rule with a value gets m_valueText once more and the field ends up equal to it.
    SpacingChosen(m_spacingIndex);
    connect(SpacingBox, &QComboBox::currentIndexChanged, this,
        [this](int index) { SpacingChosen(index); });
    m_alignIndex = shown.align ? static_cast<int>(*shown.align) : -1;
    AlignBox->setCurrentIndex(m_alignIndex);

    (LeftEdit->isEnabled() ? LeftEdit : RightEdit)->setFocus(Qt::OtherFocusReason);
    (LeftEdit->isEnabled() ? LeftEdit : RightEdit)->selectAll();
}

// Going from AtLeast to Exactly keeps the number, both being in points. Going from points to
// Multiple puts in 3 lines, and from Multiple or a rule without a value to points puts in 12,
// except that the rule the dialog opened with gets its own value back.
void ParagraphDialog::SpacingChosen(int index)
{
    const bool hasValue = index >= 0 && HasValue(index);
    SpacingValueEdit->setEnabled(hasValue);
    const bool lines = index == static_cast<int>(LineSpacing::Rule::Multiple);
    const QString unit = !hasValue ? QString()
        : lines                    ? QStringLiteral("satır")
                                   : QStringLiteral("pt");
    // A value in other units than the rule chosen now takes a usual one.
    if (hasValue && unit != SpacingUnit->text())
        SpacingValueEdit->setText(index == m_spacingIndex ? m_valueText
                : lines                                   ? QStringLiteral("3")
                                                          : QStringLiteral("12"));
    if (!hasValue)
        SpacingValueEdit->clear();
    // Set last: the test above needs the unit of the rule chosen before.
    SpacingUnit->setText(unit);
}

formatting::Paragraph ParagraphDialog::Changes() const
{
    formatting::Paragraph change;
    // Compares texts, not numbers, because the shown text is rounded: 700 twips come up as "1,23"
    // cm, which would read back as about 697. An untouched field must therefore never be
    // converted. A field emptied or left unreadable also counts as unchanged.
    const auto length = [](const QLineEdit* edit, const QString& shown, int perUnit(double),
                            int lowest) -> std::optional<int> {
        if (!edit->isEnabled() || edit->text() == shown)
            return std::nullopt;
        const std::optional<double> value = Parse(edit->text());
        if (!value)
            return std::nullopt;
        // Four digits of centimetres can exceed the largest length, so the result is capped
        // instead of refused.
        return std::clamp(perUnit(*value), lowest, rtf::kMaxTwips);
    };
    const auto cm = [](double value) { return formatting::CmToTwips(value); };
    const auto points
        = [](double value) { return static_cast<int>(std::lround(value * kTwipsPerPoint)); };
    change.left = length(LeftEdit, m_leftText, cm, 0);
    change.right = length(RightEdit, m_rightText, cm, 0);
    // The one length that may go below zero, for a hanging indent.
    change.first = length(FirstEdit, m_firstText, cm, -rtf::kMaxTwips);
    change.before = length(BeforeEdit, m_beforeText, points, 0);
    change.after = length(AfterEdit, m_afterText, points, 0);

    const int index = SpacingBox->currentIndex();
    // Either a new rule or a new value is enough, and the two are set together. With no rule
    // chosen (-1) the spacing stays as it is.
    if (index >= 0 && (index != m_spacingIndex || SpacingValueEdit->text() != m_valueText)) {
        LineSpacing spacing { static_cast<LineSpacing::Rule>(index), 0 };
        if (HasValue(index)) {
            const std::optional<double> value = Parse(SpacingValueEdit->text());
            // "12" points gives 240 twips, and "1,5" lines gives 360.
            const double perUnit
                = spacing.rule == LineSpacing::Rule::Multiple ? kTwipsPerLine : kTwipsPerPoint;
            // A multiple below 0,06 of a line, as word processors take it, would
            // lay every line over the one before.
            const int lowest = spacing.rule == LineSpacing::Rule::Multiple ? 15 : 1;
            if (value)
                spacing.value = std::clamp(
                    static_cast<int>(std::lround(*value * perUnit)), lowest, rtf::kMaxTwips);
        }
        // After the clamp a value read is at least 1, so 0 here means the rule needs a number and
        // the field held none. The new rule is then dropped as well.
        if (!HasValue(index) || spacing.value > 0)
            change.spacing = spacing;
    }
    if (const int align = AlignBox->currentIndex(); align >= 0 && align != m_alignIndex)
        change.align = static_cast<formatting::Align>(align);
    return change;
}
