// The app's main job on one machine: the start screen's record button, a
// catalogue song played into the virtual microphone, the app's own recorders
// and requests, and the local recognition service answering them; the session
// ends on the result screen with that song's bird first.

#include "RecognitionServer.h"
#include "ReferenceLibrary.h"
#include "ServiceStore.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "platform/Files.h"
#include "platform/LaunchOptions.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/recording/ResultViewController.h"
#include "support/ScreenHarness.h"
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using recognition_service::RecognitionServer;
using recognition_service::ReferenceLibrary;
using recognition_service::ServiceStore;
using testing_support::ScreenHarness;

constexpr std::size_t kKnownSongs = 12;

// The service on a free port of 127.0.0.1, serving on its own thread.
class LocalService {
public:
    LocalService(const ReferenceLibrary& library, const std::filesystem::path& data)
        : store_(data), server_(library, store_) {
        server_.SetLogging(false);
        port_ = server_.Bind(0);
        thread_ = std::thread([this] { server_.Run(); });
    }
    ~LocalService() {
        server_.Stop();
        thread_.join();
    }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    ServiceStore store_;
    RecognitionServer server_;
    int port_ = 0;
    std::thread thread_;
};

// The bird of the catalogue's first song, and that song's file.
struct Song {
    std::string birdKey;
    std::string file;
};

Song FirstCatalogueSong() {
    for (const auto& bird : core::BirdDatabase::Instance().Collection.Birds()) {
        const auto& sounds = bird->Sounds();
        if (bird->Key() && sounds && !sounds->empty() && sounds->front().FileName)
            return {*bird->Key(), platform::Files::Resource(*sounds->front().FileName).string()};
    }
    return {};
}

TEST(RecordingEndToEndTest, ASongIntoTheMicrophoneEndsOnTheResultScreenWithItsBirdFirst) {
    const Song song = FirstCatalogueSong();
    ASSERT_FALSE(song.birdKey.empty()) << "the catalogue has no song";
    // The service knows the song among the first birds of the catalogue, not
    // all of them: its answer must come within the app's request time-out
    // while the rest of the suite, under a sanitizer, runs beside it.
    std::set<std::string> known;
    for (const auto& bird : core::BirdDatabase::Instance().Collection.Birds())
        if (bird->Key() && known.size() < kKnownSongs) known.insert(*bird->Key());
    ASSERT_TRUE(known.contains(song.birdKey));
    const ReferenceLibrary library =
        ReferenceLibrary::LoadCatalogue(0, [&](const std::string& key) { return known.contains(key); });
    TempDocumentsFolder serviceData;
    LocalService service(library, serviceData.Path() / "service.sqlite");

    ScreenHarness app([&](platform::LaunchOptions& options) {
        options.service = service.BaseAddress();
        options.microphone = song.file;
    });
    app.ShowInitialScene();
    ASSERT_NE(app.WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);
    app.Tap("btnRecord");

    // The recorders take the song in real time; the session's timers run on
    // the virtual clock, moved on by the real time that passed, so a loaded
    // machine does not leave it behind the recorders. The first upload leaves
    // after 12 s.
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    auto last = std::chrono::steady_clock::now();
    screens::ResultViewController* result = nullptr;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        const auto now = std::chrono::steady_clock::now();
        app.Advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
        last = now;
        result = app.TopScreenAs<screens::ResultViewController>();
    }
    ASSERT_NE(result, nullptr) << "no result screen within the time limit";
    ASSERT_NE(app.WaitForTopScreen<screens::ResultViewController>(), nullptr);
    ASSERT_TRUE(result->CurrentResult);
    const auto best = result->CurrentResult->BestMatch();
    ASSERT_TRUE(best);
    EXPECT_EQ(best->BirdKey(), song.birdKey);
}

}  // namespace
