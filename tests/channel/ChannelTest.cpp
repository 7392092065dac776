/*
 * Pins the bytes that the main window and the connector send each other, mostly by building a
 * message and parsing it back. A message is a text that ends at its first NUL: a one-character
 * code, or a request made of paths and markers. Further data, such as a copy's binding, a device
 * number or an answer's details, travels behind that NUL, so parsing the text gives the same
 * result with or without it. Data that cannot be read there counts as absent.
 */
#include "channel/Channel.h"

#include <gtest/gtest.h>

using namespace channel;
using namespace std::string_literals;

namespace {

struct ConnectorCase {
    const char *name;
    std::string text;
    ConnectorRequest expected;
};

class ConnectorParsing : public testing::TestWithParam<ConnectorCase> {};

TEST_P(ConnectorParsing, Classifies)
{
    const auto &c = GetParam();
    EXPECT_EQ(parseConnectorRequest(textOf(c.text)), c.expected);
}

// The marker is looked for before the separator, and for both the first occurrence decides and
// must not stand at the very start. So "/a!@#$%^/b" followed by the marker is a terminate request,
// although it holds two paths. When the text begins with the marker, a second one further on is
// not considered, and the separator splits the text into a copy request with the markers left in
// its paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectorParsing,
    testing::Values(
        ConnectorCase{"Copy", "/a/b.mp3!@#$%^/home/u/b.mp3", CopyRequest{"/a/b.mp3", "/home/u/b.mp3"}},
        ConnectorCase{"OnlyFirstSeparatorSplits", "/a!@#$%^/x!@#$%^y", CopyRequest{"/a", "/x!@#$%^y"}},
        ConnectorCase{"EmptyLocalPath", "/a!@#$%^", CopyRequest{"/a", ""}},
        ConnectorCase{"SeparatorFirstIsIgnored", "!@#$%^/home/u/b.mp3", Ignored{}},
        ConnectorCase{"FirstSeparatorDecides", "!@#$%^/a!@#$%^/b", Ignored{}},
        ConnectorCase{"Terminate", "terminate^%$&*^%%^", TerminateRequest{}},
        ConnectorCase{"BareMarkerIsIgnored", "^%$&*^%%^", Ignored{}},
        ConnectorCase{"FirstMarkerDecides", "^%$&*^%%^/a!@#$%^/b^%$&*^%%^", CopyRequest{"^%$&*^%%^/a", "/b^%$&*^%%^"}},
        ConnectorCase{"MarkerInsidePathsWins", "/a^%$&*^%%^!@#$%^/b", TerminateRequest{}},
        ConnectorCase{"MarkerInLocalPathWins", "/a!@#$%^/b^%$&*^%%^", TerminateRequest{}},
        ConnectorCase{"TextEndsAtFirstNul", "/a!@#$%^/b\0junk!@#$%^^%$&*^%%^"s, CopyRequest{"/a", "/b"}},
        ConnectorCase{"SeparatorAfterNulIgnored", "/a\0!@#$%^/b"s, Ignored{}},
        ConnectorCase{"Empty", "", Ignored{}}, ConnectorCase{"Unknown", "6", Ignored{}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MainWindowParsing, RecognisesExactlyTheSixCodes)
{
    // The text before the first NUL must be exactly one known character, so "66" and " 6" fail.
    // The s suffix keeps the NUL bytes in the strings, and "\0" "6" is written in two pieces
    // because "\06" would be a single octal escape.
    const std::pair<std::string, std::optional<Code>> cases[] = {
        {"6", Code::DeviceConnected},   {"7", Code::CompressedDatabaseCopied},
        {"1", Code::PlainDatabaseCopied}, {"4", Code::DeviceDetached},
        {"2", Code::CopyServed},        {"3", Code::CopyTerminated},
        {"6\0\0"s, Code::DeviceConnected}, // a notice with its pad byte
        {"2\0x"s, Code::CopyServed},    {"5", std::nullopt},
        {"66", std::nullopt},           {"", std::nullopt},
        {" 6", std::nullopt},           {"\0" "6"s, std::nullopt},
    };
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(parseMainWindowCode(textOf(bytes)), expected) << testing::PrintToString(bytes);
}

TEST(ChannelBytes, CountsAndContentOfEveryOutgoingMessage)
{
    // These four codes are followed by two NUL bytes, the two in the next loop by one.
    for (Code code : {Code::DeviceConnected, Code::CompressedDatabaseCopied, Code::PlainDatabaseCopied,
                      Code::DeviceDetached}) {
        const auto bytes = codeBytes(code);
        EXPECT_EQ(bytes, std::string({char(code), '\0', '\0'}));
        EXPECT_EQ(parseMainWindowCode(textOf(bytes)), code);
    }
    for (Code code : {Code::CopyServed, Code::CopyTerminated}) {
        EXPECT_EQ(codeBytes(code), std::string({char(code), '\0'}));
        EXPECT_EQ(parseMainWindowCode(textOf(codeBytes(code))), code);
    }

    // The nine letters of "terminate", the nine characters of the marker and the closing NUL make
    // 19.
    EXPECT_EQ(terminateRequestBytes().size(), 19u);
    EXPECT_EQ(terminateRequestBytes().back(), '\0');
    EXPECT_TRUE(std::holds_alternative<TerminateRequest>(parseConnectorRequest(textOf(terminateRequestBytes()))));

    const auto request = copyRequestBytes("/dev/a", "/home/ü/a");
    EXPECT_EQ(request, "/dev/a!@#$%^/home/ü/a\0"s);
    EXPECT_EQ(parseConnectorRequest(textOf(request)), ConnectorRequest(CopyRequest{"/dev/a", "/home/ü/a"}));
}

} // namespace

namespace {

TEST(CopyBindingBytes, TravelAfterTheTextAndLeaveItAsItWas)
{
    // The fourth number does not fit in 32 bits, and the names contain spaces, so a reader that
    // narrowed the one or split the others at blanks would fail here.
    const CopyBinding binding{7, 12, 2049, 1234567890123ULL, {"/home/u/a song.mp3", "/home/u/a song(1).mp3"}};
    const std::string bytes = copyRequestBytes("/dev/a", "/home/u/a.mp3", binding);
    EXPECT_EQ(parseConnectorRequest(textOf(bytes)), ConnectorRequest(CopyRequest{"/dev/a", "/home/u/a.mp3"}));
    EXPECT_EQ(copyBindingOf(bytes), binding);
    // Unbound requests keep their old bytes.
    EXPECT_EQ(copyRequestBytes("/dev/a", "/b", {}), "/dev/a!@#$%^/b\0"s);
    EXPECT_EQ(copyBindingOf(copyRequestBytes("/dev/a", "/b")), CopyBinding{});
    const CopyBinding withoutCandidate{7, 12, 2049, 5, {}};
    EXPECT_EQ(copyBindingOf(copyRequestBytes("/dev/a", "/b", withoutCandidate)), withoutCandidate);
}

TEST(CopyBindingBytes, AnythingNotUnderstoodIsUnbound)
{
    // In turn: nothing after the NUL, another leading letter, three numbers instead of four, a
    // negative number, one just above the largest 32-bit value (4294967295), and one too large for
    // 64 bits. A single bad field discards the whole binding.
    for (const std::string &detail : {"/a!@#$%^/b\0"s, "/a!@#$%^/b\0x1 2 3 4 "s, "/a!@#$%^/b\0b1 2 3 "s,
                                      "/a!@#$%^/b\0b1 -2 3 4 "s,
                                      "/a!@#$%^/b\0b1 4294967296 3 4 "s, "/a!@#$%^/b\0b99999999999999999999 2 3 4 "s})
        EXPECT_EQ(copyBindingOf(detail), CopyBinding{}) << testing::PrintToString(detail);
}

TEST(DeviceNumberBytes, NameTheServedIPadBehindAPlainSix)
{
    // The number sits behind the NUL, so the text still parses as "6". A result of 0 means that no
    // number was given or that it could not be read.
    const std::string bytes = deviceConnectedBytes(42);
    EXPECT_EQ(parseMainWindowCode(textOf(bytes)), Code::DeviceConnected);
    EXPECT_EQ(deviceNumberOf(bytes), 42u);
    EXPECT_EQ(deviceNumberOf(codeBytes(Code::DeviceConnected)), 0u);
    EXPECT_EQ(deviceNumberOf("6\0dx"s), 0u);
}

TEST(CopyAnswerBytes, CarryTheBindingsRefusals)
{
    for (const CopyResult result : {CopyResult::OtherDevice, CopyResult::FolderUnusable, CopyResult::AlreadyThere}) {
        const CopyAnswer answer{result, "why"};
        EXPECT_EQ(copyAnswerOf(copyServedBytes(answer)), answer);
    }
}

} // namespace
