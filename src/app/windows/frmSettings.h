#pragma once

#include "job/JobBuilder.h"
#include "job/OutputNaming.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

class QCheckBox;
class QSpinBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// The settings dialog: the completion options, the output name pattern, and the trim range
// and tags of one file. It works on copies; the opener takes them back when it closes with
// OK.
namespace cw {

class TPlayerPanel;

// What the dialog starts from.
struct rSettingsInput {
    int PageIndex = 0;
    bool OpenFolder = false;
    bool MusicPlay = false;
    rNameFormat Naming;      // the main window's
    rInputStreamInfo Record; // the selected file's
    QString LibraryFolder;   // the player's libraries, when not yet loaded
    int ConcurrentFiles = 1; // files the queue converts at the same time
    int64_t DurationUs = -1; // the file's length as read; -1 when unknown
};

class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    TfrmSettings(const rSettingsInput& input, QWidget* parent);
    // Stops the Trim page's player while the dialog is still whole: its last position report
    // would otherwise reach a dialog whose members are gone.
    ~TfrmSettings() override;

    // What the user chose; read after the dialog has closed with OK.
    int PageIndex() const;
    bool OpenFolder() const;
    bool MusicPlay() const;
    int ConcurrentFiles() const;
    // Hands the naming copy and the pattern over to naming when the Output Name page was
    // shown (the pattern is then not empty); answers whether it did. The extension and the
    // output folder stay naming's own.
    bool TakeNaming(rNameFormat& naming) const;
    // Puts the trim range (the record's own unless Set Start, Set End or the time fields
    // changed it) and the tags into record.
    void TakeFileSettings(rInputStreamInfo& record) const;

    int32_t TrimStart() const { return TrimStart_; }
    int32_t TrimLength() const { return TrimLength_; }
    TPlayerPanel* TrimPanel() const { return TrimPanel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // frmSettingsLayout.cpp
    void CreateControls();
    void CreateOptionsPage();
    void CreateOutputNamePage();
    void CreateTrimPage();
    void CreateTagsPage();
    void CreateFileLabel();
    void FormCreate();
    // Runs the show handler of the page now shown.
    void PageShown();

    // SettingsNamePage.cpp
    void ConnectOutputNamePage();
    void tsOutputNameShow();
    void LoadNameControls();
    QString BuildNamePattern();
    void NameControlChange();

    // SettingsTrimPage.cpp
    void ConnectTrimPage();
    void tsTrimShow();
    void bbSetStartClick();
    void bbSetEndClick();
    bool CheckTrimRange(int32_t total, int32_t& s, int32_t& e);
    void TrimPositioned(int64_t APTS);
    void TimerTimer();

    // The time fields: they show the range, and a time typed into one of them sets it.
    void ConnectTrimTimes();
    void ShowTrimTimes();
    void TrimTimeTyped(QLineEdit* edit);
    bool TypedTrimRange(QLineEdit* edit, int64_t typed, int64_t& start, int64_t& end) const;
    void ShowTrimMarks();
    int64_t FileLengthMs() const; // -1 while unknown
    int64_t TrimEndMs() const;    // -1 when the range runs to an end not known yet

    // The Tags page (frmSettings.cpp)
    void ConnectTagsPage();
    void tsTagsShow();
    void IntegerEditChange(QLineEdit* edit, int32_t& copy);

    const rSettingsInput Input_;
    rNameFormat Naming_;       // the naming copy
    bool PageReady_ = false;   // the Output Name controls hold the naming copy
    bool FirstTrim_ = true;    // the Trim page has not been shown yet
    int32_t TrimStart_ = 0;    // milliseconds
    int32_t TrimLength_ = 0;   // milliseconds; 0: to the end of the file
    int64_t LastPosition_ = 0; // microseconds, as the player last reported it
    std::string Title_, Artist_, Album_, Comment_;
    int32_t Track_ = 0, Year_ = 0;
    bool Shown_ = false;

    QTabWidget* pcSettings = nullptr;
    QWidget* tsOptions = nullptr;
    QWidget* tsOutputName = nullptr;
    QWidget* tsTrim = nullptr;
    QWidget* tsTags = nullptr;
    QCheckBox* cbOpenFolder = nullptr;
    QCheckBox* cbMusicPlay = nullptr;
    QSpinBox* seConcurrentFiles = nullptr;
    QLineEdit* edtNameprefix = nullptr;
    QLineEdit* edtNamepostfix = nullptr;
    QCheckBox* ckOriginalName = nullptr;
    QCheckBox* ckDate = nullptr;
    QComboBox* cbChar = nullptr;
    QLabel* labFormat = nullptr;
    TPlayerPanel* TrimPanel_ = nullptr;
    QPushButton* bbSetStart = nullptr;
    QPushButton* bbSetEnd = nullptr;
    QLineEdit* edtTrimStart = nullptr;
    QLineEdit* edtTrimEnd = nullptr;
    QLineEdit* edtTrimLength = nullptr;
    QTimer* Timer = nullptr;
    QLineEdit* edtTitle = nullptr;
    QLineEdit* edtArtist = nullptr;
    QLineEdit* edtAlbum = nullptr;
    QLineEdit* edtTrack = nullptr;
    QLineEdit* edtYear = nullptr;
    QLineEdit* edtComment = nullptr;
    QLabel* labFileName = nullptr; // the file whose trim and tags the dialog edits
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

} // namespace cw
