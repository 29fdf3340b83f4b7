#pragma once

#include <memory>
#include <string>
#include <typeinfo>

namespace platform::ui {

class ViewController;

enum class SegueKind { Present, Push, Unwind };

// One transition between screens, handed to the source's PrepareForSegue
// before it runs. For present and push the destination is a new screen whose
// view has not loaded yet; for unwind it is the screen returned to.
class Segue {
public:
    Segue(std::string identifier, SegueKind kind, ViewController* source, std::shared_ptr<ViewController> destination)
        : identifier_(std::move(identifier)), kind_(kind), source_(source), destination_(std::move(destination)) {}

    const std::string& Identifier() const { return identifier_; }
    SegueKind Kind() const { return kind_; }
    ViewController* SourceViewController() const { return source_; }
    ViewController* DestinationViewController() const { return destination_.get(); }
    const std::shared_ptr<ViewController>& Destination() const { return destination_; }

    // The destination as a `Screen`; std::bad_cast when it is of another class.
    template <class Screen>
    Screen& DestinationAs() const {
        auto* screen = dynamic_cast<Screen*>(destination_.get());
        if (!screen) throw std::bad_cast();
        return *screen;
    }

private:
    std::string identifier_;
    SegueKind kind_;
    ViewController* source_;
    std::shared_ptr<ViewController> destination_;
};

}  // namespace platform::ui
