#pragma once
// Shared by the client engine's tests: aiming a client at the scripted host, checking its commands.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/FtpClient.h"
#include "tests/ftp/client_FakeFtpServer.h"

namespace quorvel::test {

using namespace std::chrono_literals;

// Points `ftp` at the fake host with short limits, which `adjust` may change further.
inline void Aim(FtpClient& ftp, const FakeFtpServer& host,
                const std::function<void(FtpClientLimits&)>& adjust = {}) {
    ftp.setEndpoint({.host = "127.0.0.1", .port = host.port(), .username = "MyLogin", .password = "TeaKettles"});
    FtpClientLimits limits{.replyTimeout = 2s, .dataConnectTimeout = 300ms};
    if (adjust) adjust(limits);
    ftp.setLimits(limits);
}

// Commands equal to `expected`, where an entry ending in "*" only has to begin with the rest.
inline void ExpectCommands(const std::vector<std::string>& got, const std::vector<std::string_view>& expected) {
    ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::string_view want = expected[i];
        if (!want.empty() && want.back() == '*')
            EXPECT_EQ(got[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << i;
        else
            EXPECT_EQ(got[i], want) << i;
    }
}

}  // namespace quorvel::test
