#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/TableViewCell.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace screens {

class SpottingsViewController;

// A row of the spotting list: the bird's picture and name, the spotting's
// date, and a button that plays the user's own recording on the screen's player.
class SpottingTableViewCell : public platform::ui::TableViewCell {
public:
    // Class name, reuse identifier and layout name of the rows.
    static constexpr const char* kClassName = "SpottingTableViewCell";
    // Among the resources: shown for a bird the catalogue does not know.
    static constexpr const char* kPlaceholderPicture = "SpottingPlaceholder.png";
    // The analytics label of this row's sound button.
    static constexpr const char* kSoundLabel = "Spotting list recording";
    static constexpr const char* kPlayLog = "Spotting list: play recording";
    static constexpr const char* kPlayFailedLog = "Spotting list: the recording cannot be played: ";

    SpottingTableViewCell() = default;
    ~SpottingTableViewCell() override;

    void UpdateCell(const std::string& birdKey, const std::string& title, const std::string& description,
                    const std::string& soundFile, SpottingsViewController* owner);

    void playBirdSoundButtonAction(QObject* sender);
    void OnFinishedPlaying();

    QPointer<SpottingsViewController> Owner;
    std::string SoundFile;

    std::unique_ptr<platform::ui::ImageView> imageBird;
    std::unique_ptr<platform::ui::Label> labelTitle;
    std::unique_ptr<platform::ui::Label> labelDescription;
    std::unique_ptr<platform::ui::Button> playBirdSoundButton;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
