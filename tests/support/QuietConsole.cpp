#include "support/QuietConsole.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

// Console lines may wait in a buffer: what came before goes out before, what
// came during goes to /dev/null.
QuietConsole::QuietConsole() : saved_((std::fflush(nullptr), dup(STDERR_FILENO))) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
}

QuietConsole::~QuietConsole() {
    std::fflush(nullptr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace testing_support
