#pragma once

#include <cstdint>
#include <initializer_list>

namespace cw {

// The libraries the loader knows. The order is the load order and the bit order of
// TLibrarySet.
enum class TLibraryId : uint8_t {
    libAVCodec,
    libAVDevice,
    libAVFilter,
    libAVFormat,
    libAVUtil,
    libSwScale,
    libSwResample,
    libMyUtil,
    libSDL,
};

inline constexpr int LibraryCount = 9;

// A set of libraries, bit n standing for the library with id n.
class TLibrarySet {
public:
    constexpr TLibrarySet() = default;
    constexpr TLibrarySet(std::initializer_list<TLibraryId> ids) {
        for (TLibraryId id : ids)
            Bits_ |= Bit(id);
    }

    constexpr bool Contains(TLibraryId id) const { return (Bits_ & Bit(id)) != 0; }
    constexpr bool Empty() const { return Bits_ == 0; }
    constexpr uint16_t Bits() const { return Bits_; }
    constexpr bool operator==(const TLibrarySet&) const = default;

private:
    static constexpr uint16_t Bit(TLibraryId id) {
        return static_cast<uint16_t>(1u << static_cast<unsigned>(id));
    }
    uint16_t Bits_ = 0;
};

// What the converter needs (loaded when the main window is shown).
inline constexpr TLibrarySet ConverterLibs{TLibraryId::libAVCodec,  TLibraryId::libAVFilter,
                                           TLibraryId::libAVFormat, TLibraryId::libAVUtil,
                                           TLibraryId::libSwScale,  TLibraryId::libSwResample,
                                           TLibraryId::libMyUtil};

// What the player needs (loaded when a player window is shown). avdevice is in neither set.
inline constexpr TLibrarySet PlayerLibs{TLibraryId::libAVCodec,    TLibraryId::libAVFormat,
                                        TLibraryId::libAVUtil,     TLibraryId::libSwScale,
                                        TLibraryId::libSwResample, TLibraryId::libMyUtil,
                                        TLibraryId::libSDL};

} // namespace cw
