/*
 * Checks sharing without a system service behind it. An accounts file decides which services count
 * as available, and a post saves its picture to a folder and returns the address of a share page.
 * The test uses a temporary folder for both, and reads the saved pictures back from disk.
 */
#include "platform/DesktopSocialSharing.h"

#include "support/AnalyticsCapture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::DesktopSocialSharing;
using platform::SocialService;

class DesktopSocialSharingTest : public ::testing::Test {
protected:
    // The body runs while the members still exist, so folder_ can still be read here.
    ~DesktopSocialSharingTest() override { fs::remove_all(folder_); }

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    void WriteAccounts(const std::string& text) { std::ofstream(folder_ / "accounts.json") << text; }

    // Must stay declared before sharing_, whose paths are built from it. The Pictures folder is
    // not created here, so Post has to create it.
    fs::path folder_ = testing_support::MakeTempFolder("sivarond-sharing");
    DesktopSocialSharing sharing_{folder_ / "accounts.json", folder_ / "Pictures" / "Sivarond"};
};

TEST_F(DesktopSocialSharingTest, AServiceIsAvailableOnlyWithAnAccountInTheAccountsFile) {
    const struct {
        const char* name;
        const char* accounts;  // none: no file
        bool facebook, twitter;
    } cases[] = {
        {"no file", nullptr, false, false},
        {"not JSON", "Facebook: ann", false, false},
        {"not an object", R"(["Facebook", "Twitter"])", false, false},
        {"one account", R"({"Twitter": "@annlee"})", false, true},
        {"empty or odd accounts", R"({"Facebook": "", "Twitter": 42})", false, false},
        {"both", R"({"Facebook": "ann.lee", "Twitter": "@annlee"})", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous row's file. One sharing object serves all rows, so its answers must
        // follow the file as it is now.
        fs::remove(folder_ / "accounts.json");
        if (c.accounts) WriteAccounts(c.accounts);
        EXPECT_EQ(sharing_.IsAvailable(SocialService::Facebook), c.facebook);
        EXPECT_EQ(sharing_.IsAvailable(SocialService::Twitter), c.twitter);
    }
}

TEST_F(DesktopSocialSharingTest, APostKeepsThePictureInThePicturesFolderAndGivesTheSharePageWithTheText) {
    QImage card(40, 30, QImage::Format_ARGB32_Premultiplied);
    // A fully transparent card shows whether the saved file keeps its alpha channel; see the
    // qAlpha check below.
    card.fill(Qt::transparent);
    const platform::graphics::Image picture(card);

    const std::string first = sharing_.Post(SocialService::Twitter, "Robin & wren: 2 #birds", picture);
    const std::string second = sharing_.Post(SocialService::Facebook, "Robin", picture);

    // The text must be percent-encoded, or "&" and "#" would end it early within the address: a
    // space becomes %20, "&" %26, ":" %3A and "#" %23.
    EXPECT_EQ(first, std::string(DesktopSocialSharing::kTwitterShareUrl) + "Robin%20%26%20wren%3A%202%20%23birds");
    EXPECT_EQ(second, std::string(DesktopSocialSharing::kFacebookShareUrl) + "Robin");
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(folder_ / "Pictures" / "Sivarond")) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 2u) << "a second post in the same second gets a name of its own";
    for (const auto& file : saved) {
        const QImage read(QString::fromStdString(file.string()));
        EXPECT_EQ(read.size(), QSize(40, 30));
        EXPECT_EQ(qAlpha(read.pixel(0, 0)), 0);
    }

    // A picture without pixels can't be saved, so the post must fail instead of returning an
    // address.
    const platform::graphics::Image none{QImage()};
    EXPECT_THROW(sharing_.Post(SocialService::Twitter, "x", none), std::runtime_error);
}

}  // namespace
