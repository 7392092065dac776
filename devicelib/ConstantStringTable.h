#pragma once

#include "corviskdevice.h"

namespace devicelib {

// The process-wide table behind __CFStringMakeConstantString: one handle per
// distinct text, kept until the process ends. Thread-safe.
class ConstantStringTable {
public:
    // The handle for text (never null for a non-null text).
    static CFStringRef intern(const char *text);
    // The text of a handle made by intern, or null for anything else, so a
    // stray pointer is never read.
    static const char *textOf(CFStringRef handle);
};

} // namespace devicelib
