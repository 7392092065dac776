#pragma once

#include <filesystem>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/HeldFolder.h"

namespace devicelib {

// The folder that holds a simulated device's file system. Device paths
// ("/iTunes_Control/iTunes/iTunesDB") are opened inside it and never outside:
// a ".." above it or a symbolic link that leads out of it is refused, and so
// is the folder itself when it is a symbolic link (or was swapped for one).
// Links that stay inside are followed (platform::HeldFolder::Links::Inside).
// Immutable after construction; thread-safe.
class DeviceRoot {
public:
    using Resolver = platform::HeldFolder::Resolver;
    using BeforeLastStep = platform::HeldFolder::BeforeLastStep;

    explicit DeviceRoot(std::filesystem::path folder, Resolver resolver = preferredResolver(),
                        BeforeLastStep beforeLastStep = {});

    // Kernel where the running kernel offers openat2, else StepByStep.
    static Resolver preferredResolver() { return platform::HeldFolder::preferredResolver(); }

    // Opens devicePath with flags (O_CLOEXEC is added). Returns a DeviceResult:
    // kNotFound, kAccessRefused for a path that leaves the root, kIoError.
    int open(const char *devicePath, int flags, platform::FileDescriptor &fd) const;

    const std::filesystem::path &folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    Resolver resolver_;
    BeforeLastStep beforeLastStep_;
};

} // namespace devicelib
