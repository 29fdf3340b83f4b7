/*
 * Builds a match from a bird key and a percentage, which RecognitionMatch::FromPercent converts.
 */
#include "recognition/SimpleMatch.h"

#include "recognition/RecognitionMatch.h"

namespace recognition {

SimpleMatch::SimpleMatch(std::string birdKey, float percent)
    : birdKey_(std::move(birdKey)), match_(RecognitionMatch::FromPercent(percent)) {}

}  // namespace recognition
