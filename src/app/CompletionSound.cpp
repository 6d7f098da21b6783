#include "CompletionSound.h"

namespace cw {

// The sound goes to an audio device of its own through SDL. The loader's SDL table binds no
// audio entry points yet, so there is nothing to play it with: the call fails silently, as
// it does for a missing file.
bool PlayCompletionSound(const QString& fileName) {
    (void)fileName;
    return false;
}

} // namespace cw
