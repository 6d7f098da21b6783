#pragma once

#include "job/FormatPresets.h"

#include <QString>

namespace cw {

// The output formats and presets as the window shows them: the format's name and the
// preset's name in the user's language; a preset's codec label in parentheses stays as it is.
QString FormatCaption(const rOutputFormat& format);
QString PresetCaption(const rPreset& preset);

} // namespace cw
