/*
 * Checks program starts, the program's own folder and the key-value store against the real system.
 * Shell scripts written to a temporary folder are started and report through files, and the tests
 * wait for these with a deadline, because startProcess returns while the program may still be
 * running. The Registry fixture points the configuration folder at a new temporary one, so the
 * store under test is not the user's own. Descriptors and environment variables belong to the
 * whole process, so tests that change them put them back before the next one runs.
 */
#include "support/ScopedVariable.h"
#include "support/TempFolder.h"
#include "platform/ProcessStarter.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryKey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// A file that cannot be opened reads as an empty text, so a note that never came shows up as a
// failed comparison.
std::string readText(const std::filesystem::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramFolder, HasExactlyOneTrailingSeparator)
{
    // Each pair is a program file and the folder expected for it. Only the separators right before
    // the name shrink to one: "/opt//corvisk//corvisklink" gives "/opt//corvisk/", with the first
    // pair of slashes kept. A bare name gives an empty folder, not "./".
    const std::pair<const char *, const char *> cases[] = {
        {"/opt/corvisk/corvisklink", "/opt/corvisk/"},
        {"/corvisklink", "/"},
        {"/opt//corvisk//corvisklink", "/opt//corvisk/"},
        {"corvisklink", ""},
    };
    for (const auto &[file, folder] : cases)
        EXPECT_EQ(folderOf(file), folder) << file;

    char self[4096];
    // readlink adds no terminating zero, so the text below is built from the returned length.
    const auto length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const std::filesystem::path program(std::string(self, static_cast<std::size_t>(length)));
    EXPECT_EQ(programFolder(), program.parent_path().string() + "/");
}

TEST(ProcessStarter, StartsDetachedInTheWorkingFolder)
{
    testsupport::TempFolder folder;
    // The script splits its stat line at blanks, and the second field there is the process name,
    // so this name must not contain a blank or the session field would shift.
    const auto script = folder / "program";
    // Kept apart from the script's folder, so that the noted folder can only come from the second
    // argument of startProcess.
    const auto work = folder / "work";
    std::filesystem::create_directory(work);
    // The program notes its folder, its arguments, whether it leads a
    // session of its own and whether it got our stray descriptor, then
    // renames its note into place when done.
    std::ofstream(script) << "#!/bin/sh\n"
                             "read -r pid comm state ppid group session rest < /proc/$$/stat\n"
                             "{ pwd; echo \"args:$#\"; [ \"$session\" = \"$$\" ] && echo leader;\n"
                             "  [ -e /proc/$$/fd/57 ] && echo inherited; } > note.tmp\n"
                             "mv note.tmp note\n";
    ::chmod(script.c_str(), 0755);

    // A descriptor open without close-on-exec, as libraries leave them.
    ASSERT_EQ(::dup2(STDIN_FILENO, 57), 57);
    // The stray descriptor must be open during this call for the check to mean anything.
    const auto started = startProcess(script, work);
    ::close(57);
    ASSERT_TRUE(started);
    const auto note = work / "note";
    // A steady clock is not moved by changes of the system time. After 60 seconds the loop gives
    // up, and the comparison below then fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(note) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // "args:0" because $# does not count the program's own name, "leader" because the session id
    // equals the process id, and no "inherited" line because descriptor 57 did not reach the
    // program.
    EXPECT_EQ(readText(note), work.string() + "\nargs:0\nleader\n");

    // Both failures must be known to the caller when startProcess returns, not just show in a
    // child that ends early.
    EXPECT_FALSE(startProcess(folder / "no-such-program", work));
    EXPECT_FALSE(startProcess(script, folder / "no-such-folder"));
}

// Which of a started program's output and errors reach our own streams.
TEST(ProcessStarter, StreamsReachOursAsChosen)
{
    testsupport::TempFolder folder;
    const auto script = folder / "program";
    std::ofstream(script) << "#!/bin/sh\necho out\necho err >&2\n";
    ::chmod(script.c_str(), 0755);
    // The last two fields are the exact texts that must arrive in our output and error files; an
    // empty one means that nothing may get through.
    struct Case {
        const char *name;
        ChildStreams streams;
        const char *out, *err;
    };
    for (const Case &c : {Case{"Inherit", ChildStreams::Inherit, "out\n", "err\n"},
                          Case{"Discard", ChildStreams::Discard, "", ""},
                          Case{"ErrorsOnly", ChildStreams::ErrorsOnly, "", "err\n"}}) {
        // Every case has files of its own, so what an earlier program wrote cannot count for a
        // later one.
        const auto out = folder / (std::string(c.name) + ".out");
        const auto err = folder / (std::string(c.name) + ".err");
        // Text still buffered by the test runner would otherwise be written into the case's file
        // once the descriptors are swapped.
        std::fflush(stdout);
        std::fflush(stderr);
        // Copies of the real streams, to go back to. Index 0 is output (descriptor 1) and index 1
        // is errors (descriptor 2), hence the "descriptor - 1" below.
        const int ours[] = {::dup(STDOUT_FILENO), ::dup(STDERR_FILENO)};
        // Close-on-exec holds for these descriptors only. The copies that dup2 puts on 1 and 2 do
        // not have the flag, so a child can still inherit them.
        const int files[] = {::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600),
                             ::open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)};
        ::dup2(files[0], STDOUT_FILENO);
        ::dup2(files[1], STDERR_FILENO);
        // The program takes over its streams as it starts, so ours can go back right after this
        // call, even before it has written anything.
        const auto started = startProcess(script, folder.path(), c.streams);
        // Done before any check, since a failure message would otherwise land in the case's files.
        for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
            ::dup2(ours[descriptor - 1], descriptor);
            ::close(ours[descriptor - 1]);
            ::close(files[descriptor - 1]);
        }
        ASSERT_TRUE(started) << c.name;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for the end of the program, because output could still arrive until then.
        while (started.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(readText(out), c.out) << c.name;
        EXPECT_EQ(readText(err), c.err) << c.name;
    }
}

// A program started for huge heap pages gets our environment with the
// allocator's tunables saying so, ours among them; one started as it
// chooses gets ours unchanged.
TEST(ProcessStarter, HugeHeapPagesReachOnlyTheProgramStartedForThem)
{
    testsupport::TempFolder folder;
    const auto script = folder / "program";
    // The note is written to the working folder by the script itself, so discarding its streams
    // does not lose it.
    std::ofstream(script) << "#!/bin/sh\necho \"$CORVISK_TEST_MARK|$GLIBC_TUNABLES\" > note\n";
    ::chmod(script.c_str(), 0755);
    // Has nothing to do with the heap; it shows that the rest of the environment comes along.
    const testsupport::ScopedVariable mark("CORVISK_TEST_MARK", "kept");
    // A setting that is already there must survive: the huge page setting is joined to it with a
    // colon and does not replace it.
    const testsupport::ScopedVariable tunables("GLIBC_TUNABLES", "glibc.malloc.arena_max=2");
    struct Case {
        ChildHeap heap;
        const char *note;
    } cases[] = {{ChildHeap::HugePages, "kept|glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\n"},
                 {ChildHeap::AsItChooses, "kept|glibc.malloc.arena_max=2\n"}};
    for (const Case &c : cases) {
        // Both programs write a file named "note", so they need separate folders or the second
        // case could read the first one's.
        const auto work = folder / (c.heap == ChildHeap::HugePages ? "huge" : "chosen");
        std::filesystem::create_directory(work);
        const auto started = startProcess(script, work, ChildStreams::Discard, c.heap);
        ASSERT_TRUE(started);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waiting for the file to exist would not do here: the shell creates it before echo fills
        // it.
        while (started.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(readText(work / "note"), c.note);
    }
}

// Gives each test an empty store. The test framework makes a new fixture object per test, so
// config_ is a new folder every time.
class Registry : public testing::Test {
protected:
    void SetUp() override
    {
        const char *saved = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because the pointer from getenv may no longer hold after setenv. An
        // empty optional records that the variable was not set, which differs from set but empty,
        // and TearDown then removes it.
        saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (saved_)
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    testsupport::TempFolder config_;
    std::optional<std::string> saved_;
};

TEST_F(Registry, KeepsValuesPerKeyAcrossOpenings)
{
    const auto file = RegistryKey::storeFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, config_.path() / "olvarn-corvisk" / "registry.ini");

    auto key = RegistryKey::openCurrentUser("Software\\Olvarn Corvisk");
    ASSERT_TRUE(key);
    // A key can be opened before anything is stored under it; its values then read as missing.
    EXPECT_EQ(key->readString("LA"), std::nullopt);
    ASSERT_TRUE(key->writeString("LA", "de"));
    ASSERT_TRUE(RegistryKey::openCurrentUser("Software\\Other")->writeString("LA", "fr"));

    // Key and value names are found in any case: "la" under the lower-case key reads what was
    // written as "LA".
    const auto reopened = RegistryKey::openCurrentUser("software\\olvarn corvisk");
    EXPECT_EQ(reopened->readString("la"), "de");
    EXPECT_EQ(RegistryKey::openCurrentUser("Software\\Other")->readString("LA"), "fr");
    // All keys share one file, with a section per key in the order of first writing and names
    // spelled as they were first written.
    EXPECT_EQ(readText(*file), "[Software\\Olvarn Corvisk]\nLA=de\n[Software\\Other]\nLA=fr\n");
}

TEST_F(Registry, KeysOpenTogetherKeepWhatTheOtherWrote)
{
    // All three are opened before anything is written. If a key saved the content it saw at
    // opening, writing "fr" would drop "de" and writing "Size" would drop both.
    auto language = RegistryKey::openCurrentUser("Software\\Olvarn Corvisk");
    auto other = RegistryKey::openCurrentUser("Software\\Other");
    auto sameKey = RegistryKey::openCurrentUser("Software\\Olvarn Corvisk");
    ASSERT_TRUE(language && other && sameKey);
    ASSERT_TRUE(language->writeString("LA", "de"));
    ASSERT_TRUE(other->writeString("LA", "fr"));
    ASSERT_TRUE(sameKey->writeString("Size", "big"));

    const auto reopened = RegistryKey::openCurrentUser("Software\\Olvarn Corvisk");
    EXPECT_EQ(reopened->readString("LA"), "de");
    EXPECT_EQ(reopened->readString("Size"), "big");
    EXPECT_EQ(RegistryKey::openCurrentUser("Software\\Other")->readString("LA"), "fr");
    // A writer also sees what the others stored before it.
    EXPECT_EQ(sameKey->readString("LA"), "de");
}

TEST_F(Registry, FallsBackToHomeForARelativeConfigFolder)
{
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // Only the path is asked for and nothing is written, so the real home folder stays as it is.
    const char *home = std::getenv("HOME");
    if (!home)
        GTEST_SKIP() << "no HOME";
    EXPECT_EQ(RegistryKey::storeFile(), std::filesystem::path(home) / ".config" / "olvarn-corvisk" / "registry.ini");
}

} // namespace
