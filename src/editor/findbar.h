#pragma once

#include "platform/textsearch.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

// Find and replace under a document's text, as editors and browsers have it:
// it stays open beside the text, and says in itself what it found or did.
class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(QTextEdit& editor, QWidget* parent);

    // Shows the bar, the replace row too when `replace` (a row shown stays),
    // with the text last searched for in any window, and gives the find field
    // the keyboard when `focus`. Returns whether there is a text to find.
    bool Open(bool replace, bool focus = true);
    // Finds the next (or previous) match of the text searched for, showing
    // the bar; asks for a text when there is none.
    void Continue(bool backward);
    // Hides it and gives the text the keyboard back.
    void Close();

    // From the selection on (or back), around the end when "Başa dön" is on.
    // Each selects what it found and returns whether it found anything.
    bool FindNext();
    bool FindPrevious();
    // Replaces the selection when it is a match, then finds the next one.
    void ReplaceOne();
    // Replaces every match, undone as one change; returns how many.
    int ReplaceAll();

    // What the bar says now: empty, "Bulunamadı", how many were replaced…
    QString Status() const;
    bool ReplaceShown() const;

    QLineEdit* FindField;
    QLineEdit* ReplaceField;
    QPushButton* NextButton;
    QPushButton* PreviousButton;
    QPushButton* ReplaceButton;
    QPushButton* ReplaceAllButton;
    QCheckBox* MatchCaseBox;
    QCheckBox* WholeWordsBox;
    QCheckBox* WrapBox;
    QLabel* StatusLabel;
    QToolButton* CloseButton;

signals:
    // The bar, or its replace row, came into view.
    void Opened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The next match after the selection, or the one before it.
    bool FindOn(bool backward);
    textsearch::Options CurrentOptions() const;
    textsearch::Pattern CurrentPattern();
    // The search text as typed; remembered for the next window.
    QString Needle();
    void Select(const textsearch::Range& range);
    bool Found(const std::optional<textsearch::Range>& match, bool wrapped, bool backward);
    void Say(const QString& text, bool failed = false);
    void ShowReplaceRow(bool shown);

    QTextEdit& m_editor;
    QLabel* m_replaceLabel;
};
