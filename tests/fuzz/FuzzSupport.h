#pragma once

// What the fuzz targets share: the media libraries bound once per process, and a file of the
// fuzzer's bytes for the routines that read files.
#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "util/PathUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace cw::fuzz {

// Binds the converter's libraries (from the Dll folder beside the program, else the system's) and
// keeps the log quiet. Ends the process when they are missing: no input could be tried.
inline void LoadLibrariesOnce() {
    static const bool loaded = [] {
        FFmpegLoader().SetLibraryPath(ProgramFolder() + "Dll/");
        if (!FFmpegLoader().LoadLibs(ConverterLibs))
            std::abort();
        DefaultLogger().SetLogLevel(llQuiet);
        return true;
    }();
    (void)loaded;
}

// The bytes as an anonymous regular file, reachable by a name while it lives.
class TMemoryFile {
public:
    TMemoryFile(const uint8_t* data, size_t size) : Descriptor_(memfd_create("fuzz", 0)) {
        if (Descriptor_ < 0 || (size > 0 && write(Descriptor_, data, size) != ssize_t(size)))
            std::abort();
    }
    ~TMemoryFile() { close(Descriptor_); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    std::string Name() const { return "/proc/self/fd/" + std::to_string(Descriptor_); }

private:
    int Descriptor_;
};

} // namespace cw::fuzz
