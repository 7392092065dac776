#include "CopyProgress.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

namespace {

// What the progress has written to its stream so far.
std::string Written(std::FILE *stream)
{
    std::fflush(stream);
    std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    return text;
}

TEST(CopyProgress, TerminalLineShowsTheBytesOfTheCopyUnderWay)
{
    testsupport::TempFolder folder;
    const auto target = folder / "One.mp3";
    // The connector writes a song under a temporary name until it is complete.
    platform::AtomicFile partial(target);
    ASSERT_TRUE(partial.write(std::string(5000, 'x')));

    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TCopyProgress progress(stream, true);
    progress.SongRequested(0, 3, "One", target.string());
    progress.Tick();
    const std::string shown = Written(stream);
    std::fclose(stream);

    EXPECT_NE(shown.find("[1/3] One: 5.0 kB at "), std::string::npos) << shown;
}

} // namespace
