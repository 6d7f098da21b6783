// The settings dialog's controls: four pages at fixed places and the OK and Cancel buttons.
#include "windows/frmSettings.h"

#include "startup/Configuration.h"

#include "widgets/FixedLayout.h"
#include "widgets/PlayerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace cw {

namespace {

// Makes a child of parent with the object name given and places it at a fixed rectangle; being a
// child, it is deleted with its parent.
template <typename T> T* Create(QWidget* parent, const char* name, QRect at) {
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(at);
    return control;
}

// Tabs take their index in the order CreateControls calls the page builders (Options 0, Output
// Name 1, Trim 2, Tags 3), which is what PageIndex and rSettingsInput::PageIndex count in.
QWidget* CreatePage(QTabWidget* pages, const char* name, const QString& caption) {
    auto* page = new QWidget(pages); // made with its parent, so it takes the dialog's font
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, caption);
    return page;
}

// Every group sits at the page's top left and is 362 wide; only the height differs per page.
QGroupBox* CreateGroup(QWidget* page, const char* name, const QString& title, int height) {
    auto* group = Create<QGroupBox>(page, name, {8, 8, 362, height});
    group->setTitle(title);
    return group;
}

QCheckBox* CreateCheckBox(QWidget* parent, const char* name, const QString& caption, QRect at) {
    auto* box = Create<QCheckBox>(parent, name, at);
    box->setText(caption);
    return box;
}

// A caption at the left of a row and its edit field.
QLineEdit* CreateEditRow(QWidget* parent, const char* name, const QString& caption, int top) {
    // The caption is 17 high and 3 lower than the 23 high edit, so its text lines up with the
    // edit's; it needs no object name.
    auto* label = Create<QLabel>(parent, "", {12, top + 3, 104, 17});
    label->setText(caption);
    auto* edit = Create<QLineEdit>(parent, name, {120, top, 228, 23});
    label->setBuddy(edit); // which names the field for a screen reader
    return edit;
}

// Rows are 32 apart from a first top of 24. For example, the sixth Tags row (Comment) starts at 24
// + 5 * 32 = 184 and ends at 207, inside its 220 high group.
constexpr int kRowStep = 32;

// The separators' items, shown in the user's language.
[[maybe_unused]] constexpr const char* kSeparatorItems[] = {
    QT_TRANSLATE_NOOP("cw::TfrmSettings", "_ (underline)"),
    QT_TRANSLATE_NOOP("cw::TfrmSettings", ". (dot)"),
    QT_TRANSLATE_NOOP("cw::TfrmSettings", ", (comma)"),
    QT_TRANSLATE_NOOP("cw::TfrmSettings", "- (dash)"),
    QT_TRANSLATE_NOOP("cw::TfrmSettings", "  (space)"),
};

} // namespace

// The dialog cannot be resized: 400 x 472, with the 422 high tab widget ending at 430 so OK and
// Cancel fit below it at 438.
void TfrmSettings::CreateControls() {
    UseFixedLayoutLook(this);
    setFixedSize(400, 472);
    pcSettings = Create<QTabWidget>(this, "pcSettings", {8, 8, 384, 422});
    pcSettings->setAccessibleName(tr("Settings pages"));
    // The tab bar gets the same name, so a screen reader names it whether the tab widget or its
    // bar has the focus.
    pcSettings->tabBar()->setAccessibleName(pcSettings->accessibleName());
    CreateOptionsPage();
    CreateOutputNamePage();
    CreateTrimPage();
    CreateTagsPage();
    CreateFileLabel();

    bbOK = Create<QPushButton>(this, "bbOK", {228, 438, 78, 25});
    bbOK->setText(tr("OK"));
    // Enter anywhere in the dialog presses OK.
    bbOK->setDefault(true);
    bbCancel = Create<QPushButton>(this, "bbCancel", {314, 438, 78, 25});
    bbCancel->setText(tr("Cancel"));
}

void TfrmSettings::CreateOptionsPage() {
    tsOptions = CreatePage(pcSettings, "tsOptions", tr("Options"));
    QGroupBox* group = CreateGroup(tsOptions, "gbOptions", tr("Set the Options"), 122);
    cbOpenFolder =
        CreateCheckBox(group, "cbOpenFolder",
                       tr("Open the output file folder after the conversion."), {12, 26, 342, 20});
    cbMusicPlay = CreateCheckBox(group, "cbMusicPlay",
                                 tr("Turn on the warning note after one conversion done."),
                                 {12, 56, 342, 20});
    // "Convert up to [N] files at the same time"
    auto* upTo = Create<QLabel>(group, "", {12, 89, 84, 17});
    upTo->setText(tr("Convert up to"));
    seConcurrentFiles = Create<QSpinBox>(group, "seConcurrentFiles", {98, 86, 48, 23});
    upTo->setBuddy(seConcurrentFiles);
    seConcurrentFiles->setAccessibleName(tr("Files converted at the same time"));
    // The range is set here, before the constructor sets the input's value, so that value is kept
    // within 1 and the configured maximum.
    seConcurrentFiles->setRange(1, MaxConcurrentFiles());
    Create<QLabel>(group, "", {152, 89, 200, 17})->setText(tr("files at the same time"));
}

void TfrmSettings::CreateOutputNamePage() {
    tsOutputName = CreatePage(pcSettings, "tsOutputName", tr("Output Name"));
    QGroupBox* group =
        CreateGroup(tsOutputName, "gbOutputName", tr("Set the Output Name format"), 240);
    edtNameprefix = CreateEditRow(group, "edtNameprefix", tr("Name prefix:"), 24);
    edtNamepostfix = CreateEditRow(group, "edtNamepostfix", tr("Name postfix:"), 24 + kRowStep);
    ckOriginalName = CreateCheckBox(group, "ckOriginalName", tr("Include original file name"),
                                    {12, 24 + 2 * kRowStep, 300, 20});
    ckDate =
        CreateCheckBox(group, "ckDate", tr("Include the date"), {12, 24 + 3 * kRowStep, 300, 20});
    auto* charLabel = Create<QLabel>(group, "", {12, 27 + 4 * kRowStep, 104, 17});
    charLabel->setText(tr("Separating char:"));
    cbChar = Create<QComboBox>(group, "cbChar", {120, 24 + 4 * kRowStep, 130, 23});
    charLabel->setBuddy(cbChar);
    // Items are added in Separators() order, and each caption is translated when the dialog is
    // built.
    for (const rSeparator& separator : Separators())
        cbChar->addItem(tr(std::string(separator.ItemText).c_str()));
    // labFormat starts empty and stays so until the Output Name page fills it; TakeNaming reads an
    // empty label as a page never shown and leaves the naming alone.
    labFormat = Create<QLabel>(group, "labFormat", {12, 30 + 5 * kRowStep, 338, 20});
    QFont bold = labFormat->font();
    bold.setBold(true);
    labFormat->setFont(bold);
}

void TfrmSettings::CreateTrimPage() {
    tsTrim = CreatePage(pcSettings, "tsTrim", tr("Trim"));
    // Input_ is already set by the constructor's initializer list, so the library folder is known
    // here. The destructor deletes this panel itself rather than leaving it to its parent page.
    TrimPanel_ = new TPlayerPanel(TPanelKind::pkTrim, Input_.LibraryFolder, tsTrim);
    TrimPanel_->setObjectName(QStringLiteral("panTrimPlayer"));
    TrimPanel_->move(20, 4);
    bbSetStart = Create<QPushButton>(tsTrim, "bbSetStart", {20, 326, 90, 25});
    bbSetStart->setText(tr("Set Start"));
    bbSetStart->setEnabled(false); // until the page is first shown
    bbSetEnd = Create<QPushButton>(tsTrim, "bbSetEnd", {118, 326, 90, 25});
    bbSetEnd->setText(tr("Set End"));
    // Under each button the time it sets, and the length beside them.
    edtTrimStart = Create<QLineEdit>(tsTrim, "edtTrimStart", {20, 358, 90, 23});
    edtTrimEnd = Create<QLineEdit>(tsTrim, "edtTrimEnd", {118, 358, 90, 23});
    Create<QLabel>(tsTrim, "", {224, 361, 44, 17})->setText(tr("Length:"));
    edtTrimLength = Create<QLineEdit>(tsTrim, "edtTrimLength", {270, 358, 90, 23});
    // The timer is not started here; it only gets a one-second interval.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
}

// Beside OK and Cancel, so that it shows on every page.
void TfrmSettings::CreateFileLabel() {
    // It is 210 wide and ends before OK at 228.
    labFileName = Create<QLabel>(this, "labFileName", {10, 442, 210, 17});
    const QString path = QString::fromStdString(Input_.Record.FileName);
    const QString text = tr("File: %1").arg(QFileInfo(path).fileName());
    // Middle elision keeps both the start of the name and its extension visible within those 210
    // pixels; the tooltip holds the full path.
    labFileName->setText(labFileName->fontMetrics().elidedText(text, Qt::ElideMiddle, 210));
    labFileName->setToolTip(path);
}

// Six rows at kRowStep, Track and Year among them, whose key filter and number checks are set up
// in ConnectTagsPage.
void TfrmSettings::CreateTagsPage() {
    tsTags = CreatePage(pcSettings, "tsTags", tr("Tags"));
    QGroupBox* group = CreateGroup(tsTags, "gbTags", tr("Set the Tags"), 220);
    edtTitle = CreateEditRow(group, "edtTitle", tr("Title:"), 24);
    edtArtist = CreateEditRow(group, "edtArtist", tr("Artist:"), 24 + kRowStep);
    edtAlbum = CreateEditRow(group, "edtAlbum", tr("Album:"), 24 + 2 * kRowStep);
    edtTrack = CreateEditRow(group, "edtTrack", tr("Track #:"), 24 + 3 * kRowStep);
    edtYear = CreateEditRow(group, "edtYear", tr("Year:"), 24 + 4 * kRowStep);
    edtComment = CreateEditRow(group, "edtComment", tr("Comment:"), 24 + 5 * kRowStep);
}

} // namespace cw
