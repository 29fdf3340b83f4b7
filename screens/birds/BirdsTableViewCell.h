#pragma once

#include "core/catalogue/BirdCollection.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screens {

class BirdsViewController;

// One row of the catalogue: the bird's thumbnail, its name and a button that
// plays its song on the screen's one player.
class BirdsTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kClassName = "BirdsTableViewCell";

    BirdsTableViewCell() = default;
    ~BirdsTableViewCell() override;

    // Shows `bird`; the row plays its first sound on `owner`'s player.
    void UpdateCell(const core::BirdPtr& bird, BirdsViewController* owner);

    void playBirdSoundButtonAction(QObject* sender);
    // The sound played to its end.
    void OnFinishedPlaying();

    // The file of the bird's first sound, relative to the resources folder.
    const std::optional<std::string>& SoundFile() const { return soundFile_; }
    BirdsViewController* Owner() const { return owner_; }

    // Outlets, wired when the row's layout loads.
    std::unique_ptr<platform::ui::ImageView> ImageBird;
    std::unique_ptr<platform::ui::Label> LabelBirdName;
    std::unique_ptr<platform::ui::Button> playBirdSoundButton;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    std::optional<std::string> soundFile_;
    BirdsViewController* owner_ = nullptr;
};

}  // namespace screens
