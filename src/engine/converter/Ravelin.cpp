#include "converter/Ravelin.h"

#include "loader/FFmpegLoader.h"

namespace cw {

bool TCustomRavelin::LoadLibraries(const std::string& folder) {
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(folder);
    if (loader.LoadLibs(ConverterLibs))
        return true;
    LastErrMsg_ = loader.LastErrMsg();
    return false;
}

} // namespace cw
