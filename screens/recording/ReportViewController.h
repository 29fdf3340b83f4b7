#pragma once

#include "platform/audio/AudioPlayer.h"
#include "platform/dispatch/Task.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "screens/CallBackUIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screens {

// Where the user names the bird the last recording really was: one of up to
// four candidates of the current result, or a bird picked from the whole
// catalogue with the bird chooser (handed back through CallBackValue).
class ReportViewController : public CallBackUIViewController {
public:
    static constexpr const char* kClassName = "ReportViewController";
    static constexpr const char* kScreenName = "Report";
    static constexpr const char* kChooserScene = "SelectBirdViewController";
    static constexpr const char* kAlertTitle = "Thank you";
    static constexpr const char* kAlertMessage =
        "Your answer helps the recognition service tell birds apart better.";
    static constexpr const char* kAlertButton = "OK";
    static constexpr const char* kNotSentTitle = "Report not sent";
    static constexpr const char* kNotSentMessage =
        "The recognition service did not take the report. You can send it again from the result.";
    // The send button's title while a report goes out.
    static constexpr const char* kSendingTitle = "Sending…";
    // Follows each name of the names text.
    static constexpr const char* kNamesSeparator = ";";
    static constexpr const char* kReportLog = "Report: sending ";
    static constexpr const char* kReportAnswerLog = "Report: accepted ";
    static constexpr const char* kReportFailedLog = "Report: the request failed: ";
    static constexpr const char* kScreenMissingLog = "Report: screen missing: ";
    static constexpr const char* kPlayerFailedLog = "Report: cannot play: ";

    // A new report clears the chooser's pick of the one before.
    ReportViewController();
    ~ReportViewController() override;

    // Also keeps the pick in the recognition state.
    void SetCallBackValue(std::optional<std::string> value) override;

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;

    // Actions.
    void backButtonAction(QObject* sender);
    void chooseBirdButtonAction(QObject* sender);
    void playButtonAction(QObject* sender);
    void selectBird1ButtonAction(QObject* sender);
    void selectBird2ButtonAction(QObject* sender);
    void selectBird3ButtonAction(QObject* sender);
    void selectBird4ButtonAction(QObject* sender);
    void selectChoosenBirdButtonAction(QObject* sender);
    void sendReportButtonAction(QObject* sender);

    void AddPlayCount(int32_t count) { PlayCount += count; }
    // Selects `button` alone of the five select buttons and enables sending.
    void SelectBirdButton(platform::ui::Button& button);
    // The selected names, each followed by kNamesSeparator.
    std::string GetSelectedBirdNames() const;
    // Plays the own recording when it was never played; otherwise sends the
    // report, tells the user whether the service took it, and closes.
    void SendReport();
    void OnFinishedPlaying();

    std::shared_ptr<platform::audio::AudioPlayer> Player;
    int32_t PlayCount = 0;
    bool ChosenBirdSelected = false;

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> currentPlayingButton;
    std::unique_ptr<platform::ui::Label> labelBird1;
    std::unique_ptr<platform::ui::Label> labelBird2;
    std::unique_ptr<platform::ui::Label> labelBird3;
    std::unique_ptr<platform::ui::Label> labelBird4;
    std::unique_ptr<platform::ui::Button> labelSelectedBird;
    std::unique_ptr<platform::ui::Button> selectBird1Button;
    std::unique_ptr<platform::ui::Button> selectBird2Button;
    std::unique_ptr<platform::ui::Button> selectBird3Button;
    std::unique_ptr<platform::ui::Button> selectBird4Button;
    std::unique_ptr<platform::ui::Button> selectChoosenBirdButton;
    std::unique_ptr<platform::ui::Button> sendReportButton;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    std::vector<platform::ui::Button*> SelectButtons() const;
    platform::dispatch::Task<void> Send(std::string names);
};

}  // namespace screens
