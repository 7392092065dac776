// Where a run writes: the program folder while it can be written, else the
// user's configuration and cache folders.
#include "platform/DataFolder.h"
#include "platform/WritableFolder.h"
#include "support/ScopedVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using testsupport::ScopedVariable;

mode_t modeOf(const fs::path &folder)
{
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(DataFolder, AWritableProgramFolderKeepsEverything)
{
    testsupport::TempFolder root;
    const std::string program = root.path().string() + "/";
    const platform::DataFolders folders = platform::dataFolders(program);
    EXPECT_TRUE(folders.portable);
    EXPECT_EQ(folders.settings, program);
    EXPECT_EQ(folders.cache, program);
}

// A program folder that cannot be written (here: one that is not there, as
// the superuser writes into any folder) sends the writes to the user's own
// folders, made 0700; relative settings of the variables are ignored.
TEST(DataFolder, AProgramFolderThatCannotBeWrittenSendsThemToTheUsersFolders)
{
    testsupport::TempFolder root;
    const std::string home = (root.path() / "home").string();
    const std::string program = (root.path() / "not there").string() + "/";
    ASSERT_FALSE(platform::folderWriteProblem(program).empty());
    struct Case {
        const char *name;
        std::optional<std::string> config, cache;
        std::string settingsFolder, cacheFolder;
    };
    const Case cases[] = {
        {"given", root.path().string() + "/config", root.path().string() + "/cache/", root.path().string() + "/config/",
         root.path().string() + "/cache/"},
        {"unset", std::nullopt, std::nullopt, home + "/.config/", home + "/.cache/"},
        {"relative", "config", "cache", home + "/.config/", home + "/.cache/"},
    };
    const ScopedVariable homeVariable("HOME", home);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const ScopedVariable config("XDG_CONFIG_HOME", test.config);
        const ScopedVariable cache("XDG_CACHE_HOME", test.cache);
        const platform::DataFolders folders = platform::dataFolders(program);
        EXPECT_FALSE(folders.portable);
        EXPECT_EQ(folders.settings, test.settingsFolder + "olvarn-corvisk/");
        EXPECT_EQ(folders.cache, test.cacheFolder + "olvarn-corvisk/");
        EXPECT_EQ(modeOf(folders.settings), 0700u);
        EXPECT_EQ(modeOf(folders.cache), 0700u);
        EXPECT_TRUE(platform::folderWriteProblem(folders.settings).empty());
    }
}

TEST(WritableFolder, SaysWhyAFolderCannotBeWritten)
{
    testsupport::TempFolder root;
    EXPECT_EQ(platform::folderWriteProblem(root.path().string()), "");
    EXPECT_EQ(platform::folderWriteProblem((root.path() / "missing").string()), "No such file or directory");
    std::ofstream(root.path() / "file") << "x";
    EXPECT_EQ(platform::folderWriteProblem((root.path() / "file").string()), "Not a directory");
    // Nothing is left behind by the test write.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

} // namespace
