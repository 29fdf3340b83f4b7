#pragma once

#include "platform/SocialSharing.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ui {

// The compose sheet of one social service: the initial text (the user may
// change it) and the picture, with Post and Cancel. Post hands the post to
// the system's SocialSharing on a worker thread and opens the page on which
// the user finishes it; Cancel posts nothing. Either way the completion
// handlers run once, Post's on the main thread once the page was to open:
// whoever presented the sheet dismisses it.
class ComposeViewController : public ViewController {
public:
    // NoBrowser: handed over, but no browser could open the page to finish it on.
    // Failed: not handed over (its picture could not be kept); nothing was posted.
    enum class Result { Cancelled = 0, Done = 1, NoBrowser = 2, Failed = 3 };
    using CompletionHandler = std::function<void(Result)>;

    static constexpr const char* kTextName = "composeText";
    static constexpr const char* kPictureName = "composePicture";
    static constexpr const char* kPostButtonName = "composePost";
    static constexpr const char* kCancelButtonName = "composeCancel";
    static constexpr const char* kPostFailedLog = "Compose sheet: the post could not be handed over: ";

    // Whether the system has an account for the service.
    static bool IsAvailableFor(SocialService service);
    static std::shared_ptr<ComposeViewController> Create(SocialService service);
    static const char* ResultName(Result result);

    explicit ComposeViewController(SocialService service);

    SocialService Service() const { return service_; }
    void SetInitialText(const std::string& text);
    // The text as the sheet shows it now (the user may have changed it).
    std::string Text() const;
    void AddImage(graphics::ImagePtr image);
    const std::vector<graphics::ImagePtr>& Images() const { return images_; }
    void AddCompletionHandler(CompletionHandler handler);

    // Runs the completion handlers, the first time only; any thread.
    void Complete(Result result);

protected:
    std::unique_ptr<QWidget> LoadView() override;

private:
    // Shared with a post under way, which may complete after the sheet is gone.
    struct Completion {
        std::mutex mutex;
        bool done = false;
        std::vector<CompletionHandler> handlers;
        void Run(Result result);
    };

    void PostPressed();

    SocialService service_;
    std::string text_;
    std::vector<graphics::ImagePtr> images_;
    std::shared_ptr<Completion> completion_ = std::make_shared<Completion>();
};

}  // namespace platform::ui
