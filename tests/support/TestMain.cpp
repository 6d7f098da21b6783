// Entry of the engine, job and command-line test programs.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The tests run without a display or a sound card, also when started by hand; a value
    // set from outside wins (SDL_AUDIODRIVER=disk to listen to what a test played).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
