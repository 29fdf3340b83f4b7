/*
 * Shows a compose card and turns its buttons into one final result. Cancel completes at once; Post
 * gathers its input on the main thread, hands it over on a worker, then returns to the main thread
 * to open the page. Every path ends in Completion::Run, where the first result wins and later ones
 * are dropped.
 */
#include "platform/ui/ComposeViewController.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/ui/Window.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <exception>

namespace platform::ui {

bool ComposeViewController::IsAvailableFor(SocialService service) {
    return Platform::Instance().Get<SocialSharing>()->IsAvailable(service);
}

std::shared_ptr<ComposeViewController> ComposeViewController::Create(SocialService service) {
    return Make<ComposeViewController>(service);
}

// Cancelled has no case of its own: it takes the default, as would a value outside the enum.
const char* ComposeViewController::ResultName(Result result) {
    switch (result) {
        case Result::Done: return "Done";
        case Result::NoBrowser: return "No browser";
        case Result::Failed: return "Failed";
        default: return "Cancelled";
    }
}

ComposeViewController::ComposeViewController(SocialService service) : service_(service) {}

// Only seeds the text box when LoadView builds it; once the view is loaded, Text() reads the box
// instead.
void ComposeViewController::SetInitialText(const std::string& text) { text_ = text; }

std::string ComposeViewController::Text() const {
    if (IsViewLoaded())
        if (auto* edit = const_cast<ComposeViewController*>(this)->View()->findChild<QTextEdit*>(kTextName))
            return edit->toPlainText().toStdString();
    return text_;
}

void ComposeViewController::AddImage(graphics::ImagePtr image) {
    // Dropping null here lets LoadView and PostPressed dereference the first image unchecked.
    // Further images are kept, but only the first is shown and posted.
    if (image) images_.push_back(std::move(image));
}

// A handler added after completion is stored but not run, so handlers must be added before the
// sheet can finish.
void ComposeViewController::AddCompletionHandler(CompletionHandler handler) {
    std::lock_guard lock(completion_->mutex);
    completion_->handlers.push_back(std::move(handler));
}

void ComposeViewController::Complete(Result result) { completion_->Run(result); }

// The handlers are copied under the lock and run without it, so one may call Complete or
// AddCompletionHandler without deadlocking. As done is already set by then, such a nested Complete
// returns at once.
void ComposeViewController::Completion::Run(Result result) {
    std::vector<CompletionHandler> toRun;
    {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        toRun = handlers;
    }
    for (const auto& handler : toRun) dispatch::RunGuarded("compose sheet completion", [&] { handler(result); });
}

std::unique_ptr<QWidget> ComposeViewController::LoadView() {
    auto root = std::make_unique<QWidget>();
    root->resize(Window::kWidth, Window::kHeight);
    root->setObjectName("composeSheet");
    root->setStyleSheet(
        "QWidget#composeSheet { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2b3a33, stop:1 #101613); }"
        "QWidget#composeCard { background: #f7f7f5; border-radius: 14px; }"
        "QLabel#composeTitle { color: #1c1c1c; font-size: 16px; font-weight: bold; }"
        "QPushButton { border: none; background: transparent; font-size: 15px; color: #1f6fd1; }"
        "QPushButton#composePost { font-weight: bold; }"
        "QPushButton:disabled { color: #a0a0a0; }"
        "QTextEdit#composeText { background: white; color: #1c1c1c; border: 1px solid #dcdcd6; border-radius: 8px;"
        " font-size: 14px; padding: 4px; }");
    auto* card = new QWidget(root.get());
    card->setObjectName("composeCard");
    card->setGeometry(12, 60, 296, 392);
    card->setAttribute(Qt::WA_StyledBackground);

    // The top row fills the card's width of 296: Cancel spans 8 to 88, the title 88 to 208 and
    // Post 208 to 288, leaving 8 on the right.
    auto* cancel = new QPushButton("Cancel", card);
    cancel->setObjectName(kCancelButtonName);
    cancel->setGeometry(8, 8, 80, 32);
    auto* title = new QLabel(SocialSharing::Name(service_), card);
    title->setObjectName("composeTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(88, 8, 120, 32);
    auto* post = new QPushButton("Post", card);
    post->setObjectName(kPostButtonName);
    post->setGeometry(208, 8, 80, 32);

    auto* text = new QTextEdit(card);
    text->setObjectName(kTextName);
    // Pasted formatting is dropped, in line with Text(), which reads plain text only.
    text->setAcceptRichText(false);
    text->setPlainText(QString::fromStdString(text_));
    text->setGeometry(12, 48, 272, 110);

    auto* picture = new QLabel(card);
    picture->setObjectName(kPictureName);
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(12, 168, 272, 212);
    // The picture is fitted whole into the 272x212 label: one of 1000x500 is scaled by 0.272 to
    // 272x136.
    if (!images_.empty())
        picture->setPixmap(QPixmap::fromImage(images_.front()->Native())
                               .scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    QObject::connect(cancel, &QPushButton::clicked, this, [this] {
        dispatch::RunGuarded("compose sheet cancel", [&] { Complete(Result::Cancelled); });
    });
    QObject::connect(post, &QPushButton::clicked, this,
                     [this] { dispatch::RunGuarded("compose sheet post", [&] { PostPressed(); }); });
    return root;
}

void ComposeViewController::PostPressed() {
    // Disables Cancel as well as Post, so that a post under way can be neither repeated nor
    // cancelled from the sheet.
    for (auto* button : View()->findChildren<QPushButton*>()) button->setEnabled(false);
    auto sharing = Platform::Instance().Get<SocialSharing>();
    // A sheet without a picture posts an empty one, which cannot be kept: the post fails.
    auto picture = images_.empty() ? std::make_shared<graphics::Image>(QImage()) : images_.front();
    // Captures values and the shared completion but not the sheet, which may be gone before the
    // worker finishes. Text() is read here, before the hand-over, because widgets belong to the
    // main thread.
    dispatch::ThreadPool::Shared().Post([sharing, picture, service = service_, text = Text(), completion = completion_] {
        try {
            const std::string page = sharing->Post(service, text, *picture);
            dispatch::MainThread::Post([page, completion] {
                const bool opened = Platform::Instance().Get<UrlOpener>()->Open(page);
                completion->Run(opened ? Result::Done : Result::NoBrowser);
            });
            return;
        } catch (const std::exception& e) {
            LogLine(std::string(kPostFailedLog) + e.what());
        }
        // Reached only after an exception, since success returns above. Handlers thus get Failed
        // on the worker thread, but Done and NoBrowser on the main thread.
        completion->Run(Result::Failed);
    });
}

}  // namespace platform::ui
