#pragma once

// The single-spotting screen opened over the start screen the way its openers
// open it, with the catalogue, a spotting database in an empty documents
// folder, a reachability double for the service host and players that play
// nothing until the test ends their sound.

#include "core/results/RecognitionResult.h"
#include "core/spottings/Spotting.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/web/NetworkStatusMonitor.h"
#include "platform/Platform.h"
#include "platform/net/Reachability.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/MySpottingViewController.h"

#include "support/FakePlayerDevices.h"
#include "support/FakeReachability.h"
#include "support/ScreenFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace spotting_tests {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::net::Reachability;
using screens::IntroSceneViewController;
using screens::MySpottingViewController;

inline constexpr const char* kIdentifyPath = "/identify";

inline std::string Positive(const std::vector<std::string>& keys) {
    nlohmann::json answer = {{"Success", true}, {"AnswerText", "answer"}, {"Matches", nlohmann::json::array()}};
    for (const auto& key : keys) answer["Matches"].push_back({{"BirdKey", key}, {"Match", 0.5}});
    return answer.dump();
}

inline std::shared_ptr<core::RecognitionResult> ResultOf(const std::vector<std::string>& keys) {
    auto result = std::make_shared<core::RecognitionResult>();
    core::RecognitionResult::MatchList matches;
    for (const auto& key : keys) matches.push_back(std::make_shared<core::RecognitionMatch>(key, 50.0f));
    result->SetMatches(std::move(matches));
    return result;
}

// A spotting as the openers make them: a bird key (or none) and, when given,
// a result with these candidates.
inline std::shared_ptr<core::Spotting> MakeSpotting(std::optional<std::string> birdKey,
                                             std::optional<std::vector<std::string>> candidates = std::nullopt,
                                             std::optional<std::string> description = std::nullopt) {
    auto spotting = std::make_shared<core::Spotting>(std::string("Spotting"), description, birdKey, std::nullopt);
    if (candidates) spotting->SetResult(ResultOf(*candidates));
    return spotting;
}

class SpottingScreenTest : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        platform::Platform::Instance().Install<Reachability>(reachability_);
        SetServiceReachable(true);
        audio = testing_support::FakePlayerDevices::Install();
        ScreenFixture::SetUp();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
    }

    void SetServiceReachable(bool reachable) {
        reachability_->SetFlags(core::NetworkStatusMonitor::HostName(),
                                reachable ? std::optional<std::uint32_t>(Reachability::kReachable) : std::nullopt);
    }

    // Opens the screen for `spotting` the way its openers do; the result
    // screen also hands over the session's recording the spotting was made from.
    MySpottingViewController* Open(std::shared_ptr<core::Spotting> spotting,
                                   std::optional<std::string> sessionRecording = std::nullopt) {
        auto screen = std::dynamic_pointer_cast<MySpottingViewController>(
            Storyboard().InstantiateViewController(MySpottingViewController::kClassName));
        if (!screen) return nullptr;
        screen->SetCurrentSpotting(std::move(spotting));
        screen->SetSessionRecording(std::move(sessionRecording));
        return Present(std::move(screen));
    }

    MySpottingViewController* Present(std::shared_ptr<MySpottingViewController> screen) {
        intro_->PresentViewController(std::move(screen), false);
        return WaitForTopScreen<MySpottingViewController>();
    }

    // Covers the screen with another one and takes it away again, as the
    // chooser and the bird page do.
    void CoverAndReturn(MySpottingViewController& screen, std::optional<std::string> chosen = std::nullopt) {
        auto cover = ui::ViewController::Make<ui::ViewController>();
        screen.PresentViewController(cover, false);
        WaitUntil([&] { return TopScreen() == cover.get(); });
        if (chosen) screen.SetCallBackValue(chosen);
        cover->DismissViewController(false);
        WaitUntil([&] { return screen.AppearanceState() == ui::ViewController::Appearance::Appeared; });
    }

    // A recording file in the documents folder, as the recorder slots leave them.
    std::string Recording(const std::string& name, const std::string& bytes = "recorded sound") {
        const fs::path folder = documents.Path() / "Recordings";
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }

    int Rows(MySpottingViewController& screen) { return screen.resultTableView->NumberOfRows(0); }

    std::shared_ptr<core::Spotting> Stored(int32_t id) {
        const auto stored = core::SpottingDatabase::Instance().LoadAll();
        for (const auto& spotting : stored->Items())
            if (spotting->Id() == id) return spotting;
        return nullptr;
    }

    std::shared_ptr<testing_support::FakePlayerDevices> audio;
    IntroSceneViewController* intro_ = nullptr;

private:
    std::shared_ptr<testing_support::FakeReachability> reachability_ =
        std::make_shared<testing_support::FakeReachability>();
};

}  // namespace spotting_tests
