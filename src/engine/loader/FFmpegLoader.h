#pragma once

#include "loader/LibraryId.h"

#include <array>
#include <string>

namespace cw {

// Loads the media libraries and the utility library at run time and binds their entry-point
// tables. One process-wide instance (FFmpegLoader()); used from the main thread only, and
// never while a conversion or playback is using the libraries.
class TFFmpegLoader {
public:
    // The folder libraries are loaded from first; empty means the system's normal search.
    void SetLibraryPath(const std::string& folder) { LibraryPath_ = folder; }
    const std::string& LibraryPath() const { return LibraryPath_; }

    // The text of the most recent loading failure.
    const std::string& LastErrMsg() const { return LastErrMsg_; }

    // "lib" + base name + ".so." + major version of the headers built with, e.g.
    // libavcodec.so.59; libmyutil.so has no version.
    static std::string LibFileName(TLibraryId id);

    // Loads and binds one library; false with LastErrMsg on failure, nothing left bound.
    bool LoadLib(TLibraryId id);
    // Loads every member of a non-empty set in id order. Members already bound stay as they
    // are. When a member fails, every member of the set is unloaded and the result is false.
    bool LoadLibs(TLibrarySet set);

    bool LibLoaded(TLibraryId id) const;
    bool LibsLoaded(TLibrarySet set) const;

    void UnloadLib(TLibraryId id);
    void UnloadLibs(TLibrarySet set);

    // Throws EEngineError("LibAVCodec not loaded." and its siblings) unless the libraries a
    // media probe needs are bound.
    void CheckLibsReady() const;

private:
    struct TLibraryStatus {
        void* Handle = nullptr; // from dlopen; null while not loaded
        bool Bound = false;     // every entry resolved and the registration call made
    };

    bool OpenLibrary(TLibraryId id);
    bool BindLibrary(TLibraryId id);
    void AfterBinding(TLibraryId id);
    TLibraryStatus& Status(TLibraryId id) { return Status_[static_cast<size_t>(id)]; }
    const TLibraryStatus& Status(TLibraryId id) const { return Status_[static_cast<size_t>(id)]; }

    std::string LibraryPath_;
    std::string LastErrMsg_;
    std::array<TLibraryStatus, LibraryCount> Status_{};
};

TFFmpegLoader& FFmpegLoader();

} // namespace cw
