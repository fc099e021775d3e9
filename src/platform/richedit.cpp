#include "platform/richedit.h"

#include "platform/background.h"
#include "platform/errors.h"
#include "platform/openfile.h"
#include "platform/pieces.h"
#include "platform/rtf/codepage.h"
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"
#include "platform/savefile.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {

void WriteStream(QIODevice& stream, const QByteArray& bytes)
{
    if (stream.write(bytes) != bytes.size())
        throw YazmiraError(QCoreApplication::translate("Errors", "Failed to Save Stream"));
}

// Plain text from bytes: UTF-8 when valid (BOM skipped), otherwise
// Windows-1254; CR LF, CR and LF each end a line, returned as "\n". `form`
// receives how the bytes were stored: the encoding and the first line end.
QString DecodePlainText(const QByteArray& bytes, PlainTextForm& form)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    form.encoding = bytes.startsWith("\xEF\xBB\xBF") ? PlainTextForm::Encoding::Utf8WithBom
                                                     : PlainTextForm::Encoding::Utf8;
    if (utf8.hasError()) {
        text = rtf::DecodeWindows1254Text(bytes);
        form.encoding = PlainTextForm::Encoding::Windows1254;
    }
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    if (cr >= 0 && (end < 0 || cr < end))
        form.lineEnd = cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? "\r\n" : "\r";
    else
        form.lineEnd = "\n";
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// --- TRichEditStrings ------------------------------------------------------

int TRichEditStrings::Count() const
{
    const QTextDocument* doc = m_edit.document();
    const bool lastEmpty = doc->lastBlock().length() == 1;
    if (!m_edit.WordWrap())
        return doc->blockCount() - (lastEmpty ? 1 : 0);
    return m_edit.WrappedLineStarts().back() - (lastEmpty ? 1 : 0);
}

TRichEditStrings::Range TRichEditStrings::LineRange(int index) const
{
    const QTextDocument* doc = m_edit.document();
    if (!m_edit.WordWrap()) {
        const QTextBlock block = doc->findBlockByNumber(index);
        return { block.position(), block.length() - 1, true };
    }
    const std::vector<int>& starts = m_edit.WrappedLineStarts();
    const auto after = std::upper_bound(starts.begin(), starts.end(), index);
    const int blockNumber = static_cast<int>(after - starts.begin()) - 1;
    const QTextBlock block = doc->findBlockByNumber(blockNumber);
    const QTextLayout* layout = block.layout();
    const int lineInBlock = index - starts[static_cast<std::size_t>(blockNumber)];
    if (layout == nullptr || layout->lineCount() == 0)
        return { block.position(), block.length() - 1, true };
    const QTextLine line = layout->lineAt(lineInBlock);
    int length = line.textLength();
    const int start = block.position() + line.textStart();
    const bool last = lineInBlock == layout->lineCount() - 1;
    if (last)
        length = std::min(length, block.position() + block.length() - 1 - start);
    else if (length > 0 && doc->characterAt(start + length - 1) == QChar::LineSeparator)
        --length;
    return { start, std::max(0, length), last };
}

QString TRichEditStrings::Get(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const Range r = LineRange(index);
    const QTextBlock block = m_edit.document()->findBlock(r.start);
    return block.text().mid(r.start - block.position(), r.length);
}

void TRichEditStrings::Put(int index, const QString& text)
{
    if (Count() == 0 && index == 0) {
        Add(text);
        return;
    }
    if (index < 0 || index >= Count())
        return;
    const Range r = LineRange(index);
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(r.start);
    cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void TRichEditStrings::Add(const QString& text)
{
    QTextDocument* doc = m_edit.document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // Into the final empty line, or as a new paragraph after the last text.
    if (doc->lastBlock().length() > 1)
        cursor.insertBlock();
    cursor.insertText(text);
    // An empty last line exists only behind a line break of its own.
    if (text.isEmpty())
        cursor.insertBlock();
}

void TRichEditStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const Range r = LineRange(index);
    QTextDocument* doc = m_edit.document();
    QTextCursor cursor(doc);
    int from = r.start;
    int to = r.start + r.length;
    if (r.lastInBlock) {
        const QTextBlock block = doc->findBlock(r.start);
        if (block.next().isValid())
            ++to; // the paragraph break after it
        else if (block.previous().isValid() && from == block.position())
            --from; // the last paragraph: the break before it
    } else if (doc->characterAt(to) == QChar::LineSeparator) {
        ++to;
    }
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TRichEditStrings::Clear()
{
    m_edit.SetText(QString());
}

void TRichEditStrings::LoadFromFile(const QString& path)
{
    QFile file;
    OpenDocumentFile(file, path);
    m_edit.LoadBytes(ReadDocumentFile(file, path));
}

void TRichEditStrings::SaveToFile(const QString& path) const
{
    SaveFileAtomically(path, [this](QIODevice& file) { SaveToStream(file); });
}

void TRichEditStrings::LoadFromStream(QIODevice& stream)
{
    m_edit.LoadBytes(ReadUpTo(stream, std::numeric_limits<qint64>::max() - 1));
}

void TRichEditStrings::SaveToStream(QIODevice& stream) const
{
    WriteStream(stream, m_edit.SaveBytes());
}

// --- TRichEdit ---------------------------------------------------------------

namespace {

// A kept group shows as its short name in a small grey box, a footnote's as
// a raised one, so that the user sees something is there and can delete it
// as one character; hidden text takes no room and shows nothing.
class KeptMarks : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        if (format.objectType() != rtf::kKeptObject)
            return { 0, 0 }; // QSizeF() is -1 by -1
        const QFontMetricsF metrics(LabelFont(format, doc));
        return { metrics.horizontalAdvance(Label(format)) + 2 * kPadding,
            metrics.height() + (Raised(format) ? metrics.ascent() / 2 : 0) };
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
        const QTextFormat& format) override
    {
        if (format.objectType() != rtf::kKeptObject)
            return;
        const QFont font = LabelFont(format, doc);
        const QFontMetricsF metrics(font);
        QRectF box(rect.left(), rect.top(), rect.width(), metrics.height());
        box.adjust(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QColor(0x9a, 0x9a, 0x9a));
        painter->setBrush(QColor(0xf2, 0xf2, 0xf2));
        painter->drawRoundedRect(box, 2, 2);
        painter->setFont(font);
        painter->setPen(QColor(0x55, 0x55, 0x55));
        painter->drawText(box, Qt::AlignCenter, Label(format));
        painter->restore();
    }

private:
    static constexpr qreal kPadding = 2;

    static QString Label(const QTextFormat& format)
    {
        return rtf::KeptLabel(static_cast<rtf::Kept>(format.intProperty(rtf::kKeptKind)));
    }
    static bool Raised(const QTextFormat& format)
    {
        return static_cast<rtf::Kept>(format.intProperty(rtf::kKeptKind)) == rtf::Kept::Footnote;
    }
    // Smaller than the text around it. In pixels of the resolution the text
    // is laid out for (a zoomed view's, a printer's), which the painter would
    // otherwise take for its own.
    static QFont LabelFont(const QTextFormat& format, const QTextDocument* doc)
    {
        QFont font = format.toCharFormat().font();
        const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
        const qreal size = std::max<qreal>(5, points * (Raised(format) ? 0.6 : 0.75));
        const QPaintDevice* device
            = doc != nullptr ? doc->documentLayout()->paintDevice() : nullptr;
        if (device != nullptr)
            font.setPixelSize(std::max(1, qRound(size * device->logicalDpiY() / 72.0)));
        else
            font.setPointSizeF(size);
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        return font;
    }
};

} // namespace

TRichEdit::TRichEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_lines(*this)
    , m_keptMarks(new KeptMarks(this))
{
    setAcceptRichText(true);
    setTabChangesFocus(false);
    WatchDocument();
    WatchView();
    SetScrollBars(ScrollStyle::Both);
}

TRichEdit::~TRichEdit()
{
    // The document may outlive the resolution it is laid out for.
    document()->documentLayout()->setPaintDevice(nullptr);
}

namespace {

// Qt breaks a line inside a run with no break opportunity only after
// measuring the rest of that run, again for every line: quadratic in the
// run's length. Breaking anywhere finds the same kind of break in time linear
// in the line; it is used once a document holds a run this long.
constexpr qsizetype kLongRun = 2000;

bool HasLongRun(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isSpace())
            run = 0;
        else if (++run > kLongRun)
            return true;
    }
    return false;
}

QTextOption::WrapMode WrapFor(QStringView text)
{
    return HasLongRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

void TRichEdit::WatchDocument()
{
    // Every document shown here draws its kept groups; one moved here from
    // another control is drawn by this one's.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    layout->registerHandler(rtf::kKeptObject, m_keptMarks);
    layout->registerHandler(rtf::kHiddenObject, m_keptMarks);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { InvalidateLines(); });
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (added <= 0 || wordWrapMode() == QTextOption::WrapAnywhere)
            return;
        // Only the text around the change can have made a long run.
        QTextCursor around(document());
        around.setPosition(std::max(0, from - int(kLongRun)));
        around.setPosition(std::min(document()->characterCount() - 1, from + added + int(kLongRun)),
            QTextCursor::KeepAnchor);
        if (HasLongRun(around.selectedText()))
            setWordWrapMode(QTextOption::WrapAnywhere);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { InvalidateLines(); });
    layout->installEventFilter(this);
    m_lazyLayoutStuck = false;
    InvalidateLines();
}

namespace {

// Inputs from this size on are read on a worker thread, while the windows go
// on painting (a 16 MB file takes seconds).
constexpr qsizetype kReadInBackground = qsizetype(512) << 10;

// Without a page height, Qt's document layout takes INT_MAX/256 pixels for
// one and slows to a standstill once the text is taller than that (a few
// thousand paragraphs in a huge font). With one well below it, layout stays
// linear; the page's margins then add a few pixels every 4 million.
constexpr qreal kLayoutPageHeight = 4'000'000;

QTextDocument* BuildInBackground(const std::function<QTextDocument*()>& build)
{
    std::unique_ptr<QTextDocument> doc;
    QThread* const home = QThread::currentThread();
    RunInBackground([&] {
        doc.reset(build());
        doc->moveToThread(home);
    });
    return doc.release();
}

} // namespace

void TRichEdit::ReplaceDocument(const std::function<void(QTextDocument&)>& fill, qsizetype size)
{
    m_aside.reset();
    const Built built = BuildDocument(fill, size);
    InstallDocument(built.doc, built.wrap);
}

TRichEdit::Built TRichEdit::BuildDocument(
    const std::function<void(QTextDocument&)>& fill, qsizetype size) const
{
    const QFont base = font();
    QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    // The whole text is scanned for long runs where it is built: on the
    // worker thread for a large one.
    const auto build = [&fill, &base, &wrap] {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(base);
        doc->setUndoRedoEnabled(false);
        fill(*doc);
        pieces::Prepare(*doc);
        doc->setUndoRedoEnabled(true);
        doc->setModified(false);
        wrap = WrapFor(doc->toRawText());
        return doc.release();
    };
    QTextDocument* doc = size >= kReadInBackground ? BuildInBackground(build) : build();
    return { doc, wrap };
}

void TRichEdit::InstallDocument(QTextDocument* doc, QTextOption::WrapMode wrap)
{
    // Parented to the control, so the next replacement deletes it: Qt
    // deletes only the documents it made itself.
    doc->setParent(this);
    const std::unique_ptr<QTextDocument> old(document()->parent() == this ? document() : nullptr);
    // Set before the document is shown (which lays out what is visible): the
    // control hands its mode to every document it is given.
    setWordWrapMode(wrap);
    // The control would hand them on only after a first layout without
    // them: one with quadratic wrapping, at an unbounded page height.
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(wrap);
    doc->setDefaultTextOption(option);
    doc->setPageSize(QSizeF(viewport()->width(), kLayoutPageHeight));
    // The one going may live on elsewhere, laid out for another view.
    document()->documentLayout()->setPaintDevice(nullptr);
    SetLayoutDevice(*doc);
    setDocument(doc);
    // A fresh cursor: typing takes the format of the text where it is, not
    // one the control carried over.
    setTextCursor(QTextCursor(doc));
    KeepLayoutPaged();
    WatchDocument();
    emit documentReplaced();
}

void TRichEdit::AdoptDocument(TRichEdit& from)
{
    if (from.m_aside) {
        // Never shown: it goes straight to its window, laid out once there.
        Show(*std::exchange(from.m_aside, std::nullopt));
        return;
    }
    if (&from == this)
        return; // it is shown here already
    QTextDocument* doc = from.document();
    doc->disconnect(&from);
    doc->documentLayout()->disconnect(&from);
    doc->documentLayout()->removeEventFilter(&from);
    // Ours before `from` gets a fresh one: it would delete its own child.
    doc->setParent(this);
    // The mode `from` chose when it read the text fits it here as well.
    const QTextOption::WrapMode wrap = from.wordWrapMode();
    m_plainForm = std::exchange(from.m_plainForm, std::nullopt);
    from.ReplaceDocument([](QTextDocument&) {}, 0);
    InstallDocument(doc, wrap);
}

void TRichEdit::KeepLayoutPaged()
{
    QSizeF page = document()->pageSize();
    if (page.height() < 0 || page.height() > kLayoutPageHeight) {
        page.setHeight(kLayoutPageHeight);
        document()->setPageSize(page);
    }
}

namespace {

// A screen of another resolution, for the layout alone: Qt's document layout
// measures fonts, pictures, indents and tab stops for its paint device, as it
// does for a printer. Nothing paints on it; the view paints the layout as it
// is, in its own pixels, so the caret, the mouse and scrolling agree with
// what is drawn at any zoom.
class ZoomDevice : public QPaintDevice {
public:
    explicit ZoomDevice(int dpi)
        : m_dpi(dpi)
    {
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
            return 1000;
        }
        return 0;
    }

private:
    int m_dpi;
};

// The resolution Qt lays out fonts for without a device of its own.
int DefaultDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi) || screen == nullptr)
        return 96;
    return qRound(screen->logicalDotsPerInchY());
}

} // namespace

void TRichEdit::SetLayoutDevice(QTextDocument& doc)
{
    // At 100 % the layout is Qt's own, as if there were no zoom at all.
    if (m_zoom == 100) {
        doc.documentLayout()->setPaintDevice(nullptr);
        return;
    }
    // A new device for a new zoom: the layout's font cache knows devices by
    // their resolution, so the old one may go once it is no longer set.
    auto device = std::make_unique<ZoomDevice>(std::max(1, DefaultDpi() * m_zoom / 100));
    doc.documentLayout()->setPaintDevice(device.get());
    m_zoomDevice = std::move(device);
}

void TRichEdit::SetZoom(int percent)
{
    const auto nearest = std::min_element(std::begin(kZoomLevels), std::end(kZoomLevels),
        [percent](int a, int b) { return std::abs(a - percent) < std::abs(b - percent); });
    if (*nearest == m_zoom)
        return;
    m_zoom = *nearest;
    QTextDocument* doc = document();
    // Everything is laid out anew, the place in view kept, as for a resize.
    Rewrap(viewport()->height(), true, [this, doc] {
        SetLayoutDevice(*doc);
        doc->setPageSize(doc->pageSize());
    });
    // The caret is drawn as wide as the layout says, at once.
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void TRichEdit::ZoomBy(int levels)
{
    const auto* at = std::find(std::begin(kZoomLevels), std::end(kZoomLevels), m_zoom);
    const auto index = std::clamp<std::ptrdiff_t>(
        (at - std::begin(kZoomLevels)) + levels, 0, std::ssize(kZoomLevels) - 1);
    SetZoom(kZoomLevels[index]);
}

void TRichEdit::ZoomIn()
{
    ZoomBy(+1);
}

void TRichEdit::ZoomOut()
{
    ZoomBy(-1);
}

void TRichEdit::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_wheelRest = 0;
        QTextEdit::wheelEvent(event);
        return;
    }
    // QTextEdit would scroll a page, or change its default font only.
    constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest += event->angleDelta().y();
    const int levels = m_wheelRest / kNotch;
    m_wheelRest -= levels * kNotch;
    if (levels != 0)
        ZoomBy(levels);
    event->accept();
}

namespace {

// After a resize, this much of the text toward the place kept in view is
// laid out at once (about a tenth of a second), the rest a slice per turn of
// the event loop: a huge document rewraps without freezing the window.
constexpr int kLayOutAtOnce = 1 << 19;
constexpr int kLayOutSlice = 1 << 18;

bool IsLaidOut(const QTextBlock& block)
{
    return block.layout() != nullptr && block.layout()->lineCount() > 0;
}

// Qt lays the text out after it opens (or rewraps) in steps that grow to
// 200 000 characters a turn of the event loop: a quarter of a second in a
// long table, whose cells cost far more than their characters. The control
// takes those turns over and lays out this long a slice in each, in steps of
// a few thousand characters (Qt goes on to its next checkpoint, at most a
// piece of a long table).
constexpr qint64 kLazySliceNs = 8'000'000;
constexpr int kLazyStep = 4096;

// The first block not laid out; `doc` is being laid out. Qt lays out in
// order and clears every block's layout when it starts anew.
QTextBlock FirstNotLaidOut(const QTextDocument& doc)
{
    int low = 0;
    int high = doc.blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (IsLaidOut(doc.findBlockByNumber(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return doc.findBlockByNumber(low);
}

} // namespace

bool TRichEdit::LayOutSlice()
{
    const QTextDocument& doc = *document();
    if (IsLaidOut(doc.lastBlock()))
        return false;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    QElapsedTimer clock;
    clock.start();
    QTextBlock reached;
    int from = -1;
    do {
        const int next = FirstNotLaidOut(doc).position();
        if (next <= from) {
            // Qt lays out nothing more here (a block it hides): the rest is
            // left to its own steps.
            m_lazyLayoutStuck = true;
            break;
        }
        from = next;
        reached = doc.findBlock(std::min(from + kLazyStep, doc.characterCount() - 1));
        (void)layout->blockBoundingRect(reached);
    } while (!IsLaidOut(doc.lastBlock()) && clock.nsecsElapsed() < kLazySliceNs);
    // What Qt's own step would have said: the scroll range follows the text.
    emit layout->documentSizeChanged(
        QSizeF(doc.pageSize().width(), layout->blockBoundingRect(reached).bottom()));
    return true;
}

void TRichEdit::WatchView()
{
    // The caret blinks by asking where it is, which lays out all the text
    // above it: a caret far below the view would lay out megabytes at every
    // blink, however the rest is laid out. Out of view, it does not blink.
    for (QObject* child : children()) {
        if (child->inherits("QWidgetTextControl"))
            child->installEventFilter(this);
    }
    m_layOutLazily.setInterval(0);
    connect(&m_layOutLazily, &QTimer::timeout, this, [this] {
        if (!LayOutSlice())
            m_layOutLazily.stop();
    });
    m_restoreView.setSingleShot(true);
    m_restoreView.setInterval(0);
    connect(&m_restoreView, &QTimer::timeout, this, [this] { RestoreView(kLayOutSlice); });
    // Once the caret moves or the user scrolls, the view is theirs again.
    const auto release = [this] { m_viewAnchor.reset(); };
    connect(this, &QTextEdit::cursorPositionChanged, this, release);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, release);
}

// The event is the viewport's: it has its new size already.
void TRichEdit::resizeEvent(QResizeEvent* event)
{
    Rewrap(event->oldSize().isValid() ? event->oldSize().height() : viewport()->height(),
        event->size().width() != event->oldSize().width(),
        [this, event] { QTextEdit::resizeEvent(event); });
}

void TRichEdit::Rewrap(int viewHeight, bool moves, const std::function<void()>& change)
{
    // Rewraps in a row (a border being dragged) keep the place the first one
    // started from; they lay out nothing more at once while it is pending.
    const bool pending = m_viewAnchor.has_value();
    if (!pending)
        m_viewAnchor = ViewAnchorNow(viewHeight);
    // Rewrapped, the text moves under a scroll offset that stays. Kept, Qt
    // would lay out everything above that offset anew only to show a place
    // the view is about to leave.
    if (moves)
        verticalScrollBar()->setValue(0);
    change();
    KeepLayoutPaged();
    InvalidateLines();
    m_laidOutTo = 0;
    RestoreView(pending ? 0 : kLayOutAtOnce);
}

TRichEdit::ViewAnchor TRichEdit::ViewAnchorNow(int viewHeight) const
{
    const int offset = verticalScrollBar()->value();
    const QTextCursor caret = textCursor();
    // Text in view is laid out: asking where a caret far below is would lay
    // out everything above it.
    if (IsLaidOut(caret.block())) {
        const QRect at = cursorRect(caret);
        if (at.bottom() >= 0 && at.top() < viewHeight)
            return { document(), caret.position(), LineTop(caret.position()) - offset, true };
    }
    const int first = cursorForPosition(QPoint(0, 0)).position();
    return { document(), first, LineTop(first) - offset, false };
}

void TRichEdit::RestoreView(int chars)
{
    if (!m_viewAnchor)
        return;
    const ViewAnchor anchor = *m_viewAnchor;
    QTextDocument* doc = document();
    if (anchor.document != doc || anchor.position >= doc->characterCount()) {
        m_viewAnchor.reset();
        return;
    }
    // Qt lays the text out in order: asking for a block's box lays out all
    // the blocks above it.
    const QTextBlock target = doc->findBlock(anchor.position);
    const QTextBlock reached = doc->findBlock(std::min(anchor.position, m_laidOutTo + chars));
    m_laidOutTo = reached.position() + reached.length();
    if (reached != target) {
        // Meanwhile the view shows how far the layout has got.
        const qreal bottom = doc->documentLayout()->blockBoundingRect(reached).bottom();
        ScrollTo(int(bottom) - viewport()->height(), reached);
        m_restoreView.start();
        return;
    }
    m_viewAnchor.reset();
    ScrollTo(LineTop(anchor.position) - anchor.viewY, target);
    if (anchor.caret)
        ensureCursorVisible();
}

int TRichEdit::LineTop(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const qreal top = document()->documentLayout()->blockBoundingRect(block).top();
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return int(top + (line.isValid() ? line.y() : 0));
}

void TRichEdit::ScrollTo(int value, const QTextBlock& from)
{
    value = std::max(0, value);
    // Qt widens its scroll range only when the layout next reports its size,
    // after this event: the range is made to reach the text laid out here.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int height = viewport()->height();
    qreal bottom = 0;
    QTextBlock block = from;
    for (; block.isValid() && bottom < value + height; block = block.next())
        bottom = layout->blockBoundingRect(block).bottom();
    if (!block.isValid())
        bottom += document()->documentMargin();
    QScrollBar* bar = verticalScrollBar();
    bar->setMaximum(std::max(bar->maximum(), int(bottom) - height));
    bar->setValue(value);
}

bool TRichEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Timer) {
        if (qobject_cast<QAbstractTextDocumentLayout*>(watched) != nullptr) {
            if (watched != document()->documentLayout() || m_lazyLayoutStuck
                || IsLaidOut(document()->lastBlock()))
                return false; // Qt's timers end its layout
            if (!m_layOutLazily.isActive())
                m_layOutLazily.start();
            return true;
        }
        if (!CaretInView())
            return true;
    }
    return QTextEdit::eventFilter(watched, event);
}

bool TRichEdit::CaretInView() const
{
    // Text in view is laid out. A point of the view that no laid-out line
    // holds (a margin, the space below a short text) would be looked for
    // past them, laying out the text below the view at once.
    const QTextCursor caret = textCursor();
    return IsLaidOut(caret.block()) && cursorRect(caret).intersects(viewport()->rect());
}

void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    // The break between two pieces is not text: Backspace and Delete there
    // take the character beyond it.
    QTextCursor at = textCursor();
    if (!at.hasSelection() && event->modifiers() == Qt::NoModifier) {
        const bool back = event->key() == Qt::Key_Backspace && at.atBlockStart()
            && pieces::Continues(at.block());
        const bool forward = event->key() == Qt::Key_Delete && at.atBlockEnd()
            && pieces::Continues(at.block().next());
        if (back || forward) {
            at.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter);
            setTextCursor(at);
        }
    }
    const int blocks = document()->blockCount();
    const int from = textCursor().position();
    QTextEdit::keyPressEvent(event);
    StepOverTableJoin(from, event->key());
    // A paragraph typed into a piece of a long one: Qt gave the new block the
    // piece's format, yet the text from here on starts a paragraph.
    QTextCursor cursor = textCursor();
    if (document()->blockCount() > blocks && cursor.atBlockStart()
        && pieces::Continues(cursor.block())) {
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(pieces::kContinuesParagraph);
        cursor.joinPreviousEditBlock();
        cursor.setBlockFormat(format);
        cursor.endEditBlock();
    }
}

namespace {

// The table of the document's body that `frame` is or is in; none for the body.
QTextTable* BodyTable(QTextFrame* frame)
{
    while (frame != nullptr && frame->parentFrame() != nullptr
        && frame->parentFrame()->parentFrame() != nullptr)
        frame = frame->parentFrame();
    return qobject_cast<QTextTable*>(frame);
}

} // namespace

void TRichEdit::StepOverTableJoin(int from, int key)
{
    // The paragraph Qt keeps between two pieces of a long table takes no
    // room and is not the document's: the caret goes on into the piece it
    // was moving toward, as from one row of a table into the next.
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (block.length() != 1 || !block.previous().isValid() || !block.next().isValid()
        || BodyTable(document()->frameAt(block.position())) != nullptr)
        return;
    QTextTable* const above = BodyTable(document()->frameAt(block.previous().position()));
    QTextTable* const below = BodyTable(document()->frameAt(block.next().position()));
    if (above == nullptr || below == nullptr || !below->format().boolProperty(rtf::kContinuesTable))
        return;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
        || key == Qt::Key_PageDown;
    int target = 0;
    if (cursor.position() > from) {
        const QTextTableCell left = above->cellAt(from);
        const int column = vertical && left.isValid() ? left.column() : 0;
        target = below->cellAt(0, std::min(column, below->columns() - 1)).firstPosition();
    } else {
        const QTextTableCell left = below->cellAt(from);
        const int column = vertical && left.isValid() ? left.column() : above->columns() - 1;
        target = above->cellAt(above->rows() - 1, std::min(column, above->columns() - 1))
                     .lastPosition();
    }
    cursor.setPosition(
        target, cursor.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

void TRichEdit::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().constFirst().isLocalFile()) {
        event->ignore();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

namespace {

// The names RTF goes by on the clipboard, in the order they are tried: most
// word processors offer text/rtf, some the other two as well or instead.
const QStringList& RtfTypes()
{
    static const QStringList types { QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
        QStringLiteral("text/richtext") };
    return types;
}

// Whether `doc` shows anything: text, a picture, a paragraph break; not only
// groups kept as read or hidden text.
bool ShowsAnything(const QTextDocument& doc)
{
    if (doc.blockCount() > 1)
        return true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int type = it.fragment().charFormat().objectType();
            if (type != rtf::kKeptObject && type != rtf::kHiddenObject)
                return true;
        }
    }
    return false;
}

// Reads the first RTF form of `source` that shows anything into `doc`. Forms
// larger than any document we open are passed over unread.
bool ReadRtfForm(const QMimeData& source, QTextDocument& doc)
{
    for (const QString& type : RtfTypes()) {
        if (!source.hasFormat(type))
            continue;
        const QByteArray bytes = source.data(type);
        if (bytes.size() <= kMaxDocumentBytes && rtf::Read(bytes, doc) && ShowsAnything(doc)) {
            pieces::Prepare(doc);
            return true;
        }
    }
    return false;
}

// Plain text with a line too long to lay out at once, in the format where it
// goes, held in pieces; anything else is left to Qt.
bool ReadLongPlainForm(const QMimeData& source, QTextDocument& doc, const QTextCursor& at)
{
    if (!source.hasText() || source.hasHtml())
        return false;
    QString text = source.text();
    qsizetype line = 0;
    if (std::none_of(text.cbegin(), text.cend(), [&line](QChar c) {
            line = c == QLatin1Char('\n') ? 0 : line + 1;
            return line > pieces::kMaxPiece;
        }))
        return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(&doc);
    QTextBlockFormat paragraph = at.blockFormat();
    paragraph.clearProperty(pieces::kContinuesParagraph);
    cursor.setBlockFormat(paragraph);
    cursor.insertText(text, at.charFormat());
    pieces::Prepare(doc);
    return true;
}

// Qt's forms of a copied selection, with RTF beside them. Like Qt's, the RTF
// is written only when some program asks for it, so copying a large
// selection costs little more than taking it.
class SelectionMimeData : public QMimeData {
public:
    SelectionMimeData(QMimeData* qtForms, const QTextCursor& selection, const QFont& font)
        : m_qtForms(qtForms)
        , m_selection(selection.selection())
        , m_firstParagraph(
              selection.document()->findBlock(selection.selectionStart()).blockFormat())
        , m_font(font)
    {
        m_firstParagraph.clearProperty(pieces::kContinuesParagraph);
        const QTextDocument& doc = *selection.document();
        for (QTextBlock block = doc.findBlock(selection.selectionStart()).next();
             block.isValid() && block.position() <= selection.selectionEnd() && !m_joinsPieces;
             block = block.next())
            m_joinsPieces = pieces::Continues(block);
    }

    QStringList formats() const override { return m_qtForms->formats() << RtfTypes().constFirst(); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        // Pieces of a long paragraph go out joined, as the paragraph they are.
        if (m_joinsPieces && type == QLatin1String("text/plain"))
            return pieces::JoinedText(Selected(), QStringLiteral("\n"))
                .remove(QChar::ObjectReplacementCharacter);
        if (type != RtfTypes().constFirst())
            return m_qtForms->hasFormat(type) ? QVariant(m_qtForms->data(type)) : QVariant();
        if (m_rtf.isNull())
            m_rtf = rtf::Write(Selected());
        return m_rtf;
    }

private:
    const QTextDocument& Selected() const
    {
        if (m_doc == nullptr) {
            m_doc = std::make_unique<QTextDocument>();
            QTextDocument& doc = *m_doc;
            // Text without a font of its own is in the editor's font.
            doc.setUndoRedoEnabled(false);
            doc.setDefaultFont(m_font);
            QTextCursor cursor(&doc);
            cursor.insertFragment(m_selection);
            // A fragment put into a paragraph takes that paragraph's format;
            // the first one copied has its own.
            cursor.setPosition(0);
            cursor.setBlockFormat(m_firstParagraph);
        }
        return *m_doc;
    }

    std::unique_ptr<QMimeData> m_qtForms;
    QTextDocumentFragment m_selection;
    QTextBlockFormat m_firstParagraph;
    QFont m_font;
    bool m_joinsPieces = false;
    mutable std::unique_ptr<QTextDocument> m_doc;
    mutable QByteArray m_rtf;
};

} // namespace

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return std::any_of(RtfTypes().cbegin(), RtfTypes().cend(), [source](const QString& type) {
        return source->hasFormat(type);
    }) || QTextEdit::canInsertFromMimeData(source);
}

void TRichEdit::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    QTextDocument pasted;
    pasted.setUndoRedoEnabled(false);
    if (!ReadRtfForm(*source, pasted) && !ReadLongPlainForm(*source, pasted, cursor)) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The reader ends the document at its last \par, so a paragraph copied
    // whole comes with its break and a piece of a line goes in inline.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    const bool ownFirstParagraph = cursor.atBlockStart() && !pieces::Continues(cursor.block());
    QTextBlockFormat after = cursor.blockFormat();
    cursor.insertFragment(QTextDocumentFragment(&pasted));
    if (pasted.blockCount() > 1) {
        // Qt leaves the first pasted paragraph in the format of the one it
        // went into and gives the text after the paste the format of the last
        // pasted one. As in a word processor, the text after the paste keeps
        // its own, and a pasted paragraph that starts one of ours keeps its own.
        // That text now follows the last pasted piece or paragraph.
        after.setProperty(pieces::kContinuesParagraph, pieces::Continues(pasted.lastBlock()));
        cursor.setBlockFormat(after);
        if (ownFirstParagraph) {
            QTextCursor first(document());
            first.setPosition(start);
            first.setBlockFormat(pasted.begin().blockFormat());
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* TRichEdit::createMimeDataFromSelection() const
{
    return new SelectionMimeData(
        QTextEdit::createMimeDataFromSelection(), textCursor(), document()->defaultFont());
}

const std::vector<int>& TRichEdit::WrappedLineStarts() const
{
    if (m_wrapCacheValid)
        return m_wrapStarts;
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    m_wrapStarts.clear();
    m_wrapStarts.reserve(static_cast<std::size_t>(doc->blockCount()) + 1);
    int total = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        m_wrapStarts.push_back(total);
        layout->blockBoundingRect(block); // lays the block out
        const int lines = block.layout() != nullptr ? block.layout()->lineCount() : 0;
        total += std::max(1, lines);
    }
    m_wrapStarts.push_back(total);
    m_wrapCacheValid = true;
    return m_wrapStarts;
}

QString TRichEdit::Text() const
{
    return pieces::JoinedText(*document(), QStringLiteral("\r\n"));
}

void TRichEdit::SetText(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // New text starts from the control's default format, not the old text's.
    ReplaceDocument([&plain](QTextDocument& doc) { doc.setPlainText(plain); }, plain.size());
}

bool TRichEdit::Modified() const
{
    return document()->isModified();
}
void TRichEdit::SetModified(bool modified)
{
    document()->setModified(modified);
}

int TRichEdit::SelStart() const
{
    return textCursor().selectionStart();
}

void TRichEdit::SetSelStart(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
}

int TRichEdit::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TRichEdit::SetSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(
        std::clamp(start + length, 0, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TRichEdit::SelectAll()
{
    selectAll();
}

void TRichEdit::ClearSelection()
{
    textCursor().removeSelectedText();
}
void TRichEdit::CutToClipboard()
{
    cut();
}
void TRichEdit::CopyToClipboard()
{
    copy();
}
void TRichEdit::PasteFromClipboard()
{
    paste();
}

void TRichEdit::SetSelAttributes(const QFont& font, const QColor& color)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList { font.family() });
    if (font.pointSizeF() > 0)
        format.setFontPointSize(font.pointSizeF());
    format.setFontWeight(font.weight());
    format.setFontItalic(font.italic());
    format.setFontUnderline(font.underline());
    format.setFontStrikeOut(font.strikeOut());
    if (color.isValid())
        format.setForeground(color);
    mergeCurrentCharFormat(format);
}

void TRichEdit::SetParagraphAlignment(Qt::Alignment alignment)
{
    // A paragraph held in pieces is aligned as one.
    QTextCursor cursor = textCursor();
    QTextBlock first = document()->findBlock(cursor.selectionStart());
    while (pieces::Continues(first))
        first = first.previous();
    QTextBlock last = document()->findBlock(cursor.selectionEnd());
    while (pieces::Continues(last.next()))
        last = last.next();
    cursor.setPosition(first.position());
    cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

bool TRichEdit::WordWrap() const
{
    return lineWrapMode() != QTextEdit::NoWrap;
}

void TRichEdit::SetWordWrap(bool wrap)
{
    const QTextEdit::LineWrapMode mode = wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap;
    if (mode == lineWrapMode())
        return;
    Rewrap(viewport()->height(), true, [this, mode] { setLineWrapMode(mode); });
}

void TRichEdit::SetScrollBars(ScrollStyle style)
{
    m_scrollBars = style;
    const bool vertical = style == ScrollStyle::Vertical || style == ScrollStyle::Both;
    const bool horizontal = style == ScrollStyle::Horizontal || style == ScrollStyle::Both;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TRichEdit::Print(const QString& title, QPrinter& printer) const
{
    printer.setDocName(title);
    // Over the printer's whole printable area, as the old control printed:
    // QTextDocument::print would add a 2 cm frame inside it and number pages.
    printer.setFullPage(false);
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    copy->setPageSize(page);
    QPainter painter;
    if (!painter.begin(&printer))
        throw YazmiraError(QCoreApplication::translate("Errors", "Printing failed"));
    const int pages = copy->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage())
            break;
        const QRectF shown(0, i * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -shown.top());
        copy->drawContents(&painter, shown);
        painter.restore();
    }
    painter.end();
    if (printer.printerState() == QPrinter::Error)
        throw YazmiraError(QCoreApplication::translate("Errors", "Printing failed"));
}

void TRichEdit::LoadBytes(const QByteArray& bytes)
{
    m_aside.reset();
    Show(Read(bytes));
}

TRichEdit::Reading TRichEdit::Read(const QByteArray& bytes, QString* first) const
{
    std::optional<PlainTextForm> plain;
    const Built built = BuildDocument(
        [&bytes, &plain, first](QTextDocument& doc) {
            if (!rtf::Read(bytes, doc)) {
                plain.emplace();
                doc.setPlainText(DecodePlainText(bytes, *plain));
            }
            if (first == nullptr)
                return;
            // Taken out while the document is nobody's: no view lays it out
            // again, and no undo step could bring it back.
            const QTextBlock head = doc.begin();
            *first = head.text();
            QTextCursor cursor(&doc);
            const QTextBlock second = head.next();
            cursor.setPosition(
                second.isValid() ? second.position() : head.length() - 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        },
        bytes.size());
    return { std::unique_ptr<QTextDocument>(built.doc), built.wrap, plain };
}

void TRichEdit::Show(Reading reading)
{
    m_plainForm = reading.plainForm;
    InstallDocument(reading.doc.release(), reading.wrap);
}

QString TRichEdit::ReadAside(const QByteArray& bytes, FirstParagraph mode)
{
    QString first;
    m_aside = Read(bytes, mode == FirstParagraph::TakeOut ? &first : nullptr);
    return first;
}

QByteArray TRichEdit::SavePlainBytes() const
{
    const PlainTextForm form = m_plainForm.value_or(PlainTextForm {});
    QString text = pieces::JoinedText(*document(), QString::fromLatin1(form.lineEnd));
    text.remove(QChar::ObjectReplacementCharacter);
    if (form.encoding == PlainTextForm::Encoding::Windows1254) {
        // A character the page lacks: the whole text goes out as UTF-8
        // rather than lose it.
        if (std::optional<QByteArray> bytes = rtf::EncodeWindows1254Text(text))
            return *std::move(bytes);
        return text.toUtf8();
    }
    QByteArray bytes = text.toUtf8();
    if (form.encoding == PlainTextForm::Encoding::Utf8WithBom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void TRichEdit::SavePlainToStream(QIODevice& stream) const
{
    WriteStream(stream, SavePlainBytes());
}

bool TRichEdit::HasFormatting() const
{
    const auto leftOnly = [](QTextBlockFormat format) {
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align == Qt::AlignLeft || align == Qt::AlignLeading)
            format.clearProperty(QTextFormat::BlockAlignment);
        format.clearProperty(pieces::kContinuesParagraph);
        return format.properties().isEmpty();
    };
    const auto plain = [](QTextCharFormat format) {
        format.clearProperty(pieces::kMarkRun);
        return format.properties().isEmpty();
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!leftOnly(block.blockFormat()) || !plain(block.charFormat()))
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!plain(it.fragment().charFormat()))
                return true;
        }
    }
    return false;
}

QStringList TRichEdit::NotKept() const
{
    return document()->rootFrame()->frameFormat().property(rtf::kNotKept).toStringList();
}

QByteArray TRichEdit::SaveBytes() const
{
    return rtf::Write(*document());
}

QByteArray TRichEdit::SaveBytesAfter(QStringView first) const
{
    return rtf::WriteAfterParagraph(first, *document());
}

#include "richedit.moc"
