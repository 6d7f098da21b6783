#include "transcoder/FrameHooks.h"

#include "loader/AVUtilStubs.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace cw {
namespace {

// Hook libraries loaded so far, by path. A hook may keep state for the whole process, so
// its library stays loaded once it has been used.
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
    loaded.emplace(path, module);
    return module;
}

template <typename Function> Function Entry(void* module, const char* name) {
    return reinterpret_cast<Function>(dlsym(module, name));
}

} // namespace

int TFrameHookList::Add(const std::vector<std::string>& words) {
    if (words.empty())
        return -2;
    const std::string& path = words[0];
    void* module = LoadHookLibrary(path);
    if (module == nullptr)
        return -1;
    THook hook;
    hook.Configure = Entry<TFrameHookConfigure>(module, "Configure");
    hook.Process = Entry<TFrameHookProcess>(module, "Process");
    hook.Release = Entry<TFrameHookRelease>(module, "Release");
    if (hook.Process == nullptr) {
        AVUtilStubs.av_log(nullptr, AV_LOG_ERROR, "Failed to find Process entrypoint in %s\n",
                           path.c_str());
        return -2;
    }
    const int count = static_cast<int>(words.size());
    if (hook.Configure == nullptr && count > 1) {
        AVUtilStubs.av_log(nullptr, AV_LOG_ERROR, "Failed to find Configure entrypoint in %s\n",
                           path.c_str());
        return -2;
    }
    if (hook.Configure) {
        std::vector<char*> arguments;
        for (const std::string& word : words)
            arguments.push_back(const_cast<char*>(word.c_str()));
        arguments.push_back(nullptr);
        if (hook.Configure(&hook.Context, count, arguments.data(), count - 1) != 0) {
            AVUtilStubs.av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", path.c_str());
            return -22;
        }
    }
    Hooks_.push_back(hook);
    return 0;
}

void TFrameHookList::Process(TFrameHookPicture& picture, int pixelFormat, int width, int height,
                             int64_t pts) const {
    for (const THook& hook : Hooks_)
        hook.Process(hook.Context, &picture, pixelFormat, width, height, pts);
}

void TFrameHookList::Release() {
    for (const THook& hook : Hooks_)
        if (hook.Release)
            hook.Release(hook.Context);
    Hooks_.clear();
}

} // namespace cw
