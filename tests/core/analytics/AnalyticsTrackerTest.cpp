/*
 * Drives the analytics senders and compares the recorded hits field by field. The senders are
 * static and take no kit, so a capture or a kit has to be in place before a sender is called, and
 * the hits are read afterwards. One table fixes the exact fields of an event, a second pass shows
 * that the numbered events can be told apart, and the remaining tests cover the screen name kept
 * between hits and the case where no tracker exists yet.
 */
#include "core/analytics/AnalyticsTracker.h"

#include "platform/Platform.h"
#include "support/AnalyticsCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using T = core::AnalyticsTracker;

namespace {

// One row of the table: sender is only the text shown in a failure trace, send makes the call, and
// the other three members are the exact fields the hit must carry.
struct EventCase {
    const char* sender;
    std::function<void()> send;
    std::string category;
    std::string action;
    std::string label;
};

TEST(AnalyticsTrackerTest, EachSenderSendsOneEventWithItsCategoryActionAndLabel) {
    const std::string common = T::kCommonAction;
    // Sound and bird names lose the white space around them, so "  Robin \n" is expected as
    // "Robin", while free text keeps its own: " New birds " follows the prefix with both spaces.
    // An index is written as passed, so -1 appears as "-1" between the opening and closing texts.
    const std::vector<EventCase> cases = {
        {"sound", [] { T::TrackSoundEventWithName("  Robin \n"); }, T::kSoundCategory, common, "Robin"},
        {"name and index",
         [] { T::TrackEventWithNameAndIndex(" Blackbird ", -1); },
         T::kSoundCategory,
         common,
         std::string("Blackbird") + T::kIndexOpening + "-1" + T::kIndexClosing},
        {"name and row", [] { T::TrackEventWithNameAndIndex("Wren", 12); }, T::kSoundCategory, common,
         std::string("Wren") + T::kIndexOpening + "12" + T::kIndexClosing},
        {"text", [] { T::TrackEventWithText(" New birds "); }, T::kNotificationCategory, common,
         std::string(T::kNotificationPrefix) + " New birds "},
        {"bird", [] { T::TrackBirdEventWithName("\tGreat Tit "); }, T::kBirdCategory, T::kBirdAction, "Great Tit"},
        {"flag true", [] { T::TrackEventWithFlag(true); }, T::kFeedbackCategory, common,
         std::string(T::kFlagPrefix) + T::kFlagTrueText},
        {"flag false", [] { T::TrackEventWithFlag(false); }, T::kFeedbackCategory, common,
         std::string(T::kFlagPrefix) + T::kFlagFalseText},
        {"fixed 1", T::TrackFixedEvent1, T::kSoundCategory, common, T::kOwnRecordingLabel},
        {"fixed 2", T::TrackFixedEvent2, T::kReportCategory, common, T::kReportSentLabel},
        {"fixed 3", T::TrackFixedEvent3, T::kMenuCategory, T::kMenuOpenAction, ""},
        {"fixed 4", T::TrackFixedEvent4, T::kNotificationCategory, common, T::kBannerShownLabel},
        {"fixed 5", T::TrackFixedEvent5, T::kNotificationCategory, common, T::kBannerHiddenLabel},
        {"fixed 6", T::TrackFixedEvent6, T::kRecordingCategory, common, T::kRecordingStoppedLabel},
        {"fixed 7", T::TrackFixedEvent7, T::kRecordingCategory, common, T::kRecordingStartedLabel},
        {"fixed 8", T::TrackFixedEvent8, T::kRecordingCategory, common, T::kRecordingStartedAgainLabel},
        {"fixed 9", T::TrackFixedEvent9, T::kKeepCategory, T::kKeepAction, T::kKeepLabel},
        {"fixed 10", T::TrackFixedEvent10, T::kSpottingListCategory, common, T::kListViewLabel},
        {"fixed 11", T::TrackFixedEvent11, T::kSpottingListCategory, common, T::kMapViewLabel},
        {"fixed 12", T::TrackFixedEvent12, T::kProfileCategory, common, T::kProfileSavedLabel},
        {"fixed 13", T::TrackFixedEvent13, T::kOfferCategory, common, T::kOfferAlertTitle},
        {"fixed 14", T::TrackFixedEvent14, T::kUploadCategory, T::kUploadAction, T::kUploadLabel},
        {"fixed 15", T::TrackFixedEvent15, T::kSpottingCategory, common, T::kRecogniseAgainLabel},
        {"fixed 16", T::TrackFixedEvent16, T::kSpottingCategory, common, T::kSpareLabel},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.sender);
        // A new capture for each row keeps the hits of earlier rows out, so a size of 1 means that
        // this sender sent one event and nothing else.
        testing_support::AnalyticsCapture capture;
        c.send();
        const auto hits = capture.Hits();
        // The checks below read hits[0], so a wrong count has to leave the test here.
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]["type"], "event");
        EXPECT_EQ(hits[0]["trackingId"], testing_support::AnalyticsCapture::kTrackingId);
        EXPECT_EQ(hits[0]["category"], c.category);
        EXPECT_EQ(hits[0]["action"], c.action);
        EXPECT_EQ(hits[0]["label"], c.label);
        EXPECT_EQ(hits[0]["value"], 1);
    }
}

TEST(AnalyticsTrackerTest, FixedEventsAreDistinctHits) {
    // Each call site owns its fixed event, so no two may be indistinguishable.
    testing_support::AnalyticsCapture capture;
    // The list deduces a single pointer type, so it compiles only while these functions share one
    // signature. A further fixed event needs an entry here and a higher count below.
    for (auto send : {T::TrackFixedEvent1, T::TrackFixedEvent2, T::TrackFixedEvent3, T::TrackFixedEvent4,
                      T::TrackFixedEvent5, T::TrackFixedEvent6, T::TrackFixedEvent7, T::TrackFixedEvent8,
                      T::TrackFixedEvent9, T::TrackFixedEvent10, T::TrackFixedEvent11, T::TrackFixedEvent12,
                      T::TrackFixedEvent13, T::TrackFixedEvent14, T::TrackFixedEvent15, T::TrackFixedEvent16})
        send();
    // The set drops repeats: if two events agreed in category, action and label, 15 entries would
    // remain instead of 16.
    std::set<std::string> seen;
    for (const auto& hit : capture.Hits())
        seen.insert(hit["category"].get<std::string>() + "|" + hit["action"].get<std::string>() + "|" +
                    hit["label"].get<std::string>());
    EXPECT_EQ(seen.size(), 16u);
}

TEST(AnalyticsTrackerTest, ScreenNameStaysOnTheTrackerForTheHitsThatFollow) {
    testing_support::AnalyticsCapture capture;
    // The sound event names no screen, so the "Catalogue" on its hit can only come from the
    // tracker. The second TrackScreen replaces the name in time for its own hit.
    T::TrackScreen("Catalogue");
    T::TrackSoundEventWithName("Robin");
    T::TrackScreen("Profile");

    const auto hits = capture.Hits();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0]["type"], "screenview");
    EXPECT_EQ(hits[0]["screenName"], "Catalogue");
    EXPECT_EQ(hits[1]["screenName"], "Catalogue");
    EXPECT_EQ(hits[2]["screenName"], "Profile");
    EXPECT_EQ(capture.kit->DefaultTracker()->ScreenName(), "Profile");
}

TEST(AnalyticsTrackerTest, SendersDoNothingBeforeATrackerIsObtained) {
    platform::analytics::Kit::Options options;
    options.scheduler = std::make_shared<platform::dispatch::VirtualScheduler>();
    auto kit = std::make_shared<platform::analytics::Kit>(std::move(options));
    platform::Platform::Instance().Install(kit);
    T::TrackScreen("Catalogue");
    T::TrackFixedEvent1();
    // The senders must neither fail without a tracker nor create one as a side effect.
    EXPECT_EQ(kit->DefaultTracker(), nullptr);
    // Platform outlives the test, so the kit is taken out again for the tests that follow.
    platform::Platform::Instance().Install<platform::analytics::Kit>(nullptr);
}

}  // namespace
