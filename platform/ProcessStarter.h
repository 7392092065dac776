#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace platform {

// What a started program's standard streams are: ours; all /dev/null; or
// input and output /dev/null and its errors ours.
enum class ChildStreams { Inherit, Discard, ErrorsOnly };
// How a started program's heap is paged: as it chooses; or in huge pages,
// for a program that fills much memory at once (HugePages.h).
enum class ChildHeap { AsItChooses, HugePages };

// A program started by startProcess: whether it was started, and whether it
// still runs. Copies share one state; thread-safe.
class StartedProcess {
public:
    StartedProcess() = default;
    explicit operator bool() const { return running_ != nullptr; }
    // False once the program has ended (or when it never started).
    bool running() const { return running_ && running_->load(); }
    // The process id while it runs, else -1 (a reaped process is marked at
    // once, so the number is still ours).
    int pid() const { return running() ? pid_ : -1; }

private:
    friend StartedProcess startProcess(const std::string &, const std::string &, ChildStreams, ChildHeap);
    std::shared_ptr<std::atomic<bool>> running_;
    int pid_ = -1;
};

// Starts program (a file path) without arguments in a session of its own, so
// it outlives us and our terminal's signals, with workingFolder as its
// current folder (empty: ours). It inherits our environment and standard
// streams, no other descriptors (ours are all close-on-exec) and default
// signal handling. A thread of ours reaps it when it ends, so it never
// lingers as a zombie. Returns a false StartedProcess when it could not be
// started. Thread-safe. With Discard its standard streams are /dev/null
// instead, so it neither writes into our output nor keeps our pipes open;
// with ErrorsOnly only its standard error is ours. With HugePages its
// environment says so to its allocator.
StartedProcess startProcess(const std::string &program, const std::string &workingFolder,
                            ChildStreams streams = ChildStreams::Inherit, ChildHeap heap = ChildHeap::AsItChooses);

} // namespace platform
