#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/views/PickerViewModel.h"
#include "screens/birds/PickerChangedEventArgs.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace screens {

// One wheel of texts, each row a large centred label. Listeners hear of the
// user's picks only, never of a row chosen by code.
class PickerModel : public platform::ui::PickerViewModel {
public:
    using Handler = std::function<void(PickerModel& sender, const PickerChangedEventArgs& args)>;
    using Subscription = std::uint64_t;

    static constexpr double kRowHeight = 60.0;
    static constexpr double kLabelHeight = 40.0;
    static constexpr double kFontSize = 32.0;
    static constexpr double kMinimumFontSize = 16.0;
    static constexpr const char* kFontName = "DejaVu Sans";
    static constexpr platform::graphics::Color kTextColor{255, 255, 255, 255};

    PickerModel() = default;
    explicit PickerModel(std::vector<std::string> items);

    // Subscribing and unsubscribing are safe from any thread at once: each
    // swaps in a new list of handlers under a lock, and a pick calls the list
    // it found without holding the lock.
    Subscription AddValueChanged(Handler handler);
    void RemoveValueChanged(Subscription subscription);
    bool HasValueChangedHandlers() const;

    int GetComponentCount(platform::ui::PickerView& picker) override;
    int GetRowsInComponent(platform::ui::PickerView& picker, int component) override;
    std::string GetTitle(platform::ui::PickerView& picker, int row, int component) override;
    double GetRowHeight(platform::ui::PickerView& picker, int component) override;
    std::unique_ptr<QWidget> GetView(platform::ui::PickerView& picker, int row, int component) override;
    void Selected(platform::ui::PickerView& picker, int row, int component) override;

    // Records the row's text as the selection; tells no listener.
    void SetSelectedRow(int row);

    const std::vector<std::string>& Items() const { return items_; }
    const std::string& SelectedText() const { return selectedText_; }
    int32_t SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int32_t index) { selectedIndex_ = index; }

private:
    struct Listener {
        Subscription id;
        Handler handler;
    };
    using Listeners = std::vector<Listener>;

    std::shared_ptr<const Listeners> CurrentListeners() const;

    std::vector<std::string> items_;
    std::string selectedText_;
    int32_t selectedIndex_ = 0;
    // A plain mutex rather than std::atomic<std::shared_ptr>, whose inner
    // spin lock ThreadSanitizer cannot see.
    mutable std::mutex listenersMutex_;
    std::shared_ptr<const Listeners> listeners_ = std::make_shared<const Listeners>();
    std::atomic<Subscription> nextSubscription_{1};
};

}  // namespace screens
