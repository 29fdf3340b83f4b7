/*
 * Checks three limits on JSON input: how deep it may nest, how little of a malformed text its
 * error repeats, and how a long text is shortened. Parse is fed generated strings on both sides of
 * its bounds and must throw std::runtime_error beyond them.
 */
#include "core/support/JsonText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace core {
namespace {

// An array nested `depth` levels around `inner`.
std::string Nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonTextTest, NestingUpToTheBoundParsesDeeperIsMalformed) {
    const int max = JsonText::kMaxDepth;
    EXPECT_EQ(JsonText::Parse(Nested(max)).dump(), Nested(max));
    // Objects and arrays count alike: object, object, array, object makes 4 levels, just within
    // the limit given.
    EXPECT_EQ(JsonText::Parse(R"({"a":{"b":[1,{"c":2}]}})", 4).dump(), R"({"a":{"b":[1,{"c":2}]}})");
    EXPECT_EQ(JsonText::Parse("[1,[2],[3],[4]]", 2).size(), 4u);  // siblings do not add up

    // The third text reaches max + 1 because the object around the array is a level too.
    const std::string tooDeep[] = {
        Nested(max + 1),
        R"({"Success":true,"AnswerObject":)" + Nested(100000) + "}",  // about 200 KB
        R"({"a":)" + Nested(max) + "}",
        std::string(100000, '['),  // never closed: refused before the parser reaches the end
    };
    for (const auto& text : tooDeep) EXPECT_THROW(JsonText::Parse(text), std::runtime_error) << text.size();
    EXPECT_THROW(JsonText::Parse(R"({"a":{"b":[1]}})", 2), std::runtime_error);
}

TEST(JsonTextTest, MalformedTextIsAnErrorThatQuotesLittleOfIt) {
    const std::string unterminated = "\"" + std::string(1 << 20, 'x');
    for (const std::string& text : {unterminated, std::string("Service busy"), std::string("{\"a\":"), std::string()}) {
        try {
            JsonText::Parse(text);
            ADD_FAILURE() << "parsed: " << text.substr(0, 20);
        } catch (const std::runtime_error& e) {
            // The unterminated text is over 1 MB, so this bound leaves 40 bytes for wording around
            // the quoted part.
            EXPECT_LT(std::string(e.what()).size(), JsonText::kMaxQuotedBytes + 40) << text.substr(0, 20);
        }
    }
}

TEST(JsonTextTest, ExcerptKeepsShortTextsAndCutsLongOnesAtACharacter) {
    EXPECT_EQ(JsonText::Excerpt("short", 10), "short");
    EXPECT_EQ(JsonText::Excerpt("0123456789", 10), "0123456789");
    EXPECT_EQ(JsonText::Excerpt("0123456789abc", 10), "0123456789... (13 bytes)");
    // "ä" is two bytes: a cut between them moves before it.
    EXPECT_EQ(JsonText::Excerpt("abcä", 4), "abc... (5 bytes)");
}

}  // namespace
}  // namespace core
