#pragma once

#include "platform/spelling.h"

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

#include <optional>

class TRichEdit;
class QTextDocument;

// Red wavy lines under the misspelt words of a TRichEdit, as extra
// selections: the view draws them, the document never holds them, so they
// stay out of the undo history, the modified flag, copies and saved files.
// The text in view is checked first, the rest in slices while the program is
// idle; no slice holds the GUI thread longer than a fraction of a frame.
class SpellMarks : public QObject {
    Q_OBJECT
public:
    explicit SpellMarks(TRichEdit& edit);
    ~SpellMarks() override;

    // Whether a dictionary for the program's language is installed.
    static bool Available();
    // The program's one checker: loaded on first need, off the GUI thread
    // unless `wait`; null while it loads or when there is no dictionary.
    static spelling::Checker* Shared(bool wait);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);

    struct Misspelt {
        int start; // document position
        int length;
        QString word;
    };
    // The misspelt word at (or ending at) a document position.
    std::optional<Misspelt> MisspeltAt(int position) const;
    // Puts `by` in place of the word, in its format, as one undo step.
    void Replace(const Misspelt& word, const QString& by);
    // Every window's marks follow a word ignored or added.
    static void Ignore(const QString& word);
    static void AddToPersonal(const QString& word);

    // Whether every paragraph has been checked and the view shows it.
    bool Done() const;
    // Checks everything now, in slices with the events between them (tests,
    // benchmarks).
    void Finish();
    // The underlined stretches now in view.
    QList<spelling::Span> Shown() const { return m_shown; }

signals:
    // A slice of checking ended; it held the thread `nsecs` nanoseconds.
    void sliceDone(qint64 nsecs);

private:
    void Watch();
    void Schedule();
    void Slice();
    void StartOver();
    void ViewMoved();
    // Checks `block` until `deadline` (ms since m_clock started); whether it
    // got to its end.
    bool Check(const QTextBlock& block, qint64 deadline);
    bool Stale(const QTextBlock& block) const;
    void Show();
    void Forget();
    void DropShown();

    TRichEdit& m_edit;
    QPointer<QTextDocument> m_document;
    bool m_enabled = false;
    QTimer m_timer;
    // Where the sweep through the whole text has got to; past the end once done.
    int m_sweepFrom = 0;
    // Paragraphs changed since the last slice, by position.
    std::vector<int> m_changed;
    bool m_manyChanged = false;
    // A long paragraph checked over more than one slice.
    struct Partial {
        QTextBlock block;
        std::vector<spelling::Span> words;
        std::size_t next = 0;
        std::vector<spelling::Span> misspelt;
    };
    std::optional<Partial> m_partial;
    // Where the last typing left the caret: the word ending there is being
    // written and is not marked yet.
    int m_typedAt = -1;
    QList<spelling::Span> m_shown;
    int m_shownTypedAt = -1;
    // The paragraphs in view, found again once the view moves.
    QTextBlock m_first, m_last;
    bool m_viewMoved = true;
};
