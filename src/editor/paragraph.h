#pragma once

#include "editor/formatting.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Paragraf": indents in cm, spacing in points, line spacing and alignment of
// the selected paragraphs. A field the paragraphs differ in comes up blank;
// what the user leaves as it came up stays as it is.
class ParagraphDialog : public QDialog {
    Q_OBJECT
public:
    ParagraphDialog(QWidget* parent, const formatting::Paragraph& shown);

    QLineEdit* LeftEdit;
    QLineEdit* RightEdit;
    QLineEdit* FirstEdit;
    QLineEdit* BeforeEdit;
    QLineEdit* AfterEdit;
    QComboBox* SpacingBox; // Tek, 1,5 satır, Çift, En az, Tam, Katı
    QLineEdit* SpacingValueEdit; // points for En az and Tam, lines for Katı
    QLabel* SpacingUnit;
    QComboBox* AlignBox; // Sola, Ortaya, Sağa, İki yana
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // What the user changed; the rest stays unset.
    formatting::Paragraph Changes() const;

private:
    void SpacingChosen(int index);

    formatting::Paragraph m_shown;
    // The texts the fields came up with.
    QString m_leftText, m_rightText, m_firstText, m_beforeText, m_afterText, m_valueText;
    int m_spacingIndex;
    int m_alignIndex;
};
