#pragma once

#include "recognition/RecordingSessionHooks.h"

namespace screens {

class IntroSceneViewController;

// The start screen's side of its recording session: the status line and its
// background, the circle's frame animation, the two buttons that lead away,
// the result screen and the alerts.
class IntroSceneSessionHooks final : public recognition::RecordingSessionHooks {
public:
    explicit IntroSceneSessionHooks(IntroSceneViewController& screen) : screen_(screen) {}

    void ShowStatus(Status status) override;
    void StartFrameAnimation(double secondsPerCycle) override;
    void StopFrameAnimation() override;
    void SetNavigationEnabled(bool enabled) override;
    void PresentResult() override;
    void OfferSaveAsSpotting(const std::string& message) override;
    void ShowRecordingProblem(const std::string& title, const std::string& message,
                              const std::string& button) override;
    void ShowFailure(const std::string& text) override;
    platform::dispatch::Timer& MakeTimer(std::chrono::milliseconds period, std::function<void()> handler) override;

private:
    IntroSceneViewController& screen_;
};

}  // namespace screens
