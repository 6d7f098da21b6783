#include "loader/EntryPoint.h"

#include "util/EngineError.h"
#include "util/Format.h"

#include <dlfcn.h>

namespace cw {

void BindEntries(const std::string& libFile, void* handle, std::span<const TEntrySlot> slots) {
    for (const TEntrySlot& slot : slots) {
        dlerror(); // clear a stale error so that the text below belongs to this lookup
        void* address = dlsym(handle, slot.Name);
        if (address == nullptr) {
            const char* reason = dlerror();
            throw EEngineError(Format("Load function %s@%s error: %s", slot.Name, libFile.c_str(),
                                      reason ? reason : "symbol is null"));
        }
        *slot.Slot = address;
    }
}

void ClearEntries(std::span<const TEntrySlot> slots) {
    for (const TEntrySlot& slot : slots)
        *slot.Slot = nullptr;
}

} // namespace cw
