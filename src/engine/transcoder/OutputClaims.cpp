// Output files as a run claims them: each is written into a hidden temporary file beside its
// name, created when the run starts, and takes its name only once the run has finished and the
// file is checked, so that no name ever stands for a partial output. Where the job keeps
// existing files, nothing is replaced: a name taken meanwhile moves the output on to the next
// free one. An unfinished output is removed again. Every deletion of an output in the program
// is here.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/Format.h"
#include "util/PathUtils.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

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

bool NameTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

void TCustomFFmpeg::ClaimOutputs() {
    for (auto entry = OutputFiles_.begin(); entry != OutputFiles_.end(); ++entry) {
        AVFormatContext* oc = *entry;
        // A joined output stands once per input but is one file.
        if (std::find(OutputFiles_.begin(), entry, oc) == entry &&
            !(oc->oformat->flags & AVFMT_NOFILE))
            ClaimOutput(int(entry - OutputFiles_.begin()));
    }
}

void TCustomFFmpeg::ClaimOutput(int outputIndex) {
    AVFormatContext* oc = OutputFiles_[size_t(outputIndex)];
    const std::string given = oc->url;
    const std::string path = LocalFilePath(given);
    if (path.empty()) {
        const int result = LibOpenIO(&oc->pb, given, AVIO_FLAG_WRITE);
        if (result < 0)
            throw FFmpegException(
                WriteErrorText(Format("Could not open '%s'", given.c_str()), result));
        TOutputClaim claim;
        claim.FileName = given;
        Claims_.push_back(std::move(claim));
        return;
    }
    mode_t mode = 0;
    const bool replacing = !KeepExistingFiles_ && NameTaken(path);
    TOutputClaim claim;
    claim.FileName = path;
    claim.Local = true;
    claim.Expected = ExpectedOutput(outputIndex);
    if (replacing && !IsReplaceableFile(path, mode))
        return ClaimInPlace(oc, std::move(claim));
    claim.Replaces = !KeepExistingFiles_;
    int result = claim.Temporary.Create(path);
    const int descriptor = result < 0 ? result : claim.Temporary.DuplicateForWriting();
    result = descriptor < 0 ? descriptor : LibWriteDescriptor(&oc->pb, descriptor);
    if (result < 0) {
        claim.Temporary.Discard();
        throw FFmpegException(WriteErrorText(Format("Could not open '%s'", path.c_str()), result));
    }
    // The replaced file's permissions stay with its name.
    if (replacing)
        ::chmod(claim.Temporary.Path().c_str(), mode);
    // Recorded at once: whatever fails from here on, the file is known and can be removed.
    Claims_.push_back(std::move(claim));
}

// Links, devices and pipes are written through, and a file we may not write is refused when
// it is opened.
void TCustomFFmpeg::ClaimInPlace(AVFormatContext* oc, TOutputClaim claim) {
    const int result = LibCreateFile(&oc->pb, claim.FileName, false, claim.Created);
    if (result < 0)
        throw FFmpegException(
            WriteErrorText(Format("Could not open '%s'", claim.FileName.c_str()), result));
    Claims_.push_back(std::move(claim));
}

void TCustomFFmpeg::CommitOutputs() {
    for (TOutputClaim& claim : Claims_) {
        if (claim.Named())
            continue;
        std::string name = claim.FileName;
        const int result = claim.Replaces ? claim.Temporary.CommitReplacing(claim.FileName)
                                          : claim.Temporary.CommitKeeping(claim.FileName, name);
        if (result < 0) {
            Finished_ = false;
            Failed_ = true;
            FailureMessage_ =
                WriteErrorText(Format("Could not save '%s'", claim.FileName.c_str()), result);
            Log(this, llQuiet, FailureMessage_);
            return;
        }
        // Taken since the run started (by another task or program): the next free name.
        if (name != claim.FileName) {
            Log(this, llInfo,
                Format("'%s' exists; saved as '%s'", claim.FileName.c_str(), name.c_str()));
            claim.FileName = name;
        }
    }
}

std::string TCustomFFmpeg::OutputWarning() const {
    for (const TOutputClaim& claim : Claims_)
        if (!claim.Warning.empty())
            return claim.Warning;
    return {};
}

void TCustomFFmpeg::RemoveUnfinishedOutputs() {
    if (Finished_)
        return;
    for (TOutputClaim& claim : Claims_) {
        if (claim.Removed)
            continue;
        if (claim.Temporary.Exists()) {
            claim.Temporary.Discard();
            claim.Removed = true;
        } else if (claim.Created) {
            // unlink removes a link itself, never what it points at.
            claim.Removed = ::unlink(claim.FileName.c_str()) == 0 || errno == ENOENT;
        }
    }
}

} // namespace cw
