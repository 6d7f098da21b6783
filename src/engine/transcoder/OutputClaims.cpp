// Output files as a run claims them: created when the run starts, never replacing what the
// user has when the job says so, and removed again only when the run made them and did not
// finish. Every deletion of an output in the program is here.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/Format.h"
#include "util/PathUtils.h"

#include <cerrno>
#include <filesystem>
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
        Claims_.push_back({given, false});
        return;
    }
    std::string name = path;
    bool created = false;
    int result = LibCreateFile(&oc->pb, name, KeepExistingFiles_, created);
    // Taken since the name was chosen (by another task or program): the next free one.
    for (uint64_t n = 1; result == AVERROR(EEXIST) && KeepExistingFiles_; ++n) {
        name = NumberedFileName(path, n);
        result = LibCreateFile(&oc->pb, name, true, created);
    }
    if (result < 0)
        throw FFmpegException(WriteErrorText(Format("Could not open '%s'", name.c_str()), result));
    // Recorded at once: whatever fails from here on, the file is known and can be removed.
    Claims_.push_back({name, created});
    if (name != path) {
        Log(this, llInfo, Format("'%s' exists; writing '%s' instead", path.c_str(), name.c_str()));
        Rename(oc, name);
    }
}

void TCustomFFmpeg::RemoveUnfinishedOutputs() {
    if (Finished_)
        return;
    for (TOutputClaim& claim : Claims_) {
        // unlink removes a link itself, never what it points at.
        if (claim.Created && !claim.Removed)
            claim.Removed = ::unlink(claim.FileName.c_str()) == 0 || errno == ENOENT;
    }
}

} // namespace cw
