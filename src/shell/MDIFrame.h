#pragma once

#include "editor/MDIEdit.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TForm1;
class TForm2;

// The MDI main window: menu bar, window list, new and opened documents,
// protected open, dropped files.
class TFrameForm : public QMainWindow, public TEditFormHost {
    Q_OBJECT
public:
    // "Normal Metin (*.txt)|*.txt", then all files and RTF files.
    static const QString kOpenFilter;
    static const QString kOpenProtectedFilter; // "Şifreli Dosya(*.kpz)|*.kpz"

    explicit TFrameForm(QWidget* parent = nullptr);
    ~TFrameForm() override;

    QMdiArea* MdiArea;
    QLabel* Label1;
    QLabel* Image1;
    QLineEdit* Edit1; // hidden: path of the dropped file being handled (not the editor's menu)
    QLineEdit* Edit2; // hidden: its last four characters (not the editor's password)

    // The hidden scratch control of the protected open, made when first
    // asked for (most sessions never open a protected file).
    TRichEdit* RichEdit1();

    QMenu* File1;
    QMenu* Window1;
    QMenu* Hakknda1; // "Hakkında" (About), named without the Turkish letters
    QAction *New1, *Open1, *ifreliDosyaA1, *Exit1, *Tile1, *Cascade1, *Program1;
    // Ctrl+F6 and Ctrl+Shift+F6: the next and the previous document window.
    QAction *NextWindow1, *PreviousWindow1;
    // "Son Açılanlar": the files last opened or saved, in every window's File menu.
    QMenu* RecentFiles1;
    // The status bar's fields: the active document's caret place, its words
    // and characters, whether it is modified, its zoom; empty without one.
    QLabel *StatusPlace, *StatusCounts, *StatusModified, *StatusZoom;

    // The password dialog and the about box, made when first asked for.
    void SetDialogs(std::function<TForm1&()> password, std::function<TForm2&()> about);

    // Creates an editor window and makes it the active one.
    TEditForm* NewEditor();
    // Opens an ordinary document in a new editor window. When it cannot be
    // read, the window goes again and the error is thrown on. A file already
    // open in a window brings that window to the front instead.
    TEditForm* OpenDocument(const QString& path);
    // The window bound to the file at `path` (compared as canonical paths).
    TEditForm* EditorFor(const QString& path) const;
    // Brings the editor's window to the front and gives its text the keyboard.
    void ActivateEditor(TEditForm* form);
    QList<TEditForm*> Editors() const;
    TEditForm* ActiveEditor() const;

    void New1Click() override;
    void Open1Click() override;
    void ifreliDosyaA1Click() override;
    void Exit1Click() override;
    void Tile1Click();
    void Cascade1Click();
    void Program1Click();
    void ActivateNeighbour(int step);
    void OpenProtected(const QString& path);
    // Opens a file of the recent list as the File menu would: a ".kpz"
    // through the password dialog, any other as an ordinary document. One
    // that is no longer there (or is no longer a file) is said to be missing
    // and leaves the list.
    void OpenRecent(const QString& path) override;

    // From now on the window keeps its size, place and maximised state in
    // the user's settings: taken from there now, written there on closing.
    void RememberGeometry();

    // Opens files as dropped: ".txt" in an editor window, ".kpz" through the
    // password dialog, anything else ignored. Stops at the first failure.
    void OpenDroppedFiles(const QStringList& paths);
    // The same, later and one file a turn of the event loop: once the event
    // that brought the files (a drop, the command line, a second start) is
    // over and no modal dialog, the password dialog above all, is open. Asks
    // first when more than 50 arrive at once.
    void OpenFilesWhenIdle(const QStringList& paths);
    // Whether files handed over that way are still being opened.
    bool IsOpeningFiles() const;

signals:
    // A document window was made (before it is bound to a document).
    void editorCreated(TEditForm* form);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateStatusBar();
    void MergeMenus();
    // The status bar follows the active document window.
    void FollowActiveEditor();
    void ShowStatus();
    // Widens the window where its menu bar would hide a menu.
    void FitMenuBar();
    void FillWindowMenu();
    void StackSubWindows();
    // The active document's text control takes the keyboard.
    void TakeKeyboard();
    void OpenDroppedFile(const QString& path);
    void OpenOneByOne(const QStringList& paths, qsizetype next);
    // Runs `work` once no modal dialog is open and no document is being read,
    // after the current event.
    void WhenIdle(std::function<void()> work);

    TRichEdit* m_richEdit1 = nullptr;
    std::function<TForm1&()> m_password;
    std::function<TForm2&()> m_about;
    QList<QAction*> m_windowItems;
    int m_arrivalsPending = 0;
    bool m_remembersGeometry = false;
    QPointer<TEditForm> m_statusEditor;
    QMetaObject::Connection m_statusFollow;
};
