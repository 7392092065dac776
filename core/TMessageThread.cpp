#include "TMessageThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "channel/Channel.h"

namespace core {

namespace {

// Workers still running, for WaitForAll.
std::mutex liveMutex;
std::condition_variable allEnded;
int liveWorkers = 0;

} // namespace

TMessageThread::TMessageThread(std::string devicePath, std::string localPath, const channel::CopyBinding &binding,
                               platform::WindowHandle target, platform::WindowHandle sender)
    : DevicePath(std::move(devicePath)), LocalPath(std::move(localPath)), Binding(binding), Target(target),
      Sender(sender)
{
}

void TMessageThread::Start(std::unique_ptr<TMessageThread> thread)
{
    {
        const std::lock_guard lock(liveMutex);
        ++liveWorkers;
    }
    std::thread([worker = std::move(thread)]() mutable {
        worker->Execute();
        worker.reset();
        const std::lock_guard lock(liveMutex);
        --liveWorkers;
        allEnded.notify_all();
    }).detach();
}

bool TMessageThread::WaitForAll(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(liveMutex);
    return allEnded.wait_for(lock, timeout, [] { return liveWorkers == 0; });
}

void TMessageThread::Execute() const
{
    // A missing connector (window 0) or one that goes meanwhile makes the send
    // fail; the request is then lost, as the channel has no way to say so.
    platform::sendCopyData(Target, Sender, channel::kDwData, channel::copyRequestBytes(DevicePath, LocalPath, Binding));
}

} // namespace core
