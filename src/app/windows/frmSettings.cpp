#include "windows/frmSettings.h"

#include "widgets/PlayerPanel.h"
#include "UnitConst.h"
#include "widgets/FixedLayout.h"

#include <algorithm>
#include <cstdint>

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>

namespace cw {

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Track and year take only digits, the point and backspace as typed characters; what the
// point leads to is for the change handler to say. Keys without a character (arrows,
// shortcuts such as paste) pass.
class TDigitKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || !text[0].isPrint())
            return false;
        const QChar c = text[0];
        return !((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'));
    }
};

} // namespace

TfrmSettings::TfrmSettings(const rSettingsInput& input, QWidget* parent)
    : QDialog(parent), Input_(input), Naming_(input.Naming) {
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(tr("Settings"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    CreateControls();
    FormCreate();
    FinishFixedLayout(this);

    pcSettings->setCurrentIndex(input.PageIndex);
    cbOpenFolder->setChecked(input.OpenFolder);
    cbMusicPlay->setChecked(input.MusicPlay);
    seConcurrentFiles->setValue(input.ConcurrentFiles);
    const rInputStreamInfo& record = input.Record;
    Title_ = record.Title;
    Artist_ = record.Artist;
    Album_ = record.Album;
    Comment_ = record.Comment;
    Track_ = record.Track;
    Year_ = record.Year;
    // The trim set before stays unless it is changed here.
    TrimStart_ = int32_t(std::clamp<int64_t>(record.TrimStart, 0, INT32_MAX));
    TrimLength_ = std::max(record.TrimLength, 0);
    ShowTrimTimes();
    TrimPanel_->SetFileName(FromStd(record.FileName));
}

TfrmSettings::~TfrmSettings() {
    disconnect(TrimPanel_, nullptr, this, nullptr);
    delete TrimPanel_; // its destructor stops the player
}

void TfrmSettings::FormCreate() {
    FirstTrim_ = true;
    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A page's show handler runs whenever it comes up while the dialog is shown; the page
    // the dialog opens with gets its turn in showEvent.
    connect(pcSettings, &QTabWidget::currentChanged, this, [this] {
        if (isVisible())
            PageShown();
    });
    ConnectOutputNamePage();
    ConnectTrimPage();
    ConnectTagsPage();
}

void TfrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || Shown_)
        return;
    Shown_ = true;
    // After the dialog is up: the Trim page's show handler opens a file and may put up a
    // message.
    QMetaObject::invokeMethod(this, &TfrmSettings::PageShown, Qt::QueuedConnection);
}

void TfrmSettings::PageShown() {
    QWidget* page = pcSettings->currentWidget();
    if (page == tsOutputName)
        tsOutputNameShow();
    else if (page == tsTrim)
        tsTrimShow();
    else if (page == tsTags)
        tsTagsShow();
}

int TfrmSettings::PageIndex() const {
    return pcSettings->currentIndex();
}

bool TfrmSettings::OpenFolder() const {
    return cbOpenFolder->isChecked();
}

bool TfrmSettings::MusicPlay() const {
    return cbMusicPlay->isChecked();
}

int TfrmSettings::ConcurrentFiles() const {
    return seConcurrentFiles->value();
}

bool TfrmSettings::TakeNaming(rNameFormat& naming) const {
    if (labFormat->text().isEmpty())
        return false;
    naming.Prefix = Naming_.Prefix;
    naming.Postfix = Naming_.Postfix;
    naming.NameToken = Naming_.NameToken;
    naming.DateText = Naming_.DateText;
    naming.SeparatorIndex = Naming_.SeparatorIndex;
    naming.Pattern = labFormat->text().toStdString();
    return true;
}

void TfrmSettings::TakeFileSettings(rInputStreamInfo& record) const {
    record.TrimStart = TrimStart_;
    record.TrimLength = TrimLength_;
    record.Title = Title_;
    record.Artist = Artist_;
    record.Album = Album_;
    record.Comment = Comment_;
    record.Track = Track_;
    record.Year = Year_;
}

// The Tags page.

void TfrmSettings::ConnectTagsPage() {
    auto* digits = new TDigitKeyFilter(this);
    edtTrack->installEventFilter(digits);
    edtYear->installEventFilter(digits);
    const std::pair<QLineEdit*, std::string*> texts[] = {
        {edtTitle, &Title_}, {edtArtist, &Artist_}, {edtAlbum, &Album_}, {edtComment, &Comment_}};
    for (const auto& [edit, copy] : texts)
        connect(edit, &QLineEdit::textChanged, this,
                [copy](const QString& text) { *copy = text.toStdString(); });
    connect(edtTrack, &QLineEdit::textChanged, this,
            [this] { IntegerEditChange(edtTrack, Track_); });
    connect(edtYear, &QLineEdit::textChanged, this, [this] { IntegerEditChange(edtYear, Year_); });
}

void TfrmSettings::tsTagsShow() {
    edtTitle->setText(FromStd(Title_));
    edtArtist->setText(FromStd(Artist_));
    edtAlbum->setText(FromStd(Album_));
    edtTrack->setText(QString::number(Track_));
    edtYear->setText(QString::number(Year_));
    edtComment->setText(FromStd(Comment_));
}

// An emptied edit keeps the last value; text that is no whole number is reported and keeps
// it too. The report waits until the edit has finished its change: a message box opened
// while the edit announces it would let the edit announce the same change again.
void TfrmSettings::IntegerEditChange(QLineEdit* edit, int32_t& copy) {
    const QString text = edit->text();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok) {
        copy = value;
        return;
    }
    const QString message = tr("'%1' is not a valid integer value").arg(text);
    QMetaObject::invokeMethod(
        this,
        [this, message] { QMessageBox::critical(this, QString::fromUtf8(kAppTitle), message); },
        Qt::QueuedConnection);
}

} // namespace cw
