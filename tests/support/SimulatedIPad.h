#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "SimDeviceWriter.h"
#include "support/DatabaseBuilder.h"

// Simulated iPads for tests that run the real connector: what one is like
// and what it holds. Plain functions; any thread.
namespace testsupport {

// An iPad8,1 whose file reads pause readDelayMs per chunk.
devicelib::SimDeviceSettings iPadSettings(int readDelayMs = 0);

// How the device keeps its library: iTunesDB or iTunesCDB.
enum class DatabaseForm { Plain, Compressed };

// Writes library onto the simulated iPad serial: songBytes(i) as the file at
// the location of library.songs[i], then the library as its database in
// form. False when a file cannot be written.
bool writeLibrary(const devicelib::SimDeviceWriter &writer, const std::string &serial, const LibrarySpec &library,
                  DatabaseForm form, const std::function<std::string(std::size_t index)> &songBytes);

} // namespace testsupport
