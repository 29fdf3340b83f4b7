/*
 * Builds, copies and converts recognition results. Answer text is parsed by FromJsonText, which
 * hands the JSON to from_json to fill a fresh result; to_json is the way back. Copying and
 * Extended make new lists around the same match objects, so a change to a match shows in every
 * result that holds it.
 */
#include "core/results/RecognitionResult.h"

#include "core/support/JsonMembers.h"
#include "core/support/JsonText.h"
#include "core/support/Logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace core {

RecognitionResult::RecognitionResult() : matches_(MatchList{}) {}

// Members not named here fall back to their defaults, so a newly added field is left out of copies
// unless it is listed.
RecognitionResult::RecognitionResult(const RecognitionResult& source)
    : showTip_(source.showTip_), answerText_(source.answerText_), matches_(MatchList{}) {
    if (source.matches_) matches_ = *source.matches_;  // shares the match objects
}

std::shared_ptr<RecognitionResult> RecognitionResult::FromJsonText(std::string_view text) {
    // Blank text is caught before parsing, since the parser would reject it as invalid JSON.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return nullptr;
    const auto json = JsonText::Parse(text);  // throws for text that is not JSON or nests too deep
    if (json.is_null()) return nullptr;
    auto result = std::make_shared<RecognitionResult>();
    from_json(json, *result);
    return result;
}

std::shared_ptr<RecognitionResult> RecognitionResult::Extended(MatchList more) const {
    // The copy constructor drops ids and flags, so this starts from an empty result and carries
    // over each field by hand; a new field needs a line here too.
    auto copy = std::make_shared<RecognitionResult>();
    copy->id_ = id_;
    copy->success_ = success_;
    copy->answerInt_ = answerInt_;
    copy->showTip_ = showTip_;
    copy->answerObject_ = answerObject_;
    copy->answerText_ = answerText_;
    copy->spottingId_ = spottingId_;
    if (matches_) {
        copy->matches_ = *matches_;
        // The new matches go behind the present ones, so BestMatch stays the same unless the list
        // was empty. Moving from `more` hands over the pointers without touching their reference
        // counts.
        copy->matches_->insert(copy->matches_->end(), std::make_move_iterator(more.begin()),
                               std::make_move_iterator(more.end()));
    } else {
        copy->matches_ = std::move(more);
    }
    return copy;
}

std::shared_ptr<RecognitionMatch> RecognitionResult::BestMatch() const {
    if (!matches_ || matches_->empty()) return nullptr;
    return matches_->front();
}

void to_json(nlohmann::json& json, const RecognitionResult& result) {
    json = nlohmann::json::object();
    json[RecognitionResult::kId] = result.Id();
    json[RecognitionResult::kSuccess] = result.Success();
    json[RecognitionResult::kAnswerInt] = result.AnswerInt();
    json[RecognitionResult::kShowTip] = result.ShowTip();
    json[RecognitionResult::kAnswerObject] = result.AnswerObject();
    json[RecognitionResult::kAnswerText] = result.AnswerText();
    if (result.Matches()) {
        auto& list = json[RecognitionResult::kMatches] = nlohmann::json::array();
        for (const auto& match : *result.Matches()) {
            // An empty pointer is written as JSON null, which keeps the later candidates at their
            // positions.
            if (match)
                list.push_back(*match);
            else
                list.push_back(nullptr);
        }
    } else {
        json[RecognitionResult::kMatches] = nullptr;
    }
    json[RecognitionResult::kSpottingId] = result.SpottingId();
}

void from_json(const nlohmann::json& json, RecognitionResult& result) {
    JsonMembers members(json);
    if (auto v = members.Int(RecognitionResult::kId)) result.SetId(*v);
    if (auto v = members.Bool(RecognitionResult::kSuccess)) result.SetSuccess(*v);
    if (auto v = members.Int(RecognitionResult::kAnswerInt)) result.SetAnswerInt(*v);
    if (auto v = members.Bool(RecognitionResult::kShowTip)) result.SetShowTip(*v);
    if (auto v = members.AnyAsText(RecognitionResult::kAnswerObject)) result.SetAnswerObject(std::move(*v));
    if (auto v = members.Text(RecognitionResult::kAnswerText)) result.SetAnswerText(std::move(*v));
    if (auto it = json.find(RecognitionResult::kMatches); it != json.end()) {
        if (it->is_null()) {
            result.SetMatches(std::nullopt);
        } else {
            // A value that is neither null nor an array throws, after the members above have
            // already been set on `result`.
            if (!it->is_array())
                throw std::runtime_error(std::string("JSON member 'Matches' is ") + it->type_name() +
                                         ", expected an array");
            // Only the kept candidates are converted: of 130, the first 100 are read, in order,
            // and the log line ends in "100 of 130".
            const std::size_t kept = std::min(it->size(), RecognitionResult::kMaxMatches);
            RecognitionResult::MatchList list;
            list.reserve(kept);
            for (std::size_t i = 0; i < kept; ++i) {
                auto match = std::make_shared<RecognitionMatch>();
                from_json((*it)[i], *match);
                list.push_back(std::move(match));
            }
            if (kept < it->size())
                Logger::Log(RecognitionResult::kDroppedLog + std::to_string(kept) + " of " + std::to_string(it->size()));
            // Set only once every kept candidate has been read, so a throw on the way leaves the
            // earlier list untouched.
            result.SetMatches(std::move(list));
        }
    }
    if (auto v = members.Int(RecognitionResult::kSpottingId)) result.SetSpottingId(*v);
}

}  // namespace core
