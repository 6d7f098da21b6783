#include "util/CodecLock.h"

namespace cw {

std::mutex& CodecLock() {
    // Function-local so that static initialisers of other units may already use it.
    static std::mutex lock;
    return lock;
}

} // namespace cw
