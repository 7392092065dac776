#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An INI ("profile") file with the classic profile rules: section and key
// names compare ignoring ASCII case; one line per entry; integers are decimal
// or "0x"/"0X" hexadecimal, anything else reads as the default; a write
// replaces the key's value in place or appends it at the end of its section
// (creating file and section when missing) and keeps every other line,
// comments and spacing included, exactly as it was.
//
// The file is read when the object is made. Each write merges into what the
// file holds at that moment: it reads the file again, changes the entries
// this object wrote and has not saved yet, and saves the whole file at once
// (write to a temporary file, then rename), always ending it with a line
// break. So several objects, threads or processes writing one file never
// erase each other's entries; writers are kept apart by a lock on the file's
// folder. Line breaks inside names and values are written as blanks, since an
// entry holds one line. A value enclosed in matching single or double quotes
// reads without them. A UTF-8 byte-order mark at the start of the file is
// not part of its first line, and stays. Not thread-safe: one object per
// thread.
class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path file);
    // The entries of text read elsewhere (a file that had to be opened with
    // care); the object has no file: its writes fail and change nothing.
    static ProfileFile fromText(std::string_view text);

    const std::filesystem::path &path() const { return file_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    // Keys of a section in file order (as spelled in the file).
    std::vector<std::string> keys(std::string_view section) const;

    // Returns false when the file could not be saved, also when it is there
    // but may not be read or written (it is then left as it is); the object
    // keeps the new value either way.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, int value);

private:
    struct Change {
        std::string section, key, value;
    };

    bool load(); // false when the file is there but cannot be read
    void takeText(std::string_view content);
    void apply(const Change &change);
    std::optional<std::size_t> findKey(std::string_view section, std::string_view key) const;
    bool save() const;

    std::filesystem::path file_;
    std::vector<std::string> lines_; // as in the file, without the '\n'
    bool crlf_ = false;              // lines we add end in "\r\n" like the file's
    bool byteOrderMark_ = false;     // the file starts with a UTF-8 one, kept out of lines_
    std::vector<Change> unsaved_;    // written here, not yet in the file
};

} // namespace platform
