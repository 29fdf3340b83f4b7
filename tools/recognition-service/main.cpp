// The local recognition service: a stand-in for the app's web service.
//   recognition-service [--port N] [--resources DIR] [--data FILE]
// Prints "listening on http://127.0.0.1:PORT/" on stdout once it serves, and
// stops cleanly on SIGINT or SIGTERM.
#include "RecognitionServer.h"
#include "ReferenceLibrary.h"
#include "ServiceStore.h"

#include "platform/LaunchOptions.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <thread>

// In a sanitized build: GLib and GStreamer keep process-lifetime allocations
// that the leak checker would report at exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n";
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: recognition-service [options]\n"
    "  --port N          port on 127.0.0.1 (0: any free port; default 8640)\n"
    "  --resources DIR   the app's resources folder: Info.json and the catalogue (default: resources beside the program)\n"
    "  --data FILE       SQLite file of what the service received\n"
    "                    (default: $XDG_DATA_HOME/sivarond-recognition-service/service.sqlite)\n";

fs::path DefaultDataFile() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path folder = data && *data ? fs::path(data) : fs::path(home ? home : ".") / ".local" / "share";
    return folder / "sivarond-recognition-service" / "service.sqlite";
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8640;
    fs::path data = DefaultDataFile();
    platform::LaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port" && hasValue) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "recognition-service: bad port %s\n", argv[i]);
                return 2;
            }
            port = int(value);
        } else if (arg == "--resources" && hasValue) {
            options.resources = argv[++i];
        } else if (arg == "--data" && hasValue) {
            data = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // The bundle (signing key, status address) and the catalogue come from
    // the resources folder, read as the app reads it.
    platform::LaunchOptions::SetCurrent(options);
    // A recognition's buffers are short-lived: two heaps serve the workers as
    // well as one per thread would, and hold far less at idle.
    mallopt(M_ARENA_MAX, 2);

    // Every thread made from here on leaves these signals to the waiting thread below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        const auto start = std::chrono::steady_clock::now();
        const auto library = recognition_service::ReferenceLibrary::LoadCatalogue();
        if (library.Size() == 0) throw std::runtime_error("the catalogue has no reference sound");
        // What decoding and fingerprinting the catalogue left free goes back.
        malloc_trim(0);
        std::fprintf(stderr, "recognition-service: %zu reference songs ready in %lld ms\n", library.Size(),
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count()));
        if (data.has_parent_path()) fs::create_directories(data.parent_path());
        recognition_service::ServiceStore store(data);
        recognition_service::RecognitionServer server(library, store);
        const int bound = server.Bind(port);

        std::jthread stopper([&server, signals] {
            int received = 0;
            sigwait(&signals, &received);
            server.Stop();
        });
        std::printf("listening on http://127.0.0.1:%d/\n", bound);
        std::fflush(stdout);
        server.Run();
        // Stopped by a signal, or the server gave up: either way the waiting thread must end.
        pthread_kill(stopper.native_handle(), SIGTERM);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "recognition-service: %s\n", error.what());
        return 1;
    }
    return 0;
}
