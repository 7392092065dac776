#pragma once

#include <utility>

#include "ConnectorGlobals.h"

// Holds fileservicebusy for as long as it lives (main thread only).
class FileServiceClaim {
public:
    FileServiceClaim() : previous_(std::exchange(fileservicebusy, true)) {}
    ~FileServiceClaim() { fileservicebusy = previous_; }
    FileServiceClaim(const FileServiceClaim &) = delete;
    FileServiceClaim &operator=(const FileServiceClaim &) = delete;

private:
    bool previous_;
};
