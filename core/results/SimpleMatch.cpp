/*
 * Builds a match from a percentage through RecognitionMatch::FromPercent, so 87.5 becomes 0.875.
 */
#include "core/results/SimpleMatch.h"

#include "core/results/RecognitionMatch.h"

namespace core {

SimpleMatch::SimpleMatch(std::string birdKey, float percent)
    : birdKey_(std::move(birdKey)), match_(RecognitionMatch::FromPercent(percent)) {}

}  // namespace core
