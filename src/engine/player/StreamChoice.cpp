/*
 * Maps each stream's kind to at most one audio, one video and one subtitle index in a single pass
 * in index order; a kind with nothing chosen stays -1.
 */
#include "player/StreamChoice.h"

namespace cw {

TStreamChoice ChooseStreams(std::span<const TStreamKind> kinds, bool disableAudio,
                            bool disableVideo) {
    int wantedAudio = 0, wantedVideo = 0, wantedSubtitle = -1;
    TStreamChoice choice;
    // Counts one kind down and takes the stream while the counter still allowed it.
    auto consider = [](int& wanted, bool disabled, int index, int& chosen) {
        if (wanted >= 0 && !disabled)
            chosen = index;
        // The counter drops even when the kind is disabled, so later streams of it are never
        // chosen. For kinds Video, Audio, Audio the result is Video 0, Audio 1.
        --wanted;
    };
    for (int index = 0; index < int(kinds.size()); ++index) {
        switch (kinds[index]) {
        case TStreamKind::Audio:
            consider(wantedAudio, disableAudio, index, choice.Audio);
            break;
        case TStreamKind::Video:
            consider(wantedVideo, disableVideo, index, choice.Video);
            break;
        case TStreamKind::Subtitle:
            // The subtitle counter starts at -1, so this never chooses one.
            consider(wantedSubtitle, disableVideo, index, choice.Subtitle);
            break;
        case TStreamKind::Other:
            break;
        }
    }
    return choice;
}

} // namespace cw
