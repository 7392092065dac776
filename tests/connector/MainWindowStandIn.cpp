/*
 * Records WM_COPYDATA messages on the window's thread and lets the test's thread wait for them and
 * read them. receive() stores a message under the mutex, wakes waitForCount() and then runs the
 * reaction; the getters work on a copy taken under that same mutex.
 */
#include "MainWindowStandIn.h"

#include "channel/Channel.h"

MainWindowStandIn::MainWindowStandIn()
    : thread_(channel::kMainWindowClass, channel::kMainWindowTitle,
              [this](platform::WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
                  return receive(message, lParam);
              })
{
}

std::intptr_t MainWindowStandIn::receive(std::uint32_t message, std::intptr_t lParam)
{
    if (message != platform::WM_COPYDATA)
        return 0;
    const auto *record = reinterpret_cast<const platform::CopyDataStruct *>(lParam);
    std::function<void(const std::string &)> react;
    {
        const std::lock_guard lock(mutex_);
        messages_.emplace_back(static_cast<const char *>(record->lpData), record->cbData);
        // Copied so that it runs after the lock is released: a reaction that calls texts() or
        // clear() would otherwise lock a mutex its own thread already holds.
        react = react_;
    }
    arrived_.notify_all();
    if (react)
        react(std::string(channel::textOf(std::string(static_cast<const char *>(record->lpData), record->cbData))));
    return 0;
}

std::vector<std::string> MainWindowStandIn::texts() const
{
    std::vector<std::string> texts;
    for (const auto &message : rawMessages())
        texts.emplace_back(channel::textOf(message));
    return texts;
}

std::vector<std::string> MainWindowStandIn::details() const
{
    std::vector<std::string> details;
    for (const auto &message : rawMessages()) {
        // The bytes "2", NUL, "c" give the detail "c"; a message without a NUL gives an empty one,
        // so entries stay in step with texts().
        const auto end = message.find('\0');
        details.emplace_back(end == std::string::npos ? std::string() : channel::textOf(message.substr(end + 1)));
    }
    return details;
}

std::vector<std::string> MainWindowStandIn::rawMessages() const
{
    const std::lock_guard lock(mutex_);
    return messages_;
}

bool MainWindowStandIn::waitForCount(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, kPatience, [&] { return messages_.size() >= count; });
}

void MainWindowStandIn::clear()
{
    const std::lock_guard lock(mutex_);
    messages_.clear();
}

void MainWindowStandIn::onReceive(std::function<void(const std::string &text)> react)
{
    const std::lock_guard lock(mutex_);
    react_ = std::move(react);
}
