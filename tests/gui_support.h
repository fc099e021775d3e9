#pragma once

// Helpers for tests of real windows: the scripted dialog seam and the
// program's three global windows.

#include "about/about.h"
#include "format_support.h"
#include "platform/dialogs.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"
#include "shell/program.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class FakeDialogs : public DialogProvider {
public:
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<Answer> confirmAnswers;
    std::deque<bool> replaceAnswers; // none left: No
    std::deque<bool> yesNoAnswers; // none left: No
    std::optional<FontChoice> fontAnswer;
    bool printAnswer = true;
    QString printToPdf; // where Print sends the job when confirmed
    // Runs while a confirmation is up, with its text.
    std::function<void(const QString&)> whileConfirming;

    // "open|filter", "save|filter", "replace|path", "yesno|text", "confirm|text",
    // "message|text", "error|text"
    QStringList asked;

    QString OpenFileName(QWidget*, const QString& filter) override
    {
        asked << QStringLiteral("open|") + filter;
        return Take(openAnswers, QString());
    }
    QStringList savePresets; // the name each save dialog came up with
    QString SaveFileName(QWidget*, const QString& filter, const QString& name) override
    {
        asked << QStringLiteral("save|") + filter;
        savePresets << name;
        return Take(saveAnswers, QString());
    }
    bool ConfirmReplace(QWidget*, const QString& path) override
    {
        asked << QStringLiteral("replace|") + path;
        return Take(replaceAnswers, false);
    }
    bool YesNo(QWidget*, const QString& text) override
    {
        asked << QStringLiteral("yesno|") + text;
        return Take(yesNoAnswers, false);
    }
    Answer Confirm(QWidget*, const QString& text) override
    {
        asked << QStringLiteral("confirm|") + text;
        if (whileConfirming)
            whileConfirming(text);
        return Take(confirmAnswers, Answer::Cancel);
    }
    void Message(QWidget*, const QString& text) override
    {
        asked << QStringLiteral("message|") + text;
    }
    void ErrorBox(QWidget*, const QString& text) override
    {
        asked << QStringLiteral("error|") + text;
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const QFont& font, const QColor&) override
    {
        asked << QStringLiteral("font|") + font.family();
        return fontAnswer;
    }
    bool Print(QWidget*, QPrinter& printer) override;
    bool PrinterSetup(QWidget*, QPrinter& printer) override;
    bool setupLandscape = false; // what the user picks in the page set-up
    // "preview|": the preview paints its pages into this PDF when one is named.
    QString previewToPdf;
    bool PrintPreview(
        QWidget*, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;
    std::optional<QColor> colorAnswer; // none: cancelled
    std::optional<QColor> ChooseColor(QWidget*, const QColor& initial) override
    {
        asked << QStringLiteral("color|") + initial.name();
        return colorAnswer;
    }

    QStringList Errors() const { return asked.filter(QStringLiteral("error|")); }

private:
    // The next scripted answer, or `otherwise` when none is left.
    template <typename T> static T Take(std::deque<T>& answers, T otherwise)
    {
        if (answers.empty())
            return otherwise;
        T a = std::move(answers.front());
        answers.pop_front();
        return a;
    }
};

// The program as main() builds it, with the scripted dialogs installed.
struct Program {
    FakeDialogs dialogs;
    ProgramWindows windows;
    TFrameForm& frame = windows.Frame();
    TForm1& form1 = windows.PasswordDialog();
    TForm2& form2 = windows.AboutBox();

    Program()
    {
        SetDialogs(&dialogs);
        frame.show();
        QApplication::setActiveWindow(&frame);
        (void)QTest::qWaitForWindowActive(&frame);
    }
    ~Program() { SetDialogs(nullptr); }

    int WindowCount() const { return frame.MdiArea->subWindowList().size(); }
};

// Runs `whileShown` as soon as a modal dialog is up, then `trigger`, which
// shows it. `whileShown` must close the dialog.
inline void WhenModal(std::function<void(QWidget*)> whileShown)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, whileShown] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        timer->stop();
        timer->deleteLater();
        whileShown(modal);
    });
    timer->start();
}

// Lets deferred work (menu rebuilds, deleteLater) run.
inline void Settle()
{
    QTest::qWait(10);
}
