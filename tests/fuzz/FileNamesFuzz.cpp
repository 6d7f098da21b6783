// File names of any bytes: the name the library is handed leads back to the same file, and a
// local name stays a local name.
#include "unicode/LibFileName.h"
#include "util/PathUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    name = "/" + name.substr(0, name.find('\0')); // an absolute path, as the engine gets them
    const std::string libName = cw::ToLibFileName(name);
    if (cw::FromLibFileName(libName) != name || cw::LocalFilePath(libName) != name)
        std::abort();
    const std::string numbered = cw::NumberedFileName(name, 7);
    if (numbered.size() != name.size() + 2 || numbered.find("_7") == std::string::npos)
        std::abort();
    return 0;
}
