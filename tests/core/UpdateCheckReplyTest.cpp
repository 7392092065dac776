/*
 * Checks how the text of an update reply is cut into lines and which addresses count as web
 * addresses. The six lines are, in order, the new version flag, the required flag, the link's
 * caption and address, and the notice's text and address. With fewer than six there is no reply at
 * all.
 */
#include "core/UpdateCheckReply.h"

#include <gtest/gtest.h>

namespace {

struct ReplyCase {
    const char *name;
    std::string body;
    bool used;
    bool newVersion = false;
    bool required = false;
    const char *noticeAddress = "";
};

class UpdateReplyRule : public testing::TestWithParam<ReplyCase> {};

TEST_P(UpdateReplyRule, SixLinesOrMoreCount)
{
    const ReplyCase &c = GetParam();
    const auto reply = core::ParseUpdateReply(c.body);
    // Stops the test on a mismatch, so the fields below are read only from a reply that was
    // expected.
    ASSERT_EQ(reply.has_value(), c.used);
    if (!reply)
        return;
    EXPECT_EQ(reply->newVersion, c.newVersion);
    EXPECT_EQ(reply->required, c.required);
    EXPECT_EQ(reply->noticeAddress, c.noticeAddress);
}

// A break after the fifth line opens no sixth, but a second break does, as an empty line. A flag
// with a space beside its 1 counts as no. The last body is given its length, 12, because a plain
// literal would end at the NUL; cut there, it has three lines left.
INSTANTIATE_TEST_SUITE_P(
    Bodies, UpdateReplyRule,
    testing::Values(
        ReplyCase{"SixLinesLf", "0\n0\nVisit us\nhttp://a.test/\nx\ny", true, false, false, "y"},
        ReplyCase{"SixLinesCrLf", "1\r\n0\r\nc\r\nh\r\nt\r\nhttp://a.test/get\r\n", true, true, false, "http://a.test/get"},
        ReplyCase{"SixLinesCr", "0\r1\rc\rh\rt\ra", true, false, true, "a"},
        ReplyCase{"EmptySixthLine", "1\n1\nc\nh\nt\n\n", true, true, true, ""},
        ReplyCase{"ExtraLinesIgnored", "1\n0\nc\nh\nt\na\nmore\nlines", true, true, false, "a"},
        ReplyCase{"FiveLines", "1\n1\nc\nh\nt", false},
        ReplyCase{"FiveLinesAndBreak", "1\n1\nc\nh\nt\n", false},
        ReplyCase{"Empty", "", false},
        ReplyCase{"OnlyExactOneMeansYes", " 1\n1 \nc\nh\nt\na", true, false, false, "a"},
        ReplyCase{"NulEndsTheText", std::string("1\n1\nc\0\nh\nt\na", 12), false}),
    [](const testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

TEST(UpdateReplyRule, CarriesTheLinkLabelAndNoticeTexts)
{
    const auto reply = core::ParseUpdateReply("0\n0\nVisit us\nhttp://www.example.test/\nNew version\nhttp://x.test/d");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->linkCaption, "Visit us");
    EXPECT_EQ(reply->linkAddress, "http://www.example.test/");
    EXPECT_EQ(reply->noticeText, "New version");
}

TEST(IsWebAddress, OnlyHttpAndHttpsWithAHost)
{
    // The scheme may be in upper case, and a host without a path is enough.
    for (const char *good : {"http://www.example.test/", "https://example.test/a?b=c", "HTTP://EXAMPLE.TEST"})
        EXPECT_TRUE(core::IsWebAddress(good)) << good;
    // Three slashes leave the host empty, and a space may not stand in a host; the others have
    // another scheme or none.
    for (const char *bad : {"", "file:///etc/passwd", "/usr/bin/xterm", "xterm", "C:\\x.exe", "ftp://example.test/",
                            "javascript:alert(1)", "mailto:a@example.test", "http:///nohost", "http://a test/",
                            "smb://example.test/share"})
        EXPECT_FALSE(core::IsWebAddress(bad)) << bad;
}

} // namespace
