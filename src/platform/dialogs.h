#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// Every modal platform dialog the commands use goes through this seam, so
// tests can script the answers and see what was asked.
class DialogProvider {
public:
    enum class Answer { Yes, No, Cancel };

    struct FontChoice {
        QFont font;
        QColor color;
    };

    virtual ~DialogProvider() = default;

    // Filters are "description|pattern". An empty result means cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
    // Returns the name as chosen: the caller decides the name it will really
    // write and asks ConfirmReplace about that one. `name`, when given, is
    // there already (a name typed before).
    virtual QString SaveFileName(QWidget* parent, const QString& filter, const QString& name = {})
        = 0;
    // Whether the existing file at `path` may be replaced.
    virtual bool ConfirmReplace(QWidget* parent, const QString& path) = 0;

    // A question of the program's own with Yes and No; No is the default.
    virtual bool YesNo(QWidget* parent, const QString& text) = 0;
    virtual Answer Confirm(QWidget* parent, const QString& text) = 0;
    virtual void Message(QWidget* parent, const QString& text) = 0;
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;

    virtual std::optional<FontChoice> ChooseFont(
        QWidget* parent, const QFont& font, const QColor& color)
        = 0;
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
    virtual bool PrinterSetup(QWidget* parent, QPrinter& printer) = 0;

    // Print preview: the pages `paint` draws on `printer`, as printing would
    // draw them. Returns whether the user printed from it.
    virtual bool PrintPreview(
        QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
        = 0;
    // Beyond the old dialogs: a colour (the highlight's); nothing when cancelled.
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
};

// The provider in use: the real one unless a test installed another.
DialogProvider& Dialogs();
// Installs `provider` (not owned); nullptr restores the real dialogs.
void SetDialogs(DialogProvider* provider);

// Holds a few file descriptors back from now on, handed to the message
// boxes while they are up: a box saying that the program ran out of
// descriptors must not need one itself (under X11 a new window takes one for
// its image, and the X connection breaks when it cannot). Called at start.
void KeepDescriptorsForMessages();

// "Normal Metin (*.txt)|*.txt" in the form QFileDialog takes; several
// "description|pattern" pairs, one after another apart by "|", become
// QFileDialog's list of filters, the first the one chosen.
QString QtNameFilter(const QString& filter);
