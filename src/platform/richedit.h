#pragma once

#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QPaintDevice;
class QPrinter;
class TRichEdit;

// The line list of a TRichEdit: display lines while word wrap is on,
// paragraphs while it is off. A final empty line after a closing line break
// is not counted.
class TRichEditStrings {
public:
    explicit TRichEditStrings(TRichEdit& edit)
        : m_edit(edit)
    {
    }

    int Count() const;
    QString Get(int index) const;
    void Put(int index, const QString& text);
    void Add(const QString& text);
    void Delete(int index);
    void Clear();

    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;
    void LoadFromStream(QIODevice& stream);
    void SaveToStream(QIODevice& stream) const;

    // Where line `index` lies in the document (0 <= index < Count()).
    struct Range {
        int start; // document position of the line's first character
        int length; // without its line break
        bool lastInBlock;
    };
    Range LineRange(int index) const;

private:
    TRichEdit& m_edit;
};

// How a document read as plain text was stored: written back the same way.
struct PlainTextForm {
    enum class Encoding { Utf8, Utf8WithBom, Windows1254 };
    Encoding encoding = Encoding::Utf8;
    QByteArray lineEnd = "\n";
};

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    enum class ScrollStyle { None, Horizontal, Vertical, Both };

    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit() override;

    TRichEditStrings& Lines() { return m_lines; }
    const TRichEditStrings& Lines() const { return m_lines; }

    // Whole content as plain text, CR LF between lines.
    QString Text() const;
    void SetText(const QString& text);

    bool Modified() const;
    void SetModified(bool modified);

    int SelStart() const;
    void SetSelStart(int position);
    int SelLength() const;
    void SetSelLength(int length);
    void SelectAll();
    void ClearSelection();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();

    // Applies font and colour to the selection (or to what is typed next).
    void SetSelAttributes(const QFont& font, const QColor& color);
    void SetParagraphAlignment(Qt::Alignment alignment);

    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    ScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(ScrollStyle style);

    // The whole content as one print job titled `title`, paginated.
    void Print(const QString& title, QPrinter& printer) const;

    // Reads RTF, or plain text when the bytes are not RTF. A large input is
    // read on a worker thread while the windows go on painting; no user input
    // is taken meanwhile.
    void LoadBytes(const QByteArray& bytes);
    QByteArray SaveBytes() const;
    // The document as RTF after a first paragraph `first` of plain text.
    QByteArray SaveBytesAfter(QStringView first) const;

    // The form the text was read in when the bytes were not RTF; none for a
    // document read as RTF or begun here.
    const std::optional<PlainTextForm>& PlainForm() const { return m_plainForm; }
    // From now on the document is RTF, whatever it was read as.
    void ForgetPlainForm() { m_plainForm.reset(); }
    // The text in the plain form it was read in (UTF-8 where Windows-1254
    // cannot hold a character of it). Formatting is not written.
    QByteArray SavePlainBytes() const;
    void SavePlainToStream(QIODevice& stream) const;
    // Whether the document holds more than plain text: a character or
    // paragraph format, an object.
    bool HasFormatting() const;
    // What the file the document was read from holds that a save would
    // lose, by Turkish name; empty for a document begun here.
    QStringList NotKept() const;
    // Takes the document `from` read aside, or else the one it shows, as it
    // stands, without reading it again; `from` is left without it.
    void AdoptDocument(TRichEdit& from);
    // Reads like LoadBytes, but into a document kept aside, not shown, for
    // AdoptDocument to hand on (any other load or new text here drops it).
    // Its first paragraph can be taken out first; it is then returned.
    enum class FirstParagraph { Keep, TakeOut };
    QString ReadAside(const QByteArray& bytes, FirstParagraph mode = FirstParagraph::Keep);

    // The view's zoom in percent, from kZoomLevels: the text is laid out as
    // for a screen of that much more resolution, so every size in it grows
    // (point sizes, pictures, indents, tabs) while the document, its formats
    // and printing stay as they are. Each view has its own.
    static constexpr int kZoomLevels[]
        = { 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400 };
    int Zoom() const { return m_zoom; }
    // The nearest level to `percent`.
    void SetZoom(int percent);
    void ZoomIn();
    void ZoomOut();

signals:
    // Another document took the place of the one shown (a load, new text).
    void documentReplaced();
    void zoomChanged(int percent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl with the wheel zooms.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Files dragged from the file manager are for the main window to open.
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Pasted and dropped text is taken as RTF first, then as HTML, then as
    // plain text; copied text is offered as RTF beside Qt's own forms.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    friend class TRichEditStrings;

    // Fills a fresh document and puts it in place of the current one: a
    // document that arrives whole is laid out lazily, while one refilled in
    // place is laid out at once, all of it.
    // Large inputs (`size` units) are filled in on a worker thread.
    void ReplaceDocument(const std::function<void(QTextDocument&)>& fill, qsizetype size);
    struct Built {
        QTextDocument* doc;
        QTextOption::WrapMode wrap;
    };
    Built BuildDocument(const std::function<void(QTextDocument&)>& fill, qsizetype size) const;
    // A document read from bytes, not yet shown, with the form it was read in.
    struct Reading {
        std::unique_ptr<QTextDocument> doc;
        QTextOption::WrapMode wrap;
        std::optional<PlainTextForm> plainForm;
    };
    // Reads RTF or plain text; with `first`, the first paragraph is taken
    // out into it.
    Reading Read(const QByteArray& bytes, QString* first = nullptr) const;
    void Show(Reading reading);
    void InstallDocument(QTextDocument* doc, QTextOption::WrapMode wrap);
    void WatchDocument();
    void KeepLayoutPaged();
    // After a key moved the caret from `from`.
    void StepOverTableJoin(int from, int key);
    // Lays out a slice of the text Qt has yet to lay out; false when none is left.
    bool LayOutSlice();
    // The resolution the shown document is laid out for, from the zoom.
    void SetLayoutDevice(QTextDocument& doc);
    void ZoomBy(int levels);

    // Display lines per block, summed, for word-wrapped line lookups.
    const std::vector<int>& WrappedLineStarts() const;
    void InvalidateLines() { m_wrapCacheValid = false; }

    // Where the view stood before a resize rewrapped the text: the caret
    // while it was in view, otherwise the first line shown.
    struct ViewAnchor {
        QPointer<QTextDocument> document;
        int position;
        int viewY; // the top of its line, in viewport pixels
        bool caret;
    };
    void WatchView();
    // Whether the caret is among the lines in view.
    bool CaretInView() const;
    // Makes `change`, which rewraps the text, keeping the place in view of a
    // view `viewHeight` high; `moves` when the text moves under the view.
    void Rewrap(int viewHeight, bool moves, const std::function<void()>& change);
    // The anchor in a view `viewHeight` pixels high.
    ViewAnchor ViewAnchorNow(int viewHeight) const;
    // Lays out at most `chars` more of the text toward the anchor; once it is
    // reached, brings it back to where it stood.
    void RestoreView(int chars);
    int LineTop(int position) const;
    // Scrolls to `value`, laying out the text from `from` down to the view's bottom.
    void ScrollTo(int value, const QTextBlock& from);

    TRichEditStrings m_lines;
    // Draws the characters that stand for groups kept as read.
    QObject* m_keptMarks;
    std::optional<PlainTextForm> m_plainForm;
    std::optional<Reading> m_aside;
    ScrollStyle m_scrollBars = ScrollStyle::Both;
    mutable std::vector<int> m_wrapStarts;
    mutable bool m_wrapCacheValid = false;
    std::optional<ViewAnchor> m_viewAnchor;
    int m_laidOutTo = 0;
    QTimer m_restoreView;
    QTimer m_layOutLazily;
    bool m_lazyLayoutStuck = false;
    int m_zoom = 100;
    // Wheel turns short of a whole level, as fine-grained wheels send them.
    int m_wheelRest = 0;
    std::unique_ptr<QPaintDevice> m_zoomDevice;
};
