#pragma once

namespace testing_support {

// Sends the process's console (stderr) to /dev/null while alive, so per-record
// log lines do not drown a benchmark's report.
class QuietConsole {
public:
    QuietConsole();
    ~QuietConsole();
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    int saved_;
};

}  // namespace testing_support
