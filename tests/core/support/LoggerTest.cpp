#include "core/support/Logger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::Logger;

std::string CaptureLog(int level, const std::string& message) {
    testing::internal::CaptureStderr();
    Logger::Log(level, message, std::string("extra objects are not written"));
    return testing::internal::GetCapturedStderr();
}

TEST(LoggerTest, EachLevelWritesItsPrefixAndOtherLevelsNothing) {
    const struct {
        int level;
        std::string expected;
    } cases[] = {
        {0, std::string(Logger::kPrefixes[0]) + "hello\n"},
        {1, std::string(Logger::kPrefixes[1]) + "hello\n"},
        {2, std::string(Logger::kPrefixes[2]) + "hello\n"},
        {3, std::string(Logger::kPrefixes[3]) + "hello\n"},
        {4, ""},
        {-1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CaptureLog(c.level, "hello"), c.expected) << "level " << c.level;
}

TEST(LoggerTest, PrefixesAreDistinctAndMessageOnlyFormIsLevelZero) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(Logger::kPrefixes[i], Logger::kPrefixes[j]);
    const std::string levelZero = CaptureLog(0, "plain");
    testing::internal::CaptureStderr();
    Logger::Log("plain");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), levelZero);
}

}  // namespace
