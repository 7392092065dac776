// Application messages that carry a text: the text arrives with the message,
// and a message without one never yields a text, whatever its numbers say.
#include "MessageTestSupport.h"
#include "platform/Frame.h"

#include <optional>
#include <string>

using namespace platform;

namespace {

constexpr std::uint32_t kStatusMessage = WM_USER + 0x12;

class TextMessages : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        window.emplace("Text", "window", [this](auto, std::uint32_t, auto, auto) {
            const auto text = currentMessageText();
            texts.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
            return std::intptr_t{1};
        });
    }
    void TearDown() override
    {
        window.reset();
        MessageTest::TearDown();
    }
    WindowHandle recorder() const { return window->handle(); }

    std::vector<std::optional<std::string>> texts;
    // A window on a thread of its own that records the text of each message.
    std::optional<WindowThread> window;
};

} // namespace

TEST_F(TextMessages, CarryTheirTextEvenAnEmptyOneAndPlainNumbersCarryNone)
{
    EXPECT_EQ(sendTextMessage(recorder(), kStatusMessage, 0, 0, "Copying 1 of 3 files"), 1);
    EXPECT_EQ(sendTextMessage(recorder(), kStatusMessage, 0, 0, ""), 1);
    EXPECT_EQ(sendMessage(recorder(), kStatusMessage, 0xDEADBEEF, 0), 1);
    EXPECT_EQ(sendCopyData(recorder(), 0, 0, "6"), 1);
    EXPECT_EQ(texts, (std::vector<std::optional<std::string>>{"Copying 1 of 3 files", "", std::nullopt,
                                                              std::nullopt}));
}

TEST_F(TextMessages, AreOnlyTheApplicationsOwn)
{
    EXPECT_FALSE(sendTextMessage(recorder(), WM_DESTROY, 0, 0, "text"));
    EXPECT_FALSE(sendTextMessage(recorder(), WM_COPYDATA, 0, 0, "text"));
    EXPECT_FALSE(sendTextMessage(recorder(), kStatusMessage, 0, 0, std::string(kMaxFrameData, 'x')));
    EXPECT_TRUE(texts.empty());
}
