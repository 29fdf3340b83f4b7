#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/ProgressView.h"
#include "platform/ui/views/TableViewCell.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace screens {

class ResultViewController;

// A candidate row of the result screen: the bird's picture and name, and a
// button that plays its reference sound on the screen's one player.
class ResultTableViewCell : public platform::ui::TableViewCell {
public:
    // Class name, reuse identifier and layout name of the rows.
    static constexpr const char* kClassName = "ResultTableViewCell";

    ResultTableViewCell() = default;
    ~ResultTableViewCell() override;

    // The match value is not shown.
    void UpdateCell(const std::string& name, float match, const platform::graphics::ImagePtr& picture,
                    const std::string& soundFile, ResultViewController* owner, int32_t row);

    void btnPlaySoundAction(QObject* sender);
    void OnFinishedPlaying();

    std::string SoundFile;
    QPointer<ResultViewController> Owner;
    int32_t Row = 0;

    std::unique_ptr<platform::ui::Button> btnPlaySound;
    std::unique_ptr<platform::ui::ImageView> imgBird;
    std::unique_ptr<platform::ui::Label> labelBirdName;
    std::unique_ptr<platform::ui::Label> labelPercentageHit;
    std::unique_ptr<platform::ui::ProgressView> prgsbarResultMatch;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
