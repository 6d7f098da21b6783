#pragma once

#include "converter/Ravelin.h"
#include "job/OutputNaming.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSettings;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace cw {

// Where the main window keeps its settings and finds its libraries. The defaults are the
// user's store and the program's Dll folder; tests point both elsewhere.
struct rMainWindowSetup {
    QString SettingsFile;  // an INI file; empty: the user's store of the application
    QString LibraryFolder; // with a trailing '/'; empty: GetAppPath() + "Dll/"
};

// The main window: the input list, the format, preset and output folder choice, and the
// conversion controls. Controls carry their names as object names.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(rMainWindowSetup setup = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    const rNameFormat& NameFormat() const { return NameFormat_; }
    bool OpenFolder() const { return OpenFolder_; }
    bool MusicPlay() const { return MusicPlay_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // frmMainLayout.cpp: creates every control at its place.
    void CreateControls();
    void CreateActions();
    void CreateGettingStarted();
    void CreateInputList();
    void CreateOutputGroup();
    void CreateConvertGroup();
    void CreateContactMenu();

    void FormCreate();
    void FormShow();
    void FormClose();
    std::unique_ptr<QSettings> OpenSettings() const;

    void actRemoveUpdate();
    void actBrowseExecute();
    void cbFormatsClick();
    void tbContactMouseDown(Qt::MouseButton button);
    void pmOurSiteClick();
    void pmEmailClick();
    void pmNewsClick();

    rMainWindowSetup Setup_;
    TRavelin Ravelin;
    rNameFormat NameFormat_;
    bool OpenFolder_ = false;
    bool MusicPlay_ = false;
    bool Shown_ = false; // the libraries are loaded on the first show only

    // Controls, owned by their Qt parents.
    QToolBar* tbMenu = nullptr;
    QToolButton* tbContact = nullptr;
    QMenu* pmContact = nullptr;
    QFrame* panInput = nullptr;
    QFrame* panFront = nullptr;
    QTableWidget* lvInput = nullptr;
    QFrame* panBack = nullptr;
    QPushButton* bbAdd = nullptr;
    QPushButton* bbRemove = nullptr;
    QPushButton* bbSettings = nullptr;
    QGroupBox* gbOutput = nullptr;
    QComboBox* cbFormats = nullptr;
    QComboBox* cbPresets = nullptr;
    QLineEdit* edtOutPath = nullptr;
    QPushButton* bbBrowse = nullptr;
    QGroupBox* gbConvert = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* labFileName = nullptr;
    QPushButton* bbPause = nullptr;
    QPushButton* bbConvert = nullptr;

    QAction* actAdd = nullptr;
    QAction* actRemove = nullptr;
    QAction* actRemoveAll = nullptr;
    QAction* actPreview = nullptr;
    QAction* actSettings = nullptr;
    QAction* actBrowse = nullptr;
    QMenu* pmInput = nullptr;
};

} // namespace cw
