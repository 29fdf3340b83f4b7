/*
 * Keeps the value another screen hands back; setting an empty optional clears the earlier one.
 */
#include "screens/CallBackUIViewController.h"

namespace screens {

void CallBackUIViewController::SetCallBackValue(std::optional<std::string> value) {
    callBackValue_ = std::move(value);
}

std::optional<std::string> CallBackUIViewController::CallBackValue() const { return callBackValue_; }

}  // namespace screens
