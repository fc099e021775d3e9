#pragma once

#include "platform/background.h"

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TEditForm;
class TRichEdit;

// The password dialog of a protected open (the file's name: "şifre giriş",
// password entry, without the Turkish letters).
class TForm1 : public QDialog {
    Q_OBJECT
public:
    // `scratch` receives the decoded payload; `newEditor` opens a window for
    // the text once the password matches.
    TForm1(QWidget* parent, TRichEdit& scratch, std::function<TEditForm*()> newEditor);

    QFrame* Panel1;
    QLabel* LabeledEdit1Label;
    QLineEdit* LabeledEdit1;
    QToolButton* SpeedButton1; // Tamam
    QToolButton* SpeedButton2; // İptal

    // Decodes the file into the scratch control and asks for its password.
    // Returns the window the document opened in, or nullptr when cancelled.
    TEditForm* OpenProtected(const QString& path);
    // The first half of it: the file read, and an old-form file decoded into
    // the scratch control. A strongly protected file stays encrypted until
    // its password is given.
    void LoadPayload(const QString& path);

    // Tamam: an old-form file is opened or refused at once; a strong file's
    // key is derived on a thread of its own meanwhile the dialog answers,
    // and İptal drops it.
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Whether a password is being tried.
    bool Trying() const;

private:
    // Whether the user lets a strong file ask for what its header asks:
    // asked about only beyond a few times our own cost.
    bool MayDerive();
    // Whether `typed` opens the file; when it does, the document's window.
    // Each leaves the document in the scratch control for OpenWindow.
    TEditForm* OpenLegacy(const QString& typed);
    void TryStrong(const QString& typed);
    TEditForm* OpenWindow(const QString& password, bool strong);
    // After a password was tried: the window it opened, or nullptr.
    void Tried(TEditForm* editor);
    void ShowTrying(bool trying);

    TRichEdit& m_scratch;
    // An old-form file's first paragraph, which its text must match.
    QString m_storedPassword;
    QByteArray m_strongFile;
    std::function<TEditForm*()> m_newEditor;
    QString m_path;
    TEditForm* m_opened = nullptr;
    DetachedTask m_trial;
};
