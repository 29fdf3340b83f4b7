#include "platform/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Console lines go through a stdio stream of our own on stderr with a large
// buffer. A line after a quiet spell is written at once, so that nothing of it
// is lost when the process crashes right after; lines that follow it closely
// (a loader's per-record lines) are only copied into the buffer, and a writer
// thread hands them to the console soon after. Being a stdio stream, the buffer
// is also emptied by exit() and by fflush(nullptr), which is what test captures
// of stderr call. The writer is a thread of its own rather than the main loop
// going idle because the bursts come from workers while the main loop may be
// asleep, and from programs that have no loop. The app writes its own console
// text only through here, so its lines keep their order; what libraries print
// on stderr themselves is not ordered against a burst still in the buffer.
class Console {
public:
    static constexpr auto kBurstWindow = std::chrono::milliseconds(5);
    static constexpr std::size_t kBufferSize = 64 * 1024;

    static Console& Instance() {
        // Used until the very end of exit, so never destroyed.
        static Console* console = new Console();
        return *console;
    }

    void Write(std::string_view text) {
        const auto now = Clock::now();
        bool gathered = false;
        flockfile(out_);
        fwrite_unlocked(text.data(), 1, text.size(), out_);
        fputc_unlocked('\n', out_);
        {
            std::lock_guard lock(mutex_);
            gathered = !stopped_ && now - lastLine_ < kBurstWindow;
            lastLine_ = now;
            if (gathered && !pending_) {
                pending_ = true;
                wake_.notify_one();
            }
        }
        if (!gathered) fflush_unlocked(out_);
        funlockfile(out_);
    }

private:
    Console() : out_(fdopen(STDERR_FILENO, "w")) {
        if (!out_) out_ = stderr;
        setvbuf(out_, nullptr, _IOFBF, kBufferSize);
        writer_ = std::thread([this] { Run(); });
        std::atexit([] { Instance().Stop(); });
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (stopping_) return;
            // Lets the burst go on gathering before writing it out.
            wake_.wait_for(lock, kBurstWindow, [this] { return stopping_; });
            pending_ = false;
            lock.unlock();
            std::fflush(out_);
            lock.lock();
        }
    }

    // At exit, before stdio empties its buffers (without taking their locks):
    // the writer stops, and every line after this is written at once.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            stopped_ = true;
            wake_.notify_one();
        }
        if (getpid() == owner_) writer_.join();  // a forked child has no writer
        std::fflush(out_);
    }

    std::FILE* out_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Clock::time_point lastLine_{};
    bool pending_ = false;
    bool stopping_ = false;
    bool stopped_ = false;
    pid_t owner_ = getpid();
    std::thread writer_;
};

}  // namespace

void LogLine(std::string_view text) { Console::Instance().Write(text); }

}  // namespace platform
