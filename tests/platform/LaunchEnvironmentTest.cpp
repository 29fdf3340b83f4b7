/*
 * Checks how command-line arguments become launch options and how those options then steer
 * folders, bundle values and device facts. The parser tests look only at the value Parse returns,
 * while the folder tests publish options through SetCurrent or the Files overrides and read the
 * effect back through Files and Bundle. That published state is global to the process, so the
 * folder fixture replaces it after each test. Bundles are created anew after each change of
 * options or file.
 */
#include "platform/Bundle.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/LaunchOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::LaunchOptions;

namespace {

TEST(LaunchOptionsTest, ParsesEveryOptionInBothForms) {
    // The two spellings alternate in one call, so a parser that consumed one argument too many or
    // too few would shift the options behind it and fail the later checks.
    const auto options = LaunchOptions::Parse({"--documents", "/tmp/docs", "--resources=/opt/res", "--microphone",
                                               "tone", "--position=none", "--service", "http://h:1/"});
    EXPECT_EQ(options.documents, "/tmp/docs");
    EXPECT_EQ(options.resources, "/opt/res");
    EXPECT_EQ(options.microphone, "tone");
    EXPECT_EQ(options.position, "none");
    EXPECT_EQ(options.service, "http://h:1/");
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(LaunchOptions::Parse({"--exit-after-first-screen"}).exitAfterFirstScreen);
    EXPECT_TRUE(LaunchOptions::Parse({"--help"}).help);
}

TEST(LaunchOptionsTest, RefusesUnknownOptionsAndMissingValues) {
    // The three cases are a known option at the end of the list without its value, an unknown name
    // that does have a value, and a word without dashes.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--documents"}, {"--colour", "red"}, {"stray"}}) {
        try {
            LaunchOptions::Parse(args);
            ADD_FAILURE() << "accepted " << args[0];
        } catch (const std::invalid_argument& e) {
            // The message has to contain the refused argument itself, so that a user can tell
            // which one was wrong.
            EXPECT_NE(std::string(e.what()).find(args[0]), std::string::npos) << e.what();
        }
    }
}

TEST(LaunchOptionsTest, TheServiceAddressGetsItsClosingSlashAndAMalformedOneIsRefused) {
    const std::vector<std::pair<std::string, std::string>> usable = {
        {"http://127.0.0.1:18383", "http://127.0.0.1:18383/"},
        {"http://127.0.0.1:18383/", "http://127.0.0.1:18383/"},
        {"https://birds.example/api", "https://birds.example/api/"},
    };
    for (const auto& [given, used] : usable) EXPECT_EQ(LaunchOptions::Parse({"--service", given}).service, used);
    // In turn these lack a scheme, use a scheme other than http or https, lack a host, carry a
    // query, and are no address at all.
    for (const std::string given : {"127.0.0.1:18383", "ftp://h/", "http://", "http://h/?a=1", "not a url"}) {
        try {
            LaunchOptions::Parse({"--service=" + given});
            ADD_FAILURE() << "accepted " << given;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("--service: '" + given + "'"), std::string::npos) << e.what();
        }
    }
}

class FolderTest : public testing::Test {
protected:
    // The process id keeps test programs running side by side apart. This only forms the path; a
    // test that needs the folder creates it.
    fs::path root = fs::temp_directory_path() / ("sivarond-folders-" + std::to_string(::getpid()));
    // A leftover folder would let the check that DocumentsFolder creates its directory pass for
    // the wrong reason.
    void SetUp() override { fs::remove_all(root); }
    void TearDown() override {
        // The overrides and the current options outlive the fixture, so they are replaced before
        // the folder is deleted; otherwise later tests would still be pointed at a path that is
        // gone.
        platform::Files::OverrideDocumentsFolder({});
        platform::Files::OverrideResourcesFolder({});
        LaunchOptions::SetCurrent({});
        fs::remove_all(root);
    }
};

TEST_F(FolderTest, LaunchOptionsChooseTheFoldersAndTheDocumentsFolderIsCreated) {
    LaunchOptions options;
    options.documents = (root / "docs").string();
    options.resources = (root / "res").string();
    LaunchOptions::SetCurrent(options);
    EXPECT_EQ(platform::Files::DocumentsFolder(), root / "docs");
    EXPECT_TRUE(fs::is_directory(root / "docs"));
    // The "res" folder was never created, so Resource has to form the path without requiring the
    // file to exist.
    EXPECT_EQ(platform::Files::Resource("Info.json"), root / "res" / "Info.json");
}

TEST_F(FolderTest, BundleReadsInfoAndTheServiceOptionWins) {
    fs::create_directories(root);
    std::ofstream(root / "Info.json") << R"({"Version": "2.5", "ServiceBaseAddress": "http://a/", "Count": 3,
        "ServiceStatusAddress": "http://a/status", "ServiceHostName": "a"})";
    platform::Files::OverrideResourcesFolder(root);
    auto bundle = platform::Bundle::CreateDefault();
    EXPECT_EQ(bundle->Version(), "2.5");
    EXPECT_EQ(bundle->Text("ServiceBaseAddress"), "http://a/");
    // The file holds the number 3 here, and Text must report it as absent rather than convert it
    // to "3".
    EXPECT_EQ(bundle->Text("Count"), std::nullopt) << "not a text";
    EXPECT_EQ(bundle->Text("Missing"), std::nullopt);

    for (const std::string service : {"http://127.0.0.1:9/", "http://127.0.0.1:9"}) {
        LaunchOptions options;
        options.service = service;
        LaunchOptions::SetCurrent(options);
        const auto other = platform::Bundle::CreateDefault();
        EXPECT_EQ(other->Text("ServiceBaseAddress"), "http://127.0.0.1:9/");
        EXPECT_EQ(other->Text("ServiceStatusAddress"), "http://127.0.0.1:9/status");
        EXPECT_EQ(other->Text("ServiceHostName"), "127.0.0.1");
    }
}

TEST_F(FolderTest, BundleWithoutAValidInfoFileIsEmptyNotFatal) {
    fs::create_directories(root);
    platform::Files::OverrideResourcesFolder(root);
    // The file does not exist yet at this point; the second check repeats the question with a file
    // that cannot be parsed.
    EXPECT_EQ(platform::Bundle::CreateDefault()->Version(), "");
    std::ofstream(root / "Info.json") << "{ not json";
    EXPECT_EQ(platform::Bundle::CreateDefault()->Version(), "");
}

TEST(DeviceTest, VendorIdentifierIsAnUpperCaseUuidKeptAcrossCalls) {
    platform::Device device;
    const std::string id = device.VendorIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << id;
    // A second Device object must give the same identifier, so it cannot be something made up
    // afresh for each object.
    EXPECT_EQ(platform::Device().VendorIdentifier(), id);
    EXPECT_EQ(device.Idiom(), "Phone");
    EXPECT_FALSE(device.SystemVersion().empty());
}

}  // namespace
