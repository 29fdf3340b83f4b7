#pragma once

#include <cstdint>
#include <string>

namespace core {

// A match record without store ids. Offered with the answer records; the
// reference members are kept as text.
class SimpleMatch {
public:
    SimpleMatch() = default;
    // Match = percent / 100, exactly as RecognitionMatch computes it.
    SimpleMatch(std::string birdKey, float percent);

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string value) { tag_ = std::move(value); }
    const std::string& BirdKey() const { return birdKey_; }
    void SetBirdKey(std::string value) { birdKey_ = std::move(value); }
    float Match() const { return match_; }
    void SetMatch(float value) { match_ = value; }
    int32_t AnswerInt() const { return answerInt_; }
    void SetAnswerInt(int32_t value) { answerInt_ = value; }
    double AnswerDouble() const { return answerDouble_; }
    void SetAnswerDouble(double value) { answerDouble_ = value; }
    const std::string& AnswerObject() const { return answerObject_; }
    void SetAnswerObject(std::string value) { answerObject_ = std::move(value); }

private:
    std::string tag_;
    std::string birdKey_;
    float match_ = 0.0F;
    int32_t answerInt_ = 0;
    double answerDouble_ = 0.0;
    std::string answerObject_;
};

}  // namespace core
