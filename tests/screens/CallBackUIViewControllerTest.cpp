#include "screens/CallBackUIViewController.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A screen that, like the report screen, also takes the handed value as its own.
class ChoosingScreen : public screens::CallBackUIViewController {
public:
    void SetCallBackValue(std::optional<std::string> value) override {
        chosen = value;
        CallBackUIViewController::SetCallBackValue(std::move(value));
    }
    std::optional<std::string> chosen;
};

TEST(CallBackUIViewControllerTest, ValueIsNoneUntilHandedAndReachesOverridesThroughTheBase) {
    auto screen = std::make_shared<ChoosingScreen>();
    screens::CallBackUIViewController& base = *screen;
    EXPECT_EQ(base.CallBackValue(), std::nullopt);

    base.SetCallBackValue("Blackbird");
    EXPECT_EQ(base.CallBackValue(), "Blackbird");
    EXPECT_EQ(screen->chosen, "Blackbird");
}

}  // namespace
