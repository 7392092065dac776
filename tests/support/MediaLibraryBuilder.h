#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// Writes the library database of a current iPad (MediaLibrary.sqlitedb) for
// tests and benchmarks, in SQLite's WAL mode as a device keeps it. Texts,
// folders and kinds get ids of their own, large and of both signs, as on a
// device. Owns its connection; one thread. Throws std::runtime_error when
// SQLite refuses.
namespace testsupport {

struct ModernItem {
    std::int64_t pid = 0;
    std::string title{}, fileName{}, album{}, artist{}, genre{}, composer{}, comment{}, grouping{}, albumArtist{};
    std::optional<std::string> folder{}; // base_location.path; none: no base_location row
    std::string kind{};                  // location_kind.kind; empty: no location_kind row
    bool copyProtected = false;          // an item_store row marks it
    std::int64_t mediaType = 1;          // the bit field of song, podcast, audiobook, video...
    std::optional<std::int64_t> fileSize = 4096; // item_extra.file_size; none: NULL
    // The other details, in their columns; none: NULL.
    std::optional<std::int64_t> durationMs{}, year{}, trackCount{}, discCount{}; // item_extra
    std::optional<std::int64_t> trackNumber{}, discNumber{}, compilation{};    // item
    std::optional<std::int64_t> dateAdded{};                                    // item, seconds since 2001
    std::optional<std::int64_t> rating{}, playCount{};                          // item_stats
};

// A song kept on the device as folder/fileName, with no other texts.
ModernItem storedSong(std::int64_t pid, std::string title, std::string fileName, std::string folder);

struct ModernContainer {
    std::int64_t pid = 0;
    std::string name{};
    std::vector<std::int64_t> items{}; // item_pids in playing order
    bool hidden = false, smart = false, folder = false;
};

// How a database keeps a playlist's members: one container_item row each
// with its position (current iOS), or packed in container_items.item_pid_data
// (older releases).
enum class MemberForm { Rows, PackedPids };

class MediaLibraryBuilder {
public:
    // A new database at file with the tables of a device's library.
    MediaLibraryBuilder(std::filesystem::path file, MemberForm form);
    // A new database at file without any table: the test lays out its own.
    explicit MediaLibraryBuilder(std::filesystem::path file);
    // Closes as close() does, unless that was done.
    ~MediaLibraryBuilder();
    MediaLibraryBuilder(const MediaLibraryBuilder &) = delete;
    MediaLibraryBuilder &operator=(const MediaLibraryBuilder &) = delete;

    void add(const ModernItem &item);
    // Member rows are written last position first, so the table's order is
    // not the playing order.
    void add(const ModernContainer &container);
    // The library's own master list (db_info.primary_container_pid).
    void setMasterContainer(std::int64_t containerPid);
    void exec(std::string_view sql);
    // A collation of the device's own (SQLite has no such name built in),
    // for tables and indexes that the test lays out with exec().
    void addCollation(const std::string &name);

    // Moves everything written so far into the database file and empties the
    // -wal.
    void checkpoint();
    // Closes the database as a device leaves it: what was written since the
    // last checkpoint is only in the -wal; no -shm is left.
    void close();

private:
    class Statement;
    Statement &statement(const char *sql);
    std::int64_t idOf(std::map<std::string, std::int64_t> &ids, const char *insertSql, const std::string &text);
    void commit();

    std::filesystem::path file_;
    std::optional<MemberForm> form_;
    sqlite3 *db_ = nullptr;
    std::map<const char *, std::unique_ptr<Statement>> statements_;
    std::map<std::string, std::int64_t> artists_, albums_, albumArtists_, genres_, composers_, folders_, kinds_;
    std::uint64_t idState_ = 0x9E3779B97F4A7C15u;
};

// Damage that only a check sees, in a table whose rows all lie checkpointed
// in one leaf page of file (a closed database): the rowid of its second row
// is moved past every other. The page stays sound, and a read of the table
// in rowid order meets the rows out of order. Throws std::runtime_error when
// the table is no such page.
void moveRowOutOfOrder(const std::filesystem::path &file, const std::string &table);

} // namespace testsupport
