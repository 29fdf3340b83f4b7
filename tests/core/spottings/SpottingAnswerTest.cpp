/*
 * Feeds server answers straight to the two static readers of the spotting manager, with no network
 * involved. Usable answers give the server id as text; the others must end in an exception whose
 * message stays short, even when the answer is huge or nested very deeply.
 */
#include "core/spottings/SpottingManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace core {
namespace {

// The JSON is well formed but 100000 arrays deep, so code that calls itself once per level can run
// out of stack on it.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

TEST(SpottingAnswerTest, SaveAnswerGivesTheServerIdAsText) {
    const struct {
        std::string answer;
        std::optional<std::string> serverId;
    } cases[] = {
        {R"({"ServerId": "srv-1", "Status": "OK"})", "srv-1"},
        {R"({"ServerId": 17, "Status": null})", "17"},
        {R"({"ServerId": null, "Status": "OK"})", std::nullopt},
        {R"({"ServerId": [[{"a": 1}]], "Status": "OK"})", R"([[{"a":1}]])"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpottingManager::ReadSaveAnswer(c.answer), c.serverId) << c.answer;
}

TEST(SpottingAnswerTest, UnusableAnswersThrowWithABoundedMessage) {
    const std::string unusable[] = {
        R"({"ServerId": )" + kDeep + R"(, "Status": "OK"})",  // turned back into text, one call per level
        R"({"ServerId": "srv-1"})",
        R"({"Status": "OK"})",
        "[" + std::string(1 << 20, '1') + "]",  // not an object, and long
        "Service busy",
        "",
    };
    for (const auto& answer : unusable) {
        try {
            SpottingManager::ReadSaveAnswer(answer);
            // This records the failure without throwing, so the catch below cannot hide it.
            ADD_FAILURE() << "read: " << answer.substr(0, 40);
        } catch (const std::exception& e) {
            // One of the answers is over a million characters long, so a message that quoted its
            // answer in full would fail here.
            EXPECT_LT(std::string(e.what()).size(), 300u) << answer.substr(0, 40);
        }
    }

    // A delete answer needs a status only, whereas the same text is refused as a save answer
    // above.
    EXPECT_NO_THROW(SpottingManager::ReadDeleteAnswer(R"({"Status": "OK"})"));
    for (const std::string& answer : {R"({"Status": )" + kDeep + "}", std::string(R"({"ServerId": "srv-1"})"),
                                      std::string("[]"), std::string("OK")})
        EXPECT_ANY_THROW(SpottingManager::ReadDeleteAnswer(answer)) << answer.substr(0, 40);
}

}  // namespace
}  // namespace core
