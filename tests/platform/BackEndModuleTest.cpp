/*
 * Checks what happens when a loadable back end module is absent, and that the modules load when
 * present. The fixture points the launch options at an empty folder, then the sound and network
 * services are used as a caller would use them. The failure has to travel two ways: back to the
 * caller as an error text, and to the user as a notice. Launch options and notices are global, so
 * both are put back after each test.
 */
#include "platform/BackEndModule.h"

#include "platform/LaunchOptions.h"
#include "platform/UserNotices.h"
#include "platform/audio/AudioDevices.h"
#include "platform/dispatch/Wait.h"
#include "platform/net/HttpClient.h"

#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::BackEndModule;

// Every program here runs with its modules beside it; this one is pointed at a
// folder without them.
class BackEndModuleTest : public testing::Test {
protected:
    void SetUp() override {
        // Changes a copy, so saved_ keeps the original options for TearDown. Notices are cleared
        // as well, because the test counts them.
        auto options = saved_;
        options.modules = empty_.Path().string();
        platform::LaunchOptions::SetCurrent(options);
        platform::UserNotices::ResetForTest();
    }
    void TearDown() override {
        platform::UserNotices::ResetForTest();
        platform::LaunchOptions::SetCurrent(saved_);
    }

    // What the user has been told so far, as "title: message".
    static std::vector<std::string> Told() {
        std::vector<std::string> told;
        // TakeNext hands out a notice once, so this empties the queue. Each round of the test thus
        // starts with none left from the one before.
        while (auto notice = platform::UserNotices::Instance().TakeNext())
            told.push_back(notice->title + ": " + notice->message);
        return told;
    }

    // Read while the fixture is constructed, before SetUp replaces the current options.
    const platform::LaunchOptions saved_ = platform::LaunchOptions::Current();
    TempDocumentsFolder empty_;
};

TEST_F(BackEndModuleTest, AMissingModuleFailsItsServiceWithWhatIsMissingAndTellsTheUserOnce) {
    const struct {
        // The services report failure differently, one through an error parameter and one by
        // exception. The function reduces both to a text, so one loop can check them.
        BackEndModule::Description module;
        // The failure the service's user gets, as text.
        std::function<std::string()> use;
    } cases[] = {
        {BackEndModule::kSound,
         [] {
             std::string error;
             EXPECT_FALSE(platform::audio::AudioDevices::CreateDefault()->CreateRecorder("clip.m4a", {}, error));
             return error;
         }},
        {BackEndModule::kNetwork,
         [] {
             platform::net::HttpRequest request;
             // No server has to listen here: the missing module must make the request fail, and
             // the text checked below proves that this was the cause.
             request.url = "http://127.0.0.1:9/";
             try {
                 platform::dispatch::Wait(platform::net::HttpClient::CreateDefault()->Send(request));
             } catch (const platform::net::HttpError& e) {
                 return std::string(e.what());
             }
             ADD_FAILURE() << "the request did not fail";
             return std::string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module.what);
        const std::string first = c.use();
        // The second use must fail with the same text, yet the single notice below shows that the
        // user is not told again.
        const std::string second = c.use();

        // A failed request names its kind of failure first.
        const auto missing = first.find(std::string(c.module.what) + BackEndModule::kMissingText);
        ASSERT_NE(missing, std::string::npos) << first;
        EXPECT_NE(first.find((empty_.Path() / c.module.fileName).string()), std::string::npos) << first;
        EXPECT_EQ(second, first);
        const auto told = Told();
        ASSERT_EQ(told.size(), 1u);
        // The notice carries the error text from the module's name onwards, without anything that
        // precedes it for the caller.
        EXPECT_EQ(told[0], std::string(BackEndModule::kMissingTitle) + ": " + first.substr(missing));
    }
}

// Uses no fixture, so the launch options stay as the program was started and the real modules are
// found.
TEST(BackEndModuleLoadTest, TheModulesBesideTheProgramLoad) {
    for (const auto& module : {BackEndModule::kSound, BackEndModule::kNetwork}) {
        std::string error;
        EXPECT_NE(BackEndModule::Load<void()>(module, error), nullptr) << error;
    }
}

}  // namespace
