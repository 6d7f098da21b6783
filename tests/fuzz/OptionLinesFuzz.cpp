// ExtraOptions text, line by line through the transcoder's option table, as a job record
// carries it: every line is applied or refused with one of the engine's own failures.
#include "converter/JobRecords.h"
#include "fuzz/FuzzSupport.h"
#include "transcoder/CustomFFmpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cw::fuzz::LoadLibrariesOnce();
    cw::TCustomFFmpeg engine;
    engine.Reset();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const cw::TOptionLine& line : cw::SplitOptionLines(text)) {
        // A level of the libraries' log would only make the run noisy; a file name would
        // write files wherever the bytes say.
        if (line.Name == "loglevel" || line.Name == "vstats_file" || line.Name == "passlogfile" ||
            line.Name == "vhook")
            continue;
        cw::OptionLinePass(line.Name);
        try {
            engine.SetOption(line.Name, line.Value);
        } catch (const cw::EEngineError&) {
        }
    }
    return 0;
}
