/*
 * Lists the recovery copies that are found, newest first, in a dialog, and opens or deletes the
 * ticked ones. OfferRecovered drives it: it sorts the copies, builds one row for each, asks, and
 * carries out the choice by row position, so rows and copies must keep the same order. Opening
 * goes through Restore, which rebuilds the document's state from the copy and lets RecoveryCopies
 * adopt the copy's file. ConnectRecovery separately ties the frame's new editors and the status
 * bar to RecoveryCopies.
 */
#include "shell/recovered.h"

#include "editor/recovery.h"
#include "platform/errors.h"
#include "platform/formfont.h"
#include "platform/guard.h"
#include "protected/sifegiris.h"
#include "protected/strong.h"
#include "shell/MDIFrame.h"
#include "shell/program.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

RecoveredDialog::RecoveredDialog(QWidget* parent, const std::vector<Row>& rows)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RecoveredDialog"));
    setWindowTitle(QStringLiteral("Kurtarılan Belgeler"));
    setFont(FormFont());

    auto* text = new QLabel(
        QStringLiteral("Yazmira beklenmedik biçimde kapandı. Şu belgelerin kaydedilmemiş "
                       "değişiklikleri kurtarıldı:"),
        this);
    text->setWordWrap(true);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setRootIsDecorated(false);
    List->setHeaderLabels(
        { QStringLiteral("Belge"), QStringLiteral("Zaman"), QStringLiteral("Boyut") });
    const QLocale locale;
    // Chosen() answers with positions in the list, so items are added in the order given and the
    // list must stay unsorted.
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem(List);
        item->setText(0, row.name);
        item->setToolTip(0, row.detail);
        item->setText(1, locale.toString(row.taken.toLocalTime(), QLocale::ShortFormat));
        // The traditional format counts in steps of 1024: 1536 bytes show as 1.5 kB, with the
        // locale's decimal sign.
        item->setText(2, locale.formattedDataSize(row.size, 1, QLocale::DataSizeTraditionalFormat));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    // Measured before the first column is set to stretch, since a stretched section no longer
    // follows its contents.
    for (int column = 0; column < 3; ++column)
        List->resizeColumnToContents(column);
    // A tree view stretches its last column by default; the spare width should go to the
    // document's name instead.
    List->header()->setStretchLastSection(false);
    List->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Connected only after the rows are filled: setting texts and ticks also emits itemChanged,
    // and ShowChoosable() uses buttons that do not exist until further down.
    connect(List, &QTreeWidget::itemChanged, this, [this] { ShowChoosable(); });

    auto* buttons = new QDialogButtonBox(this);
    OpenButton = buttons->addButton(QStringLiteral("Aç"), QDialogButtonBox::AcceptRole);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    DeleteButton = buttons->addButton(QStringLiteral("Sil"), QDialogButtonBox::DestructiveRole);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    LaterButton = buttons->addButton(QStringLiteral("Sonra"), QDialogButtonBox::RejectRole);
    LaterButton->setObjectName(QStringLiteral("LaterButton"));
    OpenButton->setDefault(true);
    const std::pair<QPushButton*, Choice> choices[] { { OpenButton, Choice::Open },
        { DeleteButton, Choice::Delete }, { LaterButton, Choice::Later } };
    for (const auto& [button, choice] : choices) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding directly.
        connect(button, &QPushButton::clicked, this, [this, choice = choice] {
            m_choice = choice;
            done(choice == Choice::Later ? Rejected : Accepted);
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(List, 1);
    layout->addWidget(buttons);
    // Wide enough for the columns and tall enough for a few rows, however
    // large the font; more rows scroll.
    const int rowHeight = std::max(List->sizeHintForRow(0), fontMetrics().height());
    // One copy still gets the height of 3 rows, 7 get 7, and 25 get 10 and a scroll bar.
    const int shown = std::clamp(int(rows.size()), 3, 10);
    List->setMinimumHeight(List->header()->sizeHint().height() + shown * rowHeight
        + 2 * List->frameWidth() + rowHeight / 2);
    const int wanted = List->header()->length() + 2 * List->frameWidth()
        + layout->contentsMargins().left() + layout->contentsMargins().right()
        + fontMetrics().averageCharWidth() * 4;
    // At least 70 average characters wide: with 8-pixel characters a wanted width of 480 becomes
    // 560, while 700 stays.
    const int width = std::max(wanted, fontMetrics().averageCharWidth() * 70);
    // The wrapped text takes the height its lines need at that width.
    resize(width, std::max(minimumSizeHint().height(), layout->totalHeightForWidth(width)));
    // Sets the first state of the buttons, as no itemChanged has reached the dialog yet.
    ShowChoosable();
}

// The answer comes from m_choice, not from what exec() returns. A clicked button overwrites the
// preset value; closing in another way leaves it.
RecoveredDialog::Choice RecoveredDialog::Ask()
{
    m_choice = Choice::Later; // Esc or the window's close button
    OpenButton->setFocus();
    exec();
    return m_choice;
}

std::vector<int> RecoveredDialog::Chosen() const
{
    std::vector<int> chosen;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        if (List->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen.push_back(i);
    }
    return chosen;
}

// Opening and deleting both need a ticked row; LaterButton stays enabled so there is always a way
// out.
void RecoveredDialog::ShowChoosable()
{
    const bool any = !Chosen().empty();
    OpenButton->setEnabled(any);
    DeleteButton->setEnabled(any);
}

// Each lambda's captured object is also its connection's context, so Qt drops the connection
// before the reference can dangle.
void ConnectRecovery(TFrameForm& frame, RecoveryCopies& copies)
{
    QObject::connect(&frame, &TFrameForm::editorCreated, &copies,
        [&copies](TEditForm* form) { copies.Watch(*form); });
    QObject::connect(&copies, &RecoveryCopies::trouble, &frame,
        [&frame](const QString& message) { frame.statusBar()->showMessage(message); });
    // Trouble met before the connection above was made could not arrive as a signal, so it is
    // asked for once.
    if (!copies.StartTrouble().isEmpty())
        frame.statusBar()->showMessage(copies.StartTrouble());
}

namespace {

Document::Form DocumentForm(recovery::Form form)
{
    switch (form) {
    case recovery::Form::Legacy:
        return Document::Form::Legacy;
    case recovery::Form::Strong:
        return Document::Form::Strong;
    case recovery::Form::Ordinary:
        break;
    }
    return Document::Form::Ordinary;
}

// The document as it stood: bound to its file, in its form, with the
// password it was unlocked with.
Document StateOf(const recovery::Meta& meta, const QString& password)
{
    const Document::Form form = DocumentForm(meta.form);
    Document state;
    // Unlocked takes form and password in one call and returns at once. The other two share the
    // setters below, an untitled document starting from a default Document.
    switch (meta.binding) {
    case recovery::Binding::Unlocked:
        return Document::Unlocked(meta.path, form, password);
    case recovery::Binding::File:
        state = Document::Opened(meta.path);
        break;
    case recovery::Binding::Untitled:
        break;
    }
    state.SetForm(form);
    state.SetPassword(password);
    return state;
}

QString NameOf(const recovery::Meta& meta)
{
    if (meta.binding == recovery::Binding::Untitled)
        return meta.caption.isEmpty() ? Document::kUntitled : meta.caption;
    return QFileInfo(meta.path).fileName();
}

// Opens one copy in a window of its own; false when it stays where it is
// (its password not given).
bool Restore(ProgramWindows& windows, RecoveryCopies& copies, const recovery::Found& found)
{
    TFrameForm& frame = windows.Frame();
    // Read again from the file, not taken from the listing, so it can fail even now. That throws;
    // false is kept for a password not given.
    std::optional<recovery::Decoded> copy = recovery::ReadCopy(found.file);
    if (!copy)
        throw YazmiraError(QStringLiteral("Kurtarma kopyası okunamıyor: %1")
                               .arg(QDir::toNativeSeparators(found.file)));
    QString password;
    const auto wipe = qScopeGuard([&password] { strong::Wipe(password); });
    if (copy->meta.form == recovery::Form::Ordinary) {
        frame.RichEdit1()->ReadAside(copy->body);
    } else {
        std::optional<TForm1::Unlocked> unlocked
            = windows.PasswordDialog().OpenProtectedCopy(copy->body, NameOf(copy->meta));
        // Leaves before NewEditor(), so a refused password opens no empty window.
        if (!unlocked)
            return false;
        password = unlocked->password;
        strong::Wipe(unlocked->password);
    }
    // One window per file: a second copy of a file already open (two
    // programs had it) comes back untitled, so neither overwrites the other.
    recovery::Meta meta = copy->meta;
    // Only the binding and path are given up; form and password still go to StateOf, so a
    // protected copy stays protected.
    if (meta.binding != recovery::Binding::Untitled && frame.EditorFor(meta.path) != nullptr) {
        meta.binding = recovery::Binding::Untitled;
        meta.path.clear();
    }
    TEditForm* editor = frame.NewEditor();
    editor->Bind(*frame.RichEdit1(), StateOf(meta, password));
    // Not what the file holds: closing asks, and only a save writes it.
    editor->Editor->SetModified(true);
    // Comes last, so a throw in an earlier step leaves the copy unadopted.
    copies.Adopt(*editor, found.file);
    return true;
}

} // namespace

void OfferRecovered(ProgramWindows& windows, RecoveryCopies& copies)
{
    recovery::Orphans orphans = copies.FindOrphans();
    if (orphans.copies.empty())
        return;
    std::vector<recovery::Found>& found = orphans.copies;
    // The latest first.
    const auto when = [](const recovery::Found& copy) {
        // An unreadable copy, or one without a valid time, is dated by its file's modification
        // time.
        return copy.meta && copy.meta->taken.isValid() ? copy.meta->taken : copy.modified;
    };
    std::stable_sort(found.begin(), found.end(),
        [&when](const auto& a, const auto& b) { return when(a) > when(b); });
    std::vector<RecoveredDialog::Row> rows;
    for (const recovery::Found& copy : found) {
        RecoveredDialog::Row row;
        if (copy.meta) {
            row.name = NameOf(*copy.meta);
            if (copy.meta->form != recovery::Form::Ordinary)
                row.name += QStringLiteral(" (şifreli)");
            row.detail = copy.meta->path.isEmpty() ? QStringLiteral("Kaydedilmemiş belge")
                                                   : QDir::toNativeSeparators(copy.meta->path);
        } else {
            row.name = QStringLiteral("Okunamayan kopya (%1)").arg(QFileInfo(copy.file).fileName());
            row.detail = QStringLiteral("Bu kopya bozuk; açılamaz, yalnızca silinebilir.");
        }
        row.taken = when(copy);
        row.size = copy.size;
        rows.push_back(std::move(row));
    }

    TFrameForm& frame = windows.Frame();
    RecoveredDialog dialog(&frame, rows);
    const RecoveredDialog::Choice choice = dialog.Ask();
    // Nothing has been touched so far: copies and locks stay as they were found.
    if (choice == RecoveredDialog::Choice::Later)
        return;
    std::set<QString> gone;
    for (const int index : dialog.Chosen()) {
        const recovery::Found& copy = found[std::size_t(index)];
        if (choice == RecoveredDialog::Choice::Delete) {
            copies.RemoveFound(copy.file);
            gone.insert(copy.file);
        } else if (copy.meta) {
            // Stays false if Restore throws or is refused, so the copy is not counted as gone and
            // keeps its program's lock.
            bool restored = false;
            Guard(&frame, [&] { restored = Restore(windows, copies, copy); });
            if (restored)
                gone.insert(copy.file);
        }
    }
    copies.Flush();
    // A program all of whose copies are dealt with leaves nothing behind.
    for (const auto& lock : orphans.locks) {
        // The dash keeps one name from matching a longer one: "41-" fits "41-a" but not "412-a".
        const QString prefix = lock->Program() + QLatin1Char('-');
        // Unticked and unreadable copies count as left too, since only those in `gone` are passed
        // over.
        const bool left = std::any_of(found.begin(), found.end(), [&](const recovery::Found& copy) {
            return QFileInfo(copy.file).fileName().startsWith(prefix) && !gone.count(copy.file);
        });
        if (!left)
            lock->Remove();
    }
}
