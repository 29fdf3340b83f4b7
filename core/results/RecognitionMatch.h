#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace core {

// One candidate of a recognition answer. The member names are at the same time
// the JSON member names of the service's answer and the columns of the match table.
class RecognitionMatch {
public:
    static constexpr const char* kId = "Id";
    static constexpr const char* kBirdKey = "BirdKey";
    static constexpr const char* kMatch = "Match";
    static constexpr const char* kAnswerInt = "AnswerInt";
    static constexpr const char* kAnswerDouble = "AnswerDouble";
    static constexpr const char* kAnswerObject = "AnswerObject";
    static constexpr const char* kResultId = "ResultId";

    RecognitionMatch() = default;
    // Match = percent / 100, computed in double precision.
    RecognitionMatch(std::string birdKey, float percent);

    int32_t Id() const { return id_; }
    void SetId(int32_t value) { id_ = value; }
    const std::string& BirdKey() const { return birdKey_; }
    void SetBirdKey(std::string value) { birdKey_ = std::move(value); }
    float Match() const { return match_; }
    void SetMatch(float value) { match_ = value; }
    int32_t AnswerInt() const { return answerInt_; }
    void SetAnswerInt(int32_t value) { answerInt_ = value; }
    double AnswerDouble() const { return answerDouble_; }
    void SetAnswerDouble(double value) { answerDouble_ = value; }
    // Carried and stored only; kept as text (a non-text JSON value keeps its JSON text).
    const std::string& AnswerObject() const { return answerObject_; }
    void SetAnswerObject(std::string value) { answerObject_ = std::move(value); }
    int32_t ResultId() const { return resultId_; }
    void SetResultId(int32_t value) { resultId_ = value; }

    // The match value of a percentage, as the answer readers compute it.
    static float FromPercent(double percent);

private:
    int32_t id_ = 0;
    std::string birdKey_;
    float match_ = 0.0F;
    int32_t answerInt_ = 0;
    double answerDouble_ = 0.0;
    std::string answerObject_;
    int32_t resultId_ = 0;
};

// JSON mapping: members missing from the object keep their defaults, unknown ones are ignored.
void to_json(nlohmann::json& json, const RecognitionMatch& match);
void from_json(const nlohmann::json& json, RecognitionMatch& match);

}  // namespace core
