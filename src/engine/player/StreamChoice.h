#pragma once

#include <span>

// Which streams of a file the player plays.
namespace cw {

// The kind of each stream as the choice sees it. An attached picture (cover art) is not a
// file's video and counts as Other.
enum class TStreamKind { Audio, Video, Subtitle, Other };

struct TStreamChoice {
    int Audio = -1; // stream index, -1 for none
    int Video = -1;
    int Subtitle = -1;
    bool operator==(const TStreamChoice&) const = default;
};

// Walks the streams in index order with one "wanted" counter per kind (audio 0, video 0,
// subtitle -1): a stream is chosen while its kind's counter is 0 or more, and every stream
// of a kind counts that kind's counter down. So the first audio and the first video stream are
// chosen, whatever comes before them, and no subtitle stream. disableVideo also keeps
// subtitles out.
TStreamChoice ChooseStreams(std::span<const TStreamKind> kinds, bool disableAudio,
                            bool disableVideo);

} // namespace cw
