#pragma once

#include "converter/JobRecords.h"
#include "job/OutputNaming.h"

#include <cstdint>
#include <string>

// One conversion job as every front end builds it: the file's own settings, the chosen
// format and preset and the naming state turn into the two job records of the converter
// component plus the output path. Plain values, no window toolkit, no library calls (except
// AmrNbEncoderAvailable), so the window and the command line build identical jobs.
namespace cw {

// The settings of one input file: its trim range and the tags to write. Zero and empty mean
// "not set": the whole file is converted and no such tag is written.
struct rInputStreamInfo {
    std::string FileName;   // full path, UTF-8
    int64_t TrimStart = 0;  // milliseconds into the input
    int32_t TrimLength = 0; // milliseconds of output
    std::string Title;
    std::string Artist;
    std::string Comment;
    std::string Album;
    int32_t Year = 0;
    int32_t Track = 0;
};

// What the front end chose for every file of a run.
struct rJobChoice {
    int FormatIndex = 0; // into OutputFormats()
    // Into the format's presets. Outside the table only the values the format's presets all
    // share are taken (codecs, channels, ...), none of those that tell presets apart.
    int PresetIndex = 1;
    // Pattern, Extension, NameToken and OutputFolder are read; OutputFolder may be empty.
    rNameFormat Naming;
    std::string DefaultFolder; // written into when Naming.OutputFolder is empty
    // Decides the 3GP audio encoder (see ThreeGPAudioCodec).
    bool AmrNbEncoderAvailable = false;
    // Further option lines ("name=value", one per line) added to the records' ExtraOptions
    // after the builder's own lines, so a front end can refine or override the presets.
    std::string ExtraInputOptions;
    std::string ExtraOutputOptions;
};

struct rConversionJob {
    TInputOptions Input;
    TOutputOptions Output;
    std::string OutputFolder; // the folder written into, ending with '/'
    // OutputFolder + the name from the pattern. A front end hands it to a component that keeps
    // existing files: once the output is finished it takes this name or, when that is taken
    // by then, the first free "_1", "_2", ... name (see MakeOutputName).
    std::string OutputPath;
};

// Switches naming to the format at formatIndex: Extension becomes the format's extension
// and the pattern's last extension is replaced by it. Returns the format's default preset
// index, or -1 (naming untouched) when formatIndex names no format.
int SelectFormat(int formatIndex, rNameFormat& naming);

// The format whose text is exactly text, or whose index text is ("0".."3"); -1 otherwise.
int FindFormat(const std::string& text);

// Builds the job for one file. Looks at no file and creates nothing: the caller creates
// OutputFolder before handing the output to the component. FormatIndex must name a format
// (std::out_of_range otherwise).
rConversionJob BuildJob(const rInputStreamInfo& file, const rJobChoice& choice);

// Whether the loaded codec library can encode AMR-NB. False when it is not loaded.
bool AmrNbEncoderAvailable();

} // namespace cw
