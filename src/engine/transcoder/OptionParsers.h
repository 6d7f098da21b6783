#pragma once

#include "transcoder/OptionState.h"

#include <string>
#include <utility>
#include <vector>

// Parsers for the option values that have a syntax of their own. Each takes any text and
// either returns the parsed value or raises FFmpegException with the user-facing message;
// none of them reads or writes outside the text it is given.
namespace cw {

// "F.S" or "F.S:SF.SS" (integers as strtol base 0 reads them); SF.SS defaults to F.S.
TStreamMap ParseStreamMap(const std::string& text);

// "OUT:IN".
TMetaDataMap ParseMetaDataMap(const std::string& text);

// "STREAM:SCALE"; raises "stream index over MAX_STREAMS(20)" for a stream outside 0..19.
std::pair<int, double> ParseTsScale(const std::string& text);

// "KEY=VALUE" (the value may be empty); raises "Missing =".
std::pair<std::string, std::string> ParseMetadataPair(const std::string& text);

// 64 comma-separated coefficients into matrix (zeroed first); text after the 64th is
// ignored. Raises "Syntax error in matrix \"%s\" at coeff %d"; coefficients read before
// the error stay in matrix.
void ParseQuantMatrix(const std::string& text, TQuantMatrix& matrix);

// A colour 0x00BBGGRR as Y, Cb, Cr.
TPadColor PadColorFromRgb(uint32_t color);

// "X:Y" or a plain number; raises "Incorrect aspect ratio specification." for a ratio of 0.
float ParseAspectRatio(const std::string& text);

// The words of a frame-hook value: split at '|' when there is one, else at blanks; runs of
// separators count once; at most 254 words.
std::vector<std::string> SplitHookWords(const std::string& text);

// The filter name of a bitstream-filter value ("name" or "name=args"); empty when the
// value is empty or starts with '='.
std::string BitstreamFilterName(const std::string& text);

// The four characters as a codec tag (first character in the low byte); raises
// EAssertionFailed "<kind> tag parameter must be 4 chars" for another length.
uint32_t ParseCodecTag(const std::string& text, const std::string& kind);

} // namespace cw
