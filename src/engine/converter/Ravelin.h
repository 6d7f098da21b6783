#pragma once

#include <string>

namespace cw {

// The converter component: owns the conversion tasks and the libraries they need.
// Jobs, tasks and their events are added with the transcoder; for now it loads libraries.
class TCustomRavelin {
public:
    // Points the loader at folder and loads the converter's libraries. False on failure,
    // with the loader's text in LastErrMsg.
    bool LoadLibraries(const std::string& folder);

    const std::string& LastErrMsg() const { return LastErrMsg_; }

protected:
    std::string LastErrMsg_;
};

class TRavelin : public TCustomRavelin {};

} // namespace cw
