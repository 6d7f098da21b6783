// Hook ranges never fail: malformed pairs are dropped, and what is kept is sorted by its end
// with every end at or after its start.
#include "converter/JobRecords.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<cw::THookRange> ranges = cw::ParseHookRanges(text);
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].End < ranges[i].Start || ranges[i].End < 0 ||
            (i > 0 && ranges[i].End < ranges[i - 1].End))
            std::abort();
    }
    return 0;
}
