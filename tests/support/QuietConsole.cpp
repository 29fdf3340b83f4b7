#include "support/QuietConsole.h"

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

QuietConsole::QuietConsole() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
}

QuietConsole::~QuietConsole() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace testing_support
