/*
 * Builds the map pin of a spotting: without a spotting, the bird and title stay unset and the
 * coordinate is a default one, and a bird without a name leaves the title unset.
 */
#include "screens/spottings/BirdSpottingAnnotation.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"

namespace screens {

BirdSpottingAnnotation::BirdSpottingAnnotation(std::shared_ptr<core::Spotting> spotting)
    : spotting_(std::move(spotting)) {
    if (!spotting_) return;
    Bird = core::BirdDatabase::Instance().GetBird(spotting_->BirdKey());
    if (Bird && Bird->Name()) title_ = core::DisplayText::Of(*Bird->Name());
}

platform::location::Coordinate BirdSpottingAnnotation::Coordinate() const {
    if (!spotting_) return {};
    return {spotting_->Latitude(), spotting_->Longitude()};
}

}  // namespace screens
