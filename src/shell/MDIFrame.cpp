#include "shell/MDIFrame.h"

#include "about/about.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/formfont.h"
#include "platform/guard.h"
#include "platform/icon.h"
#include "platform/menus.h"
#include "platform/recentmenu.h"
#include "platform/settings.h"
#include "platform/windowplace.h"
#include "protected/sifegiris.h"
#include "protected/strong.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

const QString TFrameForm::kOpenFilter
    = QStringLiteral("Normal Metin (*.txt)|*.txt|Tüm dosyalar (*)|*|RTF (*.rtf)|*.rtf");
const QString TFrameForm::kOpenProtectedFilter = QStringLiteral("Şifreli Dosya(*.kpz)|*.kpz");

namespace {

const QColor kSilver(192, 192, 192);
const QString kGeometryKey = QStringLiteral("MainWindow/geometry");
const QString kProtectedEnding = QStringLiteral(".kpz");
// More files than this arriving at once are opened only when the user says so.
constexpr qsizetype kAskAbove = 50;

QStringList LocalFiles(const QMimeData* mime)
{
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// "Adsız" for the first untitled window, "Adsız 2", "Adsız 3"... for others
// open at the same time: the lowest number no other untitled window shows.
QString UntitledCaption(const QList<TEditForm*>& editors)
{
    const QString numbered = Document::kUntitled + QLatin1Char(' ');
    QList<int> used;
    for (const TEditForm* editor : editors) {
        if (!editor->State().IsUntitled())
            continue;
        const QString caption = editor->windowTitle();
        if (caption == Document::kUntitled)
            used << 1;
        else if (caption.startsWith(numbered))
            used << caption.mid(numbered.size()).toInt();
    }
    int number = 1;
    while (used.contains(number))
        ++number;
    return number == 1 ? Document::kUntitled : numbered + QString::number(number);
}

// The height of the rows the area gives the icons of `minimised` windows at
// its bottom, in a viewport `width` pixels wide.
int IconRowsHeight(const QList<QMdiSubWindow*>& minimised, int width)
{
    if (minimised.isEmpty())
        return 0;
    const QSize icon = minimised.first()->size();
    const auto perRow = std::max(1, width / std::max(1, icon.width()));
    const auto rows = (int(minimised.size()) + perRow - 1) / perRow;
    return rows * icon.height();
}

// How many times the default font's line a larger font's is.
double FontLine(const QFont& font)
{
    return std::max(1.0, QFontMetrics(font).height() / 13.0);
}

} // namespace

TFrameForm::TFrameForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrameForm"));
    setWindowTitle(QStringLiteral("VEMA Yazmira 2003"));
    setWindowIcon(AppIcon());
    const QFont font = FormFont();
    setFont(font);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, kSilver);
    setPalette(silver);
    setAutoFillBackground(true);

    auto* central = new QWidget(this);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A document window larger than the area stays reachable, as in the
    // platform's own MDI client.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Closing a window brings back the one used before it, not the next one made.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    Image1 = new QLabel(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedHeight(32);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(AppPixmap(32));
    Label1 = new QLabel(QStringLiteral("Orvik"), central);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = font;
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setFixedHeight(std::max(13, QFontMetrics(bold).height()));
    QPalette red = silver;
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MdiArea, 1);
    layout->addWidget(Image1);
    layout->addWidget(Label1);
    setCentralWidget(central);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->hide();

    CreateMenus();
    CreateStatusBar();
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { MergeMenus(); });
    MergeMenus();

    // The old size, grown with a larger font's line (13 pixels at the
    // default one) within the screen, and wider where the menu bar needs it.
    const double line = FontLine(font);
    QSize size(int(std::lround(473 * line)), int(std::lround(347 * line)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(QSize(473, 347));
    resize(size);
    FitMenuBar();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // FormCreate: files dropped from the file manager open here.
    setAcceptDrops(true);
}

TFrameForm::~TFrameForm()
{
    // Tearing down the children must not rebuild a menu bar that is going away.
    MdiArea->disconnect(this);
    disconnect(m_statusFollow);
    for (QMdiSubWindow* window : MdiArea->subWindowList())
        window->disconnect(this);
}

TRichEdit* TFrameForm::RichEdit1()
{
    if (m_richEdit1 == nullptr) {
        m_richEdit1 = new TRichEdit(this);
        m_richEdit1->setObjectName(QStringLiteral("RichEdit1"));
        m_richEdit1->SetWordWrap(false);
        m_richEdit1->hide();
    }
    return m_richEdit1;
}

void TFrameForm::SetDialogs(std::function<TForm1&()> password, std::function<TForm2&()> about)
{
    m_password = std::move(password);
    m_about = std::move(about);
}

void TFrameForm::CreateMenus()
{
    File1 = new QMenu(QStringLiteral("&Dosya"), this);
    File1->setObjectName(QStringLiteral("File1"));
    const DocumentItems items = AddDocumentItems(File1, "N2");
    New1 = items.New1;
    Open1 = items.Open1;
    ifreliDosyaA1 = items.ifreliDosyaA1;
    AddMenuSeparator(File1, "N1");
    Exit1 = AddMenuItem(File1, "Exit1", QStringLiteral("&Çıkış"), {}, "application-exit");
    AddMenuSeparator(File1, "N4");
    RecentFiles1
        = AddRecentFilesMenu(File1, this, [this](const QString& path) { OpenRecent(path); });

    Window1 = new QMenu(QStringLiteral("&Pencereler"), this);
    Window1->setObjectName(QStringLiteral("Window1"));
    Tile1 = AddMenuItem(Window1, "Tile1", QStringLiteral("&Alt Sıralı"));
    Cascade1 = AddMenuItem(Window1, "Cascade1", QStringLiteral("&Basamak Sıralı"));
    AddMenuSeparator(Window1, "N3");
    NextWindow1 = AddMenuItem(Window1, "NextWindow1", QStringLiteral("&Sonraki Pencere"),
        QKeySequence(Qt::CTRL | Qt::Key_F6));
    PreviousWindow1 = AddMenuItem(Window1, "PreviousWindow1", QStringLiteral("Ö&nceki Pencere"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
    connect(Window1, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });

    Hakknda1 = new QMenu(QStringLiteral("Hakkında"), this);
    Hakknda1->setObjectName(QStringLiteral("Hakknda1"));
    Program1
        = AddMenuItem(Hakknda1, "Program1", QStringLiteral("Program"), Qt::Key_F1, "help-about");

    OnTriggered(New1, this, [this] { New1Click(); });
    OnTriggered(Open1, this, [this] { Open1Click(); });
    OnTriggered(ifreliDosyaA1, this, [this] { ifreliDosyaA1Click(); });
    OnTriggered(Exit1, this, [this] { Exit1Click(); });
    OnTriggered(Tile1, this, [this] { Tile1Click(); });
    OnTriggered(Cascade1, this, [this] { Cascade1Click(); });
    OnTriggered(NextWindow1, this, [this] { ActivateNeighbour(+1); });
    OnTriggered(PreviousWindow1, this, [this] { ActivateNeighbour(-1); });
    OnTriggered(Program1, this, [this] { Program1Click(); });
}

void TFrameForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Sunken panels, as the old platform's status bars had.
    const auto part = [bar](const char* name) {
        auto* label = new QLabel(bar);
        label->setObjectName(QLatin1String(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        return label;
    };
    StatusPlace = part("StatusPlace");
    StatusCounts = part("StatusCounts");
    StatusModified = part("StatusModified");
    StatusZoom = part("StatusZoom");
    bar->addWidget(StatusPlace);
    bar->addWidget(StatusCounts, 1);
    bar->addPermanentWidget(StatusModified);
    bar->addPermanentWidget(StatusZoom);
}

void TFrameForm::FollowActiveEditor()
{
    TEditForm* editor = ActiveEditor();
    if (editor != m_statusEditor) {
        disconnect(m_statusFollow);
        // Only the window in front counts.
        if (m_statusEditor != nullptr)
            m_statusEditor->SetStatusShown(false);
        m_statusEditor = editor;
        if (editor != nullptr) {
            m_statusFollow
                = connect(editor, &TEditForm::statusChanged, this, [this] { ShowStatus(); });
            editor->SetStatusShown(true);
        }
    }
    ShowStatus();
}

void TFrameForm::ShowStatus()
{
    const TEditForm::StatusTexts texts
        = m_statusEditor != nullptr ? m_statusEditor->Status() : TEditForm::StatusTexts {};
    // An empty part shows no empty panel either.
    const std::pair<QLabel*, const QString&> shown[] { { StatusPlace, texts.place },
        { StatusCounts, texts.counts }, { StatusModified, texts.modified },
        { StatusZoom, texts.zoom } };
    for (const auto& [label, text] : shown) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    }
}

// Qt merges no menus: the bar is rebuilt whenever the active window changes.
// Only menus in the bar take shortcuts, so each shortcut has one owner.
void TFrameForm::MergeMenus()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    if (TEditForm* editor = ActiveEditor()) {
        bar->addMenu(editor->File1);
        bar->addMenu(editor->Edit1);
        bar->addMenu(editor->Character1);
    } else {
        bar->addMenu(File1);
    }
    bar->addMenu(Window1);
    bar->addMenu(Hakknda1);
    FollowActiveEditor();
    FitMenuBar();
}

void TFrameForm::FitMenuBar()
{
    // No menu hides behind the bar's overflow button.
    const int needed = menuBar()->sizeHint().width();
    if (needed > width())
        resize(needed, height());
}

void TFrameForm::FillWindowMenu()
{
    qDeleteAll(m_windowItems);
    m_windowItems.clear();
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowItems << Window1->addSeparator();
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        QString title = window->windowTitle();
        if (const auto* form = qobject_cast<TEditForm*>(window->widget()))
            title = form->windowTitle()
                + (form->Editor->Modified() ? QStringLiteral("*") : QString());
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // One digit, one access key: from the tenth on the number is plain.
        ++number;
        const QString format = number <= 9 ? QStringLiteral("&%1 %2") : QStringLiteral("%1 %2");
        QAction* item = Window1->addAction(format.arg(number).arg(title));
        item->setCheckable(true);
        item->setChecked(window == MdiArea->currentSubWindow());
        connect(item, &QAction::triggered, this,
            [this, window] { MdiArea->setActiveSubWindow(window); });
        m_windowItems << item;
    }
}

TEditForm* TFrameForm::NewEditor()
{
    auto* form = new TEditForm(*this);
    form->setWindowTitle(UntitledCaption(Editors()));
    QMdiSubWindow* window = MdiArea->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(AppIcon());
    // The old size, widened where the font makes the tool bar need more.
    const int width = std::max(566, window->sizeHint().width());
    window->resize(width, int(std::lround(415 * FontLine(font()))));
    // And the main window, so the whole tool bar is in sight.
    const int room = MdiArea->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (width > 566 && width > room)
        resize(this->width() + width - room, this->height());
    // The window's own menu closes it with Ctrl+F4 too; two owners of one
    // key and neither would run. Closing by key is the File menu's.
    if (QMenu* system = window->systemMenu()) {
        for (QAction* item : system->actions()) {
            QList<QKeySequence> keys = item->shortcuts();
            keys.removeIf([form](const QKeySequence& key) {
                return form->Close1->shortcuts().contains(key);
            });
            item->setShortcuts(keys);
        }
    }
    connect(window, &QObject::destroyed, this, [this] {
        // Once the window is really gone, the bar loses its menus, and the
        // window that came back in its place takes the keyboard.
        QTimer::singleShot(0, this, [this] {
            MergeMenus();
            TakeKeyboard();
        });
    });
    emit editorCreated(form);
    window->show();
    ActivateEditor(form);
    return form;
}

void TFrameForm::ActivateEditor(TEditForm* form)
{
    auto* window = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (window == nullptr)
        return;
    MdiArea->setActiveSubWindow(window);
    window->raise();
    MergeMenus();
    // The text control holds the keyboard, whatever the sub-window would
    // otherwise pick (the first radio button) and whether or not the frame
    // was the active window when this ran.
    form->Editor->setFocus(Qt::OtherFocusReason);
}

QList<TEditForm*> TFrameForm::Editors() const
{
    QList<TEditForm*> editors;
    for (QMdiSubWindow* window : MdiArea->subWindowList()) {
        if (auto* form = qobject_cast<TEditForm*>(window->widget()))
            editors << form;
    }
    return editors;
}

TEditForm* TFrameForm::ActiveEditor() const
{
    QMdiSubWindow* window = MdiArea->currentSubWindow();
    return window != nullptr ? qobject_cast<TEditForm*>(window->widget()) : nullptr;
}

void TFrameForm::New1Click()
{
    NewEditor();
}

void TFrameForm::Open1Click()
{
    const QString path = Dialogs().OpenFileName(this, kOpenFilter);
    if (path.isEmpty())
        return;
    // Chosen among all files, a protected one still needs its password:
    // read as plain text, a save would write its encoded body over it.
    if (path.endsWith(kProtectedEnding))
        OpenProtected(path);
    else
        OpenDocument(path);
}

void TFrameForm::OpenRecent(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        RecentFilesStore::Shared().Remove(path);
        Dialogs().Message(
            this, QStringLiteral("Dosya bulunamadı: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (path.endsWith(kProtectedEnding))
        OpenProtected(path);
    else
        OpenDocument(path);
}

void TFrameForm::RememberGeometry()
{
    m_remembersGeometry = true;
    const QByteArray saved = UserSettings()->value(kGeometryKey).toByteArray();
    RestoreWindowPlace(*this, saved);
}

TEditForm* TFrameForm::EditorFor(const QString& path) const
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (TEditForm* editor : Editors()) {
        const QString bound = editor->State().BoundFile();
        if (!bound.isEmpty() && QFileInfo(bound).canonicalFilePath() == wanted)
            return editor;
    }
    return nullptr;
}

TEditForm* TFrameForm::OpenDocument(const QString& path)
{
    // A second window on one file would let one window's save destroy the
    // other's changes: the file's window comes to the front instead.
    if (TEditForm* open = EditorFor(path)) {
        ActivateEditor(open);
        return open;
    }
    TEditForm* editor = NewEditor();
    try {
        editor->LoadDocument(path);
    } catch (...) {
        // The window made for the file goes again: it was never bound to
        // it, and empty it would only stand in the way.
        editor->Editor->SetModified(false);
        if (auto* window = qobject_cast<QMdiSubWindow*>(editor->parentWidget()))
            window->close();
        throw;
    }
    return editor;
}

void TFrameForm::ifreliDosyaA1Click()
{
    const QString path = Dialogs().OpenFileName(this, kOpenProtectedFilter);
    if (path.isEmpty())
        return;
    OpenProtected(path);
}

void TFrameForm::OpenProtected(const QString& path)
{
    if (TEditForm* open = EditorFor(path)) {
        ActivateEditor(open);
        return;
    }
    // The window is made once the password dialog is gone: while it was up
    // the frame was not the active window, and on getting that back the area
    // would bring its former sub-window to the front again.
    std::optional<TForm1::Unlocked> unlocked = m_password().OpenProtected(path);
    if (!unlocked)
        return;
    const auto wipe = qScopeGuard([&unlocked] { strong::Wipe(unlocked->password); });
    TEditForm* editor = NewEditor();
    // The document as read for the password check: not read a second time.
    editor->Bind(*RichEdit1(),
        Document::Unlocked(unlocked->path,
            unlocked->strong ? Document::Form::Strong : Document::Form::Legacy,
            unlocked->password));
}

void TFrameForm::Exit1Click()
{
    close();
}
void TFrameForm::Tile1Click()
{
    StackSubWindows();
}
// The windows one under another, each the area's full width, heights shared
// equally, the topmost first, as the old platform tiled. Minimised windows
// stay so; none gets smaller than its minimum size, the area scrolls instead.
void TFrameForm::StackSubWindows()
{
    QList<QMdiSubWindow*> windows;
    QList<QMdiSubWindow*> minimised;
    const QList<QMdiSubWindow*> stacking = MdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        QMdiSubWindow* window = *it;
        if (window->isHidden())
            continue;
        if (window->isMinimized() && !window->isShaded())
            minimised << window;
        else
            windows << window;
    }
    if (windows.isEmpty())
        return;
    if (QMdiSubWindow* active = MdiArea->currentSubWindow(); windows.removeOne(active))
        windows.prepend(active);
    bool restored = false;
    QSize least;
    for (QMdiSubWindow* window : windows) {
        if (window->isMaximized() || window->isShaded()) {
            window->showNormal();
            restored = true;
        }
        least = least.expandedTo(window->minimumSize()).expandedTo(window->minimumSizeHint());
    }
    // A maximised window had its buttons in the menu bar: the area is
    // measured once the bar has given them back.
    if (restored)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // A scroll bar comes up where the windows need more room than there is,
    // and takes room from the other direction.
    const QSize full = MdiArea->contentsRect().size();
    const int barWidth = MdiArea->verticalScrollBar()->sizeHint().width();
    const int barHeight = MdiArea->horizontalScrollBar()->sizeHint().height();
    const auto count = int(windows.size());
    bool down = false;
    bool across = false;
    int width = 0;
    int height = 0;
    const auto measure = [&] {
        width = full.width() - (down ? barWidth : 0);
        height = full.height() - (across ? barHeight : 0) - IconRowsHeight(minimised, width);
    };
    for (int pass = 0; pass < 2; ++pass) {
        measure();
        across = least.width() > width;
        down = count * least.height() > height;
    }
    measure();
    const int share = height / count;
    const bool fits = share >= least.height();

    // From the area's top left, wherever it was scrolled to.
    MdiArea->horizontalScrollBar()->setValue(0);
    MdiArea->verticalScrollBar()->setValue(0);
    int y = 0;
    for (int i = 0; i < count; ++i) {
        const int h = fits ? share + (i < height % count ? 1 : 0) : least.height();
        windows[i]->setGeometry(0, y, std::max(width, least.width()), h);
        y += h;
    }
}

void TFrameForm::TakeKeyboard()
{
    if (TEditForm* form = ActiveEditor())
        form->Editor->setFocus(Qt::OtherFocusReason);
}

void TFrameForm::Cascade1Click()
{
    MdiArea->cascadeSubWindows();
}
void TFrameForm::ActivateNeighbour(int step)
{
    // Round the windows in the order they were made, as the window list shows them.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : MdiArea->subWindowList()) {
        if (window->isVisible())
            windows << window;
    }
    if (windows.size() < 2)
        return;
    const qsizetype at = windows.indexOf(MdiArea->currentSubWindow());
    const qsizetype next = (std::max<qsizetype>(at, 0) + step + windows.size()) % windows.size();
    if (auto* form = qobject_cast<TEditForm*>(windows[next]->widget()))
        ActivateEditor(form);
}

void TFrameForm::Program1Click()
{
    m_about().exec();
}

void TFrameForm::closeEvent(QCloseEvent* event)
{
    // A document being read is in the middle of opening; closing waits.
    if (BusyInBackground()) {
        event->ignore();
        return;
    }
    // Each editor's prompt in turn, topmost first; the first Cancel stops.
    QList<QMdiSubWindow*> windows = MdiArea->subWindowList(QMdiArea::StackingOrder);
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow* window : windows) {
        auto* form = qobject_cast<TEditForm*>(window->widget());
        if (form == nullptr)
            continue;
        // The prompt asks about the document in front of the user.
        if (form->Editor->Modified())
            ActivateEditor(form);
        bool mayClose = false;
        Guard(this, [&] { mayClose = form->FormCloseQuery(); });
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    if (m_remembersGeometry) {
        const std::unique_ptr<QSettings> settings = UserSettings();
        settings->setValue(kGeometryKey, saveGeometry());
        SyncPrivately(*settings);
    }
    event->accept();
}

void TFrameForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrameForm::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The password dialog is modal: open the files once the drop is over.
    OpenFilesWhenIdle(paths);
}

void TFrameForm::OpenFilesWhenIdle(const QStringList& paths)
{
    ++m_arrivalsPending;
    WhenIdle([this, paths] {
        if (paths.size() > kAskAbove
            && !Dialogs().YesNo(this,
                QStringLiteral("%1 dosya birden açılacak. Devam edilsin mi?").arg(paths.size()))) {
            --m_arrivalsPending;
            return;
        }
        OpenOneByOne(paths, 0);
    });
}

bool TFrameForm::IsOpeningFiles() const
{
    return m_arrivalsPending > 0;
}

void TFrameForm::WhenIdle(std::function<void()> work)
{
    constexpr int kRetryMs = 100;
    QTimer::singleShot(0, this, [this, work = std::move(work)] {
        if (QApplication::activeModalWidget() != nullptr || BusyInBackground())
            QTimer::singleShot(kRetryMs, this, [this, work] { WhenIdle(work); });
        else
            work();
    });
}

// One file a turn of the event loop: the window answers and repaints
// between them, however many arrive.
void TFrameForm::OpenOneByOne(const QStringList& paths, qsizetype next)
{
    if (next >= paths.size()) {
        --m_arrivalsPending;
        return;
    }
    WhenIdle([this, paths, next] {
        if (Guard(this, [&] { OpenDroppedFile(paths[next]); }))
            OpenOneByOne(paths, next + 1);
        else
            --m_arrivalsPending;
    });
}

void TFrameForm::OpenDroppedFiles(const QStringList& paths)
{
    Guard(this, [&] {
        for (const QString& path : paths)
            OpenDroppedFile(path);
    });
}

void TFrameForm::OpenDroppedFile(const QString& path)
{
    Edit1->setText(path);
    Edit2->setText(path.right(4));
    // A folder named like a document is refused as any unreadable file is.
    if (Edit2->text() == QLatin1String(".txt"))
        OpenDocument(path);
    else if (Edit2->text() == QLatin1String(".kpz"))
        OpenProtected(path);
}
