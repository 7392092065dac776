#pragma once

#include <cstdint>
#include <optional>

#include "channel/Channel.h"

// What a main program does with each code the connector sends. The window
// and the command-line copy each implement it; dispatchConnectorMessage()
// turns a received WM_COPYDATA into one of these calls.
// Threading: called on the thread that owns the endpoint, possibly nested
// inside a send of that thread's own.
class ChannelReceiver {
public:
    virtual ~ChannelReceiver() = default;

    // "6", with the number of the iPad now served (0 when it names none).
    virtual void DeviceConnected(std::uint64_t device) = 0;
    virtual void DatabaseCopied(bool compressed) = 0;          // "7" (compressed) or "1"
    // "2"; answer is the outcome the connector sent with it, if any.
    virtual void CopyServed(const std::optional<channel::CopyAnswer> &answer) = 0;
    virtual void CopyTerminated() = 0;                         // "3"
    virtual void DeviceDetached() = 0;                         // "4"
    virtual void LibraryUnavailable(const channel::LibraryUnavailable &notice) = 0; // "8"
};

// For WM_COPYDATA: reads the text up to its first NUL and calls the matching
// operation of receiver; any other text is ignored. Logs the message to
// corvisk.channel. Returns whether a code was recognised. lParam must point
// at a CopyDataStruct as the platform layer delivers it.
bool dispatchConnectorMessage(ChannelReceiver &receiver, std::intptr_t lParam);
