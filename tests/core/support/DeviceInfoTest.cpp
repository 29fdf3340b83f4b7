/*
 * Checks how installation ids are put together and how device and version texts are read from the
 * platform. A fixed device stands in for the real one in the process-wide Platform, which the
 * fixture fills before each test and resets after it. The random GUID part can only be matched by
 * its shape, while the parts around it are compared exactly.
 */
#include "core/support/AppInfo.h"
#include "core/support/DeviceInfo.h"

#include "platform/Bundle.h"
#include "platform/Device.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>

namespace {

using core::DeviceInfo;

// Answers with a vendor id chosen by the test, so the expected texts are known in advance.
class FixedDevice : public platform::Device {
public:
    explicit FixedDevice(std::string id) : id_(std::move(id)) {}
    std::string VendorIdentifier() override { return id_; }
    std::string SystemVersion() override { return "6.1.0"; }

private:
    std::string id_;
};

// Accepts lower case only. The vendor id below has capitals, so the two halves of an id cannot be
// mistaken for each other.
const std::regex kLowerGuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
constexpr const char* kVendorId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

class DeviceInfoTest : public testing::Test {
protected:
    void SetUp() override { Use(kVendorId); }
    // The Platform instance outlives the test, so a device or bundle left installed would reach
    // later tests.
    void TearDown() override { platform::Platform::Instance().Reset(); }
    static void Use(std::string vendorId) {
        platform::Platform::Instance().Install<platform::Device>(std::make_shared<FixedDevice>(std::move(vendorId)));
    }
    DeviceInfo info;
};

TEST_F(DeviceInfoTest, InstallationIdIsALowerCaseGuidFollowedByTheVendorId) {
    const std::string id = info.CreateUniqueId(true);
    // 36 characters of GUID and 36 of vendor id. The assertion stops the test here, before substr
    // could run past a shorter text.
    ASSERT_EQ(id.size(), 72u);
    EXPECT_TRUE(std::regex_match(id.substr(0, 36), kLowerGuid)) << id;
    EXPECT_EQ(id.substr(36), kVendorId);
}

TEST_F(DeviceInfoTest, PrefixAndSuffixAreAddedOnlyWhenNotEmpty) {
    // The last row adds up to 3 + 36 + 36 + 3 = 78 characters: prefix, GUID, vendor id, suffix.
    const struct {
        bool withDevice;
        const char* prefix;
        const char* suffix;
        std::size_t before, after;  // lengths around the GUID
    } cases[] = {
        {false, "", "", 0, 0},
        {false, "p-", "", 2, 0},
        {false, "", "-s", 0, 2},
        {true, "pre", "suf", 3, 36 + 3},
    };
    for (const auto& c : cases) {
        const std::string id = info.CreateUniqueId(c.withDevice, c.prefix, c.suffix);
        ASSERT_EQ(id.size(), c.before + 36 + c.after) << id;
        EXPECT_EQ(id.substr(0, c.before), c.prefix);
        EXPECT_TRUE(std::regex_match(id.substr(c.before, 36), kLowerGuid)) << id;
        EXPECT_EQ(id.substr(id.size() - std::strlen(c.suffix)), c.suffix);
    }
}

TEST_F(DeviceInfoTest, GuidsNeverRepeat) {
    std::set<std::string> seen;
    // The set refuses a value it already holds, so a repeated GUID turns second to false.
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(info.NewGuidString()).second);
}

TEST_F(DeviceInfoTest, MissingVendorIdStillGivesAFullLengthInstallationId) {
    // Replaces the device from SetUp. The placeholder must be 36 characters long too, or the total
    // would not stay at 72.
    Use("");
    const std::string id = info.CreateUniqueId(true);
    EXPECT_EQ(id.size(), 72u);
    EXPECT_EQ(id.substr(36), DeviceInfo::kUnknownDeviceId);
}

TEST_F(DeviceInfoTest, DeviceTextsAndVersionComeFromThePlatform) {
    EXPECT_EQ(info.GetDeviceId(), kVendorId);
    EXPECT_EQ(info.GetSystemDescription(), std::string(DeviceInfo::kSystemPrefix) + "6.1.0");
    EXPECT_EQ(info.GetDeviceProperty(), platform::Device::kPhoneIdiom);
    platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{{"Version", "2.3.4"}}));
    EXPECT_EQ(core::AppInfo::GetVersion(), "2.3.4");
}

}  // namespace
