#pragma once

#include "platform/background.h"

#include <QDialog>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TRichEdit;

// The password dialog of a protected open (the file's name: "şifre giriş",
// password entry, without the Turkish letters).
class TForm1 : public QDialog {
    Q_OBJECT
public:
    // `scratch` receives the decoded payload, and keeps the document aside
    // for a window to take once the password matches.
    TForm1(QWidget* parent, TRichEdit& scratch);

    QFrame* Panel1;
    QLabel* LabeledEdit1Label;
    QLineEdit* LabeledEdit1;
    QToolButton* SpeedButton1; // Tamam
    QToolButton* SpeedButton2; // İptal

    // What a right password unlocked: the document itself waits, read
    // aside, in the scratch control.
    struct Unlocked {
        QString path;
        QString password;
        bool strong = false;
    };
    // Decodes the file into the scratch control and asks for its password.
    // Nothing when the user gave up.
    std::optional<Unlocked> OpenProtected(const QString& path);
    // The same for a strong protected file's bytes read elsewhere (a
    // recovery copy's), named `name` in what the dialog asks.
    std::optional<Unlocked> OpenProtectedCopy(const QByteArray& strongFile, const QString& name);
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
    // The second half: the password asked for until it opens the file or
    // the user gives up.
    std::optional<Unlocked> AskForPassword();
    // Whether the user lets a strong file ask for what its header asks:
    // asked about only beyond a few times our own cost.
    bool MayDerive();
    // Whether `typed` opens the file; each leaves the document in the
    // scratch control.
    bool OpenLegacy(const QString& typed);
    void TryStrong(const QString& typed);
    // After a password was tried: what it unlocked, if anything.
    void Tried(std::optional<Unlocked> unlocked);
    void ShowTrying(bool trying);

    TRichEdit& m_scratch;
    // An old-form file's first paragraph, which its text must match.
    QString m_storedPassword;
    QByteArray m_strongFile;
    QString m_path;
    std::optional<Unlocked> m_unlocked;
    DetachedTask m_trial;
};
