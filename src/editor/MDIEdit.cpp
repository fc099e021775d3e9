/*
 * Builds one document window and runs its commands: a tool bar with the save form and the
 * password, the text, the find bar and the menus. m_document holds what is known of the file
 * (path, form, password); the tool bar's choices go into it, and ShowState copies it back to the
 * widgets. Menu items and their keys end in the click methods, which act on Editor. Saves pass
 * through Save1Click, which picks the path, then through WriteOrdinary or ProtectedSave, which ask
 * their questions before writing, and end in Wrote. Beside this, timers started by changes to the
 * text, caret or layout refresh the figures that Status turns into words.
 */
#include "editor/MDIEdit.h"

#include "editor/findbar.h"
#include "editor/formatting.h"
#include "editor/paragraph.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/formfont.h"
#include "platform/guard.h"
#include "platform/menus.h"
#include "platform/openfile.h"
#include "platform/passwordfield.h"
#include "platform/pieces.h"
#include "platform/recentmenu.h"
#include "platform/savefile.h"
#include "platform/spellmarks.h"
#include "protected/codec.h"
#include "protected/strong.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Appended to the document's base to make the name a save writes: base "/a/not" gives "/a/not.txt"
// in the ordinary form and "/a/not.kpz" in a protected one.
const QString kTxt = QStringLiteral(".txt");
const QString kKpz = QStringLiteral(".kpz");
// The text the dialog shows and the pattern it filters by, with a bar between them.
const QString kOrdinaryFilter = QStringLiteral("Normal Metin (*.txt)|*.txt");
const QString kProtectedFilter = QStringLiteral("Şifreli Dosya(.kpz)|*.kpz");

QString FileNamePart(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The date-and-time stamp line for a moment, in the system locale's formats.
QString StampLine(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // The long time format carries seconds; its time zone is not wanted here.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Takes out a run of t's standing as a word of its own, with the blanks around it: "HH:mm:ss
    // t" becomes "HH:mm:ss". The word boundaries keep a t inside a longer word.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return QStringLiteral("Bu gün ") + locale.toString(when.date(), QLocale::ShortFormat)
        + QStringLiteral("  Saat ") + locale.toString(when.time(), timeFormat.trimmed());
}

} // namespace

// The order matters: the find bar, the spelling marks and the menus take the editor, so it is made
// before them. ShowState and FollowStatus come last, when the widgets, the menu items and their
// connections are there to be brought up to date.
TEditForm::TEditForm(TEditFormHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("EditForm"));
    // An accepted close deletes the form as well, so a pointer to it must not be used once it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(FormFont());

    CreateToolBar();
    Editor = new TRichEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setAccessibleName(QStringLiteral("Belge metni"));
    Editor->setFrameShape(QFrame::NoFrame);
    Editor->SetWordWrap(true);
    // Wrapped text needs no horizontal bar. Wordwrap1Click changes wrapping and bars together, and
    // Wordwrap1 starts checked to match.
    Editor->SetScrollBars(TRichEdit::ScrollStyle::Vertical);
    // Lets eventFilter see a key before the editor claims it. The filter looks at the find bar's
    // fields too, but returns early for events other than ShortcutOverride, so it does no harm
    // that the bar does not exist yet.
    Editor->installEventFilter(this);
    FindBar1 = new FindBar(*Editor, this);
    FindBar1->FindField->installEventFilter(this);
    FindBar1->ReplaceField->installEventFilter(this);
    connect(FindBar1, &FindBar::Opened, this, &TEditForm::KeepFindBarInView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Editor, 1);
    layout->addWidget(FindBar1);

    CreateMenus();

    const std::pair<QRadioButton*, void (TEditForm::*)()> forms[] {
        { RadioButton1, &TEditForm::RadioButton1Click },
        { RadioButton2, &TEditForm::RadioButton2Click },
        { RadioButton3, &TEditForm::RadioButton3Click },
    };
    for (const auto& [button, click] : forms) {
        // Choosing another button emits toggled twice, off for the old one and on for the new one.
        // Only the second sets the form, so one choice does not run two handlers.
        connect(button, &QRadioButton::toggled, this, [this, click = click](bool on) {
            if (on)
                Guard(this, [this, click] { (this->*click)(); });
        });
    }
    // textChanged also comes when ShowState fills the field, which merely stores the same password
    // again. textEdited, connected below, comes from the user's typing alone, so showing an opened
    // document's password does not mark the document as modified.
    connect(Edit2, &QLineEdit::textChanged, this,
        [this](const QString& password) { m_document.SetPassword(password); });
    // The password is part of what a save writes: a new one is a change the
    // file does not hold yet.
    connect(Edit2, &QLineEdit::textEdited, this, [this] { Editor->SetModified(true); });

    // FormCreate
    setWindowTitle(Document::kUntitled);
    // ShowState sets the title only for a document that has a file, so the caption given just
    // above stays until the document gets a name.
    ShowState();
    FollowStatus();
}

// Makes the three form buttons, the password field and the busy label, and gives the row one
// common height. The buttons share ToolBar1 as parent, which makes them exclude one another.
void TEditForm::CreateToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    RadioButton1 = new QRadioButton(QStringLiteral("Normal Metin"), ToolBar1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("Şifreli Metin"), ToolBar1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral(
        "Eski biçim: şifre dosyada okunabilir durur. Eski programla açmak için saklanır."));
    RadioButton3 = new QRadioButton(QStringLiteral("Güçlü Şifreli"), ToolBar1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Metin şifrelenir; şifre olmadan açılamaz. "
                                            "Unutulan şifre geri getirilemez."));
    Edit2 = new QLineEdit(ToolBar1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setAccessibleName(QStringLiteral("Şifre"));
    MakePasswordField(Edit2);
    // The old sizes, grown where the font needs more room.
    const std::pair<QRadioButton*, int> widths[] { { RadioButton1, 113 }, { RadioButton2, 80 },
        { RadioButton3, 0 } };
    // The tallest of the field, the buttons and 21 pixels sets the height for all of them: with
    // hints of 24 for the field and 19 for the buttons, each becomes 24 high.
    int height = std::max(21, Edit2->minimumSizeHint().height());
    for (const auto& [button, width] : widths)
        height = std::max(height, button->sizeHint().height());
    // The width in the table is a lower bound. The third button's 0 means that its own size hint
    // decides.
    for (const auto& [button, width] : widths) {
        button->setFixedSize(std::max(width, button->sizeHint().width()), height);
        button->setCursor(Qt::PointingHandCursor);
        // Screen readers get the same explanation as the tool tip. RadioButton1 has no tool tip,
        // so its description stays empty.
        button->setAccessibleDescription(button->toolTip());
    }
    const QFontMetrics metrics(Edit2->font());
    // Room for twelve average characters and 8 pixels of edge, but at least 89: characters 6
    // pixels wide would need 80 and get 89, characters 9 wide get 116.
    Edit2->setFixedSize(std::max(89, 12 * metrics.averageCharWidth() + 8), height);
    // Edit3 and Edit4 are not in the layout and stay hidden. ShowState mirrors the target and the
    // base in them; the state itself lives in m_document.
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->hide();
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->hide();
    ToolBar1->addWidget(RadioButton1);
    ToolBar1->addWidget(RadioButton2);
    ToolBar1->addWidget(RadioButton3);
    ToolBar1->addWidget(Edit2);
    BusyLabel = new QLabel(QStringLiteral("Şifreleniyor…"), ToolBar1);
    BusyLabel->setObjectName(QStringLiteral("BusyLabel"));
    BusyLabel->setContentsMargins(6, 0, 0, 0);
    // A widget in a tool bar is shown and hidden through the action addWidget returns, not through
    // the widget itself. StrongSave switches this one on while it works.
    m_busyItem = ToolBar1->addWidget(BusyLabel);
    m_busyItem->setVisible(false);
    // Its margins grow with the screen's font resolution, as the style's do.
    ToolBar1->setFixedHeight(std::max({ 29, height + 8, ToolBar1->sizeHint().height() }));

    // F6 and Shift+F6 go between the text and the tool bar, as between a
    // window's panes elsewhere.
    for (const QKeySequence& key :
        { QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6) }) {
        auto* pane = new QAction(this);
        pane->setShortcut(key);
        // The key works only while the keyboard is somewhere inside this form, so other document
        // windows with the same action are not affected.
        pane->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(pane);
        OnTriggered(pane, this, [this] { NextPane(); });
    }
}

// There are two stops, so F6 and Shift+F6 can do the same. Anything outside the tool bar, the find
// bar included, counts as the text's side and leads to the tool bar.
void TEditForm::NextPane()
{
    if (ToolBar1->isAncestorOf(focusWidget())) {
        Editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The chosen button is also the group's one Tab stop, set in ShowState.
    for (QRadioButton* button : { RadioButton1, RadioButton2, RadioButton3 })
        if (button->isChecked())
            button->setFocus(Qt::OtherFocusReason);
}

TEditForm::~TEditForm()
{
    // The text control goes after the members its signals reach.
    Editor->disconnect(this);
    // The document and its layout are senders of their own: disconnecting the editor does not end
    // their connections. Without these two lines a signal sent while the child widgets are
    // destroyed could run a lambda that uses m_placer or m_statusPause after they are gone.
    Editor->document()->disconnect(this);
    Editor->document()->documentLayout()->disconnect(this);
}

// ConnectMenus has to come last: it connects items from all four menus and sets their first
// enabled and checked states.
void TEditForm::CreateMenus()
{
    CreateFileMenu();
    CreateEditMenu();
    CreateCharacterMenu();
    CreatePopupMenu();
    ConnectMenus();
}

// New, Open, the protected Open, the recent files and Exit are handed to m_host, as they reach
// beyond this document. The other items act on this window.
void TEditForm::CreateFileMenu()
{
    File1 = new QMenu(QStringLiteral("&Dosya"), this);
    File1->setObjectName(QStringLiteral("File1"));
    const DocumentItems items = AddDocumentItems(File1, "N1");
    New1 = items.New1;
    Open1 = items.Open1;
    ifreliDosyaA1 = items.ifreliDosyaA1;
    AddMenuSeparator(File1, "N6");
    Save1 = AddMenuItem(File1, "Save1", QStringLiteral("&Kaydet"),
        QKeySequence(Qt::CTRL | Qt::Key_S), "document-save", QStyle::SP_DialogSaveButton);
    Saveas1 = AddMenuItem(File1, "Saveas1", QStringLiteral("&Farklı Kaydet"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "document-save-as");
    Print1 = AddMenuItem(File1, "Print1", QStringLiteral("Ya&zdır"),
        QKeySequence(Qt::CTRL | Qt::Key_P), "document-print");
    Printersetup1 = AddMenuItem(
        File1, "Printersetup1", QStringLiteral("Yazıcı Ayarları"), {}, "document-print-preview");
    AddMenuSeparator(File1, "N2");
    Close1 = AddMenuItem(File1, "Close1", QStringLiteral("K&apat"), Qt::Key_F5, "window-close",
        QStyle::SP_DialogCloseButton);
    AddShortcut(Close1, QKeySequence(Qt::CTRL | Qt::Key_F4));
    Exit1 = AddMenuItem(File1, "Exit1", QStringLiteral("&Çıkış"), {}, "application-exit");
    AddMenuSeparator(File1, "N10");
    RecentFiles1
        = AddRecentFilesMenu(File1, this, [this](const QString& path) { m_host.OpenRecent(path); });
    PrintPreview1 = AddMenuItem(
        File1, "PrintPreview1", QStringLiteral("&Baskı Önizleme"), {}, "document-print-preview");
}

void TEditForm::CreateEditMenu()
{
    Edit1 = new QMenu(QStringLiteral("D&üzen"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Cut1 = AddMenuItem(
        Edit1, "Cut1", QStringLiteral("&Kes"), QKeySequence(Qt::CTRL | Qt::Key_X), "edit-cut");
    Copy1 = AddMenuItem(Edit1, "Copy1", QStringLiteral("K&opyala"),
        QKeySequence(Qt::CTRL | Qt::Key_C), "edit-copy");
    Paste1 = AddMenuItem(Edit1, "Paste1", QStringLiteral("&Yapıştır"),
        QKeySequence(Qt::CTRL | Qt::Key_V), "edit-paste");
    Delete1 = AddMenuItem(Edit1, "Delete1", QStringLiteral("&Sil"),
        QKeySequence(Qt::CTRL | Qt::Key_D), "edit-delete");
    AddMenuSeparator(Edit1, "N3");
    Selectall1 = AddMenuItem(Edit1, "Selectall1", QStringLiteral("&Tümünü Seç"),
        QKeySequence(Qt::CTRL | Qt::Key_A), "edit-select-all");
    // The doubled ampersand shows as a single one, "Tarih&Saat"; a lone one would mark the next
    // letter as the menu key.
    arihSata1
        = AddMenuItem(Edit1, "arihSata1", QStringLiteral("Tarih&&Saat"), {}, "x-office-calendar");
    SatrNumaralandr1 = AddMenuItem(
        Edit1, "SatrNumaralandr1", QStringLiteral("Satır Numaralandır"), {}, "format-list-ordered");
    AddMenuSeparator(Edit1, "N7");
    Undo1 = AddMenuItem(Edit1, "Undo1", QStringLiteral("&Geri Al"),
        QKeySequence(Qt::CTRL | Qt::Key_Z), "edit-undo");
    Redo1 = AddMenuItem(
        Edit1, "Redo1", QStringLiteral("Yi&nele"), QKeySequence(Qt::CTRL | Qt::Key_Y), "edit-redo");
    // A further key for the same action. IsMenuShortcut looks through the whole list of an
    // action's shortcuts, so it finds this one as well as Ctrl+Y.
    AddShortcut(Redo1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    AddMenuSeparator(Edit1, "N12");
    Find1 = AddMenuItem(
        Edit1, "Find1", QStringLiteral("Bul…"), QKeySequence(Qt::CTRL | Qt::Key_F), "edit-find");
    Replace1 = AddMenuItem(Edit1, "Replace1", QStringLiteral("Değiştir…"),
        QKeySequence(Qt::CTRL | Qt::Key_H), "edit-find-replace");
    FindNext1 = AddMenuItem(
        Edit1, "FindNext1", QStringLiteral("Sonrakini Bul"), QKeySequence(Qt::CTRL | Qt::Key_G));
    FindPrevious1 = AddMenuItem(Edit1, "FindPrevious1", QStringLiteral("Öncekini Bul"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
}

void TEditForm::CreateCharacterMenu()
{
    Character1 = new QMenu(QStringLiteral("&Karekter"), this);
    Character1->setObjectName(QStringLiteral("Character1"));
    Left1 = AddMenuItem(
        Character1, "Left1", QStringLiteral("&Sola Yasla"), {}, "format-justify-left");
    Right1 = AddMenuItem(
        Character1, "Right1", QStringLiteral("S&ağa Yasla"), {}, "format-justify-right");
    Center1 = AddMenuItem(
        Character1, "Center1", QStringLiteral("&Ortala"), {}, "format-justify-center");
    AddMenuSeparator(Character1, "N4");
    Wordwrap1 = AddMenuItem(Character1, "Wordwrap1", QStringLiteral("&Metni Sığdır"));
    AddMenuSeparator(Character1, "N5");
    Font1 = AddMenuItem(
        Character1, "Font1", QStringLiteral("&Yazı Ayarları..."), {}, "preferences-desktop-font");
    AddMenuSeparator(Character1, "N8");
    Bold1 = AddMenuItem(Character1, "Bold1", QStringLiteral("&Kalın"),
        QKeySequence(Qt::CTRL | Qt::Key_B), "format-text-bold");
    Italic1 = AddMenuItem(Character1, "Italic1", QStringLiteral("İ&talik"),
        QKeySequence(Qt::CTRL | Qt::Key_I), "format-text-italic");
    Underline1 = AddMenuItem(Character1, "Underline1", QStringLiteral("Altı Çi&zili"),
        QKeySequence(Qt::CTRL | Qt::Key_U), "format-text-underline");
    CreateFormatItems();
    // A checkable action flips its own check before its handler runs. The handlers of these items
    // therefore set the checks again from the text or from the choice made, rather than rely on
    // the flip.
    for (QAction* item : { Left1, Right1, Center1, Wordwrap1, Bold1, Italic1, Underline1 })
        item->setCheckable(true);
    Left1->setChecked(true);
    Wordwrap1->setChecked(true);
    CreateSpellItem();
    CreateZoomMenu();
}

void TEditForm::CreateZoomMenu()
{
    AddMenuSeparator(Character1, "N15");
    Zoom1 = Character1->addMenu(QStringLiteral("Yakınlaştırma"));
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoom1->menuAction()->setObjectName(QStringLiteral("Zoom1"));
    ZoomIn1 = AddMenuItem(Zoom1, "ZoomIn1", QStringLiteral("Yakınlaştır"),
        QKeySequence(Qt::CTRL | Qt::Key_Plus), "zoom-in");
    // On keyboards where plus is the shifted equals key, this makes Ctrl with that key zoom in
    // without Shift.
    AddShortcut(ZoomIn1, QKeySequence(Qt::CTRL | Qt::Key_Equal));
    ZoomOut1 = AddMenuItem(Zoom1, "ZoomOut1", QStringLiteral("Uzaklaştır"),
        QKeySequence(Qt::CTRL | Qt::Key_Minus), "zoom-out");
    ZoomReset1 = AddMenuItem(Zoom1, "ZoomReset1", QStringLiteral("Gerçek Boyut"),
        QKeySequence(Qt::CTRL | Qt::Key_0), "zoom-original");
}

void TEditForm::CreateFormatItems()
{
    AddMenuSeparator(Character1, "N13");
    Superscript1 = AddMenuItem(
        Character1, "Superscript1", QStringLiteral("Üst Simg&e"), {}, "format-text-superscript");
    Subscript1 = AddMenuItem(
        Character1, "Subscript1", QStringLiteral("A&lt Simge"), {}, "format-text-subscript");
    Highlight1 = AddMenuItem(
        Character1, "Highlight1", QStringLiteral("&Vurgu Rengi…"), {}, "format-fill-color");
    NoHighlight1 = AddMenuItem(Character1, "NoHighlight1", QStringLiteral("Vurg&uyu Kaldır"));
    AddMenuSeparator(Character1, "N14");
    Paragraph1 = AddMenuItem(
        Character1, "Paragraph1", QStringLiteral("&Paragraf…"), {}, "format-justify-fill");
    Bullets1 = AddMenuItem(
        Character1, "Bullets1", QStringLiteral("Ma&dde İşaretleri"), {}, "format-list-unordered");
    Numbering1 = AddMenuItem(
        Character1, "Numbering1", QStringLiteral("&Numaralandırma"), {}, "format-list-ordered");
    IndentMore1 = AddMenuItem(Character1, "IndentMore1", QStringLiteral("&Girintiyi Artır"),
        QKeySequence(Qt::CTRL | Qt::Key_M), "format-indent-more");
    IndentLess1 = AddMenuItem(Character1, "IndentLess1", QStringLiteral("Gi&rintiyi Azalt"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), "format-indent-less");
    // The first two follow the caret's character format, in ShowStyleChecks; the lists follow its
    // paragraph, in ShowParagraphChecks.
    for (QAction* item : { Superscript1, Subscript1, Bullets1, Numbering1 })
        item->setCheckable(true);
}

void TEditForm::CreateSpellItem()
{
    // Spell checking, on when the program's language has a dictionary.
    AddMenuSeparator(Character1, "N16");
    m_spell = new SpellMarks(*Editor);
    SpellCheck1 = AddMenuItem(Character1, "SpellCheck1", QStringLiteral("Yazım Denetimi"));
    SpellCheck1->setCheckable(true);
    if (SpellMarks::Available()) {
        SpellCheck1->setChecked(true);
        m_spell->SetEnabled(true);
    } else {
        // With no dictionary the item stays unchecked and greyed, and m_spell is not switched on
        // here. AddSpellItems then leaves the popup as it is.
        SpellCheck1->setEnabled(false);
        const QString why = QStringLiteral("Yüklü sözlük yok (Türkçe için hunspell-tr paketi).");
        SpellCheck1->setToolTip(why);
        SpellCheck1->setStatusTip(why);
        // A menu does not show its items' tool tips by default, and without this the reason would
        // be seen only in a status bar. The setting holds for the whole menu.
        Character1->setToolTipsVisible(true);
    }
    // The action has already flipped its check when this runs, so isChecked is the new wish.
    OnTriggered(SpellCheck1, this, [this] { m_spell->SetEnabled(SpellCheck1->isChecked()); });
}

// The popup's items carry no keys of their own: the same key on two actions would be ambiguous,
// and the Edit menu's items already have them.
void TEditForm::CreatePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Cut2 = AddMenuItem(PopupMenu1, "Cut2", QStringLiteral("&Kes"), {}, "edit-cut");
    Copy2 = AddMenuItem(PopupMenu1, "Copy2", QStringLiteral("K&opyala"), {}, "edit-copy");
    Paste2 = AddMenuItem(PopupMenu1, "Paste2", QStringLiteral("&Yapıştır"), {}, "edit-paste");
    AddMenuSeparator(PopupMenu1, "N9");
    Undo2 = AddMenuItem(PopupMenu1, "Undo2", QStringLiteral("&Geri Al"), {}, "edit-undo");
    Redo2 = AddMenuItem(PopupMenu1, "Redo2", QStringLiteral("Yi&nele"), {}, "edit-redo");
    // The popup from the keyboard, at the caret.
    ShowPopup1 = new QAction(this);
    ShowPopup1->setObjectName(QStringLiteral("ShowPopup1"));
    ShowPopup1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    ShowPopup1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ShowPopup1);
    // Replaces the editor's built-in context menu by a signal. Its point is in the viewport's
    // coordinates, as a scroll area reports it, which is what cursorForPosition and the viewport's
    // mapToGlobal both take.
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ShowPopupFor(Editor->cursorForPosition(at).position(), Editor->viewport()->mapToGlobal(at));
    });
}

// position is a place in the document, at a point on the screen. The spelling items go in first,
// because popup works out the menu's size and place from the items it holds at that moment.
void TEditForm::ShowPopupFor(int position, const QPoint& at)
{
    Guard(this, [this, position] { AddSpellItems(position); });
    PopupMenu1->popup(at);
}

// Rebuilds the part of the popup that depends on the word at position. m_spellItems lists what was
// added for the last showing, the separator included, so that it can all be taken out again.
void TEditForm::AddSpellItems(int position)
{
    for (QAction* item : std::as_const(m_spellItems)) {
        PopupMenu1->removeAction(item);
        // Out of the menu at once but destroyed only back in the event loop, so an item is not
        // deleted in the middle of its own signal.
        item->deleteLater();
    }
    m_spellItems.clear();
    if (!m_spell->Enabled())
        return;
    // Empty when there is no misspelt word at that place: the popup then keeps just its fixed
    // items.
    const std::optional<SpellMarks::Misspelt> word = m_spell->MisspeltAt(position);
    if (!word)
        return;
    const auto add = [this](const char* name, const QString& text) {
        QAction* item = AddMenuItem(PopupMenu1, name, text);
        m_spellItems << item;
        return item;
    };
    QAction* separator = PopupMenu1->addSeparator();
    separator->setObjectName(QStringLiteral("N11"));
    // Listed with the items, or a separator would be left behind at each showing.
    m_spellItems << separator;
    const QStringList suggestions = SpellMarks::Shared(true)->Suggestions(word->word);
    for (qsizetype i = 0; i < suggestions.size(); ++i) {
        const QString name = QStringLiteral("Suggestion%1").arg(i + 1);
        QAction* item = add(name.toLatin1().constData(), suggestions[i]);
        // The word and its replacement are copied into the handler, since the local variables are
        // long gone when the user clicks.
        OnTriggered(item, this,
            [this, found = *word, by = suggestions[i]] { m_spell->Replace(found, by); });
    }
    QAction* ignore = add("Ignore1", QStringLiteral("Yoksay"));
    OnTriggered(ignore, this, [found = *word] { SpellMarks::Ignore(found.word); });
    QAction* keep = add("AddToDictionary1", QStringLiteral("Sözlüğe Ekle"));
    OnTriggered(keep, this, [found = *word] { SpellMarks::AddToPersonal(found.word); });
}

// Joins the items to their commands. An item in the popup runs the same command as its twin in the
// Edit menu.
void TEditForm::ConnectMenus()
{
    connect(File1, &QMenu::aboutToShow, this, [this] { Guard(this, [this] { File1Click(); }); });
    // Shown greyed in the menu only: by key they say what is missing.
    connect(File1, &QMenu::aboutToHide, this, [this] {
        // A disabled action does not answer its key either. If these stayed greyed after the menu
        // closed, Ctrl+S in a protected document with no password would do nothing, instead of
        // reaching PasswordGiven and its message.
        Save1->setEnabled(true);
        Saveas1->setEnabled(true);
    });
    // Edit1Click sets the items of both menus, whichever of them is opening, so the two can share
    // it.
    for (QMenu* menu : { Edit1, PopupMenu1 }) {
        connect(menu, &QMenu::aboutToShow, this, [this] { Guard(this, [this] { Edit1Click(); }); });
        // Once the menu is gone the shortcuts work again; each command checks
        // for itself whether it has something to act on.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Undo and Redo are left out on purpose: their state follows the document's history,
            // in FollowEditor, and not the menu.
            for (QAction* a : { Cut1, Cut2, Copy1, Copy2, Paste1, Paste2, Delete1 })
                a->setEnabled(true);
        });
    }

    OnTriggered(New1, this, [this] { m_host.New1Click(); });
    OnTriggered(Open1, this, [this] { m_host.Open1Click(); });
    OnTriggered(ifreliDosyaA1, this, [this] { m_host.ifreliDosyaA1Click(); });
    OnTriggered(Exit1, this, [this] { m_host.Exit1Click(); });
    // After a save the keyboard is back in the text, however it ended: keys
    // meant for the text must not go on into the password.
    for (const auto& [item, save] : { std::pair { Save1, &TEditForm::Save1Click },
             std::pair { Saveas1, &TEditForm::Saveas1Click } }) {
        // The flag is cleared first, so that only a question asked during this save counts. The
        // focus is set from a scope guard and so also after an early return or an exception.
        OnTriggered(item, this, [this, save = save] {
            m_askedForPassword = false;
            // A save that wants a password first leaves the keyboard there.
            const auto back = qScopeGuard([this] {
                if (!m_askedForPassword)
                    Editor->setFocus(Qt::OtherFocusReason);
            });
            (this->*save)();
        });
    }
    OnTriggered(Print1, this, [this] { Print1Click(); });
    OnTriggered(Printersetup1, this, [this] { Printersetup1Click(); });
    OnTriggered(PrintPreview1, this, [this] { PrintPreview1Click(); });
    OnTriggered(Close1, this, [this] { Close1Click(); });
    OnTriggered(Cut1, this, [this] { Cut1Click(); });
    OnTriggered(Cut2, this, [this] { Cut1Click(); });
    OnTriggered(Copy1, this, [this] { Copy1Click(); });
    OnTriggered(Copy2, this, [this] { Copy1Click(); });
    OnTriggered(Paste1, this, [this] { Paste1Click(); });
    OnTriggered(Paste2, this, [this] { Paste1Click(); });
    OnTriggered(Delete1, this, [this] { Delete1Click(); });
    OnTriggered(Selectall1, this, [this] { Selectall1Click(); });
    OnTriggered(arihSata1, this, [this] { arihSata1Click(); });
    OnTriggered(SatrNumaralandr1, this, [this] { SatrNumaralandr1Click(); });
    for (QAction* item : { Left1, Right1, Center1 })
        OnTriggered(item, this, [this, item] { AlignClick(item); });
    OnTriggered(Wordwrap1, this, [this] { Wordwrap1Click(); });
    OnTriggered(Font1, this, [this] { Font1Click(); });
    for (QAction* item : { Undo1, Undo2 })
        OnTriggered(item, this, [this] { Editor->undo(); });
    for (QAction* item : { Redo1, Redo2 })
        OnTriggered(item, this, [this] { Editor->redo(); });
    OnTriggered(Bold1, this, [this] { ToggleStyle(Style::Bold); });
    OnTriggered(Italic1, this, [this] { ToggleStyle(Style::Italic); });
    OnTriggered(Underline1, this, [this] { ToggleStyle(Style::Underline); });
    OnTriggered(ShowPopup1, this, [this] { ShowPopupAtCaret(); });
    OnTriggered(Find1, this, [this] { Find1Click(); });
    OnTriggered(Replace1, this, [this] { Replace1Click(); });
    OnTriggered(FindNext1, this, [this] { FindNext1Click(); });
    OnTriggered(FindPrevious1, this, [this] { FindPrevious1Click(); });
    ConnectFormatItems();
    OnTriggered(ZoomIn1, this, [this] { Editor->ZoomIn(); });
    OnTriggered(ZoomOut1, this, [this] { Editor->ZoomOut(); });
    OnTriggered(ZoomReset1, this, [this] { Editor->SetZoom(100); });
    FollowEditor();
}

// Connects the items whose commands live in the formatting functions, and keeps the paragraph
// checks in step with the caret and the document.
void TEditForm::ConnectFormatItems()
{
    using formatting::ListKind;
    // Each changes the document and then shows what the caret has now.
    const auto connectItem = [this](QAction* item, std::function<void()> command) {
        // The checks are read back from the text after the command, because the click has flipped
        // the item's own check whether or not the format changed, for instance when a colour
        // dialog was cancelled.
        OnTriggered(item, this, [this, command] {
            command();
            ShowStyleChecks(Editor->currentCharFormat());
            ShowParagraphChecks();
        });
    };
    connectItem(Superscript1,
        [this] { formatting::ToggleScript(*Editor, QTextCharFormat::AlignSuperScript); });
    connectItem(
        Subscript1, [this] { formatting::ToggleScript(*Editor, QTextCharFormat::AlignSubScript); });
    connectItem(Highlight1, [this] { Highlight1Click(); });
    connectItem(NoHighlight1, [this] { formatting::RemoveHighlight(*Editor); });
    connectItem(Paragraph1, [this] { Paragraph1Click(); });
    connectItem(Bullets1, [this] { formatting::ToggleList(*Editor, ListKind::Bullets); });
    connectItem(Numbering1, [this] { formatting::ToggleList(*Editor, ListKind::Numbers); });
    connectItem(IndentMore1, [this] { formatting::Indent(*Editor, 1); });
    connectItem(IndentLess1, [this] { formatting::Indent(*Editor, -1); });
    // Paragraph formats change without the caret moving: undo, redo.
    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { ShowParagraphChecks(); });
    const auto watchDocument = [this] {
        // A new document is a new sender, so this runs again for each replacement.
        // UniqueConnection keeps a second run on the same document from connecting twice; it works
        // with a member function but not with a lambda.
        connect(Editor->document(), &QTextDocument::contentsChanged, this,
            &TEditForm::ShowParagraphChecks, Qt::UniqueConnection);
        ShowParagraphChecks();
    };
    connect(Editor, &TRichEdit::documentReplaced, this, watchDocument);
    // The document the editor holds now has sent no documentReplaced to this lambda, so it is
    // connected by hand.
    watchDocument();
}

void TEditForm::Highlight1Click()
{
    // The dialog starts from the highlight already there, or from yellow. An empty answer means
    // that it was cancelled and the text stays as it is.
    const std::optional<QColor> chosen
        = Dialogs().ChooseColor(this, formatting::HighlightOf(*Editor).value_or(Qt::yellow));
    if (chosen)
        formatting::SetHighlight(*Editor, *chosen);
    Editor->setFocus(Qt::OtherFocusReason);
}

void TEditForm::Paragraph1Click()
{
    ParagraphDialog dialog(this, formatting::ParagraphOf(Editor->textCursor()));
    if (dialog.exec() == QDialog::Accepted)
        formatting::SetParagraph(*Editor, dialog.Changes());
    Editor->setFocus(Qt::OtherFocusReason);
}

// Shows the list kind and the alignment of the caret's paragraph. It reads the block afresh and
// changes nothing in the document, so it can be run from contentsChanged without setting off
// another change.
void TEditForm::ShowParagraphChecks()
{
    const QTextBlock block = Editor->textCursor().block();
    const formatting::ListKind list = formatting::ListOf(block);
    Bullets1->setChecked(list == formatting::ListKind::Bullets);
    Numbering1->setChecked(list == formatting::ListKind::Numbers);
    const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Justified text is none of the three.
    const bool centred = (align & Qt::AlignHCenter) != 0;
    // The tests exclude one another, so at most one of the three items ends up checked. A
    // justified paragraph leaves all three unchecked, and whatever matches none of the tests
    // counts as left.
    const bool right = !centred && (align & Qt::AlignRight) != 0;
    const bool justified = !centred && !right && (align & Qt::AlignJustify) != 0;
    Left1->setChecked(!centred && !right && !justified);
    Right1->setChecked(right);
    Center1->setChecked(centred);
}

void TEditForm::FollowEditor()
{
    // Undo and redo are there as far as the history goes, whichever
    // document the control holds.
    const auto showHistory = [this] {
        // Asked for at each call, as the editor may hold another document by then. The flag the
        // undo and redo signals carry is ignored in favour of the document's own answer.
        const QTextDocument* doc = Editor->document();
        for (QAction* item : { Undo1, Undo2 })
            item->setEnabled(doc->isUndoAvailable());
        for (QAction* item : { Redo1, Redo2 })
            item->setEnabled(doc->isRedoAvailable());
    };
    connect(Editor, &QTextEdit::undoAvailable, this, showHistory);
    connect(Editor, &QTextEdit::redoAvailable, this, showHistory);
    connect(Editor, &TRichEdit::documentReplaced, this, showHistory);
    showHistory();
    // Covers moves of the caret into text of another format; the call below sets the checks for
    // the format at the start.
    connect(Editor, &QTextEdit::currentCharFormatChanged, this,
        [this](const QTextCharFormat& format) { ShowStyleChecks(format); });
    ShowStyleChecks(Editor->currentCharFormat());
}

// Puts a read document and its state into the window. The state has to be in m_document before
// ShowState displays it, and the modified mark is cleared last, since what was just opened holds
// no unsaved change.
void TEditForm::Bind(TRichEdit& text, Document state)
{
    // text may be Editor itself: LoadDocument reads aside in this same control and then passes it
    // on.
    Editor->AdoptDocument(text);
    m_document = std::move(state);
    ShowState();
    Editor->SetSelStart(0);
    Editor->SetModified(false);
    // An untitled document has no path to list.
    if (!m_document.IsUntitled())
        RecentFilesStore::Shared().Add(m_document.BoundFile());
}

void TEditForm::LoadDocument(const QString& path)
{
    // Bind comes after the reading, so an exception while opening or reading leaves m_document and
    // the caption as they were.
    QFile file;
    OpenDocumentFile(file, path);
    Editor->ReadAside(ReadDocumentFile(file, path));
    Bind(*Editor, Document::Opened(path));
}

// The one way from m_document to the widgets: whatever changes the path, the form or the base
// calls this afterwards.
void TEditForm::ShowState()
{
    Edit3->setText(m_document.Target());
    Edit4->setText(m_document.Base());
    // setText moves the field's cursor to the end and clears its undo history, so it is skipped
    // when the field already shows the password.
    if (Edit2->text() != m_document.Password())
        Edit2->setText(m_document.Password());
    // Ordinary unless the form is one of the two protected ones.
    QRadioButton* chosen = RadioButton1;
    if (m_document.form() == Document::Form::Legacy)
        chosen = RadioButton2;
    else if (m_document.form() == Document::Form::Strong)
        chosen = RadioButton3;
    // When this changes the choice, toggled runs the button's click method, which sets the same
    // form and comes back here. In that second pass the button is already checked and emits
    // nothing, so the recursion ends after one round.
    chosen->setChecked(true);
    // One Tab stop for the three, the chosen one, as a radio group has; the
    // arrow keys go from it to the others and choose them.
    for (QRadioButton* button : { RadioButton1, RadioButton2, RadioButton3 })
        button->setFocusPolicy(button == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    Edit2->setEnabled(m_document.IsProtected());
    if (!m_document.IsUntitled())
        setWindowTitle(FileNamePart(m_document.Target()));
}

// Changes the state in memory only. The next save picks the file's extension and its way of
// writing from this form.
void TEditForm::SetForm(Document::Form form)
{
    m_document.SetForm(form);
    ShowState();
}

void TEditForm::RadioButton1Click()
{
    SetForm(Document::Form::Ordinary);
}
void TEditForm::RadioButton2Click()
{
    SetForm(Document::Form::Legacy);
}
void TEditForm::RadioButton3Click()
{
    SetForm(Document::Form::Strong);
}

// Greys both saves when the form is protected and the password empty, the same condition under
// which PasswordGiven refuses.
void TEditForm::File1Click()
{
    const bool enabled = !ProtectedMode() || !m_document.Password().isEmpty();
    Save1->setEnabled(enabled);
    Saveas1->setEnabled(enabled);
}

void TEditForm::Close1Click()
{
    // The MDI frame around the form owns it; closing the frame asks the form.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

// Decides whether the window may go. The frame passes its own closing on to the form, so the
// question is asked here for both.
void TEditForm::closeEvent(QCloseEvent* event)
{
    // A document being read or encrypted is in the middle of it; closing waits.
    if (BusyInBackground()) {
        event->ignore();
        return;
    }
    // Becomes true only when FormCloseQuery returns true. A save that ends in an exception leaves
    // it false, and the window stays open with its text.
    bool mayClose = false;
    Guard(this, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

// --- the status ---------------------------------------------------------------

namespace {

// A pause in typing this long, and the status is brought up to date.
constexpr int kStatusPauseMs = 150;
// Characters counted at a turn of the event loop (a few milliseconds): a
// huge document is counted without holding up the window.
constexpr qsizetype kCountSlice = qsizetype(1) << 16;

} // namespace

// Sets up the chain behind the status: a change starts m_statusPause, its time-out runs
// CountAfterPause, and m_countSlice repeats that until the count is complete.
void TEditForm::FollowStatus()
{
    // Starting a running timer again begins its interval anew: with keys 100 ms apart the 150 ms
    // do not run out until the typing stops.
    m_statusPause.setSingleShot(true);
    m_statusPause.setInterval(kStatusPauseMs);
    connect(&m_statusPause, &QTimer::timeout, this,
        [this] { Guard(this, [this] { CountAfterPause(); }); });
    // An interval of 0 fires at the next turn of the event loop, after waiting events have had
    // their chance. With slices of 65,536 characters, a text of 200,000 takes about four turns.
    m_countSlice.setSingleShot(true);
    m_countSlice.setInterval(0);
    connect(&m_countSlice, &QTimer::timeout, this,
        [this] { Guard(this, [this] { CountAfterPause(); }); });
    connect(&m_counter, &textcount::DocumentCounter::changed, &m_statusPause,
        qOverload<>(&QTimer::start));
    connect(Editor, &QTextEdit::cursorPositionChanged, &m_statusPause, qOverload<>(&QTimer::start));
    // The zoom figure is read straight from the editor and can be shown at once. The place waits
    // for the pause, because a new zoom may break the lines elsewhere.
    connect(Editor, &TRichEdit::zoomChanged, this, [this] {
        m_statusPause.start();
        emit statusChanged();
    });
    connect(Editor, &TRichEdit::documentReplaced, this, [this] { FollowDocument(); });
    FollowDocument();
}

// Moves the status from the old document to the one the editor holds now. Runs once at the start
// and again at each replacement.
void TEditForm::FollowDocument()
{
    QTextDocument* doc = Editor->document();
    m_counter.SetDocument(doc);
    m_placer.Forget();
    // The old document may live on for a while, and its changes must not reach m_placer, which now
    // works on the new one. At the first call the handles are empty and disconnecting them does
    // nothing.
    disconnect(m_textFollow);
    // Passes on where the text changed, since the placer keeps what it has found between calls.
    m_textFollow = connect(doc, &QTextDocument::contentsChange, this,
        [this](int from, int, int) { m_placer.Changed(from); });
    disconnect(m_modification);
    m_modification = connect(doc, &QTextDocument::modificationChanged, this, [this] {
        ShowCaption();
        emit statusChanged();
    });
    // Lines move as the layout goes on (a zoom, a resize, a huge document
    // being laid out): the place is looked at again now and then meanwhile.
    disconnect(m_layoutFollow);
    m_layoutFollow = connect(
        doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
            m_placer.Forget();
            // Unlike the changes above, this does not restart a running timer. A long layout
            // reports new sizes again and again, and restarting each time would put the update off
            // until its end; this way it comes about every 150 ms meanwhile.
            if (!m_statusPause.isActive())
                m_statusPause.start();
        });
    ShowCaption();
    m_statusPause.start();
    emit statusChanged();
}

// While the status is hidden CountAfterPause returns at once, which also ends a count in progress,
// as no further slice is started. Showing it again catches up without waiting for a pause.
void TEditForm::SetStatusShown(bool shown)
{
    m_statusShown = shown;
    if (shown)
        CountAfterPause();
}

// Does one slice of counting and looks up the caret's line and column; called by both timers.
void TEditForm::CountAfterPause()
{
    if (!m_statusShown)
        return;
    const bool done = m_counter.Recount(kCountSlice);
    // m_counts changes only when the count is complete, so the status shows the last full totals
    // meanwhile and not a number climbing.
    if (done)
        m_counts = m_counter.Totals();
    else
        m_countSlice.start();
    // Wrapping is passed along because lines are counted as they are shown.
    m_place
        = m_placer.Find(*Editor->document(), Editor->textCursor().position(), Editor->WordWrap());
    emit statusChanged();
}

// Cheap enough to call at each statusChanged: the place and the counts come from the last
// CountAfterPause, and only the modified mark and the zoom are asked of the editor.
TEditForm::StatusTexts TEditForm::Status() const
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    StatusTexts texts;
    texts.place = QStringLiteral("Satır %1, Sütun %2")
                      .arg(turkish.toString(m_place.line), turkish.toString(m_place.column));
    texts.counts
        = QStringLiteral("%1 sözcük, %2 karakter")
              .arg(turkish.toString(m_counts.words), turkish.toString(m_counts.characters));
    if (Editor->Modified())
        texts.modified = QStringLiteral("Değiştirildi");
    texts.zoom = QStringLiteral("%") + QString::number(Editor->Zoom());
    return texts;
}

void TEditForm::ShowCaption()
{
    // Before an MDI frame has taken the form there is no caption to set. The change of parent
    // calls this again.
    auto* window = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (window == nullptr)
        return;
    // The frame shows "[*]" as "*" while the window is modified, and a "[*]"
    // of the name's own as itself once doubled.
    QString caption = windowTitle();
    // The name "a[*].txt" becomes "a[*][*].txt[*]", which shows as "a[*].txt" and, while modified,
    // as "a[*].txt*".
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window->setWindowTitle(caption + QStringLiteral("[*]"));
    window->setWindowModified(Editor->Modified());
}

// ShowCaption sets the frame's title and not this widget's, so it does not bring another title
// change here.
void TEditForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The frame took the name as it was; it gets its mark back.
    if (event->type() == QEvent::WindowTitleChange)
        ShowCaption();
}

// The call is put off to the next turn of the event loop, with this form as its context, so it is
// dropped if the form is destroyed before then.
bool TEditForm::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Once the frame has taken the widget, and so its name.
    if (event->type() == QEvent::ParentChange)
        QTimer::singleShot(0, this, [this] { ShowCaption(); });
    return handled;
}

// Says whether a key belongs to one of the window's menu items, with the modifiers taken exactly:
// Ctrl+Shift+S matches Saveas1 and not Save1.
bool TEditForm::IsMenuShortcut(const QKeyEvent* key) const
{
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::ShiftModifier)
        return false; // typing
    const QKeySequence pressed(key->keyCombination());
    // Zoom1 is listed by itself because Character1's actions hold only the entry that opens the
    // submenu, not the items inside it.
    for (const QMenu* menu : { File1, Edit1, Character1, Zoom1 }) {
        for (const QAction* item : menu->actions()) {
            if (item->shortcuts().contains(pressed))
                return true;
        }
    }
    return false;
}

// Narrower than IsMenuShortcut: in the find bar's fields only the four search commands go to the
// menu, while keys such as Ctrl+C and Ctrl+Z stay with the field being typed in.
bool TEditForm::IsFindShortcut(const QKeyEvent* key) const
{
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* item : { Find1, Replace1, FindNext1, FindPrevious1 }) {
        if (item->shortcuts().contains(pressed))
            return true;
    }
    return false;
}

// Qt offers a key as ShortcutOverride to the focused widget before it tries the shortcuts.
// Accepting it keeps the key for the widget, ignoring it leaves it to the menu. A text control
// accepts many editing keys by itself, so without this filter Ctrl+Z or Ctrl+X would bypass the
// menu's commands.
bool TEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool inFindBar = watched == FindBar1->FindField || watched == FindBar1->ReplaceField;
    // Sil (Ctrl+D) would delete the match the bar has selected while one types
    // a search: in the bar's fields the key is theirs, and they do nothing with it.
    if (inFindBar && Delete1->shortcuts().contains(QKeySequence(key->keyCombination()))) {
        event->accept();
        return true;
    }
    // From the text every menu key goes to the menu; from the bar's fields only the search keys
    // do.
    const bool toMenu = watched == Editor ? IsMenuShortcut(key) : inFindBar && IsFindShortcut(key);
    if (toMenu) {
        // Returning true keeps the event from the widget, which would otherwise accept it again.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- saving ------------------------------------------------------------------

bool TEditForm::PasswordGiven()
{
    // Nothing to ask for in the ordinary form, or when a password is already there.
    if (!ProtectedMode() || !m_document.Password().isEmpty())
        return true;
    m_askedForPassword = true;
    Dialogs().Message(this,
        QStringLiteral("Şifre girilmedi. Şifreli kaydetmek için önce şifre kutusuna bir "
                       "şifre yazın."));
    Edit2->setFocus(Qt::OtherFocusReason);
    return false;
}

// Chooses the path from the state and the form. With target "/a/not.kpz" and base "/a/not", an
// unlocked document goes back to "/a/not.kpz" while protected and to "/a/not.txt" once switched to
// ordinary. A document with no file goes to Save As. Returns true only when the file has been
// written.
bool TEditForm::Save1Click()
{
    // Every save comes through here or Save As, the save prompt's too: no
    // protected file is written that opens without a password.
    if (!PasswordGiven())
        return false;
    const QString target = m_document.Target();
    const QString base = m_document.Base();

    if (m_document.IsUnlocked()) {
        // Without a target there is nowhere to write but a bare ".kpz"/".txt".
        if (base.isEmpty())
            return Saveas1Click();
        if (ProtectedMode())
            return ProtectedSave(target);
        return WriteOrdinary(base + kTxt);
    }
    if (!m_document.IsUntitled()) {
        if (!ProtectedMode()) {
            // A file this window keeps protected is not written over in
            // clear: the ordinary form goes beside it, as from an opened one.
            const auto known = m_document.Known(target);
            // Known gives what this window remembers of the path: if it was protected, the text
            // goes to the base with ".txt" and the protected file stays as it is.
            if (known && known->protectedForm && !base.isEmpty())
                return WriteOrdinary(base + kTxt);
            return WriteOrdinary(target);
        }
        if (base.isEmpty())
            return Saveas1Click();
        // Built from the base, since the target may have the other extension: "/a/not.txt" turned
        // protected is written to "/a/not.kpz".
        return ProtectedSave(base + kKpz);
    }
    return Saveas1Click();
}

// Asks first and writes afterwards: a No or Cancel at any question returns false with the disk
// untouched. Wrote is reached only when the writing has returned, so a write that throws leaves
// the modified mark on.
bool TEditForm::WriteOrdinary(const QString& path)
{
    if (!MayWrite(path))
        return false;
    const OrdinaryForm form = FormToWrite(path);
    if (form == OrdinaryForm::Cancelled || !MayLoseWhatIsNotKept())
        return false;
    switch (form) {
    case OrdinaryForm::Cancelled:
        return false;
    case OrdinaryForm::Plain:
        SaveFileAtomically(path, [this](QIODevice& file) { Editor->SavePlainToStream(file); });
        break;
    case OrdinaryForm::Rtf:
        Editor->Lines().SaveToFile(path);
        break;
    }
    Wrote(path, Document::Form::Ordinary);
    return true;
}

// Decides between plain text and RTF. A document that did not come as plain text is written as RTF
// without a question; a plain one stays plain while it has no formatting.
TEditForm::OrdinaryForm TEditForm::FormToWrite(const QString& path)
{
    if (!Editor->PlainForm())
        return OrdinaryForm::Rtf;
    if (m_document.KeepsPlain() || !Editor->HasFormatting())
        return OrdinaryForm::Plain;
    // Once the user has formatted a plain text, which form to keep is the
    // user's to say, once.
    switch (Dialogs().Confirm(this,
        QStringLiteral("%1 düz metin olarak açıldı, ama sonradan biçimlendirildi. "
                       "Biçimlendirme korunsun mu?\n\n"
                       "Evet: belge RTF olarak kaydedilir; başka programlar biçimlendirme "
                       "kodlarını görebilir.\n"
                       "Hayır: düz metin olarak kaydedilir; biçimlendirme dosyaya yazılmaz.")
            .arg(FileNamePart(path)))) {
    case DialogProvider::Answer::Yes:
        // Either answer is remembered, so the question does not return: after Yes the first test
        // above gives RTF, after No the second gives plain text. Cancel leaves no trace, and the
        // next save asks again.
        Editor->ForgetPlainForm();
        return OrdinaryForm::Rtf;
    case DialogProvider::Answer::No:
        m_document.KeepPlain();
        return OrdinaryForm::Plain;
    case DialogProvider::Answer::Cancel:
        break;
    }
    return OrdinaryForm::Cancelled;
}

// The common end of both kinds of save. m_document takes the new path and form first, because
// ShowState shows them and sets the title from them.
void TEditForm::Wrote(const QString& path, Document::Form form)
{
    m_document.Wrote(path, form);
    ShowState();
    Editor->SetModified(false);
    RecentFilesStore::Shared().Add(path);
}

bool TEditForm::MayWrite(const QString& path)
{
    // Switching the form changes the extension Save writes to: a file of
    // that name may be another document altogether.
    const QFileInfo existing(path);
    // The tests run from left to right, so the question comes only for an existing file this
    // window does not know. A folder is passed over, as no answer could replace it.
    if (existing.exists() && !existing.isDir() && !m_document.Known(path)
        && !Dialogs().ConfirmReplace(this, path))
        return false;
    return MayOverwrite(path);
}

bool TEditForm::MayOverwrite(const QString& path)
{
    if (!m_document.ChangedOnDisk(path))
        return true;
    return Dialogs().YesNo(this,
        QStringLiteral("%1 dosyası açıldıktan ya da kaydedildikten sonra başka bir program "
                       "tarafından değiştirildi. Üzerine yazılsın mı?")
            .arg(QDir::toNativeSeparators(path)));
}

bool TEditForm::MayLoseWhatIsNotKept()
{
    // What the file held and the editor could not take in, by name; empty for a document that lost
    // nothing.
    const QStringList lost = Editor->NotKept();
    if (lost.isEmpty() || m_document.LossAccepted())
        return true;
    QString names;
    for (const QString& name : lost)
        names += QStringLiteral("\n• ") + name;
    if (!Dialogs().YesNo(this,
            QStringLiteral("Bu dosyadaki şunlar Yazmira'da tutulamıyor ve kaydedilince "
                           "kaybolacak:\n%1\n\nYine de kaydedilsin mi?")
                .arg(names)))
        return false;
    // Remembered after a Yes only: a No stops this save, and the next one asks again.
    m_document.AcceptLoss();
    return true;
}

// Like WriteOrdinary, asks everything before writing and returns false with nothing written when
// the user declines.
bool TEditForm::ProtectedSave(const QString& target)
{
    if (!MayWrite(target))
        return false;
    // Taken once, so that the form given to Wrote is the one the file was written in, whatever
    // happens to m_document while the save runs.
    const Document::Form form = m_document.form();
    const bool strong = form == Document::Form::Strong;
    // Asked only when the file on disk is strongly protected and the older form is chosen; saves
    // that keep the strong form do not ask.
    if (!strong && m_document.StrongOnDisk()
        && !Dialogs().YesNo(this,
            QStringLiteral("Bu belge güçlü şifreli açıldı. Eski biçimde kaydedilirse şifre "
                           "dosyada okunabilir olur. Devam edilsin mi?")))
        return false;
    if (!MayLoseWhatIsNotKept())
        return false;
    if (strong)
        StrongSave(target);
    else
        LegacyProtectedSave(target);
    Wrote(target, form);
    return true;
}

void TEditForm::LegacyProtectedSave(const QString& target)
{
    // The payload is the password paragraph followed by the document with
    // its formatting, written in one pass; the window shows what it showed.
    const QByteArray payload = Editor->SaveBytesAfter(m_document.Password());
    // A protected document is its owner's alone.
    SaveFileAtomically(
        target, [&payload](QIODevice& file) { UuEncodeBody(QByteArrayView(payload), file); }, true);
}

// Turns the document into bytes here, then derives the key and writes the file in the background.
void TEditForm::StrongSave(const QString& target)
{
    // The text as an ordinary save writes it; the password stays out of it.
    QByteArray payload = Editor->SaveBytes();
    const strong::Wiped wipe { payload };
    // The password and the key settings are fetched before the background work starts, so that the
    // job uses these locals and the path and touches neither the widgets nor m_document.
    const QString password = m_document.Password();
    const strong::KdfParams kdf = strong::SaveKdf();
    // Deriving the key takes a good part of a second: the windows repaint
    // meanwhile, and the window says it is at work. A protected document is
    // its owner's alone.
    m_busyItem->setVisible(true);
    // Hides the label on any way out, an exception from the writing included.
    const auto done = qScopeGuard([this] { m_busyItem->setVisible(false); });
    // The job refers to this function's locals, so it depends on RunInBackground returning only
    // when the job has ended.
    RunInBackground([&] {
        SaveFileAtomically(
            target, [&](QIODevice& file) { strong::Write(file, payload, password, kdf); }, true);
    });
}

// Asks for a name until one may be used, gives it to m_document and lets Save1Click do the
// writing. A name without the extension gets it: with ".txt", "rapor" becomes "rapor.txt" and
// "rapor.doc" becomes "rapor.doc.txt".
bool TEditForm::SaveAsWith(const QString& filter, const QString& extension)
{
    QString target;
    QString chosen;
    for (;;) {
        // After a No to replacing, the name typed comes back to be changed.
        chosen = Dialogs().SaveFileName(this, filter, chosen);
        // Cancelled: nothing has been changed yet, so the document keeps its old name.
        if (chosen.isEmpty())
            return false;
        // The name that will really be written is the one to ask about.
        target = chosen.endsWith(extension) ? chosen : chosen + extension;
        // A folder of that name is not asked about: writing to it fails.
        const QFileInfo existing(target);
        if (!existing.exists() || existing.isDir() || Dialogs().ConfirmReplace(this, target))
            break;
    }
    // Has to come before Save1Click, which takes the path from m_document. If a later question
    // there is declined, the result is false but the new name stays.
    m_document.Name(target);
    ShowState();
    return Save1Click();
}

bool TEditForm::Saveas1Click()
{
    // Asked before the file dialog opens, so that no one picks a name for a save that is then
    // refused.
    if (!PasswordGiven())
        return false;
    if (ProtectedMode())
        return SaveAsWith(kProtectedFilter, kKpz);
    return SaveAsWith(kOrdinaryFilter, kTxt);
}

// True means that the window may close: the text is unchanged, has been saved, or may be thrown
// away.
bool TEditForm::FormCloseQuery()
{
    if (!Editor->Modified())
        return true;
    const QString question = QStringLiteral("%1 içindeki değişiklikler kaydedilsin mi?")
                                 .arg(m_document.IsUntitled() ? windowTitle() : DocPath());
    switch (Dialogs().Confirm(this, question)) {
    case DialogProvider::Answer::Yes:
        // Yes closes the window only if the save goes through: cancelling the Save As dialog, for
        // example, keeps it open.
        return Save1Click();
    case DialogProvider::Answer::No:
        return true;
    case DialogProvider::Answer::Cancel:
        break;
    }
    return false;
}

// --- editing commands ----------------------------------------------------------

void TEditForm::Edit1Click()
{
    // Whatever form the editor takes: RTF, HTML or plain text.
    const bool canPaste = Editor->canPaste();
    // Both menus' items are set together, and aboutToHide enables them again.
    Paste1->setEnabled(canPaste);
    Paste2->setEnabled(canPaste);
    const bool selected = Editor->SelLength() > 0;
    for (QAction* item : { Cut1, Cut2, Copy1, Copy2, Delete1 })
        item->setEnabled(selected);
}

void TEditForm::Cut1Click()
{
    Editor->CutToClipboard();
}
void TEditForm::Copy1Click()
{
    Editor->CopyToClipboard();
}
void TEditForm::Paste1Click()
{
    Editor->PasteFromClipboard();
}
void TEditForm::Delete1Click()
{
    Editor->ClearSelection();
}
void TEditForm::Selectall1Click()
{
    Editor->SelectAll();
}

void TEditForm::AlignClick(QAction* sender)
{
    // A click on the item that was already checked has just unchecked it. Setting all three by the
    // sender leaves exactly one checked, and the tests below rely on that.
    for (QAction* item : { Left1, Right1, Center1 })
        item->setChecked(item == sender);
    if (Left1->isChecked())
        Editor->SetParagraphAlignment(Qt::AlignLeft);
    else if (Right1->isChecked())
        Editor->SetParagraphAlignment(Qt::AlignRight);
    else if (Center1->isChecked())
        Editor->SetParagraphAlignment(Qt::AlignHCenter);
}

void TEditForm::Wordwrap1Click()
{
    // Taken from the editor and not from the item's check, which the click has already flipped.
    const bool wrap = !Editor->WordWrap();
    Editor->SetWordWrap(wrap);
    Editor->SetScrollBars(wrap ? TRichEdit::ScrollStyle::Vertical : TRichEdit::ScrollStyle::Both);
    Wordwrap1->setChecked(wrap);
    // Lines are counted as they are shown.
    m_statusPause.start();
}

void TEditForm::Font1Click()
{
    const auto choice
        = Dialogs().ChooseFont(this, Editor->font(), Editor->palette().color(QPalette::Text));
    if (choice)
        Editor->SetSelAttributes(choice->font, choice->color);
}

// Turns a style off when the whole selection has it, and on otherwise: with only the "a" of "abc"
// bold, the first call makes all three letters bold and the second makes them all normal.
void TEditForm::ToggleStyle(Style style)
{
    const auto has = [style](const QTextCharFormat& format) {
        switch (style) {
        case Style::Bold:
            // Weights from DemiBold up count as bold, the same limit as in ShowStyleChecks, so the
            // check and the command agree.
            return format.fontWeight() >= QFont::DemiBold;
        case Style::Italic:
            return format.fontItalic();
        case Style::Underline:
            return format.fontUnderline();
        }
        return false;
    };
    // On when any of the selection lacks it, as word processors do.
    const bool all = formatting::AllHave(*Editor, has);
    // Holds the one property to change. Merging it leaves fonts, colours and the other styles of
    // the selection as they are.
    QTextCharFormat change;
    switch (style) {
    case Style::Bold:
        change.setFontWeight(all ? QFont::Normal : QFont::Bold);
        break;
    case Style::Italic:
        change.setFontItalic(!all);
        break;
    case Style::Underline:
        change.setFontUnderline(!all);
        break;
    }
    // One step to undo: a single change of the selection's format.
    Editor->mergeCurrentCharFormat(change);
    ShowStyleChecks(Editor->currentCharFormat());
}

void TEditForm::ShowStyleChecks(const QTextCharFormat& format)
{
    Bold1->setChecked(format.fontWeight() >= QFont::DemiBold);
    Italic1->setChecked(format.fontItalic());
    Underline1->setChecked(format.fontUnderline());
    Superscript1->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    Subscript1->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
}

// Opens the popup just under the caret, with the spelling items for the word the caret is in.
void TEditForm::ShowPopupAtCaret()
{
    const QRect caret = Editor->cursorRect();
    ShowPopupFor(
        Editor->textCursor().position(), Editor->viewport()->mapToGlobal(caret.bottomLeft()));
}

void TEditForm::Print1Click()
{
    if (Dialogs().Print(this, Printer()))
        Editor->Print(DocPath(), Printer());
}

void TEditForm::PrintPreview1Click()
{
    // The preview draws through the same Print call as real printing, on the printer object it is
    // handed.
    Dialogs().PrintPreview(
        this, Printer(), [this](QPrinter& printer) { Editor->Print(DocPath(), printer); });
}

void TEditForm::Printersetup1Click()
{
    Dialogs().PrinterSetup(this, Printer());
}

// Made at first use and kept as long as the window. Printing, preview and setup share it, so
// settings made in one dialog hold for the others.
QPrinter& TEditForm::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TEditForm::arihSata1Click()
{
    Editor->Lines().Add(StampLine(QDateTime::currentDateTime()));
}

// Writes "1-) ", "2-) " and so on before each line as displayed, and makes each such line a
// paragraph. It first notes the lines' positions, then makes changes that do not move them, and at
// last inserts from the bottom up.
void TEditForm::SatrNumaralandr1Click()
{
    TRichEditStrings& lines = Editor->Lines();
    const int count = lines.Count();
    if (count == 0)
        return;
    // Every line as it lies now, before numbering moves the breaks.
    std::vector<TRichEditStrings::Range> ranges;
    ranges.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ranges.push_back(lines.LineRange(i));

    // Numbered in place, from the last line up so that the positions still
    // to come stay where they were: each line keeps its own formatting, and
    // the whole numbering is one step to undo.
    QTextDocument* doc = Editor->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    // Closed on any way out: a block left open stops the document's signals.
    const auto endBlock = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    // The pieces of a long paragraph are lines: each becomes a paragraph.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (pieces::Continues(block)) {
            QTextBlockFormat format = block.blockFormat();
            // Only the format changes here and no text moves, so the ranges noted above still
            // hold. The block's other properties are kept by starting from its own format.
            format.clearProperty(pieces::kContinuesParagraph);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    // Each numbered line ends with a line break, the last one too.
    if (doc->lastBlock().length() > 1) {
        // A block's length counts its end mark, so more than 1 means that it holds text. The new
        // block lies behind the noted ranges and shifts none of them.
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
    }
    // With "elma armut" wrapped after the blank, the ranges are 0 with length 5 and 5 with length
    // 5. The second line gets "2-) " at 5; the first then gets its break at 5 and "1-) " at 0,
    // giving "1-) elma " and "2-) armut".
    for (int i = count - 1; i >= 0; --i) {
        const TRichEditStrings::Range& line = ranges[static_cast<std::size_t>(i)];
        if (!line.lastInBlock) {
            // A display line of a wrapped paragraph, or one ended by a line
            // separator, becomes a paragraph of its own.
            const int end = line.start + line.length;
            // The break goes in before the number, as it lies behind the line's start and so does
            // not move it. A line separator is selected first, and insertBlock replaces the
            // selection, so it does not remain beside the new break.
            cursor.setPosition(end);
            if (doc->characterAt(end) == QChar::LineSeparator)
                cursor.setPosition(end + 1, QTextCursor::KeepAnchor);
            cursor.insertBlock();
        }
        // The number takes the format of the line's first character.
        cursor.setPosition(line.start);
        // charFormat gives the format of the character before the cursor, so the cursor steps past
        // the first one to read it. An empty line has none, and the format at its start is used.
        if (line.length > 0)
            cursor.setPosition(line.start + 1);
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(line.start);
        cursor.insertText(QString::number(i + 1) + QStringLiteral("-) "), format);
    }
}

// --- find and replace ------------------------------------------------------------

void TEditForm::KeepFindBarInView()
{
    // A window reaching past the main window's area would open the bar
    // where no one sees all of it: it moves in, and shrinks if it must.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // A maximized or minimized frame does not have a place of its own to correct, and one without
    // a parent has no area to fit into.
    if (frame == nullptr || frame->isMaximized() || frame->isMinimized()
        || frame->parentWidget() == nullptr)
        return;
    const QRect area = frame->parentWidget()->rect();
    // The larger of the two limits in each direction: the frame is not made smaller than this,
    // even when the area is.
    const QSize least = frame->minimumSizeHint().expandedTo(frame->minimumSize());
    QRect shown = frame->geometry();
    if (shown.bottom() > area.bottom()) {
        // In an area 500 high, a frame 400 high at top 200 moves up to 100 and keeps its height.
        // One 600 high goes to the top and shrinks to 500, if its least height allows.
        shown.moveTop(std::max(area.top(), shown.top() - (shown.bottom() - area.bottom())));
        shown.setHeight(std::max(least.height(), std::min(shown.height(), area.height())));
    }
    if (shown.right() > area.right()) {
        shown.moveLeft(std::max(area.left(), shown.left() - (shown.right() - area.right())));
        shown.setWidth(std::max(least.width(), std::min(shown.width(), area.width())));
    }
    // It already fits, so it is neither moved nor is the area scrolled.
    if (shown == frame->geometry())
        return;
    frame->setGeometry(shown);
    // Smaller than its least size it cannot be: the area scrolls the rest
    // in, once it has taken in the new geometry.
    QTimer::singleShot(0, frame, [frame] {
        // Measured anew, since the frame has its final geometry only now. The frame is the timer's
        // context as well, so this does not run once it has been deleted.
        const QRect viewport = frame->parentWidget()->rect();
        QMdiArea* mdi = frame->mdiArea();
        if (mdi == nullptr)
            return;
        // An overhang of 30 pixels moves the scroll bar on by 30, which brings the bottom edge,
        // where the find bar is, into view.
        if (const int below = frame->geometry().bottom() - viewport.bottom(); below > 0)
            mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->value() + below);
        if (const int beyond = frame->geometry().right() - viewport.right(); beyond > 0)
            mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->value() + beyond);
    });
}

void TEditForm::Find1Click()
{
    FindBar1->Open(false);
}

void TEditForm::Replace1Click()
{
    FindBar1->Open(true);
}

void TEditForm::FindNext1Click()
{
    FindBar1->Continue(false);
}

void TEditForm::FindPrevious1Click()
{
    // The same search as for the next match, with the flag turning its direction.
    FindBar1->Continue(true);
}
