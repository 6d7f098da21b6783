// The media probe over bytes of any kind: a file is described or refused with a message,
// never a crash or a read outside what the libraries were given.
#include "fuzz/FuzzSupport.h"
#include "probe/AVProbe.h"
#include "util/EngineError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cw::fuzz::LoadLibrariesOnce();
    const cw::fuzz::TMemoryFile file(data, size);
    cw::TAVProbe probe;
    try {
        if (probe.LoadFile(file.Name())) {
            probe.FileStreamInfo();
            probe.FileSize();
        } else if (probe.LastErrMsg().empty()) {
            std::abort(); // a refusal must say why
        }
    } catch (const cw::EEngineError&) {
    }
    return 0;
}
