#pragma once

#include "ByteReader.h"

#include <cstdint>
#include <limits>
#include <string>

namespace library {

// The data object ("mhod"): the child record that carries the texts of a
// track or a playlist. Its string fields sit at fixed offsets, whatever its
// header length says.
inline constexpr std::int32_t kObjectFields = 16; // total length 8, type 12
inline constexpr std::int32_t kObjectStringLengthOffset = 28;
inline constexpr std::int32_t kObjectStringOffset = 40;

// Reads the UTF-16 string of the data object at object into target (its
// first maxUnits code units), or, with a null target, only checks that the
// string lies inside the image. Returns the position right after the string
// bytes. Throws BadRecord when the string length is negative or the string
// runs past the image. Thread-safe as ByteReader is; target belongs to the
// caller.
inline std::int64_t ReadObjectString(const ByteReader &image, std::int64_t object, std::u16string *target,
                                     std::size_t maxUnits = std::numeric_limits<std::size_t>::max())
{
    const std::int32_t byteLength = image.int32At(object + kObjectStringLengthOffset);
    if (target)
        image.utf16At(object + kObjectStringOffset, byteLength, *target, maxUnits);
    else
        image.requireRange(object + kObjectStringOffset, byteLength);
    return object + kObjectStringOffset + byteLength;
}

} // namespace library
