/*
 * Tests the main window TfrmMain, built from an rMainWindowSetup whose settings file path points
 * into a fresh temporary directory for each test. What the window reads at start and writes on
 * close can therefore be prepared and checked as plain text through WriteSettings and
 * SavedSettings. Controls and actions are looked up by object name through Find, which records a
 * failure naming anything absent. Modal dialogs are answered by TModalAnswer, whose timer keeps
 * firing inside the dialog's own event loop. Tests that show the window load media libraries for
 * the rest of the process, so their place in the file matters.
 */
#include "windows/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "UrlCatcher.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace cw {

// Receives what the window hands to the desktop instead of starting a browser.
namespace {

// Answers the next modal dialog of type T with answer once it is up; stops looking when
// it goes out of scope.
template <typename T> class TModalAnswer {
public:
    // The timer is armed here, so the object must exist before the call that opens the dialog;
    // that call blocks in the dialog's event loop until a tick answers it.
    explicit TModalAnswer(std::function<void(T*)> answer) {
        QObject::connect(&Poll, &QTimer::timeout, [this, answer] {
            // With no modal widget up, activeModalWidget gives null and qobject_cast gives null
            // too, so the tick does nothing and polling goes on.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopping before calling answer makes the answer run at most once, even if the
                // dialog stays up over several ticks.
                Poll.stop();
                Answered = true;
                answer(dialog);
            }
        });
        // Polls every 10 ms, but ticks only arrive while some event loop is spinning.
        Poll.start(10);
    }
    // Tests read this to prove that no dialog came up at all.
    bool Answered = false;

private:
    QTimer Poll;
};

class MainWindow : public testing::Test {
protected:
    // Only the path is set, and no file is created, so a test that writes nothing sees a first
    // run.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Setup.SettingsFile = Dir.filePath(QStringLiteral("Clipwright.conf"));
    }

    // WriteOnly truncates any old content; the QFile destructor closes the file, so the text is on
    // disk before a window is built afterwards.
    void WriteSettings(const char* text) {
        QFile file(Setup.SettingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Gives an empty array when nothing was saved or the path cannot be opened as a file.
    QByteArray SavedSettings() const {
        QFile file(Setup.SettingsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // EXPECT rather than ASSERT, so the test goes on after a missing name and gets null back.
    template <typename T> static T* Find(const TfrmMain& frm, const char* name) {
        T* found = frm.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTemporaryDir Dir;
    rMainWindowSetup Setup;
};

TEST_F(MainWindow, CaptionSizeAndFocus) {
    TfrmMain frm(Setup);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Clipwright 3.1"));
    EXPECT_EQ(frm.size(), QSize(704, 513));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(frm.minimumSize(), frm.maximumSize());
    EXPECT_EQ(frm.focusWidget(), Find<QPushButton>(frm, "bbAdd"));
}

TEST_F(MainWindow, ControlsAtTheirPlaces) {
    struct Case {
        const char* Name;
        QRect Geometry; // a height of 0: left to the style
        const char* Caption;
    } cases[] = {
        {"panInput", {10, 30, 682, 312}, nullptr},
        {"lvInput", {0, 0, 682, 278}, nullptr},
        {"panBack", {1, 1, 680, 275}, nullptr},
        {"bbAdd", {0, 283, 120, 25}, "Add..."},
        {"bbRemove", {145, 283, 120, 25}, "Remove"},
        {"bbSettings", {293, 283, 120, 25}, "Settings..."},
        {"gbOutput", {10, 352, 682, 80}, "Select format, presets and output path"},
        {"cbFormats", {10, 20, 108, 0}, nullptr},
        {"cbPresets", {145, 20, 528, 0}, nullptr},
        {"edtOutPath", {10, 51, 559, 0}, nullptr},
        {"bbBrowse", {584, 50, 90, 23}, "Browse..."},
        {"gbConvert", {10, 444, 682, 58}, "Convert File"},
        {"pbProgress", {10, 17, 559, 12}, nullptr},
        {"bbPause", {517, 30, 52, 20}, "Pause"},
        {"bbConvert", {584, 15, 90, 35}, "Convert"},
    };
    TfrmMain frm(Setup);
    for (const Case& c : cases) {
        QWidget* control = Find<QWidget>(frm, c.Name);
        if (!control)
            continue;
        // geometry() is relative to the parent, which is why lvInput and the buttons count from 0
        // inside panInput.
        QRect at = control->geometry();
        // For a case like cbFormats {10, 20, 108, 0}, only x, y and width are compared, because
        // the actual height is zeroed as well.
        if (c.Geometry.height() == 0)
            at.setHeight(0);
        EXPECT_EQ(at, c.Geometry) << c.Name;
        // Captions are checked only on push buttons and group boxes; a caption given for any other
        // kind of control is ignored.
        if (auto* button = qobject_cast<QPushButton*>(control); button && c.Caption) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.Caption)) << c.Name;
        }
        if (auto* group = qobject_cast<QGroupBox*>(control); group && c.Caption) {
            EXPECT_EQ(group->title(), QString::fromUtf8(c.Caption)) << c.Name;
        }
    }
    EXPECT_EQ(Find<QWidget>(frm, "labFileName")->pos(), QPoint(10, 34));
    EXPECT_EQ(Find<QWidget>(frm, "tbMenu")->pos(), QPoint(655, 3));
    EXPECT_TRUE(Find<QWidget>(frm, "bbPause")->isHidden());
    auto* edtOutPath = Find<QLineEdit>(frm, "edtOutPath");
    EXPECT_TRUE(edtOutPath->isReadOnly());
    EXPECT_FALSE(edtOutPath->isEnabled());
}

TEST_F(MainWindow, InputListColumnsAndGettingStarted) {
    TfrmMain frm(Setup);
    auto* lvInput = Find<QTableView>(frm, "lvInput");
    const QAbstractItemModel* columns = lvInput->model();
    const char* captions[] = {"Input File", "Total Time", "File Size", "Progress"};
    const int widths[] = {460, 70, 70, 75};
    ASSERT_EQ(columns->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(columns->headerData(column, Qt::Horizontal).toString(), captions[column]);
        EXPECT_EQ(lvInput->columnWidth(column), widths[column]);
    }
    // The alignment comes back as an int of flags, so the bit test passes even when a vertical
    // flag is combined with AlignRight.
    EXPECT_TRUE(columns->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                Qt::AlignRight);
    EXPECT_EQ(lvInput->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(lvInput->selectionBehavior(), QAbstractItemView::SelectRows);

    auto* panBack = Find<QWidget>(frm, "panBack");
    EXPECT_TRUE(panBack->isVisibleTo(&frm));
    // The panel covers the list: it must lie above it among their siblings.
    const QObjectList& siblings = panBack->parentWidget()->children();
    // children() lists siblings in stacking order, so a later index means panBack is painted over
    // lvInput.
    EXPECT_GT(siblings.indexOf(panBack), siblings.indexOf(lvInput));
    QStringList texts;
    for (QLabel* label : panBack->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList({"Getting Started", "1.Click 'Add...' button to Add Files;",
                                  "2.Click 'Convert' button to start converting."}));
}

TEST_F(MainWindow, ActionsAndContextMenu) {
    TfrmMain frm(Setup);
    QStringList items;
    for (QAction* action : Find<QMenu>(frm, "pmInput")->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, QStringList({"Add...", "-", "Remove", "RemoveAll", "Preview", "-",
                                  "Settings...", "-", "Browse...", "-", "Convert Again"}));
    EXPECT_EQ(Find<QAction>(frm, "actRemoveAll")->text(), QStringLiteral("RemoveAll"));

    QStringList contact;
    for (QAction* action : Find<QMenu>(frm, "pmContact")->actions())
        contact << action->text();
    EXPECT_EQ(contact, QStringList({"Our Site", "Email", "News"}));

    // Every action has a key, which the menu shows beside it.
    QStringList keys;
    // Only the seven non-separator items are collected, so the keys line up with Add..., Remove,
    // RemoveAll, Preview, Settings..., Browse... and Convert Again.
    for (QAction* action : Find<QMenu>(frm, "pmInput")->actions())
        if (!action->isSeparator())
            keys << action->shortcut().toString();
    EXPECT_EQ(keys, QStringList({"Ctrl+O", "Del", "Ctrl+Shift+Del", "Ctrl+Space", "Ctrl+,",
                                 "Ctrl+B", "Ctrl+Shift+Return"}));
    // The two buttons have no menu item, so their keys are shown as tooltips.
    EXPECT_EQ(Find<QPushButton>(frm, "bbConvert")->toolTip(), "Ctrl+Return");
    EXPECT_EQ(Find<QPushButton>(frm, "bbPause")->toolTip(), "Ctrl+P");
}

// The controls that only make sense with files in the list follow the row count.
TEST_F(MainWindow, RowCountDrivesEnabledControls) {
    TfrmMain frm(Setup);
    const char* dependent[] = {"actRemove", "actRemoveAll", "actPreview", "actSettings",
                               "actBrowse", "cbFormats",    "cbPresets",  "bbConvert",
                               "bbRemove",  "bbSettings",   "bbBrowse"};
    // Actions are not widgets, so they are tried first with a plain findChild that records no
    // failure; only names that are not actions go through Find<QWidget>.
    auto enabled = [&](const char* name) {
        if (auto* action = frm.findChild<QAction*>(QLatin1String(name)))
            return action->isEnabled();
        return Find<QWidget>(frm, name)->isEnabled();
    };
    for (const char* name : dependent)
        EXPECT_FALSE(enabled(name)) << name << " with an empty list";
    EXPECT_TRUE(enabled("actAdd"));
    EXPECT_TRUE(enabled("bbAdd"));

    TQueueModel& rows = frm.QueueModel();
    // Append returns the row's id, which Remove takes later.
    const uint64_t first = rows.Append(rQueueRow{});
    const uint64_t second = rows.Append(rQueueRow{});
    for (const char* name : dependent)
        EXPECT_TRUE(enabled(name)) << name << " with rows";
    rows.Remove(first);
    // A single remaining row still counts as a list with files.
    EXPECT_TRUE(enabled("actRemove"));
    rows.Remove(second);
    for (const char* name : dependent)
        EXPECT_FALSE(enabled(name)) << name << " after the last row went";
}

TEST_F(MainWindow, FormatsAndPresets) {
    TfrmMain frm(Setup);
    auto* cbFormats = Find<QComboBox>(frm, "cbFormats");
    auto* cbPresets = Find<QComboBox>(frm, "cbPresets");
    QStringList formats;
    for (int i = 0; i < cbFormats->count(); ++i)
        formats << cbFormats->itemText(i);
    EXPECT_EQ(formats, QStringList({"3GP Video", "AVI Video", "MP4 Video", "MP3 Audio Only"}));
    EXPECT_EQ(cbFormats->currentIndex(), 0);
    EXPECT_EQ(cbPresets->count(), 3);
    // The default preset is the second of the three offered for 3GP.
    EXPECT_EQ(cbPresets->currentIndex(), 1);
    EXPECT_EQ(cbPresets->currentText(),
              QStringLiteral("Mobile H263 Standard Quality  (H263, 12fps, 176x144;  AMR)"));
    EXPECT_EQ(frm.NameFormat().Pattern, "OriginalName.3gp");

    struct Step {
        int Format;
        int PresetCount, Preset;
        const char* PresetText;
        const char* Extension;
        const char* Pattern;
    } steps[] = {
        {1, 3, 1, "Standard Quality  (MPEG4, 25fps, 512x384;  MP3)", ".avi", "OriginalName.avi"},
        {2, 14, 2, "iPod Touch Standard Quality  (H264, 24fps, 480x320, 1.3MBit;  AAC - 128KBit)",
         ".mp4", "OriginalName.mp4"},
        {3, 4, 2, "Standard Quality  (MP3, 128KBit, 44100Hz, STEREO)", ".mp3", "OriginalName.mp3"},
        {0, 3, 1, "Mobile H263 Standard Quality  (H263, 12fps, 176x144;  AMR)", ".3gp",
         "OriginalName.3gp"},
    };
    // Each step checks that the format change itself picks the preset, for example MP4 fills 14
    // presets and selects index 2; the last step returns to 3GP to show the first defaults come
    // back.
    for (const Step& step : steps) {
        cbPresets->setCurrentIndex(0); // a choice made before must not survive the change
        cbFormats->setCurrentIndex(step.Format);
        EXPECT_EQ(cbPresets->count(), step.PresetCount) << step.Format;
        EXPECT_EQ(cbPresets->currentIndex(), step.Preset) << step.Format;
        EXPECT_EQ(cbPresets->currentText(), QString::fromUtf8(step.PresetText));
        // Extension keeps its leading dot, while Pattern is "OriginalName" followed by that
        // extension.
        EXPECT_EQ(frm.NameFormat().Extension, step.Extension);
        EXPECT_EQ(frm.NameFormat().Pattern, step.Pattern);
    }
}

TEST_F(MainWindow, ConfigurationRead) {
    // OpenFolder=0 must read as off, while MusicPlay=no must still read as on.
    WriteSettings("[Configuration]\nOutPath=/srv/out/\nOpenFolder=0\nMusicPlay=no\n");
    TfrmMain frm(Setup);
    EXPECT_EQ(Find<QLineEdit>(frm, "edtOutPath")->text(), QStringLiteral("/srv/out/"));
    EXPECT_EQ(frm.NameFormat().OutputFolder, "/srv/out/");
    EXPECT_FALSE(frm.OpenFolder());
    EXPECT_TRUE(frm.MusicPlay());
}

TEST_F(MainWindow, FirstRunUsesDefaultsAndSavesThemOnClose) {
    TfrmMain frm(Setup);
    QString folder = Find<QLineEdit>(frm, "edtOutPath")->text();
    // The default folder ends in a slash, as every output path here does.
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Clipwright/"))) << folder.toStdString();
    EXPECT_EQ(frm.NameFormat().OutputFolder, folder.toStdString());
    EXPECT_TRUE(frm.OpenFolder());
    EXPECT_TRUE(frm.MusicPlay());

    // Closing is what writes the settings; the flags are saved as 1, not as true.
    frm.close();
    QByteArray saved = SavedSettings();
    EXPECT_TRUE(saved.contains("OutPath=" + folder.toUtf8() + "\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("OpenFolder=1\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("MusicPlay=1\n")) << saved.constData();
}

TEST_F(MainWindow, UnopenableStoreLeavesEverythingOff) {
    // A directory made at the settings path keeps the file from opening, so the window must fall
    // back to an empty path with both flags off.
    ASSERT_TRUE(QDir().mkpath(Setup.SettingsFile));
    TfrmMain frm(Setup);
    EXPECT_TRUE(Find<QLineEdit>(frm, "edtOutPath")->text().isEmpty());
    EXPECT_TRUE(frm.NameFormat().OutputFolder.empty());
    EXPECT_FALSE(frm.OpenFolder());
    EXPECT_FALSE(frm.MusicPlay());
    frm.close();
    // Closing must not write anything into that directory.
    EXPECT_TRUE(QDir(Setup.SettingsFile).isEmpty());
}

TEST_F(MainWindow, BrowseSetsOutputFolder) {
    TfrmMain frm(Setup);
    frm.QueueModel().Append(rQueueRow{}); // browsing needs a listed file
    QString chosen = Dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    QString title;
    // The answer must be armed before trigger, because trigger does not return until the dialog is
    // closed.
    TModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        dialog->setDirectory(chosen);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it, not its override
    });
    Find<QAction>(frm, "actBrowse")->trigger();
    EXPECT_EQ(title, QStringLiteral("Select Output Folder"));
    // The chosen folder gains a trailing slash in both the edit and the name format.
    EXPECT_EQ(Find<QLineEdit>(frm, "edtOutPath")->text(), chosen + QLatin1Char('/'));
    EXPECT_EQ(frm.NameFormat().OutputFolder, (chosen + QLatin1Char('/')).toStdString());
}

TEST_F(MainWindow, ContactMenu) {
    test::TUrlCatcher catcher;
    // Both schemes go to the catcher's Open slot, and the handlers are unset only after the window
    // is destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "Open");
    {
        TfrmMain frm(Setup);
        // A keyboard opens the menu as the mouse does.
        Find<QToolButton>(frm, "tbContact")->click();
        auto* menu = Find<QMenu>(frm, "pmContact");
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
        // Items are fired in the order Our Site, News, Email, which fixes the order the catcher
        // sees below.
        for (const char* item : {"pmOurSite", "pmNews", "pmEmail"})
            Find<QAction>(frm, item)->trigger();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

    ASSERT_EQ(catcher.Urls.size(), 3);
    EXPECT_EQ(catcher.Urls[0], QUrl(QStringLiteral("http://www.clipwright.example/")));
    EXPECT_EQ(catcher.Urls[1],
              QUrl(QStringLiteral("http://www.clipwright.example/productlist/3gp.html")));
    const QUrl& mail = catcher.Urls[2];
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@clipwright.example"));
    // Decoding fully lets the spaces in the subject and body be compared as plain text.
    EXPECT_EQ(mail.query(QUrl::FullyDecoded),
              QStringLiteral("subject=Clipwright 3.1&Body=Welcome you for using this software!"));
}

TEST_F(MainWindow, BrokenLibrariesEndTheProgram) {
    // Both fields must be set before the window is built, since construction reads the setup.
    Setup.LibraryFolder = QStringLiteral(CW_BROKEN_LIBRARY_FOLDER);
    Setup.QueueFile = Dir.filePath(QStringLiteral("queue.json"));
    {
        QFile saved(Setup.QueueFile);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(R"({"files": [{"file": "/somewhere/clip.avi"}]})");
    }
    TfrmMain frm(Setup);
    QString text, title;
    // Starting from Critical proves the box itself set NoIcon.
    QMessageBox::Icon icon = QMessageBox::Critical;
    TModalAnswer<QMessageBox> answer([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        box->accept();
    });
    // Showing starts the library load; the failure puts up the message box, which is answered, and
    // then the window closes itself.
    frm.show();
    test::WaitFor([&] { return !frm.isVisible(); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("Load function my_vsnprintf@libmyutil.so error:")))
        << text.toStdString();
    EXPECT_EQ(title, QStringLiteral("Clipwright"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // Even this forced close goes through the normal settings save.
    EXPECT_TRUE(SavedSettings().contains("[Configuration]")) << "closing saves the settings";
    EXPECT_TRUE(QFile::exists(Setup.QueueFile)) << "a list that was never offered is kept";
}

// Loads the system's media libraries for the rest of this process: it and the tests after it
// come last.
TEST_F(MainWindow, LibrariesLoadFromProgramFolder) {
    TfrmMain frm(Setup);
    TModalAnswer<QMessageBox> answer([](QMessageBox* box) { box->accept(); });
    frm.show();
    // The load is queued behind the show; a failure would put up a box and close.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    // No box was answered, so the load went through.
    EXPECT_FALSE(answer.Answered);
    EXPECT_TRUE(frm.isVisible());
}

// The keys act wherever the focus is in the window. (Showing the window loads the media
// libraries for the rest of the process, as the test before does.)
TEST_F(MainWindow, DeleteRemovesTheSelectedRow) {
    TfrmMain frm(Setup);
    frm.show();
    frm.activateWindow();
    // Key presses only reach the window's shortcuts once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    TQueueModel& rows = frm.QueueModel();
    rows.Append(rQueueRow{});
    const uint64_t second = rows.Append(rQueueRow{});
    QTableView* list = Find<QTableView>(frm, "lvInput");
    // Row 0 holds the first row, so Delete must leave only the second id.
    list->selectRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.At(0).Id, second);
}

} // namespace
} // namespace cw
