#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The service program as scripts/run starts it: a free port, announced on stdout.
class ServiceProgram {
public:
    ServiceProgram(const fs::path& data) {
        const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "recognition-service";
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(program.c_str(), program.c_str(), "--port", "0", "--data", data.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~ServiceProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    // The first line on stdout, or "" when none came in time.
    std::string FirstLine(std::chrono::seconds timeout) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char c;
            if (read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }

    // Sends the signal and gives the exit status (-1 when it did not end in time).
    int StopWith(int signal) {
        kill(pid_, signal);
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(100000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

TEST(RecognitionServiceProgramTest, AnnouncesItsFreePortServesAndStopsCleanlyOnTerm) {
    TempDocumentsFolder folder;
    const auto data = folder.Path() / "nested" / "service.sqlite";
    ServiceProgram service(data);

    const std::string line = service.FirstLine(std::chrono::seconds(120));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)"))) << line;
    const int port = std::stoi(match[1]);
    EXPECT_GT(port, 0);

    const auto status = httplib::Client("127.0.0.1", port).Get("/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);

    EXPECT_EQ(service.StopWith(SIGTERM), 0);
    EXPECT_TRUE(fs::exists(data));
}

}  // namespace
