#pragma once

#include <mutex>

namespace cw {

// The one process-wide lock held around every codec open and close (probe, transcoder,
// player): the codec library's open/close paths are not safe to run concurrently.
std::mutex& CodecLock();

} // namespace cw
