#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileDescriptor.h"

namespace devicelib {

// The folder that holds a simulated device's file system. Device paths
// ("/iTunes_Control/iTunes/iTunesDB") are opened inside it and never outside:
// a ".." above it or a symbolic link that leads out of it is refused, and so
// is the folder itself when it is a symbolic link (or was swapped for one).
// Immutable after construction; thread-safe.
class DeviceRoot {
public:
    enum class Resolver {
        Kernel,   // openat2 with RESOLVE_BENEATH: the kernel confines every step
        StepByStep, // one component at a time, each opened without following
                    // links beside the folder opened before: kernels without openat2
    };

    // Tests only: called by the StepByStep resolver once the folders on the
    // way are open, before the last component, so that a test can change the
    // files right then.
    using BeforeLastStep = std::function<void()>;

    explicit DeviceRoot(std::filesystem::path folder, Resolver resolver = preferredResolver(),
                        BeforeLastStep beforeLastStep = {});

    // Kernel where the running kernel offers openat2, else StepByStep.
    static Resolver preferredResolver();

    // Opens devicePath with flags (O_CLOEXEC is added). Returns a DeviceResult:
    // kNotFound, kAccessRefused for a path that leaves the root, kIoError.
    int open(const char *devicePath, int flags, platform::FileDescriptor &fd) const;

    const std::filesystem::path &folder() const { return folder_; }

private:
    int openBeneath(const platform::FileDescriptor &root, const std::string &relative, int flags,
                    platform::FileDescriptor &fd) const;
    int openStepByStep(const platform::FileDescriptor &root, const std::string &relative, int flags,
                       platform::FileDescriptor &fd) const;

    std::filesystem::path folder_;
    Resolver resolver_;
    BeforeLastStep beforeLastStep_;
};

} // namespace devicelib
