#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TextIds.h"

// The interface text table: the lines of the language file, line n being
// the text of id n. Lines end with CR LF, CR or LF; a break after the last
// line adds no line; a NUL ends the file; a byte-order mark is not
// recognised (it stays part of line 0). Texts are used unchanged, blanks
// included; the file's bytes are the program's 8-bit (UTF-8) text.
// Threading: UI thread only. Ownership: owns its lines.
class LngTexts {
public:
    // Replaces the table with the lines of file; empty when there is no such file.
    void LoadLngFile(const std::filesystem::path &file);
    void clear() { lines_.clear(); }

    // Line id when it exists and is not empty, else defaultText.
    std::string text(int id, std::string_view defaultText) const;
    std::size_t size() const { return lines_.size(); }

    // The lines of a language file's bytes.
    static std::vector<std::string> splitLines(std::string_view bytes);

    // The table GetLngText() reads: the main window's while it lives.
    static void setCurrent(const LngTexts *table);
    static const LngTexts *current();

private:
    std::vector<std::string> lines_;
};

// A text by id from the main window's table, or its default (also when no
// table is set). UI thread only.
QString GetLngText(int id, const char *defaultText);
inline QString GetLngText(const LngText &entry) { return GetLngText(entry.id, entry.english); }
// The same as 8-bit (UTF-8) text.
std::string GetLngText8(const LngText &entry);
