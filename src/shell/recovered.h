#pragma once

#include <QDateTime>
#include <QDialog>

#include <vector>

class ProgramWindows;
class QPushButton;
class QTreeWidget;
class RecoveryCopies;
class TFrameForm;

// "Kurtarılan Belgeler": the documents a program that ended unexpectedly
// left unsaved, each with its time and size, all chosen at first.
class RecoveredDialog : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QString name;
        QString detail; // shown on pointing at it: the path, or what is wrong
        QDateTime taken;
        qint64 size = 0;
    };
    RecoveredDialog(QWidget* parent, const std::vector<Row>& rows);

    QTreeWidget* List;
    QPushButton* OpenButton; // Aç
    QPushButton* DeleteButton; // Sil
    QPushButton* LaterButton; // Sonra

    enum class Choice { Open, Delete, Later };
    // Shows the dialog: what the user chose, and for which rows (Chosen()).
    Choice Ask();
    std::vector<int> Chosen() const;

private:
    void ShowChoosable();
    Choice m_choice = Choice::Later;
};

// Every document window keeps recovery copies from now on; trouble with
// them is said in the frame's status bar.
void ConnectRecovery(TFrameForm& frame, RecoveryCopies& copies);

// Offers what programs that are gone left: Aç opens the chosen ones as
// changed windows bound to their files (a protected one after its
// password), Sil deletes them, Sonra keeps them for the next start, as are
// the ones not chosen and the protected ones whose password was not given.
void OfferRecovered(ProgramWindows& windows, RecoveryCopies& copies);
