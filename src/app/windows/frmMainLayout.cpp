// The main window's controls: fixed positions in a fixed-size window, so that the window
// looks the same on every desktop apart from the platform's font.
#include "windows/frmMain.h"

#include "UnitConst.h"
#include "list/InputListModel.h"
#include "widgets/FixedLayout.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace cw {

namespace {

// Each control is owned by its Qt parent and freed with it. It gets its object name, which the
// window's code and tests find it by, and a fixed geometry in the parent's coordinates.
template <typename T>
T* Create(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// The action belongs to parent, so pmContact's actions go with that menu and the list's actions go
// with the window.
QAction* CreateAction(QObject* parent, const char* name, const QString& caption) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// The button runs the action and shows its caption and enabled state, as long as both live.
void LinkButton(QPushButton* button, QAction* action) {
    // The lambda holds raw pointers. Passing button as the context of the connect removes the
    // connection when the button goes, and the action's own signal connection ends with the
    // action.
    auto update = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    // QAction::changed fires only on later changes, so the button copies the caption and enabled
    // state it starts with here.
    update();
    QObject::connect(action, &QAction::changed, button, update);
    // A click goes through trigger(), so whatever is connected to the action's triggered signal
    // runs the same way for the button, the menu and the key.
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}

// Only the position is fixed. adjustSize fits the label to its text, so its width follows the
// platform's font.
QLabel* CreateLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Heights the layout leaves open: a combo box or edit line fits its 31-pixel row.
constexpr int kLineHeight = 23;

} // namespace

// Order matters. Actions come first because the contact menu, list and output group link buttons
// to them. The getting-started panel comes after the list because it is placed inside panFront and
// raised over lvInput. Keys come last because they reach bbConvert and bbPause, made by
// CreateConvertGroup.
void TfrmMain::CreateControls() {
    UseFixedLayoutLook(this);
    // The groups end at y 502 (444 + 58) and x 692 (10 + 682), which leaves margins inside 704 by
    // 513.
    setFixedSize(704, 513);
    // There is no maximize hint, which matches the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    CreateActions();
    CreateContactMenu();
    CreateInputList();
    CreateGettingStarted();
    CreateOutputGroup();
    CreateConvertGroup();
    CreateKeys();
}

// Every action has a key, shown beside it in the list's menu; the keys act anywhere in the
// window (a text field keeps the keys it uses itself, Delete for one).
void TfrmMain::CreateKeys() {
    const std::pair<QAction*, QKeySequence> keys[] = {
        {actAdd, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {actRemove, QKeySequence(Qt::Key_Delete)},
        {actRemoveAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)},
        {actPreview, QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {actSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {actBrowse, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {actConvertAgain, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)},
    };
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        // The actions otherwise sit only in pmInput, which is seldom open. Adding them to the
        // window with WindowShortcut lets their keys work wherever the focus is in the window.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // The buttons change their captions (which would take a button's own shortcut away).
    const std::pair<QPushButton*, QKeySequence> buttons[] = {
        {bbConvert, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {bbPause, QKeySequence(Qt::CTRL | Qt::Key_P)},
    };
    for (const auto& [button, key] : buttons) {
        // The QShortcut belongs to the window. The check skips a button that is hidden or
        // disabled, since click() would still emit clicked for a hidden button.
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
        // The caption cannot carry the key, so the tooltip shows it in the platform's own
        // notation.
        button->setToolTip(key.toString(QKeySequence::NativeText));
    }
}

void TfrmMain::CreateActions() {
    actAdd = CreateAction(this, "actAdd", tr("Add..."));
    actRemove = CreateAction(this, "actRemove", tr("Remove"));
    actRemoveAll = CreateAction(this, "actRemoveAll", tr("RemoveAll"));
    actPreview = CreateAction(this, "actPreview", tr("Preview"));
    actSettings = CreateAction(this, "actSettings", tr("Settings..."));
    actBrowse = CreateAction(this, "actBrowse", tr("Browse..."));
    actConvertAgain = CreateAction(this, "actConvertAgain", tr("Convert Again"));

    // The menu holds the same action objects as the buttons and keys, so enabling or renaming an
    // action shows everywhere at once.
    pmInput = new QMenu(this);
    pmInput->setObjectName(QStringLiteral("pmInput"));
    pmInput->addAction(actAdd);
    pmInput->addSeparator();
    pmInput->addAction(actRemove);
    pmInput->addAction(actRemoveAll);
    pmInput->addAction(actPreview);
    pmInput->addSeparator();
    pmInput->addAction(actSettings);
    pmInput->addSeparator();
    pmInput->addAction(actBrowse);
    pmInput->addSeparator();
    pmInput->addAction(actConvertAgain);
}

void TfrmMain::CreateContactMenu() {
    // The toolbar sits at the top right: 655 + 40 ends at 695 within the 704-pixel width.
    tbMenu = Create<QToolBar>(this, "tbMenu", 655, 3, 40, 24);
    tbMenu->setMovable(false);
    tbMenu->setFloatable(false);
    tbMenu->setIconSize(QSize(16, 16));

    tbContact = new QToolButton(tbMenu);
    tbContact->setObjectName(QStringLiteral("tbContact"));
    tbContact->setAutoRaise(true);
    tbContact->setCursor(Qt::PointingHandCursor);
    tbContact->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    // The window's eventFilter now receives tbContact's events before the button does.
    tbContact->installEventFilter(this);
    // The mouse opens the menu on its press (the filter); Space or Return on the focused
    // button, which the filter lets through, open it too.
    connect(tbContact, &QToolButton::clicked, this, [this] { tbContactMouseDown(Qt::LeftButton); });
    tbContact->setAccessibleName(tr("Contact us"));
    tbContact->setToolTip(tr("Our site, email and news"));
    tbMenu->addWidget(tbContact);

    pmContact = new QMenu(this);
    pmContact->setObjectName(QStringLiteral("pmContact"));
    QAction* pmOurSite = CreateAction(pmContact, "pmOurSite", tr("Our Site"));
    QAction* pmEmail = CreateAction(pmContact, "pmEmail", tr("Email"));
    QAction* pmNews = CreateAction(pmContact, "pmNews", tr("News"));
    pmContact->addActions({pmOurSite, pmEmail, pmNews});
    connect(pmOurSite, &QAction::triggered, this, &TfrmMain::pmOurSiteClick);
    connect(pmEmail, &QAction::triggered, this, &TfrmMain::pmEmailClick);
    connect(pmNews, &QAction::triggered, this, &TfrmMain::pmNewsClick);
}

void TfrmMain::CreateInputList() {
    panInput = Create<QFrame>(this, "panInput", 10, 30, 682, 312);
    // The white comes from autofill with a Window colour in the panel's own palette. panFront
    // covers it exactly at 682 by 312.
    panInput->setAutoFillBackground(true);
    QPalette white = panInput->palette();
    white.setColor(QPalette::Window, Qt::white);
    panInput->setPalette(white);

    panFront = Create<QFrame>(panInput, "panFront", 0, 0, 682, 312);

    // The view is 278 pixels high, which leaves 283 to 308 for the row of buttons below it.
    lvInput = Create<QTableView>(panFront, "lvInput", 0, 0, 682, 278);
    // The list model reads Queue_, which is declared earlier in the class and so outlives
    // ListModel_.
    ListModel_ = std::make_unique<TInputListModel>(Queue_);
    lvInput->setModel(ListModel_.get());
    lvInput->setAccessibleName(tr("Files to convert"));
    // The four widths add up to 675 of the view's 682 pixels.
    const int widths[] = {460, 70, 70, 75};
    for (int column = 0; column < 4; ++column)
        lvInput->setColumnWidth(column, widths[column]);
    lvInput->verticalHeader()->hide();
    lvInput->verticalHeader()->setDefaultSectionSize(20);
    lvInput->horizontalHeader()->setHighlightSections(false);
    lvInput->setShowGrid(true);
    lvInput->setWordWrap(false);
    lvInput->setIconSize(QSize(16, 16));
    lvInput->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvInput->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvInput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection stays visible while another control has the focus.
    QPalette selection = lvInput->palette();
    // The inactive colour group gets the active highlight colours, so an unfocused view draws the
    // selection the same way.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        selection.setColor(QPalette::Inactive, role, selection.color(QPalette::Active, role));
    lvInput->setPalette(selection);
    // CustomContextMenu makes the view emit the request with a point in viewport coordinates. That
    // point is mapped to the screen for popup.
    lvInput->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvInput, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmInput->popup(lvInput->viewport()->mapToGlobal(at)); });

    bbAdd = Create<QPushButton>(panFront, "bbAdd", 0, 283, 120, 25);
    bbRemove = Create<QPushButton>(panFront, "bbRemove", 145, 283, 120, 25);
    bbSettings = Create<QPushButton>(panFront, "bbSettings", 293, 283, 120, 25);
    LinkButton(bbAdd, actAdd);
    LinkButton(bbRemove, actRemove);
    LinkButton(bbSettings, actSettings);
}

void TfrmMain::CreateGettingStarted() {
    // The panel sits one pixel inside panFront and spans 680 by 275. This keeps the view's frame
    // edge visible around it over the 682 by 278 list.
    panBack = Create<QFrame>(panFront, "panBack", 1, 1, 680, 275);
    panBack->setAutoFillBackground(true);
    QPalette grey = panBack->palette();
    // It uses the window's background rather than panInput's white, with mid-grey text.
    grey.setColor(QPalette::Window, palette().color(QPalette::Window));
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    panBack->setPalette(grey);

    QLabel* heading = CreateLabel(panBack, "labGettingStarted", tr(kGettingStarted), 24, 24);
    QFont large = heading->font();
    large.setBold(true);
    // The heading grows by half, integer arithmetic: a 12-pixel font becomes 18.
    large.setPixelSize(large.pixelSize() * 3 / 2);
    heading->setFont(large);
    // The size CreateLabel set came from the smaller font, so the label is sized again.
    heading->adjustSize();
    CreateLabel(panBack, "labStepAdd", tr(kGettingStartedAdd), 48, 72);
    CreateLabel(panBack, "labStepConvert", tr(kGettingStartedConvert), 48, 100);
    // Siblings stack in creation order, so without raise the earlier lvInput would stay on top of
    // the panel.
    panBack->raise();
}

void TfrmMain::CreateOutputGroup() {
    // The group starts 10 pixels below panInput's bottom edge (30 + 312 = 342).
    gbOutput = Create<QGroupBox>(this, "gbOutput", 10, 352, 682, 80);
    gbOutput->setTitle(tr("Select format, presets and output path"));
    cbFormats = Create<QComboBox>(gbOutput, "cbFormats", 10, 20, 108, kLineHeight);
    cbPresets = Create<QComboBox>(gbOutput, "cbPresets", 145, 20, 528, kLineHeight);
    edtOutPath = Create<QLineEdit>(gbOutput, "edtOutPath", 10, 51, 559, kLineHeight);
    // The folder cannot be typed into, so the path changes only through the Browse action.
    edtOutPath->setReadOnly(true);
    edtOutPath->setEnabled(false);
    // The group's caption names all three; each says what it is on its own.
    cbFormats->setAccessibleName(tr("Output format"));
    cbPresets->setAccessibleName(tr("Preset"));
    edtOutPath->setAccessibleName(tr("Output folder"));
    bbBrowse = Create<QPushButton>(gbOutput, "bbBrowse", 584, 50, 90, 23);
    LinkButton(bbBrowse, actBrowse);
}

void TfrmMain::CreateConvertGroup() {
    gbConvert = Create<QGroupBox>(this, "gbConvert", 10, 444, 682, 58);
    gbConvert->setTitle(tr("Convert File"));
    // The bar ends at 569, like edtOutPath. bbConvert and bbBrowse both start at 584.
    pbProgress = Create<QProgressBar>(gbConvert, "pbProgress", 10, 17, 559, 12);
    pbProgress->setTextVisible(false);
    pbProgress->setValue(0);
    pbProgress->setAccessibleName(tr("Conversion progress"));
    // At 500 pixels wide this label reaches under labTimeLeft, which spans 250 to 510.
    labFileName = Create<QLabel>(gbConvert, "labFileName", 10, 34, kFileNameWidth, 17);
    labTimeLeft = Create<QLabel>(gbConvert, "labTimeLeft", 250, 34, 260, 17);
    labTimeLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // labTimeLeft and bbPause start hidden, and the key filter in CreateKeys ignores bbPause while
    // it is hidden.
    labTimeLeft->hide();
    bbPause = Create<QPushButton>(gbConvert, "bbPause", 517, 30, 52, 20);
    bbPause->setText(tr("Pause"));
    bbPause->hide();
    bbConvert = Create<QPushButton>(gbConvert, "bbConvert", 584, 15, 90, 35);
    bbConvert->setText(tr("Convert"));
}

} // namespace cw
