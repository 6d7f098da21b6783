// The settings dialog's controls: four pages at fixed places and the OK and Cancel buttons.
#include "windows/frmSettings.h"

#include "startup/Configuration.h"

#include "widgets/PlayerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace cw {

namespace {

template <typename T> T* Create(QWidget* parent, const char* name, QRect at) {
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(at);
    return control;
}

QWidget* CreatePage(QTabWidget* pages, const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

QGroupBox* CreateGroup(QWidget* page, const char* name, const char* title, int height) {
    auto* group = Create<QGroupBox>(page, name, {8, 8, 362, height});
    group->setTitle(QString::fromUtf8(title));
    return group;
}

QCheckBox* CreateCheckBox(QWidget* parent, const char* name, const char* caption, QRect at) {
    auto* box = Create<QCheckBox>(parent, name, at);
    box->setText(QString::fromUtf8(caption));
    return box;
}

// A caption at the left of a row and its edit field.
QLineEdit* CreateEditRow(QWidget* parent, const char* name, const char* caption, int top) {
    auto* label = Create<QLabel>(parent, "", {12, top + 3, 104, 17});
    label->setText(QString::fromUtf8(caption));
    return Create<QLineEdit>(parent, name, {120, top, 228, 23});
}

constexpr int kRowStep = 32;

} // namespace

void TfrmSettings::CreateControls() {
    setFixedSize(400, 472);
    pcSettings = Create<QTabWidget>(this, "pcSettings", {8, 8, 384, 422});
    CreateOptionsPage();
    CreateOutputNamePage();
    CreateTrimPage();
    CreateTagsPage();
    CreateFileLabel();

    bbOK = Create<QPushButton>(this, "bbOK", {228, 438, 78, 25});
    bbOK->setText(QStringLiteral("OK"));
    bbOK->setDefault(true);
    bbCancel = Create<QPushButton>(this, "bbCancel", {314, 438, 78, 25});
    bbCancel->setText(QStringLiteral("Cancel"));
}

void TfrmSettings::CreateOptionsPage() {
    tsOptions = CreatePage(pcSettings, "tsOptions", "Options");
    QGroupBox* group = CreateGroup(tsOptions, "gbOptions", "Set the Options", 122);
    cbOpenFolder =
        CreateCheckBox(group, "cbOpenFolder", "Open the output file folder after the conversion.",
                       {12, 26, 342, 20});
    cbMusicPlay =
        CreateCheckBox(group, "cbMusicPlay", "Turn on the warning note after one conversion done.",
                       {12, 56, 342, 20});
    // "Convert up to [N] files at the same time"
    Create<QLabel>(group, "", {12, 89, 84, 17})->setText(QStringLiteral("Convert up to"));
    seConcurrentFiles = Create<QSpinBox>(group, "seConcurrentFiles", {98, 86, 48, 23});
    seConcurrentFiles->setRange(1, MaxConcurrentFiles());
    Create<QLabel>(group, "", {152, 89, 200, 17})
        ->setText(QStringLiteral("files at the same time"));
}

void TfrmSettings::CreateOutputNamePage() {
    tsOutputName = CreatePage(pcSettings, "tsOutputName", "Output Name");
    QGroupBox* group = CreateGroup(tsOutputName, "gbOutputName", "Set the Output Name format", 240);
    edtNameprefix = CreateEditRow(group, "edtNameprefix", "Name prefix:", 24);
    edtNamepostfix = CreateEditRow(group, "edtNamepostfix", "Name postfix:", 24 + kRowStep);
    ckOriginalName = CreateCheckBox(group, "ckOriginalName", "Include original file name",
                                    {12, 24 + 2 * kRowStep, 300, 20});
    ckDate = CreateCheckBox(group, "ckDate", "Include the date", {12, 24 + 3 * kRowStep, 300, 20});
    auto* charLabel = Create<QLabel>(group, "", {12, 27 + 4 * kRowStep, 104, 17});
    charLabel->setText(QStringLiteral("Separating char:"));
    cbChar = Create<QComboBox>(group, "cbChar", {120, 24 + 4 * kRowStep, 130, 23});
    for (const rSeparator& separator : Separators())
        cbChar->addItem(QString::fromUtf8(separator.ItemText.data(),
                                          static_cast<qsizetype>(separator.ItemText.size())));
    labFormat = Create<QLabel>(group, "labFormat", {12, 30 + 5 * kRowStep, 338, 20});
    QFont bold = labFormat->font();
    bold.setBold(true);
    labFormat->setFont(bold);
}

void TfrmSettings::CreateTrimPage() {
    tsTrim = CreatePage(pcSettings, "tsTrim", "Trim");
    TrimPanel_ = new TPlayerPanel(TPanelKind::pkTrim, Input_.LibraryFolder, tsTrim);
    TrimPanel_->setObjectName(QStringLiteral("panTrimPlayer"));
    TrimPanel_->move(20, 4);
    bbSetStart = Create<QPushButton>(tsTrim, "bbSetStart", {20, 326, 90, 25});
    bbSetStart->setText(QStringLiteral("Set Start"));
    bbSetStart->setEnabled(false); // until the page is first shown
    bbSetEnd = Create<QPushButton>(tsTrim, "bbSetEnd", {118, 326, 90, 25});
    bbSetEnd->setText(QStringLiteral("Set End"));
    // Under each button the time it sets, and the length beside them.
    edtTrimStart = Create<QLineEdit>(tsTrim, "edtTrimStart", {20, 358, 90, 23});
    edtTrimEnd = Create<QLineEdit>(tsTrim, "edtTrimEnd", {118, 358, 90, 23});
    Create<QLabel>(tsTrim, "", {224, 361, 44, 17})->setText(QStringLiteral("Length:"));
    edtTrimLength = Create<QLineEdit>(tsTrim, "edtTrimLength", {270, 358, 90, 23});
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
}

// Beside OK and Cancel, so that it shows on every page.
void TfrmSettings::CreateFileLabel() {
    labFileName = Create<QLabel>(this, "labFileName", {10, 442, 210, 17});
    const QString path = QString::fromStdString(Input_.Record.FileName);
    const QString text = QStringLiteral("File: ") + QFileInfo(path).fileName();
    labFileName->setText(labFileName->fontMetrics().elidedText(text, Qt::ElideMiddle, 210));
    labFileName->setToolTip(path);
}

void TfrmSettings::CreateTagsPage() {
    tsTags = CreatePage(pcSettings, "tsTags", "Tags");
    QGroupBox* group = CreateGroup(tsTags, "gbTags", "Set the Tags", 220);
    edtTitle = CreateEditRow(group, "edtTitle", "Title:", 24);
    edtArtist = CreateEditRow(group, "edtArtist", "Artist:", 24 + kRowStep);
    edtAlbum = CreateEditRow(group, "edtAlbum", "Album:", 24 + 2 * kRowStep);
    edtTrack = CreateEditRow(group, "edtTrack", "Track #:", 24 + 3 * kRowStep);
    edtYear = CreateEditRow(group, "edtYear", "Year:", 24 + 4 * kRowStep);
    edtComment = CreateEditRow(group, "edtComment", "Comment:", 24 + 5 * kRowStep);
}

} // namespace cw
