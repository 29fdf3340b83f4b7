/*
 * Turns happenings in the app into analytics hits and hands them to the kit's default tracker.
 * Every event method only picks a category, an action and a label, then goes through SendEvent,
 * which adds the shared value; screen views take their own path in TrackScreen. The class keeps no
 * state, and a hit made while there is no tracker is dropped, not queued for later.
 */
#include "core/analytics/AnalyticsTracker.h"

#include "core/catalogue/DisplayText.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"

namespace core {

namespace {

std::shared_ptr<platform::analytics::Tracker> DefaultTracker() {
    // Asked for again at each hit rather than cached, so hits begin to flow once the kit has a
    // tracker.
    return platform::Platform::Instance().Get<platform::analytics::Kit>()->DefaultTracker();
}

}  // namespace

void AnalyticsTracker::TrackScreen(std::string_view screenName) {
    // Before launch has obtained a tracker there is nowhere to send the hit.
    auto tracker = DefaultTracker();
    if (!tracker) return;
    // ScreenView() takes no name, so the name has to be on the tracker before the hit is sent.
    tracker->SetScreenName(std::string(screenName));
    tracker->Send(platform::analytics::Hit::ScreenView());
}

void AnalyticsTracker::SendEvent(std::string_view category, std::string_view action, std::string label) {
    auto tracker = DefaultTracker();
    if (!tracker) return;
    tracker->Send(platform::analytics::Hit::Event(std::string(category), std::string(action), std::move(label),
                                                  kEventValue));
}

void AnalyticsTracker::TrackSoundEventWithName(std::string_view name) {
    SendEvent(kSoundCategory, kCommonAction, DisplayText::Of(name));
}

// A display form of "Robin" with index 2 gives the label "Robin [2]".
void AnalyticsTracker::TrackEventWithNameAndIndex(std::string_view name, std::int32_t index) {
    SendEvent(kSoundCategory, kCommonAction,
              DisplayText::Of(name) + kIndexOpening + std::to_string(index) + kIndexClosing);
}

void AnalyticsTracker::TrackEventWithText(std::string_view text) {
    // The text goes in as given, without the display form that the name events use.
    SendEvent(kNotificationCategory, kCommonAction, kNotificationPrefix + std::string(text));
}

void AnalyticsTracker::TrackBirdEventWithName(std::string_view name) {
    SendEvent(kBirdCategory, kBirdAction, DisplayText::Of(name));
}

void AnalyticsTracker::TrackEventWithFlag(bool flag) {
    // The prefix must become a std::string first, as two plain character pointers cannot be added.
    // True gives "Reported bird chosen from the catalogue".
    SendEvent(kFeedbackCategory, kCommonAction, std::string(kFlagPrefix) + (flag ? kFlagTrueText : kFlagFalseText));
}

void AnalyticsTracker::TrackFixedEvent1() { SendEvent(kSoundCategory, kCommonAction, kOwnRecordingLabel); }
void AnalyticsTracker::TrackFixedEvent2() { SendEvent(kReportCategory, kCommonAction, kReportSentLabel); }
void AnalyticsTracker::TrackFixedEvent3() { SendEvent(kMenuCategory, kMenuOpenAction, ""); }
void AnalyticsTracker::TrackFixedEvent4() { SendEvent(kNotificationCategory, kCommonAction, kBannerShownLabel); }
void AnalyticsTracker::TrackFixedEvent5() { SendEvent(kNotificationCategory, kCommonAction, kBannerHiddenLabel); }
// Events 6, 7 and 8 share category and action, so the label alone tells them apart.
void AnalyticsTracker::TrackFixedEvent6() { SendEvent(kRecordingCategory, kCommonAction, kRecordingStoppedLabel); }
void AnalyticsTracker::TrackFixedEvent7() { SendEvent(kRecordingCategory, kCommonAction, kRecordingStartedLabel); }
void AnalyticsTracker::TrackFixedEvent8() {
    SendEvent(kRecordingCategory, kCommonAction, kRecordingStartedAgainLabel);
}
// Like events 3 and 14, this one passes an action of its own in place of kCommonAction.
void AnalyticsTracker::TrackFixedEvent9() { SendEvent(kKeepCategory, kKeepAction, kKeepLabel); }
void AnalyticsTracker::TrackFixedEvent10() { SendEvent(kSpottingListCategory, kCommonAction, kListViewLabel); }
void AnalyticsTracker::TrackFixedEvent11() { SendEvent(kSpottingListCategory, kCommonAction, kMapViewLabel); }
void AnalyticsTracker::TrackFixedEvent12() { SendEvent(kProfileCategory, kCommonAction, kProfileSavedLabel); }
void AnalyticsTracker::TrackFixedEvent13() { SendEvent(kOfferCategory, kCommonAction, kOfferAlertTitle); }
void AnalyticsTracker::TrackFixedEvent14() { SendEvent(kUploadCategory, kUploadAction, kUploadLabel); }
void AnalyticsTracker::TrackFixedEvent15() { SendEvent(kSpottingCategory, kCommonAction, kRecogniseAgainLabel); }
void AnalyticsTracker::TrackFixedEvent16() { SendEvent(kSpottingCategory, kCommonAction, kSpareLabel); }

}  // namespace core
