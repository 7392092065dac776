// Which call each received text makes.
#include <gtest/gtest.h>

#include <string>

#include "core/ChannelReceiver.h"

namespace {

// Writes down each call as a word followed by a blank, so a single comparison shows which calls
// came, how often and in which order.
class Recorder : public ChannelReceiver {
public:
    void DeviceConnected(std::uint64_t) override { calls += "connected "; }
    void DatabaseCopied(bool compressed) override { calls += compressed ? "compressed " : "plain "; }
    void CopyServed(const std::optional<channel::CopyAnswer> &answer) override
    {
        // Without an answer the text stays at "served "; with one, the result's letter, a colon
        // and the reason follow, as in "served w:No space left ".
        calls += "served ";
        if (answer)
            calls += std::string(1, static_cast<char>(answer->result)) + ":" + answer->reason + " ";
    }
    void CopyTerminated() override { calls += "terminated "; }
    void DeviceDetached() override { calls += "detached "; }
    void LibraryUnavailable(const channel::LibraryUnavailable &notice) override
    {
        calls += "unavailable " + std::string(1, static_cast<char>(notice.problem)) + ":" + notice.reason + " ";
    }
    std::string calls;
};

struct TextCase {
    const char *name;
    std::string bytes;
    std::string calls;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}


class ReceivedText : public testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(ReceivedText, MakesItsOneCallOrNone)
{
    Recorder recorder;
    const std::string &bytes = GetParam().bytes;
    // The length is passed explicitly and leaves out the terminator behind c_str. For "6" it is 1,
    // so the dispatcher is told of no NUL at all.
    const platform::CopyDataStruct record{0, static_cast<std::uint32_t>(bytes.size()), bytes.c_str()};
    const bool recognised = dispatchConnectorMessage(recorder, reinterpret_cast<std::intptr_t>(&record));
    EXPECT_EQ(recorder.calls, GetParam().calls);
    // The return value must be true exactly when a call was made.
    EXPECT_EQ(recognised, !GetParam().calls.empty());
}

// A text is a code, a NUL and, for codes 2 and 8, a letter with a reason up to the next NUL.
// "2\0mgone\0more" gives m and "gone", and "more" is ignored; the j of "junk" is no known outcome,
// so the call comes without an answer. "66" matches nothing, since the code must be the whole text
// before the NUL. The lengths are spelled out because a string built from a plain literal would
// end at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedText,
    testing::Values(TextCase{"Connected", std::string("6\0\0", 3), "connected "},
                    TextCase{"Compressed", std::string("7\0\0", 3), "compressed "},
                    TextCase{"Plain", std::string("1\0\0", 3), "plain "},
                    TextCase{"Detached", std::string("4\0\0", 3), "detached "},
                    TextCase{"Served", std::string("2\0", 2), "served "},
                    TextCase{"Terminated", std::string("3\0", 2), "terminated "},
                    TextCase{"UnknownOutcomeIsNone", std::string("2\0junk", 6), "served "},
                    TextCase{"ServedWithItsOutcome", std::string("2\0wNo space left", 16), "served w:No space left "},
                    TextCase{"OutcomeEndsAtItsNul", std::string("2\0mgone\0more", 12), "served m:gone "},
                    TextCase{"LibraryUnavailableWithReason", std::string("8\0sdisk full", 12), "unavailable s:disk full "},
                    TextCase{"LibraryUnavailableWithoutDetail", std::string("8\0\0", 3), "unavailable u: "},
                    TextCase{"WithoutNulItsBytesCount", "6", "connected "},
                    TextCase{"Longer", "66", ""},
                    TextCase{"OtherCode", "5", ""},
                    TextCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });
