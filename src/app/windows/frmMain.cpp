#include "windows/frmMain.h"

#include "list/InputListModel.h"
#include "queue/BatchNotice.h"
#include "queue/CompletionSound.h"

#include "startup/Configuration.h"
#include "UnitConst.h"
#include "UnitFunction.h"
#include "list/FormatTexts.h"
#include "widgets/FixedLayout.h"
#include "windows/frmSettings.h"

#include "job/FormatPresets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

namespace cw {

namespace {

QString DefaultFolder() {
    return QString::fromStdString(
        DefaultOutputFolder(GetSpecialFolder(TSpecialFolder::sfDesktop).toStdString()));
}

} // namespace

TfrmMain::TfrmMain(rMainWindowSetup setup, QWidget* parent)
    : QWidget(parent), Setup_(std::move(setup)) {
    if (Setup_.LibraryFolder.isEmpty())
        Setup_.LibraryFolder = GetAppPath() + QStringLiteral("Dll/");
    CreateControls();
    Notice_ = new TBatchNotice(Setup_.NotificationBus, this);
    FormCreate();
    FinishFixedLayout(this);
}

TfrmMain::~TfrmMain() {
    // Before any control goes: no probe result and no conversion's report may reach the list
    // any more. The conversions stop (their partial outputs removed) and are waited for.
    Probes_.reset();
    Runner_.reset();
    // The list's view goes with the widgets, after the rows it shows.
    lvInput->model()->disconnect(this);
    lvInput->setModel(nullptr);
    ListModel_.reset();
}

std::unique_ptr<QSettings> TfrmMain::OpenSettings() const {
    if (Setup_.SettingsFile.isEmpty())
        return std::make_unique<QSettings>(QString::fromUtf8(kConfigOrganization),
                                           QString::fromUtf8(kConfigApplication));
    return std::make_unique<QSettings>(Setup_.SettingsFile, QSettings::IniFormat);
}

void TfrmMain::FormCreate() {
    setWindowTitle(QString::asprintf(kCaptionFormat, kAppVersion));
    bbAdd->setFocus();

    ConnectConvertQueue();
    ConnectInputList();
    ConnectSavedQueue();

    // The list's row count drives which actions make sense; with no rows only adding does.
    QAbstractItemModel* rows = lvInput->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &TfrmMain::actRemoveUpdate);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TfrmMain::actRemoveUpdate);
    connect(rows, &QAbstractItemModel::modelReset, this, &TfrmMain::actRemoveUpdate);
    connect(actBrowse, &QAction::triggered, this, &TfrmMain::actBrowseExecute);
    connect(actSettings, &QAction::triggered, this, &TfrmMain::actSettingsExecute);

    // The store is left alone when it cannot be opened: the folder stays empty and both
    // options stay off until the user sets them.
    rConfiguration config;
    std::unique_ptr<QSettings> store = OpenSettings();
    if (ReadConfiguration(*store, DefaultFolder(), config)) {
        edtOutPath->setText(config.OutPath);
        OpenFolder_ = config.OpenFolder;
        MusicPlay_ = config.MusicPlay;
        ConcurrentFiles_ = config.ConcurrentFiles;
    }

    NameFormat_ = rNameFormat{};
    NameFormat_.OutputFolder = edtOutPath->text().toStdString();
    NameFormat_.Pattern = NameFormat_.NameToken + NameFormat_.Postfix + NameFormat_.Extension;

    connect(cbFormats, &QComboBox::currentIndexChanged, this, &TfrmMain::cbFormatsClick);
    for (const rOutputFormat& format : OutputFormats())
        cbFormats->addItem(FormatCaption(format));
    cbFormats->setCurrentIndex(0);

    actRemoveUpdate();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || Shown_)
        return;
    Shown_ = true;
    // After the window is up: a failure closes it, which must not happen halfway
    // through showing it.
    QMetaObject::invokeMethod(this, &TfrmMain::FormShow, Qt::QueuedConnection);
}

void TfrmMain::FormShow() {
    if (Ravelin.LoadLibraries(Setup_.LibraryFolder.toStdString())) {
        LoadSoundLibrary(); // without it the window converts in silence
        OfferSavedQueue();  // before any file of this start is listed
        if (!Setup_.StartUrls.isEmpty())
            AddDroppedUrls(Setup_.StartUrls); // probing needs the libraries just loaded
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle),
                    QString::fromStdString(Ravelin.LastErrMsg()), QMessageBox::Ok, this);
    box.exec();
    close();
}

void TfrmMain::FormClose() {
    std::unique_ptr<QSettings> store = OpenSettings();
    WriteConfiguration(*store, {edtOutPath->text(), OpenFolder_, MusicPlay_, ConcurrentFiles_});
}

// Files still being read hold nothing up: their rows can be removed (which stops their
// reading), and Convert converts what is read and takes the others up as they come.
void TfrmMain::actRemoveUpdate() {
    const bool rows = Queue_.Count() > 0;
    actRemove->setEnabled(rows);
    actRemoveAll->setEnabled(rows);
    actPreview->setEnabled(rows);
    actSettings->setEnabled(rows);
    actConvertAgain->setEnabled(rows);
    actBrowse->setEnabled(rows);
    cbFormats->setEnabled(rows);
    cbPresets->setEnabled(rows);
    if (!Converting())
        bbConvert->setEnabled(rows);
}

void TfrmMain::actBrowseExecute() {
    QString folder;
    if (!BrowseForFolder(this, tr(kSelectOutputFolder), QString(), folder))
        return;
    edtOutPath->clear();
    if (IsCdRomFolder(folder))
        QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle), tr(kCdRomRefused),
                    QMessageBox::Ok, this)
            .exec();
    else
        edtOutPath->setText(folder);
    NameFormat_.OutputFolder = edtOutPath->text().toStdString();
}

// The dialog works on copies of the options, the naming and the chosen file's record; OK
// hands them back (the naming only when its page was shown), Cancel keeps everything but the
// page it closed on.
void TfrmMain::actSettingsExecute() {
    const int row = ChosenRow();
    // A file still being read has no settings yet: reading it fills in its tags.
    if (row < 0 || Queue_.At(row).Status == TFileStatus::fsReading)
        return;
    const uint64_t id = Queue_.At(row).Id;
    rInputStreamInfo record = Queue_.At(row).Record;
    TfrmSettings frmSettings({SettingsPage_, OpenFolder_, MusicPlay_, NameFormat_, record,
                              Setup_.LibraryFolder, ConcurrentFiles_, Queue_.At(row).DurationUs},
                             this);
    const bool ok = frmSettings.exec() == QDialog::Accepted;
    SettingsPage_ = frmSettings.PageIndex();
    if (!ok)
        return;
    OpenFolder_ = frmSettings.OpenFolder();
    MusicPlay_ = frmSettings.MusicPlay();
    ConcurrentFiles_ = frmSettings.ConcurrentFiles();
    frmSettings.TakeNaming(NameFormat_);
    frmSettings.TakeFileSettings(record);
    // The row may have gone while the dialog was up (its file turned out unreadable).
    Queue_.Change(id, [&record](rQueueRow& changed) { changed.Record = record; });
    ScheduleQueueSave(); // the naming may have changed too
}

// Only a batch long enough for the user to have turned to something else is announced, and
// only while the window is not the one looked at.
void TfrmMain::NoticeBatchEnd(const rRunSummary& summary) {
    if (BatchClock_.elapsed() < Setup_.NoticeAfterMs || isActiveWindow() || EndSignal_ != 0)
        return;
    Notice_->Show(tr("Conversion finished"),
                  BatchNoticeText(summary.Converted, summary.Warned, summary.Failed),
                  [this] { OpenOutputFolder(); });
}

void TfrmMain::cbFormatsClick() {
    const auto formats = OutputFormats();
    const int index = cbFormats->currentIndex();
    if (index < 0 || static_cast<size_t>(index) >= formats.size())
        return;
    const rOutputFormat& format = formats[static_cast<size_t>(index)];
    cbPresets->clear();
    for (const rPreset& preset : format.Presets)
        cbPresets->addItem(PresetCaption(preset));
    cbPresets->setCurrentIndex(format.DefaultPreset);

    NameFormat_.Extension = FormatExtension(format.Text);
    NameFormat_.Pattern = ReplaceExtension(NameFormat_.Pattern, NameFormat_.Extension);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tbContact && event->type() == QEvent::MouseButtonPress) {
        tbContactMouseDown(static_cast<QMouseEvent*>(event)->button());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::tbContactMouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton)
        return;
    pmContact->popup(tbContact->mapToGlobal(QPoint(0, tbContact->height())));
}

void TfrmMain::pmOurSiteClick() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(kWebSite).toLower()));
}

void TfrmMain::pmNewsClick() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(kNewsPage).toLower()));
}

void TfrmMain::pmEmailClick() {
    // Put together unescaped, as mail programs expect to read it; the tolerant parser
    // escapes the blanks of the caption and the body.
    QString address = QStringLiteral("Mailto:") + QString::fromUtf8(kSupportEmail) +
                      QStringLiteral("?subject=") + windowTitle() + QStringLiteral("&Body=") +
                      QString::fromUtf8(kMailBody);
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace cw
