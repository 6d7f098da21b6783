#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// Opening and closing files in the format library by a name from ToLibFileName.
//
// Plain names go to the library's own file handling. Names in the "unicode:utf8:" form are
// served by an I/O context of ours on the named file, since the library no longer lets a
// program add protocols. All file opening of the engine goes through these routines.
namespace cw {

// What LibOpenInput gives for a local name that is not a regular file (a named pipe, a
// device, a socket, a folder): opening one could wait for ever for data that never comes.
inline constexpr int NotARegularFile = FFERRTAG('N', 'R', 'E', 'G');

// As avformat_open_input: 0 or a negative library error code. On failure *context is null
// and nothing is left open. A local name that is not a regular file is refused with
// NotARegularFile before anything opens it.
int LibOpenInput(AVFormatContext** context, const std::string& libFileName,
                 const AVInputFormat* format, AVDictionary** options);

// Closes an input opened with LibOpenInput, with its I/O context; *context becomes null.
void LibCloseInput(AVFormatContext** context);

// As avio_open with AVIO_FLAG_WRITE or AVIO_FLAG_READ_WRITE (the file is created or
// truncated) or AVIO_FLAG_READ: 0 or a negative library error code.
int LibOpenIO(AVIOContext** io, const std::string& libFileName, int flags);

// Creates the local file path (a plain path, never a URL) for writing, through an I/O context
// of ours. exclusive: fails with AVERROR(EEXIST) when the name is taken by anything, a link
// included, so that no existing file is ever opened. Otherwise a name that is taken is opened
// and truncated; created then tells whether the file was new. 0 or a negative library error
// code.
int LibCreateFile(AVIOContext** io, const std::string& path, bool exclusive, bool& created);

// An I/O context of ours writing to an open descriptor, which it then owns (also on failure).
// 0 or a negative library error code.
int LibWriteDescriptor(AVIOContext** io, int descriptor);

// Flushes and closes an I/O context from LibOpenIO; *io becomes null. 0 or an error code.
int LibCloseIO(AVIOContext** io);

} // namespace cw
