/*
 * Checks the MD5 digests and the short signatures made from a text and a key. The key comes from
 * the bundle installed in the process-wide Platform, so a signature test installs one first and
 * the fixture resets the Platform afterwards. The last test reads the real bundle instead.
 */
#include "core/support/HashHelper.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

using core::HashHelper;

class HashHelperTest : public testing::Test {
protected:
    void TearDown() override { platform::Platform::Instance().Reset(); }

    // A null key leaves the setting out of the bundle altogether, which is not the same as an
    // empty one.
    static void UseSigningKey(const char* key) {
        nlohmann::json info = {{"Version", "1.0.0"}};
        if (key) info[HashHelper::kSigningKeySetting] = key;
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(info));
    }
};

TEST_F(HashHelperTest, Md5HexMatchesKnownDigestsOfUtf8Bytes) {
    // In the last row the literal is split after \x9F, because the following e is a hex digit and
    // would be read as part of the escape.
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},  // é
        {"Gr\xC3\xBC\xC3\x9F" "e, V\xC3\xB6gel", "6e83cbb6604cbcab79db8acbecb2d492"},
    };
    for (const auto& c : cases) EXPECT_EQ(HashHelper::Md5Hex(c.text), c.digest) << c.text;
}

TEST_F(HashHelperTest, ShortHashSignsTextFollowedByTheKeyFromInfo) {
    UseSigningKey("test-key");
    const struct {
        const char* text;
        const char* signature;
    } cases[] = {
        {"abc", "717f3d"},
        {"abd", "11cff0"},  // one character apart, a different signature
        {"2024-05-01 10:00:00abc-id", "35b523"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HashHelper::ShortHash(c.text), c.signature) << c.text;
        EXPECT_EQ(HashHelper::ShortHash(c.text), c.signature) << "stable for " << c.text;
    }
}

TEST_F(HashHelperTest, KeyIsNeverLoggedAndAMissingKeyIsReported) {
    UseSigningKey("secret-signing-key");
    testing::internal::CaptureStderr();
    HashHelper::ShortHash("abc");
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("secret-signing-key"), std::string::npos);

    UseSigningKey(nullptr);
    testing::internal::CaptureStderr();
    // Without a key only the text is hashed: these are the first six digits of the digest of "abc"
    // in the table above. The call still answers and reports the missing setting by name.
    EXPECT_EQ(HashHelper::ShortHash("abc"), "900150");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(HashHelper::kSigningKeySetting), std::string::npos);
}

TEST_F(HashHelperTest, ShippedInfoCarriesASigningKey) {
    // The real bundle, as the app reads it from the resources beside the program.
    const auto bundle = platform::Bundle::CreateDefault();
    const auto key = bundle->Text(HashHelper::kSigningKeySetting);
    // Stops the test when the setting is absent, so the next line never dereferences an empty
    // optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->empty());
}

}  // namespace
