#include "ConnectorTest.h"

#include "channel/Channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const std::string kCompressedDatabase = "/iTunes_Control/iTunes/iTunesCDB";
const std::string kPlainDatabase = "/iTunes_Control/iTunes/iTunesDB";

class DeviceAttach : public ConnectorTest {
protected:
    void SetUp() override { ASSERT_TRUE(startConnector()); }

    // The database copies and nothing half-written beside them.
    std::vector<std::string> databaseFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(programFolder))
            if (entry.path().filename().string().find(".ant") != std::string::npos)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Whether the process pid writes a file in folder that has no name of its
// own yet: a hidden temporary file beside it, or one without a name.
bool writesUnfinishedFileIn(pid_t pid, const fs::path &folder)
{
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string file = fs::read_symlink(entry.path(), error).string();
        if (error || !file.starts_with(folder.string() + "/"))
            continue;
        const std::string name = file.substr(folder.string().size() + 1);
        if (name.starts_with(".") || name.ends_with(" (deleted)"))
            return true;
    }
    return false;
}

TEST_F(DeviceAttach, IPadWithCompressedDatabaseGivesSixSevenAndAnIdenticalCopy)
{
    const std::string database = pattern(3 * 1048576 + 17);
    writeDeviceFile("ipad", kCompressedDatabase, database);
    writeDeviceFile("ipad", kPlainDatabase, "plain");
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));

    ASSERT_TRUE(mainWindow->waitForCount(2));
    // Notices carry the code, its NUL and a pad byte; "6" the number of the
    // iPad in its place.
    EXPECT_EQ(mainWindow->rawMessages(), (std::vector<std::string>{{"6\0d1", 4}, {"7\0\0", 3}}));
    EXPECT_TRUE(fileHolds(programFolder / "icdba.ant", database));
    EXPECT_EQ(databaseFiles(), std::vector<std::string>{"icdba.ant"});
}

TEST_F(DeviceAttach, IPadWithoutUsableCompressedDatabaseGivesSixOneAndThePlainCopy)
{
    struct Case {
        const char *name;
        std::optional<std::string> compressed; // none: the device has no such file
    };
    const Case cases[] = {{"missing", std::nullopt}, {"empty", ""}};
    for (const auto &[name, compressed] : cases) {
        SCOPED_TRACE(name);
        const std::string database = pattern(1048576, 3);
        if (compressed)
            writeDeviceFile(name, kCompressedDatabase, *compressed);
        writeDeviceFile(name, kPlainDatabase, database);
        mainWindow->clear();
        ASSERT_TRUE(writer.plugIn(name, iPad()));

        ASSERT_TRUE(mainWindow->waitForCount(2));
        EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "1"}));
        EXPECT_TRUE(fileHolds(programFolder / "idba.ant", database));
        EXPECT_EQ(databaseFiles(), std::vector<std::string>{"idba.ant"});
        ASSERT_TRUE(writer.unplug(name));
        ASSERT_TRUE(mainWindow->waitForCount(3));
    }
}

TEST_F(DeviceAttach, CompressedDatabaseFailingMidFileRemovesTheEarlierCopyAndFallsBack)
{
    // The earlier copy may be another device's: it must not pass for this one's.
    std::ofstream(programFolder / "icdba.ant") << "earlier copy";
    const std::string plain = pattern(1000, 5);
    writeDeviceFile("ipad", kCompressedDatabase, pattern(3 * 1048576));
    writeDeviceFile("ipad", kPlainDatabase, plain);
    ASSERT_TRUE(writer.plugIn("ipad", iPad(0, 1048576 + 100)));

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "1"}));
    EXPECT_TRUE(fileHolds(programFolder / "idba.ant", plain));
    EXPECT_EQ(databaseFiles(), std::vector<std::string>{"idba.ant"});
}

TEST_F(DeviceAttach, TwoFailedFetchesLeaveNoEarlierCopyToBeRead)
{
    std::ofstream(programFolder / "icdba.ant") << "another iPad's compressed copy";
    std::ofstream(programFolder / "idba.ant") << "another iPad's plain copy";
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "1"}));
    EXPECT_EQ(databaseFiles(), std::vector<std::string>{});
}

// The simulated devices are reported in the order of their serials when they
// come together, so an iPad named after a device shows by its notices that
// the device was dealt with.
TEST_F(DeviceAttach, DevicesLeftAloneSendNothingAtAll)
{
    struct Case {
        const char *name;
        devicelib::SimDeviceSettings settings;
    };
    auto device = [](auto change) {
        auto settings = iPad();
        change(settings);
        return settings;
    };
    const Case cases[] = {
        {"a-iphone", device([](auto &s) { s.model = "iPhone12,1"; })},
        {"a-unpaired", device([](auto &s) { s.paired = false; })},
        {"a-invalid", device([](auto &s) { s.validates = false; })},
        {"a-nosession", device([](auto &s) { s.session = false; })},
    };
    for (const auto &[name, settings] : cases) {
        SCOPED_TRACE(name);
        mainWindow->clear();
        writeDeviceFile(name, kCompressedDatabase, "database");
        ASSERT_TRUE(writer.plugIn(name, settings));
        ASSERT_TRUE(writer.plugIn("z-ipad", iPad()));
        ASSERT_TRUE(mainWindow->waitForCount(2));
        // Its going neither empties the main window's view nor ends a run;
        // the iPad's "4", handled after it, shows that it was dealt with.
        ASSERT_TRUE(writer.unplug(name));
        ASSERT_TRUE(writer.unplug("z-ipad"));
        ASSERT_TRUE(mainWindow->waitForCount(3));
        EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "1", "4"}));
    }
    // Their databases were never fetched (the iPad has none).
    EXPECT_EQ(databaseFiles(), std::vector<std::string>{});
}

TEST_F(DeviceAttach, FileServiceThatCannotBeStartedIsSaidOnStderr)
{
    auto settings = iPad();
    settings.fileService = false;
    ASSERT_TRUE(writer.plugIn("ipad", settings));
    ASSERT_TRUE(waitUntil([&] { return !errorOutput().empty(); }));
    EXPECT_NE(errorOutput().find("corvisklink: the file service of a device cannot be started"), std::string::npos)
        << errorOutput();
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{});
}

TEST_F(DeviceAttach, DevicesInRecoveryOrDfuModeSendNothingAtAll)
{
    auto restoring = [](devicelib::SimDeviceSettings::Mode mode) {
        auto settings = iPad();
        settings.mode = mode;
        return settings;
    };
    ASSERT_TRUE(writer.plugIn("a-recovery", restoring(devicelib::SimDeviceSettings::Mode::Recovery)));
    ASSERT_TRUE(writer.plugIn("b-dfu", restoring(devicelib::SimDeviceSettings::Mode::Dfu)));
    ASSERT_TRUE(writer.plugIn("z-ipad", iPad()));
    ASSERT_TRUE(mainWindow->waitForCount(2));
    ASSERT_TRUE(writer.unplug("a-recovery"));
    ASSERT_TRUE(writer.unplug("b-dfu"));
    ASSERT_TRUE(writer.unplug("z-ipad"));
    ASSERT_TRUE(mainWindow->waitForCount(3));
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "1", "4"}));
}

TEST_F(DeviceAttach, PendingTerminateLeavesTheFetchAloneAndStopsTheNextSong)
{
    ASSERT_EQ(terminate(), 0);
    const std::string database = pattern(2 * 1048576 + 1);
    writeDeviceFile("ipad", kCompressedDatabase, database);
    writeDeviceFile("ipad", "/song.mp3", pattern(10));
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));
    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "7"}));
    EXPECT_TRUE(fileHolds(programFolder / "icdba.ant", database));

    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_EQ(mainWindow->texts().back(), "3");
    EXPECT_FALSE(fs::exists(outFolder / "song.mp3"));
}

TEST_F(DeviceAttach, ConnectorKilledDuringTheDatabaseFetchLeavesNoPartOfIt)
{
    const int unnamed = ::open(programFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed < 0)
        GTEST_SKIP() << "the file system of " << programFolder << " makes no file without a name";
    ::close(unnamed);
    writeDeviceFile("ipad", kCompressedDatabase, pattern(4 * 1048576, 7));
    ASSERT_TRUE(writer.plugIn("ipad", iPad(250)));
    ASSERT_TRUE(mainWindow->waitForCount(1));
    ASSERT_TRUE(waitUntil([&] { return writesUnfinishedFileIn(connectorPid(), programFolder); }));

    killConnector();
    EXPECT_EQ(databaseFiles(), std::vector<std::string>{});
}

TEST_F(DeviceAttach, CopyRequestDuringTheDatabaseFetchWaitsForIt)
{
    // Slow reads: the fetch of four chunks is still running when the request
    // comes in after the "6".
    const std::string database = pattern(4 * 1048576, 7);
    const std::string song = pattern(1048576 + 9, 8);
    writeDeviceFile("ipad", kCompressedDatabase, database);
    writeDeviceFile("ipad", "/song.mp3", song);
    ASSERT_TRUE(writer.plugIn("ipad", iPad(250)));
    ASSERT_TRUE(mainWindow->waitForCount(1));
    auto request = copySongLater("/song.mp3", outFolder / "song.mp3");

    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "7", "2"}));
    EXPECT_TRUE(fileHolds(programFolder / "icdba.ant", database));
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", song));
}

TEST_F(DeviceAttach, APairedIPhoneAttachedLaterDoesNotServeTheSongCopies)
{
    for (const char *serial : {"a-ipad", "b-iphone"})
        writeDeviceFile(serial, "/song.mp3", std::string("song of the ") + serial);
    ASSERT_TRUE(attachIPad("a-ipad", iPad()));
    auto iPhone = iPad();
    iPhone.model = "iPhone12,1";
    ASSERT_TRUE(writer.plugIn("b-iphone", iPhone));
    // Notifications are handled in order: once a device plugged in after the
    // iPhone has said on stderr that its file service is refused, the
    // iPhone's attach has been dealt with.
    auto refusing = iPad();
    refusing.fileService = false;
    ASSERT_TRUE(writer.plugIn("c-refusing", refusing));
    ASSERT_TRUE(waitUntil([&] { return !errorOutput().empty(); }));

    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song of the a-ipad"));
}

TEST_F(DeviceAttach, AnotherDeviceGoingSaysNothingAndTheServingIPadStays)
{
    struct Case {
        const char *name;
        const char *model; // of the device plugged in after the iPad, and unplugged
    };
    const Case cases[] = {{"paired iPhone", "iPhone12,1"}, {"second iPad", "iPad6,11"}};
    for (const auto &[name, model] : cases) {
        SCOPED_TRACE(name);
        const std::string serving = std::string("serving ") + name;
        const std::string other = std::string("other ") + name;
        writeDeviceFile(serving, kPlainDatabase, serving);
        writeDeviceFile(serving, "/song.mp3", "song of " + serving);
        ASSERT_TRUE(attachIPad(serving, iPad()));
        auto settings = iPad();
        settings.model = model;
        writeDeviceFile(other, kPlainDatabase, other);
        const bool otherIsAnIPad = std::string(model).find("iPad") != std::string::npos;
        if (otherIsAnIPad) {
            // The later iPad serves; the earlier one then goes first.
            ASSERT_TRUE(attachIPad(other, settings));
            ASSERT_TRUE(writer.unplug(serving));
        } else {
            ASSERT_TRUE(writer.plugIn(other, settings));
            ASSERT_TRUE(writer.unplug(other));
        }
        const std::string stays = otherIsAnIPad ? other : serving;
        // Notifications are handled in order: once a device plugged in after
        // the departure has said on stderr that its file service is refused,
        // the departure has been dealt with.
        auto refusing = iPad();
        refusing.fileService = false;
        const std::size_t said = errorOutput().size();
        ASSERT_TRUE(writer.plugIn(std::string("refusing ") + name, refusing));
        ASSERT_TRUE(waitUntil([&] { return errorOutput().size() > said; }));

        EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{});
        writeDeviceFile(stays, "/song.mp3", "song of " + stays);
        // A name of its own: a song copy never replaces the earlier case's.
        const fs::path local = outFolder / (std::string(name) + ".mp3");
        EXPECT_EQ(copySong("/song.mp3", local), 0);
        EXPECT_TRUE(fileHolds(local, "song of " + stays));

        // The serving iPad going is a plain "4".
        mainWindow->clear();
        ASSERT_TRUE(writer.unplug(stays));
        ASSERT_TRUE(mainWindow->waitForCount(1));
        EXPECT_EQ(copySong("/song.mp3", outFolder / "after.mp3"), 0);
        EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"4", "2"}));
        EXPECT_FALSE(fs::exists(outFolder / "after.mp3"));
        mainWindow->clear();
    }
}

TEST_F(DeviceAttach, TheShownIPadGoingShowsAnIPadStillAttachedAndItServesTheCopies)
{
    struct Case {
        const char *name;
        std::string database;       // of the iPad that stays
        const char *code;           // the notice that follows its "6"
        bool refusingBetween;       // an iPad that gives no file service came between
    };
    const Case cases[] = {
        {"plain", kPlainDatabase, "1", false},
        {"compressed", kCompressedDatabase, "7", false},
        {"behind an iPad that cannot be served", kPlainDatabase, "1", true},
    };
    for (const auto &[name, database, code, refusingBetween] : cases) {
        SCOPED_TRACE(name);
        const std::string stays = std::string("stays ") + name;
        const std::string shown = std::string("shown ") + name;
        writeDeviceFile(stays, "/song.mp3", "song of " + stays);
        writeDeviceFile(shown, "/song.mp3", "song of " + shown);
        ASSERT_TRUE(attachIPad(stays, iPad()));
        // Put there only now: the attach above waits for "1".
        writeDeviceFile(stays, database, stays);
        if (refusingBetween) {
            auto refusing = iPad();
            refusing.fileService = false;
            ASSERT_TRUE(writer.plugIn(std::string("refusing ") + name, refusing));
        }
        ASSERT_TRUE(attachIPad(shown, iPad()));

        ASSERT_TRUE(writer.unplug(shown));
        ASSERT_TRUE(mainWindow->waitForCount(3));
        EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"4", "6", code}));
        EXPECT_TRUE(fileHolds(programFolder / (database == kPlainDatabase ? "idba.ant" : "icdba.ant"), stays));
        EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
        EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song of " + stays));

        // Nothing is shown once it goes too.
        ASSERT_TRUE(writer.unplug(stays));
        ASSERT_TRUE(mainWindow->waitForCount(5));
        EXPECT_EQ(mainWindow->texts().back(), "4");
        fs::remove(outFolder / "song.mp3");
        mainWindow->clear();
    }
}

TEST_F(DeviceAttach, TheLaterOfTwoIPadsServesTheSongCopies)
{
    for (const char *serial : {"first", "second"}) {
        writeDeviceFile(serial, kPlainDatabase, serial);
        writeDeviceFile(serial, "/song.mp3", std::string("song of the ") + serial);
        mainWindow->clear();
        ASSERT_TRUE(writer.plugIn(serial, iPad()));
        ASSERT_TRUE(mainWindow->waitForCount(2));
        EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"6", "1"})) << serial;
        EXPECT_TRUE(fileHolds(programFolder / "idba.ant", serial));
    }
    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song of the second"));
}

// A copy bound to the iPad its songs were chosen from is never read from
// another: the same path on the iPad now served holds another song.
TEST_F(DeviceAttach, ACopyBoundToAnIPadNoLongerServedIsRefusedUnread)
{
    for (const char *serial : {"a-first", "b-second"})
        writeDeviceFile(serial, "/song.mp3", std::string("song of the ") + serial);
    mainWindow->clear();
    ASSERT_TRUE(writer.plugIn("a-first", iPad()));
    ASSERT_TRUE(mainWindow->waitForCount(2));
    const std::uint64_t first = channel::deviceNumberOf(mainWindow->rawMessages()[0]);
    ASSERT_NE(first, 0u);
    const auto copyBoundTo = [&](std::uint64_t device, const fs::path &local) {
        channel::CopyBinding binding;
        binding.device = device;
        return sendToConnector(channel::copyRequestBytes("/song.mp3", local.string(), binding));
    };
    ASSERT_EQ(copyBoundTo(first, outFolder / "first.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "first.mp3", "song of the a-first"));

    mainWindow->clear();
    ASSERT_TRUE(writer.plugIn("b-second", iPad()));
    ASSERT_TRUE(mainWindow->waitForCount(2));
    const std::uint64_t second = channel::deviceNumberOf(mainWindow->rawMessages()[0]);
    EXPECT_NE(second, first);
    mainWindow->clear();
    ASSERT_EQ(copyBoundTo(first, outFolder / "wrong.mp3"), 0);
    ASSERT_TRUE(mainWindow->waitForCount(1));
    EXPECT_EQ(channel::copyAnswerOf(mainWindow->rawMessages()[0])->result, channel::CopyResult::OtherDevice);
    EXPECT_FALSE(fs::exists(outFolder / "wrong.mp3"));
    // Unbound requests and those bound to the iPad served are served as ever.
    ASSERT_EQ(copyBoundTo(second, outFolder / "second.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "second.mp3", "song of the b-second"));
}

} // namespace
