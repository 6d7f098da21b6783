// Preset files of any content: each line applies or the preset fails with its own message.
#include "fuzz/FuzzSupport.h"
#include "transcoder/CustomFFmpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cw::fuzz::LoadLibrariesOnce();
    const cw::fuzz::TMemoryFile file(data, size);
    cw::TCustomFFmpeg engine;
    engine.Reset();
    try {
        engine.ApplyPreset("vpre", file.Name());
    } catch (const cw::EEngineError& error) {
        if (std::string(error.what()).empty())
            std::abort(); // a failure must say what failed
    }
    return 0;
}
