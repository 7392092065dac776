#pragma once

#include <cstdint>
#include <string>

#include <plist/plist.h>

// Reading and writing the plists that usbmuxd and lockdownd exchange. Plain
// functions; the plists stay the caller's.

// The string under key in dict; empty when there is none or it is no string.
std::string stringItem(plist_t dict, const char *key);
// The unsigned number under key in dict; 0 when there is none or it is no number.
std::uint64_t numberItem(plist_t dict, const char *key);
// plist in XML form.
std::string xmlOf(plist_t plist);
