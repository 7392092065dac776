#pragma once

#include <string_view>

// Window identities shared by the message tests and their peer process.
inline constexpr std::string_view kTestClass = "TestMain";
inline constexpr std::string_view kTestTitle = "test main";
inline constexpr std::string_view kPeerClass = "TestPeer";
inline constexpr std::string_view kPeerTitle = "peer";
