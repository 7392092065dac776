/*
 * Turns SIGTERM, SIGHUP and SIGINT into bytes in a non-blocking pipe, whose read end a loop can
 * poll. terminationSignalDescriptor() sets this up, and takeTerminationSignals() empties the pipe.
 * leaveOnNextTerminationSignal() later replaces the handler with one that ends the process
 * directly, so the pipe gets no further bytes.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {
namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe work here: one byte into the pipe.
    const int saved = errno;
    // The value is never looked at. If the pipe is full the write fails without blocking, and the
    // bytes already there still report a signal.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

bool install()
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        if (::sigaction(number, &action, nullptr) != 0)
            return false;
    }
    return true;
}

constexpr int kMostProcesses = 8;
// Read by the handler: plain values set before it is installed.
int processesToEnd[kMostProcesses];
int processCount = 0;
int leavingCode = 0;

void endAndLeave(int)
{
    // Only async-signal-safe work here.
    for (int i = 0; i < processCount; ++i)
        ::kill(processesToEnd[i], SIGTERM);
    ::_exit(leavingCode);
}

} // namespace

void leaveOnNextTerminationSignal(const std::vector<int> &processes, int exitCode)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    // Not while the list is being written.
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
    processCount = 0;
    for (const int process : processes)
        if (process > 0 && processCount < kMostProcesses)
            processesToEnd[processCount++] = process;
    leavingCode = exitCode;
    // Installed only after the list and exit code are complete. A signal before this point meets
    // the default action and ends the program without signalling the others.
    action.sa_handler = endAndLeave;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}

int terminationSignalDescriptor()
{
    // Runs install() once; a failure is remembered too and not tried again.
    static const bool installed = install();
    return installed ? pipeEnds[0] : -1;
}

bool takeTerminationSignals()
{
    if (pipeEnds[0] < 0)
        return false;
    bool arrived = false;
    char bytes[64];
    ssize_t count;
    // Reads until the pipe is empty, so several signals count as one arrival.
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR))
        arrived = arrived || count > 0;
    return arrived;
}

} // namespace platform
