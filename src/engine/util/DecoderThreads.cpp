#include "util/DecoderThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace cw {
namespace {

std::atomic<int> RunningConversions{0};
std::atomic<int> Ceiling{0};

int MachineThreads() {
    const int ceiling = Ceiling.load();
    return ceiling > 0 ? ceiling : std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace

// A conversion's decoder threads take turns with its own thread, which scales and encodes
// what they decode; one thread more than the cores of the share keeps those cores busy while
// it does. A share of one core stays at one thread: a second would only add a picture of
// delay and its memory.
TDecoderThreadShare::TDecoderThreadShare() {
    const int cores = std::max(1, MachineThreads() / (RunningConversions.fetch_add(1) + 1));
    Threads_ = cores > 1 ? cores + 1 : 1;
}

TDecoderThreadShare::~TDecoderThreadShare() { RunningConversions.fetch_sub(1); }

void SetDecoderThreadCeiling(int threads) { Ceiling = std::max(0, threads); }

int PreviewVideoDecoderThreads(int width, int height) {
    constexpr int HdLines = 720;
    return std::min(width, height) > HdLines ? 2 : 1;
}

} // namespace cw
