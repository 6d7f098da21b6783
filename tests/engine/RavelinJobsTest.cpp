// The converter component's set-up calls: its properties, adding inputs and outputs (which
// must never write an input), preview switches, and stopping tasks that never ran.
#include "converter/Ravelin.h"
#include "engine/ConverterFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace cw {
namespace {

// Values below 100 ms, zero and negatives included, are raised to 100; larger values are kept as
// given, and the default is 500.
TEST(RavelinProperties, ProgressIntervalIsNeverBelow100Milliseconds) {
    const struct {
        int Set, Read;
    } cases[] = {{50, 100}, {100, 100}, {101, 101}, {0, 100}, {-5, 100}, {500, 500}};
    TRavelin ravelin;
    EXPECT_EQ(ravelin.ProgressInterval(), 500);
    for (const auto& c : cases) {
        ravelin.SetProgressInterval(c.Set);
        EXPECT_EQ(ravelin.ProgressInterval(), c.Read) << c.Set;
    }
}

// Each test gets its own temporary folder and converter, with the libraries loaded before any file
// is opened.
class RavelinJobs : public ::testing::Test {
protected:
    void SetUp() override { test::LoadConverterLibraries(); }
    test::TTempFolder Folder;
    TRavelin Ravelin;
};

TEST_F(RavelinJobs, AnInputThatCannotBeOpenedAddsNoTask) {
    const struct {
        std::string File;
        std::string Format;
        std::string Failure; // empty: any text
    } cases[] = {
        {Folder.File("missing.mkv"), "", ""},
        {test::ShortClip(), "nosuchformat", "Unknown input format: nosuchformat"},
        {test::ShortClip(), "", "Incorrect frame size"}, // from the ExtraOptions below
    };
    for (const auto& c : cases) {
        TInputOptions options;
        options.Format = c.Format;
        // The third case fails only because ExtraOptions asks for an impossible frame size on a
        // clip that is otherwise valid.
        if (c.Failure == "Incorrect frame size")
            options.ExtraOptions = "s=huge";
        EXPECT_EQ(Ravelin.AddInput(c.File, options), -1) << c.File;
        EXPECT_EQ(Ravelin.TaskCount(), 0);
        EXPECT_FALSE(Ravelin.LastErrMsg().empty());
        if (!c.Failure.empty()) {
            EXPECT_EQ(Ravelin.LastErrMsg(), c.Failure);
        }
    }
    // A valid input still gets index 0 after the three failures, so no failed call took a slot.
    EXPECT_EQ(Ravelin.AddInput(test::ShortClip()), 0) << "the list stayed unchanged";
}

TEST_F(RavelinJobs, AddOutputChecksTheTaskAndNeverWritesTheInput) {
    // The input under a second name, so that overwriting it would not spoil other tests.
    const std::string input = Folder.File("input.mkv");
    std::filesystem::copy_file(test::ShortClip(), input);
    const auto size = std::filesystem::file_size(input);
    ASSERT_EQ(Ravelin.AddInput(input), 0) << Ravelin.LastErrMsg();
    // Only task 0 exists, so the indexes 1 and -1 throw instead of returning false.
    EXPECT_THROW(Ravelin.AddOutput(1, Folder.File("out.avi")), std::out_of_range);
    EXPECT_THROW(Ravelin.AddOutput(-1, Folder.File("out.avi")), std::out_of_range);

    // The input reached through "/./" is still recognised as the input, and the message repeats
    // the name exactly as it was given.
    for (const std::string& same : {input, Folder.Path().string() + "/./input.mkv"}) {
        EXPECT_FALSE(Ravelin.AddOutput(0, same)) << same;
        EXPECT_EQ(Ravelin.LastErrMsg(), "Output file '" + same + "' is the same as the input file");
    }
    const std::string link = Folder.File("link.mkv");
    // A hard link has a different path but is the same file, so AddOutput has to refuse it too;
    // the unchanged input size shows nothing was written.
    std::filesystem::create_hard_link(input, link);
    EXPECT_FALSE(Ravelin.AddOutput(0, link));
    EXPECT_EQ(std::filesystem::file_size(input), size) << "the input was written";

    TOutputOptions options;
    options.FrameSize = "huge";
    // A bad frame size fails the call; once it is cleared the same options succeed, and AddOutput
    // writes the chosen name back into them.
    EXPECT_FALSE(Ravelin.AddOutput(0, Folder.File("out.avi"), options));
    EXPECT_EQ(Ravelin.LastErrMsg(), "Incorrect frame size");
    options.FrameSize.clear();
    EXPECT_TRUE(Ravelin.AddOutput(0, Folder.File("out.avi"), options)) << Ravelin.LastErrMsg();
    EXPECT_EQ(options.FileName, Folder.File("out.avi")) << "an empty FileName is filled in";

    // A started task accepts no further outputs, and the input is still left untouched.
    Ravelin.Start(0);
    EXPECT_FALSE(Ravelin.AddOutput(0, Folder.File("again.avi")));
    EXPECT_EQ(Ravelin.LastErrMsg(), "Task 0 has already been started");
    EXPECT_EQ(std::filesystem::file_size(input), size);
}

TEST_F(RavelinJobs, PreviewSwitchesReachEveryTaskAndNewOnes) {
    ASSERT_EQ(Ravelin.AddInput(test::ShortClip()), 0);
    // The flags are applied to existing tasks and to tasks added later.
    Ravelin.SetPreviewBitmap(true);
    EXPECT_EQ(Ravelin.Task(0).PreviewFlags(), uint32_t(pfPreviewBitmap));
    ASSERT_EQ(Ravelin.AddInput(test::ShortClip()), 1);
    EXPECT_EQ(Ravelin.Task(1).PreviewFlags(), uint32_t(pfPreviewBitmap));
    Ravelin.SetPreview(true);
    // The window flag and the bitmap flag are separate switches, so afterwards only
    // pfPreviewWindow is left on both tasks.
    Ravelin.SetPreviewBitmap(false);
    EXPECT_EQ(Ravelin.Task(0).PreviewFlags(), uint32_t(pfPreviewWindow));
    EXPECT_EQ(Ravelin.Task(1).PreviewFlags(), uint32_t(pfPreviewWindow));
}

// Tasks stopped before any Start still end one by one and then as a batch; their outputs,
// created empty when they were added, are removed.
TEST_F(RavelinJobs, StoppingTasksThatNeverRanAnnouncesEachThenTheBatch) {
    std::mutex mutex;
    std::vector<int32_t> ended;
    // The mutex guards ended against calls that may come from other threads; finished is expected
    // to be true only for the batch event, index -1.
    Ravelin.SetOnTerminate([&](int32_t index, bool finished, bool failed, const std::string&) {
        std::lock_guard lock(mutex);
        ended.push_back(index);
        EXPECT_EQ(finished, index < 0);
        EXPECT_FALSE(failed);
    });
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(Ravelin.AddInput(test::ShortClip()), n);
        ASSERT_TRUE(Ravelin.AddOutput(n, Folder.File(std::to_string(n) + ".avi")));
    }
    Ravelin.Stop(true);
    std::lock_guard lock(mutex);
    // Tasks 0 and 1 are reported in order, then the batch as -1.
    EXPECT_EQ(ended, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_FALSE(test::FileIsThere(Folder.File("0.avi")));
    EXPECT_FALSE(test::FileIsThere(Folder.File("1.avi")));
}

} // namespace
} // namespace cw
