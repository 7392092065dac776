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

    EXPECT_EQ(terminateRequestBytes().size(), 19u);
    EXPECT_EQ(terminateRequestBytes().back(), '\0');
    EXPECT_TRUE(std::holds_alternative<TerminateRequest>(parseConnectorRequest(textOf(terminateRequestBytes()))));

    const auto request = copyRequestBytes("/dev/a", "/home/ü/a");
    EXPECT_EQ(request, "/dev/a!@#$%^/home/ü/a\0"s);
    EXPECT_EQ(parseConnectorRequest(textOf(request)), ConnectorRequest(CopyRequest{"/dev/a", "/home/ü/a"}));
}

} // namespace
