/*
 * Opens and closes format-library inputs and I/O contexts by library file name. Names in the
 * "unicode:utf8:" form are served by an I/O context built here on a POSIX descriptor, and other
 * names go to the library's own avio and avformat routines. Each context of ours carries a
 * TUnicodeFile as its opaque pointer and is served by ReadPacket, WritePacket and Seek.
 * IsUnicodeIO recognises such a context by its read callback, so the close routines know to close
 * the descriptor and free the buffer and state themselves.
 */
#include "unicode/LibFileIO.h"

#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "unicode/LibFileName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

constexpr int IOBufferSize = 64 * 1024;

// The state behind one of our I/O contexts (its opaque pointer).
struct TUnicodeFile {
    int Descriptor = -1;
};

// Both bits set means read-write, so this test comes first because AVIO_FLAG_READ_WRITE contains
// the write bit; any writing mode creates or truncates the file.
int OpenFlags(int avioFlags) {
    if ((avioFlags & AVIO_FLAG_READ_WRITE) == AVIO_FLAG_READ_WRITE)
        return O_RDWR | O_CREAT | O_TRUNC;
    if (avioFlags & AVIO_FLAG_WRITE)
        return O_WRONLY | O_CREAT | O_TRUNC;
    return O_RDONLY;
}

// A read that is interrupted by a signal is retried. A read of zero bytes means end of file and is
// reported as AVERROR_EOF rather than 0.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* file = static_cast<TUnicodeFile*>(opaque);
    ssize_t count;
    do {
        count = ::read(file->Descriptor, buffer, static_cast<size_t>(size));
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return AVERROR(errno);
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

// Loops because write may take only part of the buffer. A signal retries; any other failure
// returns errno as a library error code.
int WritePacket(void* opaque, uint8_t* buffer, int size) {
    auto* file = static_cast<TUnicodeFile*>(opaque);
    int written = 0;
    while (written < size) {
        ssize_t count =
            ::write(file->Descriptor, buffer + written, static_cast<size_t>(size - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return AVERROR(errno);
        written += static_cast<int>(count);
    }
    return written;
}

// AVSEEK_FORCE is dropped because lseek has no such bit. AVSEEK_SIZE asks for the file length,
// which comes from fstat without moving the position; other whence values go to lseek unchanged.
int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<TUnicodeFile*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(file->Descriptor, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    off_t position = ::lseek(file->Descriptor, offset, whence);
    return position < 0 ? AVERROR(errno) : position;
}

// Only WrapDescriptor installs ReadPacket, so that callback tells our contexts apart from the
// library's.
bool IsUnicodeIO(const AVIOContext* io) {
    return io != nullptr && io->read_packet == ReadPacket;
}

// An interrupted open is not tried again: a signal that reaches it means the user wants out.
int OpenDescriptor(const std::string& path, int flags) {
    // O_CLOEXEC keeps the descriptor out of child processes. The 0666 mode applies only when the
    // file is created and is reduced by the process umask.
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    return descriptor < 0 ? AVERROR(errno) : descriptor;
}

// An I/O context of ours on an open descriptor, which it then owns (also on failure).
int WrapDescriptor(AVIOContext** io, int descriptor, int flags) {
    *io = nullptr;
    auto* file = new TUnicodeFile;
    file->Descriptor = descriptor;
    // The buffer comes from av_malloc because the library frees and may replace it.
    auto* buffer = static_cast<unsigned char*>(AVUtilStubs.av_malloc(IOBufferSize));
    bool writing = (flags & AVIO_FLAG_WRITE) != 0;
    if (buffer)
        *io = AVFormatStubs.avio_alloc_context(buffer, IOBufferSize, writing, file, ReadPacket,
                                               WritePacket, Seek);
    // This covers both a failed buffer allocation and a failed context allocation, and the
    // descriptor is closed in either case.
    if (*io == nullptr) {
        AVUtilStubs.av_free(buffer);
        ::close(file->Descriptor);
        delete file;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int OpenUnicodeIO(AVIOContext** io, const std::string& libFileName, int flags) {
    *io = nullptr;
    // The file opened is the name without its "unicode:utf8:" prefix. An open error is returned
    // unchanged and no context is built.
    const int descriptor = OpenDescriptor(FromLibFileName(libFileName), OpenFlags(flags));
    return descriptor < 0 ? descriptor : WrapDescriptor(io, descriptor, flags);
}

int CloseUnicodeIO(AVIOContext** io) {
    if (*io == nullptr)
        return 0;
    if ((*io)->write_flag)
        AVFormatStubs.avio_flush(*io);
    // The error the library recorded on the context takes precedence over a failure of close.
    int result = (*io)->error < 0 ? (*io)->error : 0;
    auto* file = static_cast<TUnicodeFile*>((*io)->opaque);
    if (::close(file->Descriptor) != 0 && result == 0)
        result = AVERROR(errno);
    delete file;
    // The library may have replaced the buffer it was given, so free the current one.
    AVUtilStubs.av_free((*io)->buffer);
    AVFormatStubs.avio_context_free(io);
    return result;
}

} // namespace

int LibOpenInput(AVFormatContext** context, const std::string& libFileName,
                 const AVInputFormat* format, AVDictionary** options) {
    struct stat info {};
    const std::string local = LocalFilePath(libFileName);
    // A FIFO, for example, is refused here before open could block on it. stat follows links, and
    // a missing name passes this test and fails later when it is opened.
    if (!local.empty() && ::stat(local.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // As the library does: a context the caller allocated is freed on failure.
        AVFormatStubs.avformat_free_context(*context);
        *context = nullptr;
        return NotARegularFile;
    }
    // Names that are not in the unicode form, URLs included, go to the library unchanged.
    if (!IsUnicodeURL(libFileName))
        return AVFormatStubs.avformat_open_input(context, libFileName.c_str(), format, options);

    AVIOContext* io = nullptr;
    int result = OpenUnicodeIO(&io, libFileName, AVIO_FLAG_READ);
    if (result < 0) {
        // As the library does: a context the caller allocated is freed on failure.
        AVFormatStubs.avformat_free_context(*context);
        *context = nullptr;
        return result;
    }
    // A context the caller allocated is reused. AVFMT_FLAG_CUSTOM_IO stops the library from
    // closing pb itself.
    AVFormatContext* opened = *context ? *context : AVFormatStubs.avformat_alloc_context();
    if (opened == nullptr) {
        CloseUnicodeIO(&io);
        return AVERROR(ENOMEM);
    }
    opened->pb = io;
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure the library frees the context but leaves a custom I/O context to us.
    result = AVFormatStubs.avformat_open_input(&opened, libFileName.c_str(), format, options);
    if (result < 0)
        CloseUnicodeIO(&io);
    *context = opened;
    return result;
}

void LibCloseInput(AVFormatContext** context) {
    if (*context == nullptr)
        return;
    // The pointer is taken first because avformat_close_input nulls the context. A pb the library
    // opened is closed by that call, while ours is closed here.
    AVIOContext* ownIO = IsUnicodeIO((*context)->pb) ? (*context)->pb : nullptr;
    AVFormatStubs.avformat_close_input(context);
    CloseUnicodeIO(&ownIO);
}

int LibOpenIO(AVIOContext** io, const std::string& libFileName, int flags) {
    if (IsUnicodeURL(libFileName))
        return OpenUnicodeIO(io, libFileName, flags);
    return AVFormatStubs.avio_open(io, libFileName.c_str(), flags);
}

int LibCreateFile(AVIOContext** io, const std::string& path, bool exclusive, bool& created) {
    *io = nullptr;
    created = false;
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included, so created is
    // exact. Only when exclusive is false is an existing name reopened with truncation.
    int descriptor = OpenDescriptor(path, O_WRONLY | O_CREAT | O_EXCL);
    if (descriptor >= 0)
        created = true;
    else if (descriptor == AVERROR(EEXIST) && !exclusive)
        descriptor = OpenDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC);
    return descriptor < 0 ? descriptor : WrapDescriptor(io, descriptor, AVIO_FLAG_WRITE);
}

int LibWriteDescriptor(AVIOContext** io, int descriptor) {
    return WrapDescriptor(io, descriptor, AVIO_FLAG_WRITE);
}

int LibCloseIO(AVIOContext** io) {
    // Each context is closed by whoever built it.
    if (IsUnicodeIO(*io))
        return CloseUnicodeIO(io);
    return AVFormatStubs.avio_closep(io);
}

} // namespace cw
