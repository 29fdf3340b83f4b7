/*
 * Runs the recognition-service program as a real child process and judges it from outside, by its
 * stdout line, HTTP answers, processor time and exit status. ServiceProgram forks and executes it
 * on construction, with the child's stdout tied to a pipe, and kills and reaps it on destruction.
 * The child listens on a port chosen at its start, so a test has to read the announcement before
 * it can connect. One test covers a normal run up to SIGTERM, the other a run short of file
 * descriptors.
 */
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The service program as scripts/run starts it: a free port, announced on stdout.
class ServiceProgram {
public:
    // `files`: the most descriptors it may have open (0: as inherited).
    explicit ServiceProgram(const fs::path& data, rlim_t files = 0) {
        // /proc/self/exe is the running test binary, so the program is looked for beside it,
        // whatever the working directory.
        const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "recognition-service";
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // Set between fork and exec, the limit binds the child alone and carries over into the
            // program; the test itself can still open more.
            if (files > 0) {
                const rlimit limit{files, files};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            execl(program.c_str(), program.c_str(), "--port", "0", "--data", data.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl failed; _exit leaves out the exit handlers and buffered
            // output copied from the test process.
            _exit(127);
        }
        // With the parent's write end open, read would not report end of file when the child dies,
        // and FirstLine would wait out its whole timeout.
        close(out[1]);
        out_ = out[0];
    }
    ~ServiceProgram() {
        // After StopWith has reaped the child, pid_ is -1; kill(-1) would signal every process the
        // user may signal.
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
            // Short waits let the deadline be checked about every 100 ms; reading single bytes
            // leaves what follows the newline in the pipe.
            if (poll(&ready, 1, 100) <= 0) continue;
            char c;
            if (read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }

    pid_t Pid() const { return pid_; }

    // The port it announced, or 0.
    int Port(std::chrono::seconds timeout) {
        const std::string line = FirstLine(timeout);
        std::smatch match;
        if (!std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)"))) return 0;
        return std::stoi(match[1]);
    }

    // Processor time it has used so far, in clock ticks.
    long CpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in parentheses may itself hold blanks or ')', so fields are counted
        // from the last ')': the text then starts at field 3, and fields 14 and 15 are user and
        // system time.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stol(field);
            if (i == 15) system = std::stol(field);
        }
        return user + system;
    }

    // Sends the signal and gives the exit status (-1 when it did not end in time).
    int StopWith(int signal) {
        kill(pid_, signal);
        // 300 tries 100 ms apart give about 30 seconds. A death by signal is reported as 128 plus
        // its number, so an unhandled SIGTERM (15) gives 143 and not 0.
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

TEST(RecognitionServiceProgramTest, OutOfFileDescriptorsItRestsAndStillAnswers) {
    TempDocumentsFolder folder;
    ServiceProgram service(folder.Path() / "service.sqlite", 128);
    const int port = service.Port(std::chrono::seconds(120));
    ASSERT_GT(port, 0);

    // More idle connections than it may open files.
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(idle.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The half-second pause before lets the burst of connects settle. At 100 ticks a second the
    // bound is 100 ticks over two seconds, half of one core.
    const long before = service.CpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Resting, not spinning: well under half a core.
    EXPECT_LT(service.CpuTicks() - before, sysconf(_SC_CLK_TCK));

    // The idle sockets stay open until the end, so this answer has to come while they still press
    // on the limit.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(2));
    client.set_read_timeout(std::chrono::seconds(2));
    const auto status = client.Get("/status");
    ASSERT_TRUE(status) << httplib::to_string(status.error());
    EXPECT_EQ(status->status, 200);
    for (const int fd : idle) close(fd);
}

}  // namespace
