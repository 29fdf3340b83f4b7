#pragma once

#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace testing_support {

// Base of every screen test: the harness, with the app's initial scene shown
// before each test. A test reads like the user's steps:
//   auto* intro = WaitForTopScreen<IntroSceneViewController>();
//   AnswerNextAlert(1);
//   Tap(*intro->btnMySpottingsOutlet);
//   Advance(std::chrono::seconds(4));
// A test that starts elsewhere overrides SetUp and calls ShowScene.
class ScreenFixture : public ::testing::Test, public ScreenHarness {
protected:
    void SetUp() override { ShowInitialScene(); }
};

}  // namespace testing_support
