#pragma once

#include "core/catalogue/BirdCollection.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/TableViewCell.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screens {

class MySpottingViewController;

// One candidate of the single-spotting screen's short list: the bird's name,
// a button that plays its song and a separator line under every row but the
// third.
class SimpleResultTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kClassName = "SimpleResultTableViewCell";
    // The row's song event label: name, opening, row, closing.
    static constexpr const char* kLabelOpening = " [row ";
    static constexpr const char* kLabelClosing = "]";
    static constexpr int kLastRow = 2;

    SimpleResultTableViewCell() = default;
    ~SimpleResultTableViewCell() override;

    void UpdateCell(core::BirdPtr bird, MySpottingViewController* owner, std::int32_t row);
    void btnPlaySoundAction(QObject* sender);
    void OnFinishedPlaying();
    // The play button is disabled while, and only while, the owner's player
    // plays this row's song: a song stopped by another sound gives its button back.
    void ShowPlayState();

    const core::BirdPtr& ShownBird() const { return shownBird_; }
    MySpottingViewController* Owner() const { return owner_.data(); }
    std::int32_t Row() const { return row_; }

    // Outlets, wired from the cell layout.
    std::unique_ptr<platform::ui::Button> btnPlaySound;
    std::unique_ptr<platform::ui::ImageView> imageLine;
    std::unique_ptr<platform::ui::Label> labelTitle;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    // The full path of the bird's first sound; none when it has none.
    std::optional<std::string> SongPath() const;

    core::BirdPtr shownBird_;
    QPointer<MySpottingViewController> owner_;
    std::int32_t row_ = 0;
};

}  // namespace screens
