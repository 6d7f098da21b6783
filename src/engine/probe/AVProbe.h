#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// The media probe: opens a media file just far enough to describe it.
namespace cw {

// What the probe tells of a file. Numbers are -1 and texts empty when nothing is loaded.
struct TFileStreamInfo {
    int64_t StartTime = -1; // microseconds; -1 when unknown
    int64_t Duration = -1;  // microseconds; -1 when unknown
    int32_t BitRate = -1;   // bit/s, 0 when the file does not say
    int64_t Timestamp = -1; // the creation time in seconds since 1970, 0 when the file has none
    int32_t Year = -1;      // 0 when the file has none
    int32_t Track = -1;     // 0 when the file has none
    std::string Title, Author, Copyright, Comment, Album, Genre;
};

// Describes one file at a time, either one it opens itself (LoadFile) or a format context
// opened by someone else (Attach). Used from one thread at a time.
class TCustomAVProbe {
public:
    TCustomAVProbe() = default;
    virtual ~TCustomAVProbe();
    TCustomAVProbe(const TCustomAVProbe&) = delete;
    TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

    // Opens and describes the file (a UTF-8 name), with the named demuxer when formatName is
    // not empty. False with LastErrMsg on failure, and nothing is held. Throws EEngineError
    // when the libraries are not loaded.
    bool LoadFile(const std::string& fileName, const std::string& formatName = {});
    // Describes a context opened by someone else, who keeps owning it. Throws EEngineError
    // when the libraries are not loaded.
    virtual void Attach(AVFormatContext* context);
    // Forgets the file, closing it when the probe opened it. LastErrMsg stays.
    virtual void Close();

    // The description; without a file, -1 values and empty texts, a warning in the log and
    // LastErrMsg "file not loaded.".
    TFileStreamInfo FileStreamInfo();
    // The size in bytes as the container sees it, else the size on disk; -1 (with the same
    // warning as FileStreamInfo) without a file.
    int64_t FileSize();

    // The described context (owned by the probe only when it opened the file), or none.
    AVFormatContext* Context() const { return Context_; }
    const std::string& LastErrMsg() const { return LastErrMsg_; }
    // The demuxer forced by the last successful LoadFile; empty after Close.
    const std::string& FormatName() const { return FormatName_; }

    // Counts and first indexes of the streams by kind; -1 without a file, and a first index
    // is -1 when there is no stream of that kind.
    int StreamCount() const { return StreamCount_; }
    int ProgramCount() const { return ProgramCount_; }
    int AudioStreamCount() const { return AudioStreamCount_; }
    int VideoStreamCount() const { return VideoStreamCount_; }
    int SubtitleStreamCount() const { return SubtitleStreamCount_; }
    int FirstAudioStream() const { return FirstAudioStream_; }
    int FirstVideoStream() const { return FirstVideoStream_; }
    int FirstSubtitleStream() const { return FirstSubtitleStream_; }

private:
    void CountStreams();
    void NotLoaded();
    // The tag under key in the container's metadata, else in the first audio stream's.
    std::string Tag(const char* key) const;

    AVFormatContext* Context_ = nullptr;
    bool OwnsContext_ = false;
    std::string LastErrMsg_;
    std::string FormatName_;
    int StreamCount_ = -1;
    int ProgramCount_ = -1;
    int AudioStreamCount_ = -1;
    int VideoStreamCount_ = -1;
    int SubtitleStreamCount_ = -1;
    int FirstAudioStream_ = -1;
    int FirstVideoStream_ = -1;
    int FirstSubtitleStream_ = -1;
};

// The probe the rest of the system uses. It would also hold the state for capturing single
// frames, which nothing in this program asks for, so it adds nothing yet.
class TAVProbe : public TCustomAVProbe {};

} // namespace cw
