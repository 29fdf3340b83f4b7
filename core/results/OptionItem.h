/*
 * Holds one option as plain values, each with a getter and a setter; nothing is checked or
 * derived, and a new item has empty texts, 0 and false.
 */
#pragma once

#include <cstdint>
#include <string>

namespace core {

// A small option record offered with the answer records; the reference members
// are kept as text.
class OptionItem {
public:
    OptionItem() = default;

    // The text getters return references into the item, so a caller that outlives it or sets the
    // text again needs a copy.
    const std::string& OptionKey() const { return optionKey_; }
    void SetOptionKey(std::string value) { optionKey_ = std::move(value); }
    int32_t OptionValue() const { return optionValue_; }
    void SetOptionValue(int32_t value) { optionValue_ = value; }
    bool OptionFlag() const { return optionFlag_; }
    void SetOptionFlag(bool value) { optionFlag_ = value; }
    const std::string& OptionText() const { return optionText_; }
    void SetOptionText(std::string value) { optionText_ = std::move(value); }
    const std::string& OptionExtra() const { return optionExtra_; }
    void SetOptionExtra(std::string value) { optionExtra_ = std::move(value); }

private:
    std::string optionKey_;
    int32_t optionValue_ = 0;
    bool optionFlag_ = false;
    std::string optionText_;
    std::string optionExtra_;
};

}  // namespace core
