#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace platform::ui {

// A stack of screens under a bar with the top screen's title and a back
// button. Pushed screens slide in from the right; popped ones slide out.
class NavigationController : public ViewController {
public:
    static constexpr int kBarHeight = 44;
    static constexpr const char* kBackTitle = "Back";
    static constexpr const char* kBarName = "ui.NavigationBar";
    static constexpr const char* kBackButtonName = "ui.NavigationBackButton";
    static constexpr const char* kTitleLabelName = "ui.NavigationTitle";

    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    void PushViewController(std::shared_ptr<ViewController> screen, bool animated);
    // The popped screen; null when only the root is left.
    std::shared_ptr<ViewController> PopViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> PopToRootViewController(bool animated);
    // Pops every screen above `target` (which must be on the stack).
    std::vector<std::shared_ptr<ViewController>> PopToViewController(ViewController* target, bool animated);

    ViewController* TopViewController() const;
    std::vector<ViewController*> ViewControllers() const;

    bool NavigationBarHidden() const { return barHidden_; }
    void SetNavigationBarHidden(bool hidden);

protected:
    std::unique_ptr<QWidget> LoadView() override;
    ViewController* VisibleChild() const override { return TopViewController(); }
    void TitleChanged(ViewController* child) override;

private:
    class ContainerView;

    void MakeBar(QWidget& root);
    void LayOut();
    void UpdateBar();
    void Place(ViewController& screen);
    // Shows `to` instead of `from`; `forward` slides in from the right.
    void Switch(ViewController* from, ViewController* to, bool forward, bool animated,
                std::vector<std::shared_ptr<ViewController>> leaving);

    std::vector<std::shared_ptr<ViewController>> stack_;
    bool barHidden_ = false;
    QPointer<QWidget> bar_;
    QPointer<QPushButton> back_;
    QPointer<QLabel> titleLabel_;
    QPointer<QWidget> content_;
};

}  // namespace platform::ui
