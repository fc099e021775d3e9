#pragma once

#include "editor/document.h"
#include "platform/richedit.h"
#include "platform/textcount.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class FindBar;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QRadioButton;
class QTextCharFormat;
class QToolBar;
class SpellMarks;

// The main window's commands an editor window forwards to.
class TEditFormHost {
public:
    virtual void New1Click() = 0;
    virtual void Open1Click() = 0;
    // "Şifreli Dosya Aç" (open a protected file), named without the Turkish letters.
    virtual void ifreliDosyaA1Click() = 0;
    virtual void Exit1Click() = 0;
    // An entry of "Son Açılanlar" chosen.
    virtual void OpenRecent(const QString& path) = 0;

protected:
    ~TEditFormHost() = default;
};

// One document window: the editor, the document's state and the fields
// that show it, its menus.
class TEditForm : public QWidget {
    Q_OBJECT
public:
    TEditForm(TEditFormHost& host, QWidget* parent = nullptr);
    ~TEditForm() override;

    // What the window's document is; changed by the window alone.
    const Document& State() const { return m_document; }
    // The one way a window takes a document: the text read aside in `text`
    // (or already shown, when `text` is this window's own Editor) and its
    // state. The caret goes to the start and the text counts as unchanged.
    void Bind(TRichEdit& text, Document state);
    // Reads an ordinary document (RTF, or plain text) and binds the window to it.
    void LoadDocument(const QString& path);

    // "Adsız", the file's path, or the marker of an opened protected file.
    QString DocPath() const { return m_document.DocPath(); }

    // Tool bar
    QToolBar* ToolBar1;
    QRadioButton* RadioButton1; // Normal Metin
    QRadioButton* RadioButton2; // Şifreli Metin: the old, readable form
    QRadioButton* RadioButton3; // Güçlü Şifreli: encrypted
    QLineEdit* Edit2; // the password field (the frame's Edit2 is another thing)
    // Says, while a strong save derives its key, that the window is at work.
    QLabel* BusyLabel;
    // Hidden fields showing the state: where the next save writes, and that
    // path without its extension.
    QLineEdit* Edit3; // TargetPath
    QLineEdit* Edit4; // BasePath

    TRichEdit* Editor;
    // Find and replace, under the text while in use.
    FindBar* FindBar1;

    // Menus, merged into the main window's menu bar while this window is active.
    QMenu* File1;
    QMenu* Edit1; // "Düzen", the Edit menu (the frame's Edit1 is a hidden field)
    QMenu* Character1;
    QMenu* PopupMenu1;
    QAction *New1, *Open1, *ifreliDosyaA1, *Save1, *Saveas1, *Print1, *Printersetup1, *Close1,
        *Exit1;
    // arihSata1: "Tarih&Saat" (date and time stamp); SatrNumaralandr1: "Satır
    // Numaralandır" (line numbering): their names without the Turkish letters.
    QAction *Cut1, *Copy1, *Paste1, *Delete1, *Selectall1, *arihSata1, *SatrNumaralandr1;
    QAction *Left1, *Right1, *Center1, *Wordwrap1, *Font1;
    QAction *Cut2, *Copy2, *Paste2;
    // Beyond the old menus: undo and redo, character styles, the popup by key.
    QAction *Undo1, *Redo1, *Undo2, *Redo2;
    QAction *Bold1, *Italic1, *Underline1;
    // Formatting and paragraph commands (editor/formatting).
    QAction *Superscript1, *Subscript1, *Highlight1, *NoHighlight1, *Paragraph1, *Bullets1,
        *Numbering1, *IndentMore1, *IndentLess1;
    QAction* ShowPopup1;
    // After the old File items: the recent files and the print preview.
    QMenu* RecentFiles1;
    QAction* PrintPreview1;
    QAction *Find1, *Replace1, *FindNext1, *FindPrevious1;
    // The view's zoom, in "Yakınlaştırma" at the end of the Character menu.
    QMenu* Zoom1;
    QAction *ZoomIn1, *ZoomOut1, *ZoomReset1;

    // What the main window's status bar shows of this window: the caret's
    // line and column, the words and characters (both as last counted, a
    // moment after the last change), whether the document is modified, the zoom.
    struct StatusTexts {
        QString place;
        QString counts;
        QString modified;
        QString zoom;
    };
    StatusTexts Status() const;
    // Whether the status is shown: a window in the back counts nothing until
    // it comes to the front.
    void SetStatusShown(bool shown);
    // After the Character items: spell checking as one types.
    QAction* SpellCheck1;
    SpellMarks& Spelling() { return *m_spell; }

    QString TargetPath() const { return m_document.Target(); }
    QString BasePath() const { return m_document.Base(); }
    bool ProtectedMode() const { return m_document.IsProtected(); }

    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void File1Click();
    void Close1Click();

    // Saving. Each returns whether the document was written; a failure throws.
    bool Save1Click();
    bool Saveas1Click();
    // The save prompt: whether the window may close.
    bool FormCloseQuery();

    void Edit1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Delete1Click();
    void Selectall1Click();
    void AlignClick(QAction* sender);
    void Wordwrap1Click();
    void Font1Click();
    // Bold, italic or underline on the selection, or off when all of it has it.
    enum class Style { Bold, Italic, Underline };
    void ToggleStyle(Style style);
    void ShowPopupAtCaret();
    void Highlight1Click();
    void Paragraph1Click();
    // The popup at `at`, offering what fits the word at document `position`.
    void ShowPopupFor(int position, const QPoint& at);
    void Print1Click();
    // Shows the pages Print1Click would print, painted by the same routine.
    void PrintPreview1Click();
    void Printersetup1Click();
    void arihSata1Click();
    void SatrNumaralandr1Click();
    void Find1Click();
    void Replace1Click();
    void FindNext1Click();
    void FindPrevious1Click();

signals:
    // What Status() says has changed.
    void statusChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateToolBar();
    // The keyboard from the text to the tool bar's chosen form, or back.
    void NextPane();
    void CreateMenus();
    void CreateFileMenu();
    void CreateEditMenu();
    void CreateCharacterMenu();
    void CreatePopupMenu();
    void CreateZoomMenu();
    void CreateSpellItem();
    void ConnectMenus();
    // The items that show the editor's state: undo, redo, the styles.
    void FollowEditor();
    // The radio buttons and the password field change the state; every
    // field then shows it again.
    void SetForm(Document::Form form);
    void ShowState();
    // Whether a key is one of the menu items' shortcuts: the text control
    // must leave those to the items.
    bool IsMenuShortcut(const QKeyEvent* key) const;
    // Whether a key is one of the find items': the find bar's fields leave
    // those alone, and keep every other key for their own editing.
    bool IsFindShortcut(const QKeyEvent* key) const;
    void KeepFindBarInView();
    void ShowStyleChecks(const QTextCharFormat& format);
    // The alignment and list items show the caret's paragraph.
    void ShowParagraphChecks();
    void CreateFormatItems();
    void ConnectFormatItems();
    // Whether a protected save has a password to write with; when it has
    // none, says so and gives the password field the keyboard.
    bool PasswordGiven();
    // Each returns whether the file was written (false: the user kept it).
    bool ProtectedSave(const QString& target);
    void LegacyProtectedSave(const QString& target);
    void StrongSave(const QString& target);
    bool WriteOrdinary(const QString& path);
    // What an ordinary save writes: plain text for a document read as plain
    // text while it has no formatting, or once the user said to keep the
    // plain form; asks when formatting was added.
    enum class OrdinaryForm { Rtf, Plain, Cancelled };
    OrdinaryForm FormToWrite(const QString& path);
    // Whether `path` may be written: a file the window never read or wrote
    // is replaced only when the user agrees, one changed behind its back too.
    bool MayWrite(const QString& path);
    bool MayOverwrite(const QString& path);
    // Whether the document may be written though the file it was read from
    // holds what it cannot keep: asked once, naming what would be lost.
    bool MayLoseWhatIsNotKept();
    // After a save of the document to `path` in `form`.
    void Wrote(const QString& path, Document::Form form);
    bool SaveAsWith(const QString& filter, const QString& extension);

    // Made when first printing: a printer loads the print system.
    QPrinter& Printer();

    // The status: counted after a pause in typing, never at each key.
    void FollowStatus();
    void FollowDocument();
    void CountAfterPause();
    // The window's frame names the document, with a "*" while it is modified.
    void ShowCaption();

    TEditFormHost& m_host;
    Document m_document;
    QAction* m_busyItem;
    std::unique_ptr<QPrinter> m_printer;
    // The last save stopped for want of a password.
    bool m_askedForPassword = false;
    textcount::DocumentCounter m_counter;
    QTimer m_statusPause;
    QTimer m_countSlice;
    textcount::Counts m_counts;
    textcount::Place m_place;
    textcount::CaretPlacer m_placer;
    QMetaObject::Connection m_modification;
    QMetaObject::Connection m_layoutFollow;
    QMetaObject::Connection m_textFollow;
    bool m_statusShown = false;
    SpellMarks* m_spell;
    // The popup's items for the misspelt word it was opened on.
    QList<QAction*> m_spellItems;
    void AddSpellItems(int position);
};
