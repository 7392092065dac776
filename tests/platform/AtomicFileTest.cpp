#include "platform/AtomicFile.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/LocalText.h"
#include "support/TempFolder.h"

namespace {

// File systems that keep names as UTF-16 (FAT and exFAT cards, where a
// player's music goes) refuse a name that is not whole UTF-8, so the copy of
// a song with a long non-ASCII title failed there before its first byte.
TEST(AtomicFile, TemporaryNameOfALongNonAsciiTargetIsWholeUtf8)
{
    testsupport::TempFolder folder;
    std::string name = "x";
    for (int i = 0; i < 120; ++i)
        name += "é"; // two bytes each, after one: a cut at an even length falls inside one
    platform::AtomicFile file(folder / (name + ".mp3"));
    ASSERT_TRUE(file.isOpen());

    int temporaries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
        ++temporaries;
        const std::string temporary = entry.path().filename().string();
        EXPECT_EQ(platform::utf16ToLocal(platform::localToUtf16(temporary)), temporary) << temporary;
    }
    EXPECT_EQ(temporaries, 1);
}

} // namespace
