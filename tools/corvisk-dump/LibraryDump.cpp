#include "LibraryDump.h"

#include "TabFields.h"
#include "platform/LocalText.h"

#include <charconv>

namespace {

// The dump is gathered in blocks of this size and written a block at a time.
constexpr std::size_t kBlock = 1 << 20;

class BlockWriter {
public:
    explicit BlockWriter(std::ostream &out) : out_(out) { block_.reserve(kBlock + 4096); }
    ~BlockWriter() { flush(); }
    BlockWriter(const BlockWriter &) = delete;
    BlockWriter &operator=(const BlockWriter &) = delete;

    std::string &block() { return block_; }
    void number(std::int32_t value)
    {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        block_.append(digits, end);
    }
    // Ends a line; writes the block once it is full.
    void endLine()
    {
        block_ += '\n';
        if (block_.size() >= kBlock)
            flush();
    }
    void flush()
    {
        out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
        block_.clear();
    }

private:
    std::ostream &out_;
    std::string block_;
};

} // namespace

void WriteLibraryDump(const TiPad &ipad, std::ostream &out)
{
    BlockWriter writer(out);
    for (const TSong &song : ipad.GetSongs()) {
        writer.number(song.SongId);
        for (const std::u16string *field : {&song.Title, &song.Location, &song.Album, &song.Artist, &song.Genre,
                                            &song.FileType, &song.Comment, &song.EQSetting, &song.Composer,
                                            &song.Grouping}) {
            writer.block() += '\t';
            AppendEscaped(writer.block(), platform::utf16ToLocal(*field));
        }
        writer.endLine();
    }
    for (const Tplaylist &playlist : ipad.GetPlaylists()) {
        writer.block() += "PL\t";
        AppendEscaped(writer.block(), playlist.Name);
        writer.block() += '\t';
        for (std::size_t j = 0; j < playlist.Items.size(); ++j) {
            if (j > 0)
                writer.block() += ',';
            writer.number(playlist.Items[j]);
        }
        writer.endLine();
    }
}
