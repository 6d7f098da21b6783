#pragma once

#include <span>
#include <string>

// Binding of named library entry points into function-pointer slots.
//
// Each library's table is a struct with one slot per entry, declared from an X-macro list
// of names so that the slot's type is the header's own declaration:
//
//   #define CW_AVUTIL_ENTRIES(X) X(av_log) X(av_malloc)
//   struct TAVUtilStubs { CW_AVUTIL_ENTRIES(CW_DECLARE_ENTRY) };
//
// Callers go through the slot (AVUtilStubs.av_malloc(n)); nothing links the library itself.
namespace cw {

#define CW_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;

// One slot of a table: the exported name and where its address is stored.
struct TEntrySlot {
    const char* Name;
    void** Slot;
};

// Makes a TEntrySlot for table.name (for use in an X-macro list).
#define CW_ENTRY_SLOT(table, name) ::cw::TEntrySlot{#name, reinterpret_cast<void**>(&(table).name)},

// Resolves every slot, in order, from the loaded module. A missing name throws EEngineError
// with "Load function <name>@<libFile> error: <system text>"; slots bound before the missing
// one keep their address and must be cleared by the caller (ClearEntries).
void BindEntries(const std::string& libFile, void* handle, std::span<const TEntrySlot> slots);

// Sets every slot back to null.
void ClearEntries(std::span<const TEntrySlot> slots);

} // namespace cw
