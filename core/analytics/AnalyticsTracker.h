#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// The app's entry to the usage-analytics kit: screen views and events, all sent
// through the kit's default tracker with the value 1. The texts are public so
// that screens building the same hits inline use the same category and action.
//
// Fixed events and where they are sent:
//   1 own recording played (every screen)   9 failed recording kept as a spotting
//   2 report sent (report screen)          10 spotting list shown  11 spotting map shown
//   3 slide-out menu opened                12 profile saved
//   4 banner shown   5 banner hidden       13 recognition offer alert shown
//   6 recording stopped  7 started         14 longest recording uploaded
//   8 recording started again              15 spotting recognised again
//  16 spare: no screen action sends it
class AnalyticsTracker {
public:
    static constexpr std::int64_t kEventValue = 1;
    static constexpr const char* kCommonAction = "Tap";

    static constexpr const char* kSoundCategory = "Sound";
    static constexpr const char* kReportCategory = "Report";
    static constexpr const char* kNotificationCategory = "Notification";
    static constexpr const char* kMenuCategory = "Menu";
    static constexpr const char* kRecordingCategory = "Recording";
    static constexpr const char* kKeepCategory = "Unrecognised recording";
    static constexpr const char* kSpottingListCategory = "Spotting list";
    static constexpr const char* kBirdCategory = "Bird page";
    static constexpr const char* kProfileCategory = "Profile";
    static constexpr const char* kOfferCategory = "Recognition service";
    static constexpr const char* kFeedbackCategory = "Feedback";
    static constexpr const char* kUploadCategory = "Upload";
    static constexpr const char* kSpottingCategory = "Spotting";

    static constexpr const char* kMenuOpenAction = "Open";
    static constexpr const char* kKeepAction = "Keep as spotting";
    static constexpr const char* kBirdAction = "Show";
    static constexpr const char* kUploadAction = "Pick longest recording";

    // The title of the start and record screens' alert after a failed
    // recognition, which the offer event carries as its label.
    static constexpr const char* kOfferAlertTitle = "No bird recognised";

    static constexpr const char* kIndexOpening = " [";
    static constexpr const char* kIndexClosing = "]";
    static constexpr const char* kNotificationPrefix = "Banner: ";
    static constexpr const char* kFlagPrefix = "Reported bird ";
    static constexpr const char* kFlagTrueText = "chosen from the catalogue";
    static constexpr const char* kFlagFalseText = "among the candidates";

    static constexpr const char* kOwnRecordingLabel = "Own recording";
    static constexpr const char* kReportSentLabel = "Report sent";
    static constexpr const char* kBannerShownLabel = "Banner shown";
    static constexpr const char* kBannerHiddenLabel = "Banner hidden";
    static constexpr const char* kRecordingStoppedLabel = "Stop";
    static constexpr const char* kRecordingStartedLabel = "Start";
    static constexpr const char* kRecordingStartedAgainLabel = "Second start";
    static constexpr const char* kKeepLabel = "Kept";
    static constexpr const char* kListViewLabel = "List view";
    static constexpr const char* kMapViewLabel = "Map view";
    static constexpr const char* kProfileSavedLabel = "Profile saved";
    static constexpr const char* kUploadLabel = "Longest recording";
    static constexpr const char* kRecogniseAgainLabel = "Recognise again";
    static constexpr const char* kSpareLabel = "Other";

    static void TrackScreen(std::string_view screenName);

    static void TrackSoundEventWithName(std::string_view name);
    static void TrackEventWithNameAndIndex(std::string_view name, std::int32_t index);
    static void TrackEventWithText(std::string_view text);
    static void TrackBirdEventWithName(std::string_view name);
    static void TrackEventWithFlag(bool flag);

    static void TrackFixedEvent1();
    static void TrackFixedEvent2();
    static void TrackFixedEvent3();
    static void TrackFixedEvent4();
    static void TrackFixedEvent5();
    static void TrackFixedEvent6();
    static void TrackFixedEvent7();
    static void TrackFixedEvent8();
    static void TrackFixedEvent9();
    static void TrackFixedEvent10();
    static void TrackFixedEvent11();
    static void TrackFixedEvent12();
    static void TrackFixedEvent13();
    static void TrackFixedEvent14();
    static void TrackFixedEvent15();
    static void TrackFixedEvent16();

private:
    static void SendEvent(std::string_view category, std::string_view action, std::string label);
};

}  // namespace core
