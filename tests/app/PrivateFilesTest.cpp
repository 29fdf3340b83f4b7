// What the app writes holds the user's profile, spottings and recordings: a
// first launch of the real program leaves nothing another user may read.

#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The program with a home of its own, as on a new account: every folder it
// uses is its own to create.
int LaunchOnce(const fs::path& home) {
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "sivarond";
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(022);  // the usual one, under which files come out world-readable
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::execl(program.c_str(), program.c_str(), "--exit-after-first-screen", "--position", "none",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrivateFilesTest, AFirstLaunchMakesItsFoldersAndFilesTheUsersAlone) {
    TempDocumentsFolder home;
    ASSERT_EQ(LaunchOnce(home.Path()), 0);

    const fs::path documents = home.Path() / ".local/share/sivarond";
    const fs::path caches = home.Path() / ".cache/sivarond";
    ASSERT_TRUE(fs::exists(documents / "Settings.json"));
    EXPECT_EQ(ModeOf(documents), 0700u);
    EXPECT_EQ(ModeOf(documents / "Settings.json"), 0600u);
    EXPECT_EQ(ModeOf(caches), 0700u);
    std::vector<std::string> readable;
    for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
        if ((ModeOf(entry.path()) & 077) != 0) readable.push_back(entry.path().string());
    EXPECT_TRUE(readable.empty()) << readable.front();
}

}  // namespace
