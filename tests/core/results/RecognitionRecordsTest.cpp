/*
 * Pins how a recognition answer turns from JSON text into records and back, and what each way of
 * copying a result takes over. FromJsonText has three outcomes: no result for an answer without
 * content, an exception for a malformed one, otherwise a result. Its Matches() is an optional list
 * of shared match objects, so the tests tell a missing list from an empty one and compare matches
 * by pointer. Matches built in code take a percentage, while those read from JSON take the
 * fraction as sent.
 */
#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/results/SimpleMatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>

namespace core {
namespace {

TEST(RecognitionMatchTest, PercentBecomesSinglePrecisionFraction) {
    for (float percent : {87.0F, 33.3F, 0.0F, 100.0F, -12.5F}) {
        // The division is done in double and rounded to float once; the exact comparison would
        // show a different order of rounding. Values are not clamped, so -12.5 gives -0.125.
        const float expected = static_cast<float>(static_cast<double>(percent) / 100.0);
        EXPECT_EQ(RecognitionMatch("k", percent).Match(), expected) << percent;
        EXPECT_EQ(SimpleMatch("k", percent).Match(), expected) << percent;
    }
    RecognitionMatch match("bird.robin", 87.0F);
    EXPECT_EQ(match.Match(), 0.87F);
    EXPECT_EQ(match.BirdKey(), "bird.robin");
    EXPECT_EQ(match.Id(), 0);
    EXPECT_EQ(match.ResultId(), 0);
}

TEST(RecognitionResultTest, AnswerMapsMemberByMember) {
    const auto result = RecognitionResult::FromJsonText(R"({
        "Id": 4, "Success": true, "AnswerInt": 7, "ShowTip": true, "AnswerObject": {"a": 1},
        "AnswerText": "ok", "SpottingId": 9, "Unknown": [1, 2],
        "Matches": [
            {"Id": 1, "BirdKey": "robin", "Match": 0.87, "AnswerInt": -3, "AnswerDouble": 2.5,
             "AnswerObject": "x", "ResultId": 4, "Other": true},
            {"BirdKey": "wren", "Match": 12}
        ]})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Id(), 4);
    EXPECT_TRUE(result->Success());
    EXPECT_EQ(result->AnswerInt(), 7);
    EXPECT_TRUE(result->ShowTip());
    // An object is kept as compact JSON text, while a plain string, as in the first match below,
    // is kept without quotes.
    EXPECT_EQ(result->AnswerObject(), R"({"a":1})");
    EXPECT_EQ(result->AnswerText(), "ok");
    EXPECT_EQ(result->SpottingId(), 9);
    ASSERT_TRUE(result->Matches());
    ASSERT_EQ(result->Matches()->size(), 2U);
    const auto& first = *result->Matches()->at(0);
    EXPECT_EQ(first.Id(), 1);
    EXPECT_EQ(first.BirdKey(), "robin");
    EXPECT_EQ(first.Match(), 0.87F);
    EXPECT_EQ(first.AnswerInt(), -3);
    EXPECT_EQ(first.AnswerDouble(), 2.5);
    EXPECT_EQ(first.AnswerObject(), "x");
    EXPECT_EQ(first.ResultId(), 4);
    const auto& second = *result->Matches()->at(1);
    EXPECT_EQ(second.BirdKey(), "wren");
    EXPECT_EQ(second.Match(), 12.0F);
    EXPECT_EQ(second.Id(), 0);
    // The best match is the first one in the list, not the highest: 0.87 wins here over 12.
    EXPECT_EQ(result->BestMatch().get(), result->Matches()->at(0).get());
}

TEST(RecognitionResultTest, CandidateListShapes) {
    struct Case {
        const char* answer;
        bool hasList;
    };
    // A list left out counts as empty, but an explicit null means no list. BestMatch() must cope
    // with both.
    for (const auto& c : {Case{R"({"Success": true, "Matches": []})", true},
                          Case{R"({"Success": true})", true},
                          Case{R"({"Success": true, "Matches": null})", false}}) {
        const auto result = RecognitionResult::FromJsonText(c.answer);
        ASSERT_TRUE(result) << c.answer;
        EXPECT_EQ(result->Matches().has_value(), c.hasList) << c.answer;
        if (c.hasList) {
            EXPECT_TRUE(result->Matches()->empty()) << c.answer;
        }
        EXPECT_EQ(result->BestMatch(), nullptr) << c.answer;
        EXPECT_TRUE(result->Success());
    }
}

TEST(RecognitionResultTest, EmptyAnswersGiveNoneAndBadOnesThrow) {
    for (const char* none : {"", "  \r\n", "null"}) EXPECT_EQ(RecognitionResult::FromJsonText(none), nullptr) << none;
    // Types are strict: 1 is not accepted for true, nor text for a number. Any exception will do
    // here, since the JSON library's own errors do not derive from std::runtime_error.
    for (const char* bad : {"Service unavailable", "{\"Success\": tru", "[1, 2]", "42",
                            R"({"Success": "yes"})", R"({"Success": 1})", R"({"ShowTip": 0})", R"({"Id": "four"})", R"({"Matches": {}})",
                            R"({"Matches": [null]})", R"({"Id": 1e12})"})
        EXPECT_ANY_THROW(RecognitionResult::FromJsonText(bad)) << bad;
}

// An answer under the size cap can still name tens of thousands of candidates;
// only the first ones are kept.
TEST(RecognitionResultTest, ALongCandidateListIsCutToTheCap) {
    std::string answer = R"({"Success": true, "Matches": [)";
    const std::size_t sent = 1000;
    // The comma goes before each entry but the first. Keys run from k0 to k999, so the keys at
    // both ends of the kept list show that the front was kept.
    for (std::size_t i = 0; i < sent; ++i) answer += (i ? ",{\"BirdKey\":\"k" : "{\"BirdKey\":\"k") + std::to_string(i) + "\"}";
    answer += "]}";
    const auto result = RecognitionResult::FromJsonText(answer);
    ASSERT_TRUE(result && result->Matches());
    ASSERT_EQ(result->Matches()->size(), RecognitionResult::kMaxMatches);
    EXPECT_EQ(result->Matches()->front()->BirdKey(), "k0");
    EXPECT_EQ(result->Matches()->back()->BirdKey(), "k" + std::to_string(RecognitionResult::kMaxMatches - 1));
}

TEST(RecognitionResultTest, AnswerNestedTooDeepIsMalformed) {
    // Reading AnswerObject turns it back into text, one call per level.
    const std::string deep(100000, '[');
    // All brackets are closed again, so the text is valid JSON and its depth alone makes it
    // malformed.
    const std::string answer = R"({"Success":true,"AnswerObject":)" + deep + std::string(deep.size(), ']') + "}";
    EXPECT_THROW(RecognitionResult::FromJsonText(answer), std::runtime_error);
    const std::string inMatch = R"({"Success":true,"Matches":[{"AnswerObject":)" + deep +
                                std::string(deep.size(), ']') + "}]}";
    EXPECT_THROW(RecognitionResult::FromJsonText(inMatch), std::runtime_error);

    const auto usual = RecognitionResult::FromJsonText(R"({"Success":true,"AnswerObject":[[{"a":[1]}]]})");
    ASSERT_TRUE(usual);
    EXPECT_EQ(usual->AnswerObject(), R"([[{"a":[1]}]])");
}

TEST(RecognitionResultTest, MatchOutsideTheFloatRangeIsMalformed) {
    // These all fit a double, so the parser accepts them, but they exceed the largest float, about
    // 3.403e38.
    for (const char* value : {"1e300", "-1e300", "3.5e38", "1e39"}) {
        const std::string answer = std::string(R"({"Success":true,"Matches":[{"BirdKey":"robin","Match":)") + value + "}]}";
        EXPECT_THROW(RecognitionResult::FromJsonText(answer), std::runtime_error) << value;
    }
    // 3.4e38 lies just inside the limit. 1e-50 is too small for a float and becomes 0 instead of
    // an error.
    for (const auto& [value, expected] : {std::pair{"3.4e38", 3.4e38F}, std::pair{"-3.4e38", -3.4e38F},
                                          std::pair{"1e-50", 0.0F}, std::pair{"0.5", 0.5F}}) {
        const std::string answer = std::string(R"({"Success":true,"Matches":[{"Match":)") + value + "}]}";
        EXPECT_EQ(RecognitionResult::FromJsonText(answer)->BestMatch()->Match(), expected) << value;
    }
}

TEST(RecognitionResultTest, RoundTripsThroughJson) {
    RecognitionResult original;
    original.SetId(3);
    original.SetSuccess(true);
    original.SetAnswerText("t");
    // A new result already has an empty list, so push_back needs no check. 87 percent is stored
    // and written as 0.87; if reading divided by 100 again, the last check would see 0.0087.
    original.Matches()->push_back(std::make_shared<RecognitionMatch>("robin", 87.0F));
    const nlohmann::json json = original;
    EXPECT_EQ(json["Matches"][0]["Match"].get<double>(), 0.87);  // not 0.8700000047683716
    const auto back = RecognitionResult::FromJsonText(json.dump());
    ASSERT_TRUE(back && back->BestMatch());
    EXPECT_EQ(back->Id(), 3);
    EXPECT_TRUE(back->Success());
    EXPECT_EQ(back->AnswerText(), "t");
    EXPECT_EQ(back->BestMatch()->BirdKey(), "robin");
    EXPECT_EQ(back->BestMatch()->Match(), 0.87F);
}

TEST(RecognitionResultTest, CopySharesMatchesAndStartsOver) {
    RecognitionResult stored;
    stored.SetId(5);
    stored.SetSpottingId(2);
    stored.SetSuccess(true);
    stored.SetAnswerInt(8);
    stored.SetAnswerObject("o");
    stored.SetAnswerText("answer");
    stored.SetShowTip(true);
    for (const char* key : {"a", "b", "c"}) stored.Matches()->push_back(std::make_shared<RecognitionMatch>(key, 50.0F));

    // The copy constructor takes over the text, the tip flag and the matches, and sets the ids,
    // the success flag and the other answer values back to their defaults. Extended(), tested
    // below, is the way to get a copy with everything.
    const RecognitionResult copy(stored);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_EQ(copy.SpottingId(), 0);
    EXPECT_FALSE(copy.Success());
    EXPECT_EQ(copy.AnswerInt(), 0);
    EXPECT_EQ(copy.AnswerObject(), "");
    EXPECT_EQ(copy.AnswerText(), "answer");
    EXPECT_TRUE(copy.ShowTip());
    ASSERT_EQ(copy.Matches()->size(), 3U);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(copy.Matches()->at(i).get(), stored.Matches()->at(i).get());

    // The copy holds the same match objects, so a change through it shows in the source, even
    // though the copy itself is const.
    copy.Matches()->at(1)->SetResultId(11);
    EXPECT_EQ(stored.Matches()->at(1)->ResultId(), 11);

    // The lists themselves are separate.
    stored.Matches()->pop_back();
    EXPECT_EQ(copy.Matches()->size(), 3U);
}

TEST(RecognitionResultTest, ExtendedIsAFullCopyWithMoreMatches) {
    RecognitionResult stored;
    stored.SetId(5);
    stored.SetSpottingId(2);
    stored.SetSuccess(true);
    stored.SetAnswerInt(8);
    stored.SetAnswerObject("o");
    stored.SetAnswerText("answer");
    stored.SetShowTip(true);
    stored.Matches()->push_back(std::make_shared<RecognitionMatch>("a", 50.0F));
    const auto added = std::make_shared<RecognitionMatch>("b", 40.0F);

    // Unlike the copy constructor this keeps the ids and answers. The list is a new one: the old
    // matches first, shared with the source, then the added ones.
    const auto extended = stored.Extended({added});

    EXPECT_EQ(extended->Id(), 5);
    EXPECT_EQ(extended->SpottingId(), 2);
    EXPECT_TRUE(extended->Success());
    EXPECT_EQ(extended->AnswerInt(), 8);
    EXPECT_EQ(extended->AnswerObject(), "o");
    EXPECT_EQ(extended->AnswerText(), "answer");
    EXPECT_TRUE(extended->ShowTip());
    ASSERT_EQ(extended->Matches()->size(), 2U);
    EXPECT_EQ(extended->Matches()->at(0), stored.Matches()->at(0));
    EXPECT_EQ(extended->Matches()->at(1), added);
    EXPECT_EQ(stored.Matches()->size(), 1U);  // the source is left as it was

    // Without a list the extension starts from an empty one, so only the added match is in it.
    stored.SetMatches(std::nullopt);
    const auto fromNone = stored.Extended({added});
    ASSERT_TRUE(fromNone->Matches());
    EXPECT_EQ(fromNone->Matches()->size(), 1U);
}

TEST(RecognitionResultTest, CopyOfResultWithoutListHasEmptyList) {
    RecognitionResult source;
    source.SetMatches(std::nullopt);
    // The missing list becomes an empty one, so a copy can be added to without a check, whatever
    // its source had.
    const RecognitionResult copy(source);
    ASSERT_TRUE(copy.Matches());
    EXPECT_TRUE(copy.Matches()->empty());
}

}  // namespace
}  // namespace core
