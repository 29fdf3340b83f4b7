/*
 * Checks which addresses the desktop opener accepts, and that an opener installed in the
 * composition root takes its place for callers that ask for the interface. The second test changes
 * the root, so it resets it at its end.
 */
#include "platform/DesktopUrlOpener.h"
#include "platform/Platform.h"

#include "support/FakeUrlOpener.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlOpenerTest, TheDesktopOpensWebPagesAndMailButNoPhoneAppLinks) {
    platform::DesktopUrlOpener opener;
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://www.example.org/birds?lang=en", true},
        {"http://example.org", true},
        {"mailto:someone@example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"instagram://user?username=birds", false},
        {"https://", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(opener.CanOpen(c.url), c.openable) << c.url;
    // Open is tried only with an address that must be refused, so running the test brings up no
    // browser or mail program.
    EXPECT_FALSE(opener.Open("instagram://user?username=birds")) << "refused without asking the desktop";
}

TEST(UrlOpenerTest, AnInstalledDoubleAnswersAndRecordsInsteadOfTheDesktop) {
    auto fake = std::make_shared<testing_support::FakeUrlOpener>();
    // The explicit type files the fake under the interface, which is the type that Get asks for
    // below.
    platform::Platform::Instance().Install<platform::UrlOpener>(fake);
    auto opener = platform::Platform::Instance().Get<platform::UrlOpener>();

    EXPECT_TRUE(opener->Open("https://example.org/promo"));
    EXPECT_FALSE(opener->CanOpen("fb://profile"));
    EXPECT_FALSE(opener->Open("fb://profile"));
    fake->SetOpenableSchemes({"fb"});
    EXPECT_TRUE(opener->Open("fb://profile"));
    EXPECT_EQ(fake->Opened(), (std::vector<std::string>{"https://example.org/promo", "fb://profile"}));
    platform::Platform::Instance().Reset();
}

}  // namespace
