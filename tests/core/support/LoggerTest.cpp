/*
 * Checks what the logger writes to stderr: the prefix chosen by level, silence for levels without
 * one, and the fate of a rapid burst. The short tests capture stderr through gtest. The burst test
 * points the descriptor at a file instead and watches that file grow, as the lines arrive from
 * another thread.
 */
#include "core/support/Logger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using core::Logger;

std::string CaptureLog(int level, const std::string& message) {
    testing::internal::CaptureStderr();
    Logger::Log(level, message);
    return testing::internal::GetCapturedStderr();
}

TEST(LoggerTest, EachLevelWritesItsPrefixAndOtherLevelsNothing) {
    // Levels 0 to 3 index kPrefixes; 4 and -1 lie just outside on either side and must print
    // nothing.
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

// A loader writes a line per record: the lines are gathered and written out by
// the logger's own thread, whole and in order, without anybody flushing.
TEST(LoggerTest, ABurstOfLinesReachesTheConsoleWholeAndInOrder) {
    constexpr int kLines = 5000;
    const auto file = std::filesystem::temp_directory_path() / ("sivarond-log-" + std::to_string(::getpid()));
    // Text still buffered belongs to the old stderr, so it is flushed before the descriptor moves.
    std::fflush(nullptr);
    const int saved = dup(STDERR_FILENO);
    const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now refers to the file too, so the first descriptor can be closed.
    dup2(target, STDERR_FILENO);
    close(target);

    for (int i = 0; i < kLines; ++i) Logger::Log("record " + std::to_string(i));
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += std::string(Logger::kPrefixes[0]) + "record " + std::to_string(i) + "\n";
    const auto read = [&] {
        std::ifstream in(file);
        return (std::ostringstream() << in.rdbuf()).str();
    };
    std::string written = read();
    // Polls until the file has the expected size or 5 seconds pass. Flushing here would defeat the
    // test, as the lines must arrive unaided.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         written.size() < expected.size() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        written = read();
    }
    // Flushed while descriptor 2 still means the file, then the saved stderr is put back.
    std::fflush(nullptr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::filesystem::remove(file);
    EXPECT_EQ(written, expected);
}

}  // namespace
