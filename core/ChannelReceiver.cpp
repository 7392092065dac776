/*
 * Unpacks a connector message, logs its text, parses that into a code and calls the matching
 * operation of the receiver before returning.
 */
#include "ChannelReceiver.h"

#include "Diagnostics.h"

bool dispatchConnectorMessage(ChannelReceiver &receiver, std::intptr_t lParam)
{
    const auto *record = reinterpret_cast<const platform::CopyDataStruct *>(lParam);
    // A message without a record or payload counts as unrecognised and is not logged.
    if (!record || !record->lpData)
        return false;
    // The platform keeps a NUL after the bytes, so the text ends inside them.
    const std::string_view bytes{static_cast<const char *>(record->lpData), record->cbData};
    // Only the code is parsed from text; the device number, copy answer and library notice are
    // read from the full bytes.
    const std::string_view text = channel::textOf(bytes);
    qCDebug(lcChannel).noquote() << "message 0x4a" << QString::fromUtf8(text.data(), qsizetype(text.size()));
    const std::optional<channel::Code> code = channel::parseMainWindowCode(text);
    if (!code)
        return false;
    switch (*code) {
    case channel::Code::DeviceConnected: receiver.DeviceConnected(channel::deviceNumberOf(bytes)); break;
    case channel::Code::PlainDatabaseCopied: receiver.DatabaseCopied(false); break;
    case channel::Code::CompressedDatabaseCopied: receiver.DatabaseCopied(true); break;
    case channel::Code::CopyServed: receiver.CopyServed(channel::copyAnswerOf(bytes)); break;
    case channel::Code::CopyTerminated: receiver.CopyTerminated(); break;
    case channel::Code::DeviceDetached: receiver.DeviceDetached(); break;
    case channel::Code::LibraryUnavailable: receiver.LibraryUnavailable(channel::libraryUnavailableOf(bytes)); break;
    }
    // True means the code was known, not that the receiver's work succeeded: its operations return
    // nothing.
    return true;
}
