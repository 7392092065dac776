#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Runs Qt's event loop on the calling thread until done() holds, asking it
// between rounds; false once patience has run out.
bool serveQtUntil(const std::function<bool()> &done, std::chrono::milliseconds patience = std::chrono::seconds(30));

} // namespace testsupport
