// Output files as a run claims them: created when the run starts, never replacing what the
// user has when the job says so, and removed again only when the run made them and did not
// finish. A file the job may replace is replaced only by a finished run. Every deletion of an
// output in the program is here.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/Format.h"
#include "util/PathUtils.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// Hands the context the name it writes under, for the muxer's own messages and the report.
void Rename(AVFormatContext* oc, const std::string& fileName) {
    char* url = AVUtilStubs.av_strdup(ToLibFileName(fileName).c_str());
    if (url == nullptr)
        throw FFmpegException("av_strdup fail");
    AVUtilStubs.av_freep(&oc->url);
    oc->url = url;
}

// A plain file of ours that we may write, not a link, device or pipe, with no other name: one
// that another file can be renamed over without changing what any name stands for or whose
// file it is, nor getting round a file made read-only. mode: its permissions.
bool IsReplaceableFile(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        info.st_uid != ::geteuid() || ::access(path.c_str(), W_OK) != 0)
        return false;
    mode = info.st_mode & 07777;
    return true;
}

// Creates path for writing, never opening what is there: when the name is taken, the first
// free numbered one beside it. name: the file created.
int CreateUnderFreeName(AVIOContext** io, const std::string& path, std::string& name) {
    bool created = false;
    name = path;
    int result = LibCreateFile(io, name, true, created);
    for (uint64_t n = 1; result == AVERROR(EEXIST); ++n) {
        name = NumberedFileName(path, n);
        result = LibCreateFile(io, name, true, created);
    }
    return result;
}

} // namespace

void TCustomFFmpeg::ClaimOutputs() {
    for (auto entry = OutputFiles_.begin(); entry != OutputFiles_.end(); ++entry) {
        AVFormatContext* oc = *entry;
        // A joined output stands once per input but is one file.
        if (std::find(OutputFiles_.begin(), entry, oc) == entry &&
            !(oc->oformat->flags & AVFMT_NOFILE))
            ClaimOutput(oc);
    }
}

void TCustomFFmpeg::ClaimOutput(AVFormatContext* oc) {
    const std::string given = oc->url;
    const std::string path = LocalFilePath(given);
    if (path.empty()) {
        const int result = LibOpenIO(&oc->pb, given, AVIO_FLAG_WRITE);
        if (result < 0)
            throw FFmpegException(WriteErrorText(Format("Could not open '%s'", given.c_str()),
                                                 result));
        Claims_.push_back({given, false, false, {}});
        return;
    }
    if (!KeepExistingFiles_ && ClaimReplacement(oc, path))
        return;
    std::string name = path;
    bool created = true;
    // Taken since the name was chosen (by another task or program): the next free one.
    const int result = KeepExistingFiles_ ? CreateUnderFreeName(&oc->pb, path, name)
                                          : LibCreateFile(&oc->pb, path, false, created);
    if (result < 0)
        throw FFmpegException(WriteErrorText(Format("Could not open '%s'", name.c_str()), result));
    // Recorded at once: whatever fails from here on, the file is known and can be removed.
    Claims_.push_back({name, created, false, {}});
    if (name != path) {
        Log(this, llInfo, Format("'%s' exists; writing '%s' instead", path.c_str(), name.c_str()));
        Rename(oc, name);
    }
}

// Overwriting the file in place would lose it to a run that is stopped or fails; the new
// file is written beside it instead. Links, devices and pipes are still written through, and
// a file we may not write is still refused when it is opened.
bool TCustomFFmpeg::ClaimReplacement(AVFormatContext* oc, const std::string& path) {
    mode_t mode = 0;
    if (!IsReplaceableFile(path, mode))
        return false;
    std::string name;
    if (CreateUnderFreeName(&oc->pb, path + ".part", name) < 0)
        return false;
    // The replaced file's permissions stay with its name.
    ::chmod(name.c_str(), mode);
    Claims_.push_back({path, false, false, name});
    return true;
}

void TCustomFFmpeg::PutReplacementsInPlace() {
    for (TOutputClaim& claim : Claims_) {
        if (claim.WrittenAs.empty())
            continue;
        if (std::rename(claim.WrittenAs.c_str(), claim.FileName.c_str()) != 0) {
            Finished_ = false;
            Failed_ = true;
            FailureMessage_ = WriteErrorText(
                Format("Could not replace '%s'", claim.FileName.c_str()), AVERROR(errno));
            Log(this, llQuiet, FailureMessage_);
            return;
        }
        claim.WrittenAs.clear();
    }
}

void TCustomFFmpeg::RemoveUnfinishedOutputs() {
    if (Finished_)
        return;
    for (TOutputClaim& claim : Claims_) {
        if (claim.Removed)
            continue;
        // unlink removes a link itself, never what it points at.
        if (!claim.WrittenAs.empty())
            claim.Removed = ::unlink(claim.WrittenAs.c_str()) == 0 || errno == ENOENT;
        else if (claim.Created)
            claim.Removed = ::unlink(claim.FileName.c_str()) == 0 || errno == ENOENT;
    }
}

} // namespace cw
