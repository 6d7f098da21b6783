#pragma once

// Set-up shared by the tests of the windows that play: the player's libraries from the build,
// SDL without a display or a sound card, and the GUI thread serving the player's hand-overs.
#include "startup/GuiSyncDispatcher.h"
#include "widgets/PlayerPanel.h"
#include "WindowTestSupport.h"
#include "engine/PlayerFixtures.h"
#include "loader/FFmpegLoader.h"
#include "support/TestSupport.h"
#include "util/SyncCall.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace cw::test {

class PlayerWindows : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(LoadPlayerLibraries()) << FFmpegLoader().LastErrMsg();
        DeclareMainThread();
        InstallGuiSyncDispatcher();
    }
    void TearDown() override { RemoveGuiSyncDispatcher(); }

    static QString Dll() { return QString::fromStdString(DllFolder()); }
    static QString Fixture(const std::string& recipe) {
        return QString::fromStdString(PlayerFixture(recipe));
    }
    static QString Text(const QObject& parent, const char* label) {
        return Find<QLabel>(parent, label)->text();
    }
    // Waits until the panel plays (its Play state shown).
    static void WaitUntilPlaying(TPlayerPanel& panel) {
        WaitFor([&] { return panel.PlayTag() == 1 && Text(panel, "labState") == "Play"; });
    }
};

} // namespace cw::test
