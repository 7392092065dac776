#pragma once

// The names a copy run has claimed, compared as case-blind file systems
// (FAT, exFAT, NTFS) compare them: "Abba/Intro.mp3" and "abba/INTRO.mp3" are
// one file there. The songs of a run and its playlist files claim from one
// such set, so no two of them end up in one file. Paths are 8-bit (UTF-8),
// "/"-separated, relative to the folder they are claimed in. No file system
// is looked at; one thread at a time.

#include <string>
#include <string_view>

#include <QHash>
#include <QString>

namespace core {

class TRunNames {
public:
    // The path, relative to folder, that the run gives a file laid out at
    // relativePath there, now claimed: each folder of relativePath spelt
    // as the first path claimed through it spelt it, and a file name claimed
    // already numbered as NumberedFileName numbers it ("Name(1).ext",
    // "Name(2).ext", ...) up to the first free one. First come, first
    // served: the same paths claimed in the same order get the same names.
    std::string ClaimPath(std::string_view folder, std::string_view relativePath);
    // Claims relativePath in folder as it is, and the folders on its way;
    // false when the path was claimed already, as a file or a folder.
    bool Claim(std::string_view folder, std::string_view relativePath);
    void Clear();

private:
    // relativePath's folders as they were first spelt, with a "/" after
    // each; those met for the first time are claimed as spelt here. key is
    // relativePath's.
    std::string ClaimFolders(const QString &key, std::string_view relativePath);
    // Claims relativePath, whose key is key; false when it was claimed
    // already.
    bool Take(const QString &key, std::string_view relativePath);

    // Each claimed path, case-blind and in its folder, to the spelling of its
    // last component.
    QHash<QString, std::string> Spellings;
    // The last number given to a file name claimed already, by the name.
    QHash<QString, unsigned long> LastNumbers;
};

} // namespace core
