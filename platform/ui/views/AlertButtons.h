#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::ui {

// The button titles of an alert, in order: a braced list of titles
// (`{"OK"}`, `{"Keep", name}`) or a vector. Taken without a
// std::initializer_list, whose array GCC 12 cannot keep across a co_await
// ("array used as initializer"), so that `co_await ShowAlert("t", "m", {"OK"})`
// compiles.
class AlertButtons {
public:
    AlertButtons() = default;
    AlertButtons(std::vector<std::string> titles) : titles_(std::move(titles)) {}
    template <class... Titles>
        requires(sizeof...(Titles) > 0 && (std::is_constructible_v<std::string, Titles &&> && ...))
    AlertButtons(Titles&&... titles) {
        titles_.reserve(sizeof...(Titles));
        (titles_.emplace_back(std::forward<Titles>(titles)), ...);
    }

    const std::vector<std::string>& Titles() const { return titles_; }

private:
    std::vector<std::string> titles_;
};

}  // namespace platform::ui
