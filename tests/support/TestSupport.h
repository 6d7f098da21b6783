#pragma once

#include <filesystem>
#include <string>

// Helpers shared by the test programs: where the build put things, scratch folders and
// fixtures made with the ffmpeg tool.
namespace cw::test {

// The program folder of the build (bin/), with a trailing '/'.
std::string BinFolder();
// bin/Dll/: the libraries the program loads at run time.
std::string DllFolder();
// bin/stubdll/<name>/: a folder of stand-in libraries (see tests/stubs).
std::string StubFolder(const std::string& name);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return Path_; }
    // Path() / name as a UTF-8 string.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path Path_;
};

// Runs the ffmpeg tool quietly with the given arguments (already shell-quoted where needed)
// and returns whether it succeeded.
bool RunFfmpeg(const std::string& arguments);

// What ffprobe reports of file for the given -show_entries selection, one "key=value" line
// per entry (for example "stream=codec_name,width").
std::string RunFfprobe(const std::string& file, const std::string& entries);

// The first picture of a video file as shown, scaled to width x height: RGB bytes, 3 a pixel,
// rows from the top; empty when the ffmpeg tool cannot make it.
std::string FirstPictureRgb(const std::string& file, int width, int height);

// What a shell command writes to its standard output.
std::string CommandOutput(const std::string& command);

// The whole contents of a file (empty when it cannot be read).
std::string FileBytes(const std::string& file);

// Quotes text for the shell.
std::string ShellQuote(const std::string& text);

// The seed of a randomized test: CLIPWRIGHT_TEST_SEED when set (to repeat a run), else a
// fresh one. Printed either way, so that a failing run can be repeated.
unsigned RandomSeed();

// Gives the first track of an MP4 file (its video, as the fixtures make them) a display matrix
// that shows its pictures turned clockwise by degrees (90, 180 or 270), as phones store portrait
// video. The ffmpeg tool cannot write one; the matrix in the track header is patched instead.
bool SetDisplayRotation(const std::string& mp4File, int degrees);

// Makes a WAV file of a sine tone; true on success.
bool MakeToneFile(const std::string& fileName, double seconds);

// Copies the first half of a file's bytes, as a download that stopped part-way leaves it: a
// Matroska file still declares its whole length in its header. True on success.
bool MakeCutShortCopy(const std::string& source, const std::string& copy);

} // namespace cw::test
