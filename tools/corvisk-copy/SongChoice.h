#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "CopyOptions.h"
#include "library/iPadcomponent.h"

// The songs the options choose, as indexes into ipad's songs in the order the
// song grid shows them (library order, each once), or the message of a
// refused choice: a name that is no entry of its list (with the closest
// entries). The same rules as the window's category lists and search box.
// On the thread that owns ipad.
std::variant<std::vector<std::int32_t>, std::string> ChooseSongs(const TiPad &ipad, const TCopyOptions &options);
