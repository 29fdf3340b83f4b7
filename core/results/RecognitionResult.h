#pragma once

#include "core/results/RecognitionMatch.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// One answer of the recognition service: the success flag and the candidates in
// the answer's order (the first is the best). The match objects are shared
// between a result and its copies. Member names double as JSON members and columns.
class RecognitionResult {
public:
    using MatchList = std::vector<std::shared_ptr<RecognitionMatch>>;

    static constexpr const char* kId = "Id";
    static constexpr const char* kSuccess = "Success";
    static constexpr const char* kAnswerInt = "AnswerInt";
    static constexpr const char* kShowTip = "ShowTip";
    static constexpr const char* kAnswerObject = "AnswerObject";
    static constexpr const char* kAnswerText = "AnswerText";
    static constexpr const char* kMatches = "Matches";
    static constexpr const char* kSpottingId = "SpottingId";
    // The service names five candidates; an answer may hold this many, and
    // what comes after them is dropped (with a console line) so that no
    // answer can fill the memory or the screens.
    static constexpr std::size_t kMaxMatches = 100;
    static constexpr const char* kDroppedLog = "Recognition answer: candidates kept ";  // + "100 of N"

    // An empty, unsaved result with an existing empty candidate list.
    RecognitionResult();
    // The copy a new spotting gets: a new list holding the same match objects,
    // AnswerText and ShowTip; ids, Success and the rest start over. A source
    // without a candidate list gives an empty one.
    RecognitionResult(const RecognitionResult& source);
    RecognitionResult(RecognitionResult&&) noexcept = default;
    RecognitionResult& operator=(RecognitionResult&&) noexcept = default;
    // Assignment would have to choose between the copy's meaning and a full copy.
    RecognitionResult& operator=(const RecognitionResult&) = delete;

    // The answer text read as a result: none for an empty (or blank) text or a
    // JSON null; throws for text that is not JSON, nests deeper than
    // JsonText::kMaxDepth, or is not an object.
    static std::shared_ptr<RecognitionResult> FromJsonText(std::string_view text);

    // A full copy (ids, flags and texts too) whose candidate list goes on with
    // `more`; the match objects are shared. An absent list becomes `more`.
    // Lets a holder publish an extended result instead of changing one that
    // others may be reading.
    std::shared_ptr<RecognitionResult> Extended(MatchList more) const;

    // The first candidate; none when the list is absent or empty.
    std::shared_ptr<RecognitionMatch> BestMatch() const;

    int32_t Id() const { return id_; }
    void SetId(int32_t value) { id_ = value; }
    bool Success() const { return success_; }
    void SetSuccess(bool value) { success_ = value; }
    int32_t AnswerInt() const { return answerInt_; }
    void SetAnswerInt(int32_t value) { answerInt_ = value; }
    bool ShowTip() const { return showTip_; }
    void SetShowTip(bool value) { showTip_ = value; }
    // Carried and stored only; kept as text (a non-text JSON value keeps its JSON text).
    const std::string& AnswerObject() const { return answerObject_; }
    void SetAnswerObject(std::string value) { answerObject_ = std::move(value); }
    const std::string& AnswerText() const { return answerText_; }
    void SetAnswerText(std::string value) { answerText_ = std::move(value); }
    // Absent only when an answer sent its candidates as JSON null.
    const std::optional<MatchList>& Matches() const { return matches_; }
    std::optional<MatchList>& Matches() { return matches_; }
    void SetMatches(std::optional<MatchList> value) { matches_ = std::move(value); }
    int32_t SpottingId() const { return spottingId_; }
    void SetSpottingId(int32_t value) { spottingId_ = value; }

private:
    int32_t id_ = 0;
    bool success_ = false;
    int32_t answerInt_ = 0;
    bool showTip_ = false;
    std::string answerObject_;
    std::string answerText_;
    std::optional<MatchList> matches_;
    int32_t spottingId_ = 0;
};

// JSON mapping: members missing from the object keep their defaults, unknown ones
// are ignored; a candidates member of null leaves the list absent; candidates
// past kMaxMatches are dropped. A flag must be a JSON boolean.
void to_json(nlohmann::json& json, const RecognitionResult& result);
void from_json(const nlohmann::json& json, RecognitionResult& result);

}  // namespace core
