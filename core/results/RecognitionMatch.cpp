/*
 * Converts a match to and from JSON and turns percentages into match values. Both directions use
 * the name constants of the class, so a renamed constant changes what is written and what is read
 * together.
 */
#include "core/results/RecognitionMatch.h"

#include "core/support/JsonMembers.h"

#include <nlohmann/json.hpp>

namespace core {

RecognitionMatch::RecognitionMatch(std::string birdKey, float percent)
    : birdKey_(std::move(birdKey)), match_(FromPercent(percent)) {}

// The division runs in double and only its result is narrowed to float: 87.5 gives 0.875. Values
// outside 0 to 100 are not clamped.
float RecognitionMatch::FromPercent(double percent) { return static_cast<float>(percent / 100.0); }

void to_json(nlohmann::json& json, const RecognitionMatch& match) {
    json = nlohmann::json::object();
    json[RecognitionMatch::kId] = match.Id();
    json[RecognitionMatch::kBirdKey] = match.BirdKey();
    json[RecognitionMatch::kMatch] = JsonMembers::FloatValue(match.Match());
    json[RecognitionMatch::kAnswerInt] = match.AnswerInt();
    json[RecognitionMatch::kAnswerDouble] = match.AnswerDouble();
    json[RecognitionMatch::kAnswerObject] = match.AnswerObject();
    json[RecognitionMatch::kResultId] = match.ResultId();
}

// Fills `match` in place: a setter runs only when its member yields a value, so whatever the
// object held before stays otherwise.
void from_json(const nlohmann::json& json, RecognitionMatch& match) {
    JsonMembers members(json);
    if (auto v = members.Int(RecognitionMatch::kId)) match.SetId(*v);
    if (auto v = members.Text(RecognitionMatch::kBirdKey)) match.SetBirdKey(std::move(*v));
    if (auto v = members.Float(RecognitionMatch::kMatch)) match.SetMatch(*v);
    if (auto v = members.Int(RecognitionMatch::kAnswerInt)) match.SetAnswerInt(*v);
    if (auto v = members.Number(RecognitionMatch::kAnswerDouble)) match.SetAnswerDouble(*v);
    if (auto v = members.AnyAsText(RecognitionMatch::kAnswerObject)) match.SetAnswerObject(std::move(*v));
    if (auto v = members.Int(RecognitionMatch::kResultId)) match.SetResultId(*v);
}

}  // namespace core
