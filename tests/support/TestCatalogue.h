#pragma once

#include "core/catalogue/BirdCollection.h"

namespace testing_support {

// Puts a catalogue and its thumbnails where the app's launch puts them (the
// application's statics), for screens that read them. The screen harness
// clears both with the other singletons.
class TestCatalogue {
public:
    // The shipped catalogue with its thumbnails.
    static const core::BirdCollection& InstallShipped();
    // These birds, with thumbnails made from their pictures (files of the
    // resources folder).
    static const core::BirdCollection& Install(core::BirdList birds);
};

}  // namespace testing_support
