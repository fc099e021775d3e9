/*
 * Runs find and replace over one QTextEdit from a bar that starts hidden. A search builds a
 * Pattern from the search field and the check boxes, asks the document's DocumentSearch for a
 * range, and shows the result by moving the editor's own selection. That selection is also where
 * the next search starts, so the bar keeps no position of its own. Open shows the bar and fills
 * its field, and Continue goes through Open before searching because the pattern is read from that
 * field. The last searched text is shared by all bars, while options and messages belong to each.
 */
#include "editor/findbar.h"

#include "platform/background.h"
#include "platform/guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using textsearch::DocumentSearch;
using textsearch::Pattern;
using textsearch::Range;

namespace {

// What was searched for last, in whichever window: a new bar offers it.
QString& LastSearched()
{
    // Returned by reference, so Needle can store through it and Open can read it from another bar.
    static QString text;
    return text;
}

const QString kNotFound = QStringLiteral("Bulunamadı");

// How long a replacement runs before the windows are shown again.
constexpr int kSliceMs = 80;

} // namespace

// The widgets are children of the bar and go with it. The editor is held by reference and not
// owned, so it must outlive every use of the bar.
FindBar::FindBar(QTextEdit& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);

    auto* findLabel = new QLabel(QStringLiteral("Bu&l:"), this);
    FindField = new QLineEdit(this);
    FindField->setObjectName(QStringLiteral("FindField"));
    FindField->setClearButtonEnabled(true);
    findLabel->setBuddy(FindField);
    m_replaceLabel = new QLabel(QStringLiteral("&Yerine:"), this);
    ReplaceField = new QLineEdit(this);
    ReplaceField->setObjectName(QStringLiteral("ReplaceField"));
    m_replaceLabel->setBuddy(ReplaceField);

    NextButton = new QPushButton(QStringLiteral("&Sonraki"), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    PreviousButton = new QPushButton(QStringLiteral("Ö&nceki"), this);
    PreviousButton->setObjectName(QStringLiteral("PreviousButton"));
    ReplaceButton = new QPushButton(QStringLiteral("D&eğiştir"), this);
    ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
    ReplaceAllButton = new QPushButton(QStringLiteral("&Tümünü Değiştir"), this);
    ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
    // Enter in the fields is handled by eventFilter. Inside a dialog, an auto-default button would
    // answer that key as well.
    for (QPushButton* button : { NextButton, PreviousButton, ReplaceButton, ReplaceAllButton })
        button->setAutoDefault(false);

    MatchCaseBox = new QCheckBox(QStringLiteral("Büyük/küçük &harf"), this);
    MatchCaseBox->setObjectName(QStringLiteral("MatchCaseBox"));
    WholeWordsBox = new QCheckBox(QStringLiteral("Tam sö&zcük"), this);
    WholeWordsBox->setObjectName(QStringLiteral("WholeWordsBox"));
    WrapBox = new QCheckBox(QStringLiteral("B&aşa dön"), this);
    WrapBox->setObjectName(QStringLiteral("WrapBox"));
    // Ticked before StatusLabel exists and before toggled is connected below, so this does not
    // reach Say.
    WrapBox->setChecked(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message wraps rather than widen the window.
    StatusLabel->setWordWrap(true);
    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setText(QStringLiteral("×"));
    CloseButton->setToolTip(QStringLiteral("Kapat (Esc)"));
    CloseButton->setAutoRaise(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FindField, 0, 1);
    grid->addWidget(NextButton, 0, 2);
    grid->addWidget(PreviousButton, 0, 3);
    grid->addWidget(CloseButton, 0, 4);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(ReplaceField, 1, 1);
    grid->addWidget(ReplaceButton, 1, 2);
    grid->addWidget(ReplaceAllButton, 1, 3);
    auto* options = new QHBoxLayout;
    options->addWidget(MatchCaseBox);
    options->addWidget(WholeWordsBox);
    options->addWidget(WrapBox);
    options->addSpacing(8);
    options->addWidget(StatusLabel, 1);
    grid->addLayout(options, 2, 1, 1, 4);
    grid->setColumnStretch(1, 1);

    // Tab goes from the search text straight to the replacement, ahead of the buttons that stand
    // between them in the grid. Hidden widgets are passed over, so the same chain serves without
    // the replace row.
    setTabOrder(FindField, ReplaceField);
    setTabOrder(ReplaceField, NextButton);
    setTabOrder(NextButton, PreviousButton);
    setTabOrder(PreviousButton, ReplaceButton);
    setTabOrder(ReplaceButton, ReplaceAllButton);
    setTabOrder(ReplaceAllButton, MatchCaseBox);
    setTabOrder(MatchCaseBox, WholeWordsBox);
    setTabOrder(WholeWordsBox, WrapBox);
    setTabOrder(WrapBox, CloseButton);

    OnClicked(NextButton, this, [this] { FindNext(); });
    OnClicked(PreviousButton, this, [this] { FindPrevious(); });
    OnClicked(ReplaceButton, this, [this] { ReplaceOne(); });
    OnClicked(ReplaceAllButton, this, [this] { ReplaceAll(); });
    OnClicked(CloseButton, this, [this] { Close(); });
    // What was said is about the text searched before.
    connect(FindField, &QLineEdit::textEdited, this, [this] { Say(QString()); });
    for (QCheckBox* box : { MatchCaseBox, WholeWordsBox, WrapBox })
        connect(box, &QCheckBox::toggled, this, [this] { Say(QString()); });
    FindField->installEventFilter(this);
    ReplaceField->installEventFilter(this);

    ShowReplaceRow(false);
    hide();
}

void FindBar::ShowReplaceRow(bool shown)
{
    // The list type is spelled out because the elements are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_replaceLabel, ReplaceField, ReplaceButton, ReplaceAllButton })
        w->setVisible(shown);
}

bool FindBar::ReplaceShown() const
{
    // Asks for the explicit hide of the field itself, so the answer does not depend on the bar
    // being on screen. isVisible would be false whenever the bar is hidden.
    return !ReplaceField->isHidden();
}

// Returns whether there is a text to search for. Asking for the replace row adds it to an open
// bar, but opening without it does not take it away: Continue can pass false and leave the row as
// it is.
bool FindBar::Open(bool replace, bool focus)
{
    // Opened again, it offers what was searched for last; while open, what
    // it holds is the user's.
    bool opening = isHidden();
    if (opening) {
        ShowReplaceRow(replace);
        if (!LastSearched().isEmpty())
            FindField->setText(LastSearched());
        show();
    } else if (replace && !ReplaceShown()) {
        ShowReplaceRow(true);
        // Adding the row counts as opening, since the bar grows and its listeners must hear of it.
        opening = true;
    }
    if (opening) {
        emit Opened();
        // A long document is folded while the search text is being typed.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop after Open has returned, when the bar may already be closed
            // again, hence the test. With the bar as the timer's context, nothing runs once it is
            // destroyed.
            Guard(this, [this] {
                if (!isHidden())
                    DocumentSearch::Of(*m_editor.document()).Prepare(CurrentOptions());
            });
        });
    }
    if (focus) {
        FindField->selectAll();
        FindField->setFocus(Qt::ShortcutFocusReason);
    }
    return !FindField->text().isEmpty();
}

void FindBar::Continue(bool backward)
{
    // With a text to look for the keyboard stays where it is; without one
    // the bar asks for it.
    const bool known = !FindField->text().isEmpty() || (isHidden() && !LastSearched().isEmpty());
    // Fills the field the search below reads, so it has to come first. `known` is worked out
    // before it because showing the bar changes isHidden. An open bar with an empty field gets the
    // keyboard even if something was searched for earlier: the last text is offered to a hidden
    // bar alone.
    Open(false, !known);
    if (!known)
        return;
    if (backward)
        FindPrevious();
    else
        FindNext();
}

void FindBar::Close()
{
    // The field and the options keep their values while hidden, though Open overwrites the field
    // when a later search, in any window, left another text.
    hide();
    m_editor.setFocus(Qt::OtherFocusReason);
}

QString FindBar::Status() const
{
    return StatusLabel->text();
}

QString FindBar::Needle()
{
    // Reading the needle also records it as the last searched text. An empty field leaves the
    // earlier record alone.
    const QString text = FindField->text();
    if (!text.isEmpty())
        LastSearched() = text;
    return text;
}

textsearch::Options FindBar::CurrentOptions() const
{
    // The initialiser goes by position: match case, whole words, then folding. The boxes are read
    // at each call, so toggling one needs no other update.
    return textsearch::Options { MatchCaseBox->isChecked(), WholeWordsBox->isChecked(),
        textsearch::SystemFolding() };
}

Pattern FindBar::CurrentPattern()
{
    return Pattern(Needle(), CurrentOptions());
}

void FindBar::Say(const QString& text, bool failed)
{
    StatusLabel->setText(text);
    // The field turns reddish while what it holds is not found.
    if (failed) {
        QPalette reddish = FindField->palette();
        // Background and text colour are set together, so the text stays readable under a dark
        // theme too.
        reddish.setColor(QPalette::Base, QColor(0xff, 0xd8, 0xd8));
        reddish.setColor(QPalette::Text, QColor(0x40, 0x00, 0x00));
        FindField->setPalette(reddish);
    } else {
        // An empty palette drops the override, and the field takes its inherited colours again.
        FindField->setPalette(QPalette());
    }
}

void FindBar::Select(const Range& range)
{
    // The anchor is put at the start and the caret at the end of the match. The range must come
    // from the document as it is now, since an edit in between would shift its positions.
    QTextCursor cursor(m_editor.document());
    cursor.setPosition(range.start);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    m_editor.setTextCursor(cursor);
    m_editor.ensureCursorVisible();
}

bool FindBar::Found(const std::optional<Range>& match, bool wrapped, bool backward)
{
    // A failed search leaves the selection where it was, so the user keeps their place.
    if (!match) {
        Say(kNotFound, true);
        return false;
    }
    Select(*match);
    Say(wrapped ? (backward ? QStringLiteral("Sondan devam edildi")
                            : QStringLiteral("Baştan devam edildi"))
                : QString());
    return true;
}

bool FindBar::FindNext()
{
    return FindOn(false);
}

bool FindBar::FindPrevious()
{
    return FindOn(true);
}

bool FindBar::FindOn(bool backward)
{
    const Pattern pattern = CurrentPattern();
    if (pattern.FindsNothing()) {
        // An empty field just clears the message. A text from which no search can be made is
        // reported as not found.
        Say(FindField->text().isEmpty() ? QString() : kNotFound, !FindField->text().isEmpty());
        return false;
    }
    bool wrapped = false;
    const QTextCursor at = m_editor.textCursor();
    DocumentSearch& search = DocumentSearch::Of(*m_editor.document());
    // Starting beyond the selection keeps the current match from being found again. With positions
    // 4 to 7 selected, a forward search starts from 7 and a backward one from 4.
    const auto match = backward
        ? search.Previous(pattern, at.selectionStart(), WrapBox->isChecked(), &wrapped)
        : search.Next(pattern, at.selectionEnd(), WrapBox->isChecked(), &wrapped);
    return Found(match, wrapped, backward);
}

namespace {

// Replaces `range` by `text` in the format of the range's first letter.
void ReplaceRange(QTextCursor& cursor, const Range& range, const QString& text)
{
    // charFormat describes the character before the cursor. For a range starting at 10, position
    // 11 gives the format of the letter at 10, while position 10 would give that of the letter
    // before the match. The range must therefore not be empty.
    cursor.setPosition(range.start + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(range.start);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
}

} // namespace

// Replaces the selection if it is a match, then moves to the next one. When it is not a match, the
// first press merely finds one and the second replaces it.
void FindBar::ReplaceOne()
{
    const Pattern pattern = CurrentPattern();
    QTextCursor selection = m_editor.textCursor();
    if (!pattern.FindsNothing() && selection.hasSelection() && !m_editor.isReadOnly()) {
        // Only a selection that is a match itself, as this bar would select it.
        const int start = selection.selectionStart();
        const auto match = DocumentSearch::Of(*m_editor.document()).Next(pattern, start, false);
        // Both ends must agree. Looking for "ev" with "evler" selected, a match may start at the
        // selection but ends three letters short of it, so nothing is replaced.
        if (match && match->start == start && match->end() == selection.selectionEnd()) {
            ReplaceRange(selection, *match, ReplaceField->text());
            // Puts the caret behind the new text, so replacing "a" by "aa" does not find the
            // inserted letters next.
            m_editor.setTextCursor(selection);
        }
    }
    FindNext();
}

// Works on the whole document, whatever the caret or the wrap box says, and returns the number of
// replacements.
int FindBar::ReplaceAll()
{
    const Pattern pattern = CurrentPattern();
    if (pattern.FindsNothing()) {
        Say(FindField->text().isEmpty() ? QString() : kNotFound, !FindField->text().isEmpty());
        return 0;
    }
    if (m_editor.isReadOnly())
        return 0;
    QTextDocument& doc = *m_editor.document();
    // All matches are collected before the first edit, so a replacement that contains the needle
    // is not replaced again.
    const std::vector<Range> matches = DocumentSearch::Of(doc).All(pattern);
    if (matches.empty()) {
        Say(kNotFound, true);
        return 0;
    }
    const QString replacement = ReplaceField->text();
    const auto count = static_cast<int>(matches.size());

    // A long replacement goes in slices: between them the windows repaint
    // and the bar says how far it got, while no input is taken. The text
    // itself is not drawn until its one edit is whole.
    QWidget* viewport = m_editor.viewport();
    viewport->setUpdatesEnabled(false);
    bool busy = false;
    // Guards run in reverse order of declaration: closeBlock, declared later, ends the edit before
    // this one lets the viewport draw. `busy` is captured by reference and tells whether there is
    // a cursor to restore.
    const auto done = qScopeGuard([&] {
        viewport->setUpdatesEnabled(true);
        viewport->update();
        if (busy)
            QApplication::restoreOverrideCursor();
    });
    // A recovery copy or a file handed over waits for the whole edit.
    const BusyInForeground working;
    QElapsedTimer slice;
    slice.start();
    QTextCursor cursor(&doc);
    // The block also makes the whole replacement a single undo step.
    cursor.beginEditBlock();
    // Closed whatever happens: a block left open stops the document's signals.
    auto closeBlock = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    // From the last, so that the positions of those before stay true.
    for (int i = count - 1; i >= 0; --i) {
        // With "a" replaced by "bbb" in "a a", the matches start at 0 and 2. Taking 2 first leaves
        // 0 true, whereas taking 0 first would move the other to 4.
        ReplaceRange(cursor, matches[static_cast<std::size_t>(i)], replacement);
        // The clock is read once in 1024 replacements. With 3000 matches that is at i = 2048, 1024
        // and 0, and the first of these reports 952 done.
        if ((i & 0x3FF) == 0 && slice.elapsed() > kSliceMs) {
            if (!busy) {
                QApplication::setOverrideCursor(Qt::BusyCursor);
                busy = true;
            }
            Say(QStringLiteral("Değiştiriliyor… %1 / %2").arg(count - i).arg(count));
            // Timers and repaints run in here, while keys and clicks stay queued until the edit is
            // over.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            slice.restart();
        }
    }
    // The normal path ends the block itself, before the final message. The guard is dismissed
    // first so that the block is not ended twice.
    closeBlock.dismiss();
    cursor.endEditBlock();
    Say(QStringLiteral("%1 yer değiştirildi").arg(count));
    return count;
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == FindField || watched == ReplaceField) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift reverses the direction in the search field. In the replacement field it makes
            // no difference.
            const bool back = key->modifiers().testFlag(Qt::ShiftModifier);
            Guard(this, [this, watched, back] {
                if (watched == ReplaceField)
                    ReplaceOne();
                else if (back)
                    FindPrevious();
                else
                    FindNext();
            });
            // The key is consumed here and does not reach the line edit or the widgets around the
            // bar.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // Catches Escape when a button or check box has the keyboard: they leave the key unhandled and
    // it passes up to the bar. The two fields are served by eventFilter.
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}
