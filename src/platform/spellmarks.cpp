#include "platform/spellmarks.h"

#include "platform/guard.h"
#include "platform/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

namespace {

using spelling::Span;

// A slice of checking leaves most of a 60 Hz frame to painting and input.
constexpr qint64 kSliceMs = 6;
// Past this many changed paragraphs in one go (a paste, an undo) the sweep
// takes them from the first one on.
constexpr std::size_t kChangesListed = 64;
// Marks a selection as one of ours among the control's extra selections.
constexpr int kSpellProperty = QTextFormat::UserProperty + 0x5e11;

// Bumped when every verdict may have changed (a word ignored or added,
// checking turned on): paragraphs checked before are checked again.
unsigned g_generation = 1;

std::vector<SpellMarks*>& Live()
{
    static std::vector<SpellMarks*> marks;
    return marks;
}

struct Loading {
    std::unique_ptr<spelling::Checker> checker;
    QThread* thread = nullptr;
    bool done = false;
};

Loading& Shared()
{
    static Loading loading;
    return loading;
}

// What a paragraph was found to hold, kept with the paragraph itself so that
// it moves with the text around it.
class BlockMarks : public QTextBlockUserData {
public:
    unsigned generation = 0;
    std::vector<Span> misspelt;
};

BlockMarks* MarksOf(const QTextBlock& block)
{
    return static_cast<BlockMarks*>(block.userData());
}

// The paragraphs in view, first and last. The last is found by walking down
// from the first: a hit test at the view's corner answers the document's end
// while the layout has not reached the view's bottom yet, and the whole text
// would count as in view.
std::pair<QTextBlock, QTextBlock> InView(const QTextEdit& edit)
{
    const QRect view = edit.viewport()->rect();
    QTextBlock first = edit.cursorForPosition(view.topLeft()).block();
    const qreal bottom = edit.verticalScrollBar()->value() + view.height();
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    QTextBlock last = first;
    for (QTextBlock b = first.next(); b.isValid(); b = b.next()) {
        if (layout->blockBoundingRect(b).top() >= bottom)
            break;
        last = b;
    }
    return { first, last };
}

} // namespace

bool SpellMarks::Available()
{
    return !spelling::DictionaryFor(spelling::SystemLanguage()).isEmpty();
}

spelling::Checker* SpellMarks::Shared(bool wait)
{
    Loading& loading = ::Shared();
    if (loading.done)
        return loading.checker.get();
    if (loading.thread == nullptr) {
        loading.thread = QThread::create([] {
            // A dictionary that cannot be loaded (memory, a broken file)
            // leaves checking off; nothing may leave a thread.
            try {
                ::Shared().checker = spelling::Checker::Load(spelling::SystemLanguage());
            } catch (...) {
                ::Shared().checker.reset();
            }
        });
        // The loader is static: the program ends only once it is done.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
            if (QThread* thread = ::Shared().thread)
                thread->wait();
        });
        QObject::connect(loading.thread, &QThread::finished, qApp, [] {
            Loading& loaded = ::Shared();
            if (loaded.thread == nullptr)
                return;
            loaded.thread->deleteLater();
            loaded.thread = nullptr;
            loaded.done = true;
            for (SpellMarks* marks : Live())
                marks->Schedule();
        });
        loading.thread->start(QThread::LowPriority);
    }
    if (!wait)
        return nullptr;
    loading.thread->wait();
    loading.thread->deleteLater();
    loading.thread = nullptr;
    loading.done = true;
    return loading.checker.get();
}

SpellMarks::SpellMarks(TRichEdit& edit)
    : QObject(&edit)
    , m_edit(edit)
{
    Live().push_back(this);
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { Guard(&m_edit, [this] { Slice(); }); });
    connect(&edit, &TRichEdit::documentReplaced, this, [this] {
        if (m_enabled)
            Watch();
    });
    // Scrolled or resized: other text comes into view.
    connect(edit.verticalScrollBar(), &QScrollBar::valueChanged, this, &SpellMarks::ViewMoved);
    connect(edit.verticalScrollBar(), &QScrollBar::rangeChanged, this, &SpellMarks::ViewMoved);
    connect(&edit, &QTextEdit::cursorPositionChanged, this, [this] {
        if (m_typedAt >= 0 && m_edit.textCursor().position() != m_typedAt) {
            m_typedAt = -1;
            Schedule();
        }
    });
}

SpellMarks::~SpellMarks()
{
    std::erase(Live(), this);
}

void SpellMarks::SetEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        Watch();
    } else {
        m_timer.stop();
        Forget();
    }
}

void SpellMarks::Watch()
{
    // The lines drawn over the old document go while it is still there:
    // the control keeps its extra selections across documents, and would
    // reach into the deleted one through their cursors.
    DropShown();
    if (m_document != nullptr)
        m_document->disconnect(this);
    m_document = m_edit.document();
    connect(
        m_document, &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
            // Only the paragraphs the change touched are checked again.
            const QTextBlock first = m_document->findBlock(from);
            const QTextBlock last = m_document->findBlock(from + added);
            std::size_t count = 0;
            for (QTextBlock b = first; b.isValid(); b = b.next()) {
                if (BlockMarks* marks = MarksOf(b))
                    marks->generation = 0;
                if (++count <= kChangesListed)
                    m_changed.push_back(b.position());
                if (b == last)
                    break;
            }
            if (count > kChangesListed || m_changed.size() > kChangesListed) {
                m_manyChanged = true;
                m_changed.clear();
                m_sweepFrom = std::min(m_sweepFrom, first.position());
            }
            m_partial.reset();
            m_typedAt = removed == 0 && added > 0 ? from + added : -1;
            Schedule();
        });
    StartOver();
}

void SpellMarks::ViewMoved()
{
    m_viewMoved = true;
    Schedule();
}

void SpellMarks::StartOver()
{
    m_viewMoved = true;
    m_sweepFrom = 0;
    m_changed.clear();
    m_partial.reset();
    Schedule();
}

void SpellMarks::Schedule()
{
    if (m_enabled)
        m_timer.start();
}

void SpellMarks::Ignore(const QString& word)
{
    if (spelling::Checker* checker = Shared(true))
        checker->Ignore(word);
    ++g_generation;
    for (SpellMarks* marks : Live())
        marks->StartOver();
}

void SpellMarks::AddToPersonal(const QString& word)
{
    if (spelling::Checker* checker = Shared(true))
        checker->AddToPersonal(word);
    ++g_generation;
    for (SpellMarks* marks : Live())
        marks->StartOver();
}

bool SpellMarks::Stale(const QTextBlock& block) const
{
    const BlockMarks* marks = MarksOf(block);
    return marks == nullptr || marks->generation != g_generation;
}

bool SpellMarks::Check(const QTextBlock& block, qint64 deadline)
{
    spelling::Checker* checker = Shared(false);
    if (checker == nullptr)
        return false;
    QElapsedTimer clock;
    clock.start();
    if (!m_partial || !(m_partial->block == block)) {
        m_partial.emplace();
        m_partial->block = block;
        m_partial->words = spelling::WordsToCheck(block.text());
    }
    const QString text = block.text();
    Partial& at = *m_partial;
    for (; at.next < at.words.size(); ++at.next) {
        // The clock is read now and then: it costs more than a known word.
        if ((at.next & 15) == 15 && clock.elapsed() >= deadline)
            return false;
        const Span word = at.words[at.next];
        if (!checker->IsCorrect(QStringView(text).mid(word.start, word.length)))
            at.misspelt.push_back(word);
    }
    auto* marks = MarksOf(block);
    if (marks == nullptr) {
        marks = new BlockMarks;
        QTextBlock(block).setUserData(marks);
    }
    marks->generation = g_generation;
    marks->misspelt = std::move(at.misspelt);
    m_partial.reset();
    return true;
}

void SpellMarks::Slice()
{
    if (!m_enabled || m_document == nullptr)
        return;
    if (m_document->isEmpty()) {
        // An empty document needs no dictionary.
        m_sweepFrom = INT_MAX;
        m_changed.clear();
        Show();
        return;
    }
    if (Shared(false) == nullptr)
        return; // checked once the dictionary is there
    QElapsedTimer clock;
    clock.start();
    const auto left = [&clock] { return kSliceMs - clock.elapsed(); };
    bool more = false;
    bool inView = false;
    if (m_viewMoved || !m_first.isValid() || !m_last.isValid()) {
        std::tie(m_first, m_last) = InView(m_edit);
        m_viewMoved = false;
        inView = true;
    }
    const int viewEnd = m_last.position() + m_last.length();
    for (QTextBlock b = m_first; b.isValid() && !more; b = b.next()) {
        if (b.position() > m_last.position())
            break; // the last one went with an edit
        if (Stale(b)) {
            inView = true;
            more = !Check(b, left());
        }
        if (b == m_last)
            break;
    }
    while (!more && !m_changed.empty()) {
        inView = inView || (m_changed.back() >= m_first.position() && m_changed.back() < viewEnd);
        const QTextBlock b = m_document->findBlock(m_changed.back());
        if (b.isValid() && Stale(b) && !Check(b, left())) {
            more = true;
            break;
        }
        m_changed.pop_back();
    }
    if (!more && m_sweepFrom < m_document->characterCount()) {
        QTextBlock b = m_document->findBlock(m_sweepFrom);
        for (; b.isValid(); b = b.next()) {
            if (left() <= 0) {
                more = true;
                break;
            }
            if (Stale(b) && !Check(b, left())) {
                more = true;
                break;
            }
        }
        m_sweepFrom = b.isValid() ? b.position() : INT_MAX;
        if (!b.isValid())
            m_manyChanged = false;
    }
    // Whichever pass finished a paragraph in view, it is shown now.
    if (inView || m_typedAt != m_shownTypedAt)
        Show();
    if (more)
        m_timer.start();
    emit sliceDone(clock.nsecsElapsed());
}

void SpellMarks::Show()
{
    QList<Span> shown;
    if (m_enabled && m_document != nullptr && !m_document->isEmpty()) {
        if (!m_first.isValid() || !m_last.isValid()) {
            std::tie(m_first, m_last) = InView(m_edit);
        }
        const QTextBlock& last = m_last;
        m_shownTypedAt = m_typedAt;
        for (QTextBlock b = m_first; b.isValid(); b = b.next()) {
            if (b.position() > last.position())
                break;
            const BlockMarks* marks = MarksOf(b);
            if (marks != nullptr && marks->generation == g_generation) {
                for (const Span& word : marks->misspelt) {
                    const int start = b.position() + word.start;
                    // The word being typed is marked once the caret leaves it.
                    if (start + word.length != m_typedAt)
                        shown.push_back({ start, word.length });
                }
            }
            if (b == last)
                break;
        }
    }
    if (shown == m_shown)
        return;
    m_shown = shown;
    QList<QTextEdit::ExtraSelection> selections;
    for (const QTextEdit::ExtraSelection& other : m_edit.extraSelections()) {
        if (!other.format.hasProperty(kSpellProperty))
            selections.push_back(other);
    }
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wavy.setUnderlineColor(Qt::red);
    wavy.setProperty(kSpellProperty, true);
    for (const Span& word : std::as_const(m_shown)) {
        QTextCursor cursor(m_document);
        cursor.setPosition(word.start);
        cursor.setPosition(word.start + word.length, QTextCursor::KeepAnchor);
        selections.push_back({ cursor, wavy });
    }
    m_edit.setExtraSelections(selections);
}

void SpellMarks::DropShown()
{
    m_first = m_last = QTextBlock();
    m_viewMoved = true;
    if (m_shown.isEmpty())
        return;
    m_shown.clear();
    QList<QTextEdit::ExtraSelection> others;
    for (const QTextEdit::ExtraSelection& other : m_edit.extraSelections()) {
        if (!other.format.hasProperty(kSpellProperty))
            others.push_back(other);
    }
    m_edit.setExtraSelections(others);
}

void SpellMarks::Forget()
{
    m_partial.reset();
    m_changed.clear();
    DropShown();
    if (m_document == nullptr)
        return;
    m_document->disconnect(this);
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        if (b.userData() != nullptr)
            b.setUserData(nullptr);
    }
    m_document = nullptr;
}

bool SpellMarks::Done() const
{
    return !m_enabled || (!m_timer.isActive() && m_sweepFrom == INT_MAX && m_changed.empty());
}

void SpellMarks::Finish()
{
    if (!m_enabled || Shared(true) == nullptr)
        return;
    Schedule();
    while (m_enabled && (m_timer.isActive() || m_sweepFrom != INT_MAX || !m_changed.empty())) {
        if (!m_timer.isActive())
            m_timer.start();
        QCoreApplication::processEvents();
        if (m_timer.isActive()) {
            m_timer.stop();
            Slice();
        }
    }
}

std::optional<SpellMarks::Misspelt> SpellMarks::MisspeltAt(int position) const
{
    QTextDocument* doc = m_edit.document();
    const QTextBlock block = doc->findBlock(position);
    spelling::Checker* checker = block.isValid() ? Shared(true) : nullptr;
    if (checker == nullptr)
        return std::nullopt;
    const QString text = block.text();
    const int offset = position - block.position();
    for (const Span& word : spelling::WordsToCheck(text)) {
        if (word.start > offset)
            break;
        if (offset > word.start + word.length)
            continue;
        const QString written = text.mid(word.start, word.length);
        if (checker->IsCorrect(written))
            return std::nullopt;
        return Misspelt { block.position() + word.start, word.length, written };
    }
    return std::nullopt;
}

void SpellMarks::Replace(const Misspelt& word, const QString& by)
{
    QTextCursor cursor(m_edit.document());
    // The word's own format, that of its first letter.
    cursor.setPosition(word.start + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(word.start);
    cursor.setPosition(word.start + word.length, QTextCursor::KeepAnchor);
    if (cursor.selectedText() != word.word)
        return; // the text moved on since the menu opened
    cursor.beginEditBlock();
    cursor.insertText(by, format);
    cursor.endEditBlock();
    m_edit.setTextCursor(cursor);
}
