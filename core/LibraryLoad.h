#pragma once

#include <memory>
#include <string>

#include "library/iPadcomponent.h"

namespace core {

// The library read from the database copy that the connector wrote into
// programDir: "icdba.ant" when compressed, else "idba.ant". Its data folder
// is programDir. A missing or empty copy means the fetch failed and gives an
// empty library (never the previous device's songs); so does a copy that does
// not read, whose error is then put in failure as the loading routine's name,
// ":" and the message (failure is cleared otherwise).
// Any thread; the library returned is the caller's.
std::unique_ptr<TiPad> LoadDatabaseCopy(const std::string &programDir, bool compressed, std::string &failure);

} // namespace core
