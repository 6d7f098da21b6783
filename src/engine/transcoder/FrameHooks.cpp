#include "transcoder/FrameHooks.h"

#include "loader/AVUtilStubs.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <new>

namespace cw {
namespace {

// The hook libraries loaded so far, by the name they were opened with. Several tasks may add
// hooks at once, so the list has a lock of its own; it is held only around the look-up and
// dlopen, never while a hook runs. Names are compared exactly: Linux file names are
// case-sensitive, and two names that differ only in case are two files.
void* LoadHookLibrary(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, void*> loaded; // guarded by lock
    std::lock_guard guard(lock);
    auto known = loaded.find(path);
    if (known != loaded.end())
        return known->second;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        AVUtilStubs.av_log(nullptr, AV_LOG_ERROR, "%s\n", reason ? reason : path.c_str());
        return nullptr;
    }
    // Never closed: a hook may keep state for the whole process, and code of it may still be
    // referred to (an atexit handler, a thread it started).
    loaded.emplace(path, module);
    return module;
}

template <typename Function> Function Entry(void* module, const char* name) {
    return reinterpret_cast<Function>(dlsym(module, name));
}

int Refuse(const char* format, const std::string& path, int result) {
    AVUtilStubs.av_log(nullptr, AV_LOG_ERROR, format, path.c_str());
    return result;
}

} // namespace

TFrameHookList::~TFrameHookList() {
    FrameHookRelease(*this);
}

int FrameHookAdd(TFrameHookList& list, const std::vector<std::string>& words) {
    if (words.empty())
        return -2;
    const std::string& path = words[0];
    void* module = LoadHookLibrary(path);
    if (module == nullptr)
        return -1;
    TFrameHookEntry entry;
    entry.Configure = Entry<TFrameHookConfigure>(module, "Configure");
    entry.Process = Entry<TFrameHookProcess>(module, "Process");
    entry.Release = Entry<TFrameHookRelease>(module, "Release");
    if (entry.Process == nullptr)
        return Refuse("Failed to find Process entrypoint in %s\n", path, -2);
    const int count = static_cast<int>(words.size());
    if (entry.Configure == nullptr && count > 1)
        return Refuse("Failed to find Configure entrypoint in %s\n", path, -2);
    try {
        list.Entries.reserve(list.Entries.size() + 1);
        if (entry.Configure) {
            std::vector<char*> arguments;
            for (const std::string& word : words)
                arguments.push_back(const_cast<char*>(word.c_str()));
            arguments.push_back(nullptr);
            if (entry.Configure(&entry.Context, count, arguments.data(), count - 1) != 0)
                return Refuse("Failed to Configure %s\n", path, -22);
        }
    } catch (const std::bad_alloc&) {
        return -12;
    }
    list.Entries.push_back(entry); // room was reserved: cannot fail after Configure
    return 0;
}

void FrameHookProcess(const TFrameHookList& list, TFrameHookPicture& picture, int pixelFormat,
                      int width, int height, int64_t pts) {
    for (const TFrameHookEntry& entry : list.Entries)
        entry.Process(entry.Context, &picture, pixelFormat, width, height, pts);
}

void FrameHookRelease(TFrameHookList& list) {
    for (const TFrameHookEntry& entry : list.Entries)
        if (entry.Release)
            entry.Release(entry.Context);
    list.Entries.clear();
}

} // namespace cw
