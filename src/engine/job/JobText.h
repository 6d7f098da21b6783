#pragma once

#include "job/JobBuilder.h"

#include <string>

// A conversion job as text: what a front end would hand the converter component, readable
// without running it.
namespace cw {

// The job of inputName: the output path, every field of the two records that differs from
// its not-set value ("  VideoCodec = h263"), and the option lines in the order the component
// applies them (the plain lines before the record's fields, the presets after them, the
// new-stream lines once the output exists). Lines end with '\n'.
std::string DescribeJob(const std::string& inputName, const rConversionJob& job);

} // namespace cw
