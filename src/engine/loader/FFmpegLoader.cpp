#include "loader/FFmpegLoader.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVDeviceStubs.h"
#include "loader/AVFilterStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "loader/SDLStubs.h"
#include "loader/SwResampleStubs.h"
#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"
#include "util/EngineError.h"
#include "util/Format.h"
#include "util/PathUtils.h"

#include <dlfcn.h>

namespace cw {
namespace {

// Static description of one library: how its file is named and what binding it needs.
struct TLibraryItem {
    TLibraryId Id;
    const char* BaseName;
    int Version;                            // major version; -1 for none
    std::span<const TEntrySlot> (*Slots)(); // its entry-point table
    void (*Register)();                     // run once bound; null when nothing to run
};

void RegisterDevices() {
    AVDeviceStubs.avdevice_register_all();
}

// Registration of codecs, formats and filters is automatic in today's libraries; only the
// device library still asks for it.
const std::array<TLibraryItem, LibraryCount> Libraries = {{
    {TLibraryId::libAVCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR, AVCodecEntrySlots, nullptr},
    {TLibraryId::libAVDevice, "avdevice", LIBAVDEVICE_VERSION_MAJOR, AVDeviceEntrySlots,
     RegisterDevices},
    {TLibraryId::libAVFilter, "avfilter", LIBAVFILTER_VERSION_MAJOR, AVFilterEntrySlots, nullptr},
    {TLibraryId::libAVFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR, AVFormatEntrySlots, nullptr},
    {TLibraryId::libAVUtil, "avutil", LIBAVUTIL_VERSION_MAJOR, AVUtilEntrySlots, nullptr},
    {TLibraryId::libSwScale, "swscale", LIBSWSCALE_VERSION_MAJOR, SwScaleEntrySlots, nullptr},
    {TLibraryId::libSwResample, "swresample", LIBSWRESAMPLE_VERSION_MAJOR, SwResampleEntrySlots,
     nullptr},
    {TLibraryId::libMyUtil, "myutil", -1, MyUtilEntrySlots, nullptr},
    {TLibraryId::libSDL, "SDL2-2.0", 0, SDLEntrySlots, nullptr},
}};

const TLibraryItem& Item(TLibraryId id) {
    return Libraries[static_cast<size_t>(id)];
}

// Libraries stay mapped after dlclose: the media libraries and what they pull in (hardware
// codec and display libraries) are not all safe to unmap and map again within one process.
// Unloading still clears the tables and forgets the handle, so the loader's state is exact.
constexpr int OpenMode = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

// Loads folder + file when that file exists, otherwise file by name through the system's
// search, so that a library missing from the program's folder comes from the system.
void* LoadLibraryFrom(const std::string& folder, const std::string& file) {
    if (!folder.empty() && FileExists(folder + file))
        return dlopen((folder + file).c_str(), OpenMode);
    return dlopen(file.c_str(), OpenMode);
}

constexpr TLibraryId ReadyChecks[] = {TLibraryId::libAVCodec, TLibraryId::libAVFormat,
                                      TLibraryId::libAVUtil, TLibraryId::libSwScale};
constexpr const char* ReadyTexts[] = {"LibAVCodec not loaded.", "LibAVFormat not loaded.",
                                      "LibAVUtil not loaded.", "LibSwScale not loaded."};

} // namespace

std::string TFFmpegLoader::LibFileName(TLibraryId id) {
    const TLibraryItem& item = Item(id);
    std::string name = std::string("lib") + item.BaseName + ".so";
    if (item.Version >= 0)
        name += "." + std::to_string(item.Version);
    return name;
}

bool TFFmpegLoader::LoadLib(TLibraryId id) {
    if (Status(id).Handle == nullptr && !OpenLibrary(id))
        return false;
    if (!Status(id).Bound && !BindLibrary(id)) {
        UnloadLib(id);
        return false;
    }
    AfterBinding(id);
    return true;
}

bool TFFmpegLoader::OpenLibrary(TLibraryId id) {
    std::string file = LibFileName(id);
    std::string folder = IncludeTrailingPathDelimiter(LibraryPath_);
    dlerror();
    Status(id).Handle = LoadLibraryFrom(folder, file);
    if (Status(id).Handle != nullptr)
        return true;
    const char* reason = dlerror();
    LastErrMsg_ = Format("Load library %s error: %s", (folder + file).c_str(),
                         reason ? reason : "unknown error");
    return false;
}

bool TFFmpegLoader::BindLibrary(TLibraryId id) {
    const TLibraryItem& item = Item(id);
    try {
        BindEntries(LibFileName(id), Status(id).Handle, item.Slots());
        if (item.Register)
            item.Register();
        Status(id).Bound = true;
    } catch (const EEngineError& error) {
        // Slots bound before the missing one would point into a module about to be freed.
        ClearEntries(item.Slots());
        LastErrMsg_ = error.what();
    }
    return Status(id).Bound;
}

void TFFmpegLoader::AfterBinding(TLibraryId id) {
    // Library messages go through the log bridge from the moment the utility library is bound.
    if (id == TLibraryId::libAVUtil)
        DefaultLogger().InstallLibraryCallback();
}

bool TFFmpegLoader::LoadLibs(TLibrarySet set) {
    if (set.Empty())
        throw EAssertionFailed("LoadLibs needs a non-empty library set.");
    for (const TLibraryItem& item : Libraries) {
        if (set.Contains(item.Id) && !LoadLib(item.Id)) {
            UnloadLibs(set);
            return false;
        }
    }
    return true;
}

bool TFFmpegLoader::LibLoaded(TLibraryId id) const {
    return Status(id).Handle != nullptr && Status(id).Bound;
}

bool TFFmpegLoader::LibsLoaded(TLibrarySet set) const {
    for (const TLibraryItem& item : Libraries)
        if (set.Contains(item.Id) && !LibLoaded(item.Id))
            return false;
    return true;
}

void TFFmpegLoader::UnloadLib(TLibraryId id) {
    TLibraryStatus& status = Status(id);
    if (status.Bound) {
        ClearEntries(Item(id).Slots());
        status.Bound = false;
    }
    if (status.Handle != nullptr) {
        dlclose(status.Handle);
        status.Handle = nullptr;
    }
}

void TFFmpegLoader::UnloadLibs(TLibrarySet set) {
    for (const TLibraryItem& item : Libraries)
        if (set.Contains(item.Id))
            UnloadLib(item.Id);
}

void TFFmpegLoader::CheckLibsReady() const {
    for (size_t i = 0; i < std::size(ReadyChecks); ++i)
        if (!LibLoaded(ReadyChecks[i]))
            throw EEngineError(ReadyTexts[i]);
}

TFFmpegLoader& FFmpegLoader() {
    static TFFmpegLoader loader;
    return loader;
}

} // namespace cw
