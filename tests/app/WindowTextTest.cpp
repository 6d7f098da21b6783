// What the windows say, whoever reads them: every control the keyboard reaches has a name a
// screen reader can speak and comes in the order it is seen; in German no English text is
// left; and every caption fits its control, in English and German, at the scale this run is
// given (the build runs the fit test again with QT_SCALE_FACTOR 1.25, 1.5 and 2).
#include "WindowTestSupport.h"
#include "queue/ConvertProgress.h"
#include "queue/QueueView.h"
#include "startup/Translations.h"
#include "support/TestSupport.h"
#include "widgets/FixedLayout.h"
#include "windows/frmPreview.h"
#include "windows/frmSettings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <optional>

namespace cw::test {
namespace {

const char* const kFile = "/nowhere/Holiday in the mountains.mp4";

// The three windows as the program builds them, in the language installed when they are made.
// Each is shown and hidden again at once, which lays it out as it is drawn; the event loop
// never runs while they live, so the work a window starts once it is up (loading the
// libraries, opening the file) never begins.
struct rWindows {
    explicit rWindows(const QString& settingsFile) {
        rMainWindowSetup setup;
        setup.SettingsFile = settingsFile;
        Main = std::make_unique<TfrmMain>(setup);
        rSettingsInput input;
        input.LibraryFolder = QString::fromStdString(DllFolder());
        input.Record.FileName = kFile;
        Settings = std::make_unique<TfrmSettings>(input, Main.get());
        Preview = std::make_unique<TfrmPreview>(QString::fromUtf8(kFile), input.LibraryFolder,
                                                Main.get());
        for (QWidget* window : All()) {
            window->show();
            window->hide();
        }
    }
    ~rWindows() {
        Preview.reset();
        Settings.reset();
    }
    std::vector<QWidget*> All() const { return {Main.get(), Settings.get(), Preview.get()}; }

    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmSettings> Settings;
    std::unique_ptr<TfrmPreview> Preview;
};

// Every view of a window: the settings dialog has one per page.
void ForEachView(QWidget* window, const std::function<void(const QString& view)>& check) {
    auto* pages = window->findChild<QTabWidget*>();
    if (pages == nullptr || window->objectName() != QLatin1String("frmSettings")) {
        check(QString::fromLatin1(window->metaObject()->className()));
        return;
    }
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        check(window->objectName() + QLatin1Char('/') + pages->widget(page)->objectName());
    }
}

bool Shown(const QWidget* control) {
    return control->isVisibleTo(control->window()) || control == control->window();
}

// --- reading order -------------------------------------------------------------------------

// Whether a is seen before b: compared where their ancestors part, a row at a time (boxes
// whose heights overlap stand in one row, read left to right).
bool SeenBefore(const QWidget* a, const QWidget* b) {
    std::vector<const QWidget*> pathA, pathB;
    for (const QWidget* w = a; w != nullptr; w = w->parentWidget())
        pathA.insert(pathA.begin(), w);
    for (const QWidget* w = b; w != nullptr; w = w->parentWidget())
        pathB.insert(pathB.begin(), w);
    size_t common = 0;
    while (common < pathA.size() && common < pathB.size() && pathA[common] == pathB[common])
        ++common;
    if (common == pathA.size() || common == pathB.size())
        return common == pathA.size(); // a holds b: the container comes first
    const QRect ra = pathA[common]->geometry(), rb = pathB[common]->geometry();
    const bool oneRow = ra.top() < rb.bottom() && rb.top() < ra.bottom();
    return oneRow ? ra.left() < rb.left() : ra.top() < rb.top();
}

// The controls Tab stops at, in turn. A control that hands its focus to another (a tab
// widget to its tab bar) is left to that one.
std::vector<QWidget*> FocusChain(QWidget* window) {
    std::vector<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && Shown(w) &&
            w->focusProxy() == nullptr)
            chain.push_back(w);
    return chain;
}

// What a screen reader names for a stop: the control itself, or the one it is the focus of
// (a spin box's edit line is the spin box).
QWidget* Spoken(QWidget* stop) {
    QWidget* parent = stop->parentWidget();
    return parent != nullptr && parent->focusProxy() == stop ? parent : stop;
}

QString Describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// --- the texts a window shows --------------------------------------------------------------

struct rText {
    QString Where;
    QString Text;
};

void AddText(std::vector<rText>& texts, const QString& where, const QString& text) {
    if (!text.isEmpty())
        texts.push_back({where, text});
}

std::vector<rText> TextsOf(QWidget* window) {
    std::vector<rText> texts;
    AddText(texts, window->objectName() + QStringLiteral(" title"), window->windowTitle());
    QList<QWidget*> controls = window->findChildren<QWidget*>();
    controls.prepend(window);
    for (QWidget* control : controls) {
        const QString at = Describe(control);
        AddText(texts, at + QStringLiteral(" tooltip"), control->toolTip());
        AddText(texts, at + QStringLiteral(" name"), control->accessibleName());
        if (auto* label = qobject_cast<QLabel*>(control))
            AddText(texts, at, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            AddText(texts, at, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(control))
            AddText(texts, at, group->title());
        if (auto* box = qobject_cast<QComboBox*>(control))
            for (int item = 0; item < box->count(); ++item)
                AddText(texts, at + QStringLiteral(" item"), box->itemText(item));
        if (auto* tabs = qobject_cast<QTabBar*>(control))
            for (int tab = 0; tab < tabs->count(); ++tab)
                AddText(texts, at + QStringLiteral(" tab"), tabs->tabText(tab));
        if (auto* header = qobject_cast<QHeaderView*>(control))
            for (int section = 0; section < header->count(); ++section)
                AddText(texts, at + QStringLiteral(" section"),
                        header->model()->headerData(section, header->orientation()).toString());
        for (QAction* action : control->actions())
            AddText(texts, at + QStringLiteral(" action"), action->text());
    }
    return texts;
}

// --- what fits -----------------------------------------------------------------------------

// The width a text takes beyond the room its control gives it, if any.
std::optional<int> Overflow(const QWidget* control, const QString& text, int room) {
    const int width = control->fontMetrics().horizontalAdvance(text);
    if (width <= room)
        return std::nullopt;
    return width - room;
}

void Cut(std::vector<QString>& cuts, const QWidget* control, const QString& text, int room) {
    if (const auto over = Overflow(control, text, room))
        cuts.push_back(
            QStringLiteral("%1: \"%2\" needs %3 px more").arg(Describe(control), text).arg(*over));
}

// The captions a control can show: the queue's buttons change theirs as it runs.
QStringList CaptionsOf(QWidget* control) {
    if (control->objectName() == QLatin1String("bbConvert"))
        return {TQueueView::tr("Convert"), TQueueView::tr("Stop"), TQueueView::tr("Stopping...")};
    if (control->objectName() == QLatin1String("bbPause"))
        return {TQueueView::tr("Pause"), TQueueView::tr("Resume")};
    return ShownCaptions(control);
}

// A group's controls must stay inside its frame, below its caption.
void OutsideFrame(std::vector<QString>& cuts, QGroupBox* group) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect inside = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                        QStyle::SC_GroupBoxContents, group);
    const QRect caption = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, group);
    if (caption.right() >= group->width())
        cuts.push_back(Describe(group) + QStringLiteral(": caption wider than the box"));
    for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Shown(child) && !inside.contains(child->geometry()))
            cuts.push_back(
                QStringLiteral("%1 crosses the frame of %2").arg(Describe(child), Describe(group)));
}

// The list's columns hold their captions and the longest texts their rows can show.
void CutColumns(std::vector<QString>& cuts, QTableView* list) {
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QHeaderView* header = list->horizontalHeader();
    const int headerMargin = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin);
    QStringList progress;
    for (TFileStatus status : {TFileStatus::fsReading, TFileStatus::fsDone, TFileStatus::fsWarned,
                               TFileStatus::fsFailed, TFileStatus::fsStopped}) {
        rQueueRow row;
        row.Status = status;
        progress << RowProgressText(row, QLocale());
    }
    progress << ProgressText(99999, 100000, QLocale());
    const QStringList samples[] = {
        {}, {QStringLiteral("23:59:59")}, {QStringLiteral("999.99 MB")}, progress};
    for (int column = 0; column < header->count(); ++column) {
        const int width = header->sectionSize(column);
        Cut(cuts, header, list->model()->headerData(column, Qt::Horizontal).toString(),
            width - headerMargin);
        for (const QString& sample : samples[column])
            Cut(cuts, list, sample, width - margin);
    }
}

std::vector<QString> CutTexts(QWidget* window) {
    std::vector<QString> cuts;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!Shown(control))
            continue;
        if (const int room = CaptionRoom(control); room >= 0)
            for (const QString& caption : CaptionsOf(control))
                Cut(cuts, control, caption, room);
        if (auto* group = qobject_cast<QGroupBox*>(control))
            OutsideFrame(cuts, group);
        else if (auto* tabs = qobject_cast<QTabBar*>(control))
            for (int tab = 0; tab < tabs->count(); ++tab)
                Cut(cuts, tabs, tabs->tabText(tab),
                    tabs->tabRect(tab).width() -
                        tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs));
        if (auto* list = qobject_cast<QTableView*>(control))
            CutColumns(cuts, list);
    }
    return cuts;
}

// --- the tests -----------------------------------------------------------------------------

class WindowTexts : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString SettingsFile() const { return Dir.filePath(QStringLiteral("Clipwright.conf")); }
    QTemporaryDir Dir;
};

class WindowCaptions : public WindowTexts, public testing::WithParamInterface<const char*> {};

TEST_F(WindowTexts, EveryControlTheKeyboardReachesHasANameAndComesInTheOrderItIsSeen) {
    rWindows windows(SettingsFile());
    for (QWidget* window : windows.All())
        ForEachView(window, [window](const QString& view) {
            const std::vector<QWidget*> chain = FocusChain(window);
            EXPECT_FALSE(chain.empty()) << view.toStdString();
            for (size_t i = 0; i < chain.size(); ++i) {
                QAccessibleInterface* reader =
                    QAccessible::queryAccessibleInterface(Spoken(chain[i]));
                ASSERT_NE(reader, nullptr);
                EXPECT_FALSE(reader->text(QAccessible::Name).isEmpty())
                    << view.toStdString() << ": " << Describe(chain[i]).toStdString();
                if (i > 0) {
                    EXPECT_TRUE(SeenBefore(chain[i - 1], chain[i]))
                        << view.toStdString() << ": " << Describe(chain[i - 1]).toStdString()
                        << " comes before " << Describe(chain[i]).toStdString();
                }
            }
        });
}

// German shares a few words with English; everything else must read otherwise.
bool SameInGerman(const QString& text) {
    static const QStringList shared = {QStringLiteral("Pause"), QStringLiteral("Status:"),
                                       QStringLiteral("Album:"), QStringLiteral("OK")};
    const bool noWords = !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")));
    return noWords || shared.contains(text) || text.contains(QStringLiteral("Holiday in")) ||
           text.startsWith(QStringLiteral("Clipwright "));
}

TEST_F(WindowTexts, InGermanNoEnglishTextIsLeft) {
    // Read before German is installed: the list's captions are looked up each time they show.
    std::vector<std::vector<rText>> english;
    {
        const rWindows windows(SettingsFile());
        for (QWidget* window : windows.All())
            english.push_back(TextsOf(window));
    }
    const TTranslations german(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(german.Language(), QStringLiteral("de"));
    const rWindows translated(SettingsFile());
    for (size_t w = 0; w < english.size(); ++w) {
        const std::vector<rText>& before = english[w];
        const std::vector<rText> after = TextsOf(translated.All()[w]);
        ASSERT_EQ(before.size(), after.size()) << w;
        for (size_t i = 0; i < before.size(); ++i) {
            if (SameInGerman(before[i].Text))
                continue;
            EXPECT_NE(before[i].Text.toStdString(), after[i].Text.toStdString())
                << before[i].Where.toStdString();
        }
    }
    // Qt's own dialogs speak German too: the restore question's buttons, the file dialog.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

TEST_P(WindowCaptions, FitTheirControls) {
    std::optional<TTranslations> language;
    if (QString::fromLatin1(GetParam()) != QLatin1String("en"))
        language.emplace(QLocale(QString::fromLatin1(GetParam())));
    rWindows windows(SettingsFile());
    for (QWidget* window : windows.All())
        ForEachView(window, [window](const QString& view) {
            for (const QString& cut : CutTexts(window))
                ADD_FAILURE() << view.toStdString() << ": " << cut.toStdString();
        });
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowCaptions, testing::Values("en", "de"));

} // namespace
} // namespace cw::test
