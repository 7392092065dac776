/*
 * Builds an SQLite music library in WAL mode for tests. Opening replaces the old file and begins a
 * transaction; the add calls then insert rows through cached prepared statements, creating rows
 * for artists, albums and the like when a text first appears. checkpoint moves the changes into
 * the main file and begins the next transaction, while close commits and leaves later changes in
 * the -wal. moveRowOutOfOrder stands apart: it edits the raw bytes of a table page in the main
 * file, so that page must have been checkpointed first.
 */
#include "MediaLibraryBuilder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace testsupport {

namespace {

// The tables a device's library has (the columns read and, in the item
// tables, as many others as a device keeps, so that reading them costs what
// it costs on a device), with the member table of either form.
constexpr const char *kTables = R"(
CREATE TABLE item (item_pid INTEGER PRIMARY KEY, media_type INTEGER, title_order INTEGER,
  item_artist_pid INTEGER, album_pid INTEGER, genre_id INTEGER, composer_pid INTEGER,
  base_location_id INTEGER, location_kind_id INTEGER, album_artist_pid INTEGER DEFAULT 0,
  series_name_order INTEGER DEFAULT 0, disc_number INTEGER DEFAULT 1, track_number INTEGER DEFAULT 1,
  episode_sort_id INTEGER DEFAULT 0, is_compilation INTEGER DEFAULT 0, keep_local INTEGER DEFAULT 1,
  keep_local_status INTEGER DEFAULT 2, in_my_library INTEGER DEFAULT 1, is_ota_purchased INTEGER DEFAULT 0,
  date_downloaded INTEGER DEFAULT 1400000000, download_source_container_pid INTEGER DEFAULT 0,
  exclude_from_shuffle INTEGER DEFAULT 0, remote_location_id INTEGER DEFAULT 0, in_users_library INTEGER DEFAULT 1,
  is_playable INTEGER DEFAULT 1, needs_restore INTEGER DEFAULT 0, date_accessed INTEGER DEFAULT 1400000000,
  album_order INTEGER DEFAULT 0, item_artist_order INTEGER DEFAULT 0, genre_order INTEGER DEFAULT 0,
  date_added INTEGER);
CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, title TEXT, sort_title TEXT, location TEXT,
  comment TEXT, grouping TEXT, file_size INTEGER, total_time_ms REAL DEFAULT 180000,
  year INTEGER DEFAULT 2011, bpm INTEGER DEFAULT 0, content_rating INTEGER DEFAULT 0,
  date_released INTEGER DEFAULT 1300000000, date_modified INTEGER DEFAULT 1400000000,
  integrity BLOB DEFAULT x'00112233445566778899AABBCCDDEEFF', is_rental INTEGER DEFAULT 0,
  has_video INTEGER DEFAULT 0, copyright TEXT DEFAULT '', description TEXT DEFAULT '',
  category_id INTEGER DEFAULT 0, location_modified INTEGER DEFAULT 1400000000, volume_normalization_energy
  INTEGER DEFAULT 1200, media_kind INTEGER DEFAULT 1, track_count INTEGER, disc_count INTEGER);
CREATE TABLE item_stats (item_pid INTEGER PRIMARY KEY, user_rating INTEGER, play_count_user INTEGER,
  play_count_recent INTEGER DEFAULT 0, date_played INTEGER DEFAULT 0, skip_count_user INTEGER DEFAULT 0);
CREATE TABLE album_artist (album_artist_pid INTEGER PRIMARY KEY, album_artist TEXT, sort_album_artist TEXT);
CREATE TABLE item_artist (item_artist_pid INTEGER PRIMARY KEY, item_artist TEXT, sort_item_artist TEXT);
CREATE TABLE album (album_pid INTEGER PRIMARY KEY, album TEXT, sort_album TEXT);
CREATE TABLE genre (genre_id INTEGER PRIMARY KEY, genre TEXT);
CREATE TABLE composer (composer_pid INTEGER PRIMARY KEY, composer TEXT);
CREATE TABLE base_location (base_location_id INTEGER PRIMARY KEY, path TEXT);
CREATE TABLE location_kind (location_kind_id INTEGER PRIMARY KEY, kind TEXT);
CREATE TABLE item_store (item_pid INTEGER PRIMARY KEY, store_item_id INTEGER, is_protected INTEGER);
CREATE TABLE container (container_pid INTEGER PRIMARY KEY, distinguished_kind INTEGER, name TEXT,
  is_hidden INTEGER, smart_criteria BLOB, smart_is_folder INTEGER, parent_pid INTEGER);
CREATE TABLE db_info (db_pid INTEGER PRIMARY KEY, primary_container_pid INTEGER);
)";
// One row per member, whose order is given by position and not by the order of the rows.
constexpr const char *kMemberRows = "CREATE TABLE container_item (container_item_pid INTEGER PRIMARY KEY, "
                                    "container_pid INTEGER, item_pid INTEGER, position INTEGER);";
// One row per container, with its members as consecutive 8-byte ids in a single blob.
constexpr const char *kPackedMembers = "CREATE TABLE container_items (container_pid INTEGER PRIMARY KEY, "
                                       "item_pid_data BLOB);";

// Accepts ROW and DONE as well as OK, since a successful sqlite3_step returns one of those.
// Without a connection the text comes from the result code alone.
void check(sqlite3 *db, int result, std::string_view what)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result)));
}

} // namespace

// A prepared statement, bound and run once per call.
class MediaLibraryBuilder::Statement {
public:
    Statement(sqlite3 *db, const char *sql) : db_(db)
    {
        check(db, sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr), sql);
    }
    ~Statement() { sqlite3_finalize(statement_); }

    template <typename... Values>
    void run(const Values &...values)
    {
        // SQLite numbers parameters from 1, and the comma fold binds from left to right, so the
        // arguments must stand in the order of the question marks.
        int index = 0;
        (bind(++index, values), ...);
        // A single step completes an INSERT; rows of a query would not be read.
        check(db_, sqlite3_step(statement_), sqlite3_sql(statement_));
        // A stepped statement must be reset before it can be bound again. Resetting keeps the old
        // values, so they are cleared separately.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

private:
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void bind(int index, int value) { sqlite3_bind_int64(statement_, index, value); }
    void bind(int index, const std::optional<std::int64_t> &value)
    {
        if (value)
            bind(index, *value);
        else
            sqlite3_bind_null(statement_, index);
    }
    void bind(int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the argument need not outlive the call.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // A null data pointer, which an empty vector normally has, binds NULL and not a zero-length
    // blob. Lists that are not smart and packed containers without items get NULL this way.
    void bind(int index, const std::vector<std::uint8_t> &blob)
    {
        sqlite3_bind_blob(statement_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    }

    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
};

MediaLibraryBuilder::MediaLibraryBuilder(std::filesystem::path file) : file_(std::move(file))
{
    std::filesystem::remove(file_);
    check(nullptr, sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          file_.string());
    // A device leaves its recent changes in the -wal: so does close().
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The journal mode cannot change to WAL inside a transaction, so BEGIN comes last. With
    // automatic checkpoints off, changes stay in the -wal until checkpoint() is called.
    exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; BEGIN;");
}

MediaLibraryBuilder::MediaLibraryBuilder(std::filesystem::path file, MemberForm form)
    : MediaLibraryBuilder(std::move(file))
{
    // Kept because adding a container must write to the member table created here. The delegated
    // constructor has finished by now, so if a statement below throws, the destructor still runs
    // and closes the database.
    form_ = form;
    exec(kTables);
    exec(form == MemberForm::Rows ? kMemberRows : kPackedMembers);
}

MediaLibraryBuilder::~MediaLibraryBuilder()
{
    try {
        // Does nothing after an explicit close(). An exception must not leave a destructor, so a
        // test that wants to see a failed commit has to call close() itself.
        close();
    } catch (const std::exception &) {
        // A test that failed already; nothing more to say.
    }
}

void MediaLibraryBuilder::addCollation(const std::string &name)
{
    // Letter case ignored for ASCII: an order other than bytes, as a device's own is.
    const auto compare = [](void *, int leftBytes, const void *left, int rightBytes, const void *right) {
        // Unsigned bytes keep the argument of tolower in its valid range and sort bytes from 0x80
        // up after ASCII.
        const auto *l = static_cast<const unsigned char *>(left);
        const auto *r = static_cast<const unsigned char *>(right);
        for (int i = 0; i < leftBytes && i < rightBytes; ++i) {
            const int a = std::tolower(l[i]), b = std::tolower(r[i]);
            if (a != b)
                return a - b;
        }
        // When one text is the start of the other, the shorter sorts first: "Ab" against "abc"
        // gives 2 - 3 = -1.
        return leftBytes - rightBytes;
    };
    // A collation belongs to this connection and is not stored in the file; another connection
    // must register its own under the same name before using it.
    check(db_, sqlite3_create_collation(db_, name.c_str(), SQLITE_UTF8, nullptr, compare), name);
}

void MediaLibraryBuilder::exec(std::string_view sql)
{
    // sqlite3_exec needs a terminating zero, which a string_view does not promise. One text may
    // hold several statements.
    const std::string text(sql);
    check(db_, sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr), text);
}

// Prepares a statement at its first use and returns the same one afterwards. The reference holds
// until commit() clears the cache.
MediaLibraryBuilder::Statement &MediaLibraryBuilder::statement(const char *sql)
{
    auto &slot = statements_[sql];
    if (!slot)
        slot = std::make_unique<Statement>(db_, sql);
    return *slot;
}

// Gives equal texts the same id and inserts the lookup row the first time a text appears. An empty
// text counts as a text and gets a row too.
std::int64_t MediaLibraryBuilder::idOf(std::map<std::string, std::int64_t> &ids, const char *insertSql,
                                       const std::string &text)
{
    const auto found = ids.find(text);
    if (found != ids.end())
        return found->second;
    // The generator state is shared by the lookup tables, so ids are repeatable for the same order
    // of adds. They spread over 64 bits and come out negative when the top bit is set.
    idState_ = idState_ * 6364136223846793005u + 1442695040888963407u;
    const auto id = static_cast<std::int64_t>(idState_);
    statement(insertSql).run(id, text);
    ids.emplace(text, id);
    return id;
}

void MediaLibraryBuilder::add(const ModernItem &item)
{
    const std::int64_t artist = idOf(artists_, "INSERT INTO item_artist (item_artist_pid, item_artist) VALUES (?, ?)",
                                     item.artist);
    const std::int64_t album = idOf(albums_, "INSERT INTO album (album_pid, album) VALUES (?, ?)", item.album);
    const std::int64_t albumArtist =
        idOf(albumArtists_, "INSERT INTO album_artist (album_artist_pid, album_artist) VALUES (?, ?)", item.albumArtist);
    const std::int64_t genre = idOf(genres_, "INSERT INTO genre (genre_id, genre) VALUES (?, ?)", item.genre);
    const std::int64_t composer =
        idOf(composers_, "INSERT INTO composer (composer_pid, composer) VALUES (?, ?)", item.composer);
    // No folder means id 0 and no base_location row, while a folder that is present but empty gets
    // a row. For the kind below, an empty text is what means 0.
    const std::int64_t folder =
        item.folder ? idOf(folders_, "INSERT INTO base_location (base_location_id, path) VALUES (?, ?)", *item.folder)
                    : 0;
    const std::int64_t kind =
        item.kind.empty()
            ? 0
            : idOf(kinds_, "INSERT INTO location_kind (location_kind_id, kind) VALUES (?, ?)", item.kind);
    // title_order is fixed at 0 in the SQL, so 13 values fill 14 columns. Columns not named here
    // take the defaults of the table. The pid is the primary key, so adding the same one twice
    // throws.
    statement("INSERT INTO item (item_pid, media_type, title_order, item_artist_pid, album_pid, genre_id, "
              "composer_pid, base_location_id, location_kind_id, album_artist_pid, track_number, disc_number, "
              "is_compilation, date_added) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .run(item.pid, item.mediaType, artist, album, genre, composer, folder, kind, albumArtist, item.trackNumber,
             item.discNumber, item.compilation, item.dateAdded);
    // The title is bound twice, the second time as sort_title.
    statement("INSERT INTO item_extra (item_pid, title, sort_title, location, comment, grouping, file_size, "
              "total_time_ms, year, track_count, disc_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .run(item.pid, item.title, item.title, item.fileName, item.comment, item.grouping, item.fileSize,
             item.durationMs, item.year, item.trackCount, item.discCount);
    statement("INSERT INTO item_stats (item_pid, user_rating, play_count_user) VALUES (?, ?, ?)")
        .run(item.pid, item.rating, item.playCount);
    // The XOR derives a store id that differs from the pid and is distinct for distinct pids: pid
    // 1 gives 0x5A5B.
    statement("INSERT INTO item_store (item_pid, store_item_id, is_protected) VALUES (?, ?, ?)")
        .run(item.pid, item.pid ^ 0x5A5A, item.copyProtected ? 1 : 0);
}

void MediaLibraryBuilder::add(const ModernContainer &container)
{
    const std::vector<std::uint8_t> criteria{0x53, 0x4C, 0x73, 0x74}; // any bytes mark a smart list
    statement("INSERT INTO container (container_pid, distinguished_kind, name, is_hidden, smart_criteria, "
              "smart_is_folder, parent_pid) VALUES (?, 0, ?, ?, ?, ?, 0)")
        .run(container.pid, container.name, container.hidden ? 1 : 0,
             container.smart ? criteria : std::vector<std::uint8_t>{}, container.folder ? 1 : 0);
    if (form_ == MemberForm::Rows) {
        // Inserts the last member first, so rows come back in the wrong order unless a reader
        // sorts by position. Three items are written with positions 200, 100 and 0.
        for (std::size_t i = container.items.size(); i-- > 0;)
            statement("INSERT INTO container_item (container_pid, item_pid, position) VALUES (?, ?, ?)")
                .run(container.pid, container.items[i], static_cast<std::int64_t>(i) * 100);
    } else {
        // Packs each id lowest byte first, so 0x0102 becomes 02 01 and six zero bytes. The
        // unsigned cast makes the shifts work on the plain bit pattern of negative ids.
        std::vector<std::uint8_t> packed;
        for (const std::int64_t pid : container.items)
            for (int byte = 0; byte < 8; ++byte)
                packed.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(pid) >> (8 * byte)));
        statement("INSERT INTO container_items (container_pid, item_pid_data) VALUES (?, ?)")
            .run(container.pid, packed);
    }
}

void MediaLibraryBuilder::setMasterContainer(std::int64_t containerPid)
{
    // The fixed db_pid of 1 makes a second call replace the first choice.
    statement("INSERT OR REPLACE INTO db_info (db_pid, primary_container_pid) VALUES (1, ?)").run(containerPid);
}

void MediaLibraryBuilder::commit()
{
    // Finalizes the cached statements; any left over would keep the connection alive after
    // sqlite3_close_v2. COMMIT fails when no transaction is open, so each call needs a BEGIN
    // before it.
    statements_.clear();
    exec("COMMIT;");
}

void MediaLibraryBuilder::checkpoint()
{
    commit();
    // Needs the commit above, as a checkpoint cannot run inside this connection's own write
    // transaction. TRUNCATE also cuts the -wal to zero bytes.
    check(db_, sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), "checkpoint");
    // Opens the transaction that later adds use and that close() will commit.
    exec("BEGIN;");
}

void MediaLibraryBuilder::close()
{
    // Makes a second call, such as the one from the destructor, do nothing.
    if (db_ == nullptr)
        return;
    commit();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // The -shm is an index that SQLite rebuilds from the -wal, so it can go once the connection is
    // closed.
    std::filesystem::remove(file_.string() + "-shm");
}

ModernItem storedSong(std::int64_t pid, std::string title, std::string fileName, std::string folder)
{
    ModernItem item;
    item.pid = pid;
    item.title = std::move(title);
    item.fileName = std::move(fileName);
    item.folder = std::move(folder);
    return item;
}

// Changes the rowid of the second row in the table's page to 127 and leaves its place in the page
// alone, so rowids 1, 2, 3 read as 1, 127, 3. Works on a closed file whose table fits in one leaf
// page.
void moveRowOutOfOrder(const std::filesystem::path &file, const std::string &table)
{
    // Stays 0 when opening, preparing, binding or finding the table fails, and the root check
    // further down then throws.
    std::int64_t root = 0;
    std::int64_t pageSize = 0;
    {
        sqlite3 *db = nullptr;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                               "WHERE name = ?",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            root = sqlite3_column_int64(statement, 0);
            pageSize = sqlite3_column_int64(statement, 1);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Pages count from 1, so root 3 with 4096-byte pages starts at 8192. Page 1 is refused because
    // the file header comes first there and would shift the offsets used below.
    const auto page = static_cast<std::size_t>((root - 1) * pageSize);
    if (root < 2 || page + static_cast<std::size_t>(pageSize) > bytes.size())
        throw std::runtime_error(table + ": no page of its own in " + file.string());
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[page + at]); };
    // 0x0D marks a table leaf page, and bytes 3 and 4 hold its row count, high byte first. With
    // three rows, the second has a neighbour on both sides.
    if (byte(0) != 0x0D || (byte(3) << 8 | byte(4)) < 3)
        throw std::runtime_error(table + ": no single leaf page of three rows or more");
    // Cell pointers start at 8 with two bytes each, so the second is at 10. It counts from the
    // start of the page.
    std::size_t cell = static_cast<std::size_t>(byte(10) << 8 | byte(11));
    // In a varint a set high bit means that another byte follows; the loop stops on the last one,
    // and the rowid begins right after it.
    while (byte(cell) & 0x80) // the payload length
        ++cell;
    const std::size_t rowid = cell + 1;
    // A set high bit would mean a longer rowid, and 0x7F would leave nothing to change. Swapping
    // one byte for one byte keeps the cell's size and the other offsets valid.
    if (byte(rowid) >= 0x7F)
        throw std::runtime_error(table + ": no rowid of one byte");
    bytes[page + rowid] = '\x7F';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace testsupport
