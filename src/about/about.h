#pragma once

#include <QDialog>

class QLabel;
class QToolButton;

// The web addresses the about box shows and opens.
inline const char* const kClubSite = "http://www.vema.example.org";
inline const char* const kGuitarSite = "http://www.gitar.example.com";

// The about box.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5; // the club's web address, opened when clicked
    QLabel* Label6;
    QLabel* Label7; // the guitar site's web address, opened when clicked
    QToolButton* SpeedButton1;

    void Label5Click();
    void Label7Click();
    void SpeedButton1Click();
    // Shrinks the title's font until the whole title fits its label, for
    // whatever face stands in for the script it was drawn in.
    void FitTitle();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
