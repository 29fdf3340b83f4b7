#pragma once

#include "platform/ui/ViewController.h"

#include <optional>
#include <string>

namespace screens {

// A screen that another screen (the bird chooser) hands a value back to.
class CallBackUIViewController : public platform::ui::ViewController {
public:
    CallBackUIViewController() = default;

    // None until a value has been handed over.
    virtual void SetCallBackValue(std::optional<std::string> value);
    virtual std::optional<std::string> CallBackValue() const;

private:
    std::optional<std::string> callBackValue_;
};

}  // namespace screens
