#pragma once

#include "job/JobBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

// Checks made before a queue starts, so that a queue that cannot succeed is refused once,
// with what to do, instead of failing file after file: the output folders can be created
// and written, and hold the outputs' estimated size.
namespace cw {

// The output length of a file whose input lasts inputMs (-1 when unknown): the trimmed part
// when a trim is set. -1 when neither says.
int64_t ExpectedOutputMs(const rInputStreamInfo& file, int64_t inputMs);

// The size an output of outputMs takes with the chosen format's preset: its bit rates (the
// encoders' default where the preset leaves one unset) and a share for the container.
// An upper bound for inputs without video, which the estimate does not know of.
int64_t EstimatedOutputBytes(int formatIndex, int presetIndex, int64_t outputMs);

// What a queue needs of one output folder.
struct rFolderNeed {
    std::string Folder;
    int64_t Bytes = 0;
};

// Creates each folder (as the conversion would) and tries writing a file in it, then
// compares the free space with the need. Empty when all is well, else one message that
// names the folder, the reason and what to do.
std::string CheckOutputFolders(const std::vector<rFolderNeed>& needs);

// "1.4 GB", "350 MB", "12 KB": a size for a message, in units of 1000.
std::string ApproximateSize(int64_t bytes);

} // namespace cw
