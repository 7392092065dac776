// What a receiver makes of any bytes on a window connection: the frame
// reader, then, for a complete frame, both sides' parsing of its text. The
// first input byte chooses the size of the pieces the bytes arrive in.
#include "channel/Channel.h"
#include "platform/Frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] + 1u;
    ++data;
    --size;

    platform::FrameReader reader;
    std::size_t offset = 0;
    while (reader.status() == platform::FrameReader::Status::NeedMore && offset < size) {
        const std::span<char> room = reader.space();
        const std::size_t count = std::min({room.size(), piece, size - offset});
        std::memcpy(room.data(), data + offset, count);
        offset += count;
        reader.commit(count);
    }
    if (reader.status() == platform::FrameReader::Status::Complete) {
        const std::string_view text = channel::textOf(reader.frame().data);
        (void)channel::parseConnectorRequest(text);
        (void)channel::parseMainWindowCode(text);
    }
    return 0;
}
