/*
 * Ties class names to screen and table cell types, so that a storyboard, which refers to its
 * classes by name, can have them made. RegisterScreens goes once through the shared registry: view
 * controllers are entered with Register, table cells with RegisterCell. Each name is the class's
 * own kClassName constant, and no call uses the result of another. It has to run before a
 * storyboard needs one of these classes.
 */
#include "screens/RegisterScreens.h"

#include "platform/ui/storyboard/ClassRegistry.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/birds/BirdsTableViewCell.h"
#include "screens/birds/BirdsViewController.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/birds/ShareViewController.h"
#include "screens/info/AboutPageViewController.h"
#include "screens/info/AboutViewController.h"
#include "screens/info/FirstAboutViewController.h"
#include "screens/info/FirstViewController.h"
#include "screens/info/InfoViewController.h"
#include "screens/info/MyPageViewController.h"
#include "screens/info/SearchInfoViewController.h"
#include "screens/info/SecondAboutViewController.h"
#include "screens/info/SecondViewController.h"
#include "screens/info/ThirdAboutViewController.h"
#include "screens/info/ThirdViewController.h"
#include "screens/info/TutorialViewController.h"
#include "screens/info/sivarondiOSViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/recording/RecordViewController.h"
#include "screens/recording/ReportViewController.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SimpleResultTableViewCell.h"
#include "screens/spottings/SpottingTableViewCell.h"
#include "screens/spottings/SpottingsViewController.h"
#include "screens/recording/RegisterViewController.h"
#include "screens/recording/ResultTableViewCell.h"
#include "screens/recording/ResultViewController.h"
#include "screens/recording/SoundRecordViewController.h"

namespace screens {

// A new screen or cell needs two things here: its header among the includes, because reading
// kClassName takes the full class definition, and a line of its own below.
// CallBackUIViewController has no line and so cannot be found by name through this function.
void RegisterScreens() {
    auto& registry = platform::ui::ClassRegistry::Instance();
    // The template argument gives the type to make and the string gives the name it is found
    // under, so both must come from the same class. Here the type is entered as
    // "ArchiveSingleBirdViewController". Pairing a type with another class's kClassName would
    // still compile, and the mix-up would show only at run time.
    registry.Register<ArchiveSingleBirdViewController>(ArchiveSingleBirdViewController::kClassName);
    registry.Register<ShareViewController>(ShareViewController::kClassName);
    registry.Register<BirdsViewController>(BirdsViewController::kClassName);
    // Cells go through RegisterCell because they are rows inside a screen and not screens
    // themselves: this one is refilled by UpdateCell for whichever bird its row shows.
    registry.RegisterCell<BirdsTableViewCell>(BirdsTableViewCell::kClassName);
    registry.Register<AboutPageViewController>(AboutPageViewController::kClassName);
    registry.Register<AboutViewController>(AboutViewController::kClassName);
    registry.Register<FirstAboutViewController>(FirstAboutViewController::kClassName);
    registry.Register<FirstViewController>(FirstViewController::kClassName);
    registry.Register<InfoViewController>(InfoViewController::kClassName);
    registry.Register<MyPageViewController>(MyPageViewController::kClassName);
    registry.Register<SearchInfoViewController>(SearchInfoViewController::kClassName);
    registry.Register<SecondAboutViewController>(SecondAboutViewController::kClassName);
    registry.Register<SecondViewController>(SecondViewController::kClassName);
    registry.Register<ThirdAboutViewController>(ThirdAboutViewController::kClassName);
    registry.Register<ThirdViewController>(ThirdViewController::kClassName);
    registry.Register<TutorialViewController>(TutorialViewController::kClassName);
    registry.Register<sivarondiOSViewController>(sivarondiOSViewController::kClassName);
    registry.Register<IntroSceneViewController>(IntroSceneViewController::kClassName);
    registry.Register<RecordViewController>(RecordViewController::kClassName);
    registry.Register<MySpottingViewController>(MySpottingViewController::kClassName);
    // Cells are listed next to screens of the same area; the position in the list carries no
    // meaning, the choice of RegisterCell does.
    registry.RegisterCell<SimpleResultTableViewCell>(SimpleResultTableViewCell::kClassName);
    registry.Register<SpottingsViewController>(SpottingsViewController::kClassName);
    registry.RegisterCell<SpottingTableViewCell>(SpottingTableViewCell::kClassName);
    registry.Register<RegisterViewController>(RegisterViewController::kClassName);
    registry.Register<ResultViewController>(ResultViewController::kClassName);
    registry.Register<ReportViewController>(ReportViewController::kClassName);
    registry.Register<SelectBirdViewController>(SelectBirdViewController::kClassName);
    registry.RegisterCell<ResultTableViewCell>(ResultTableViewCell::kClassName);
    registry.Register<SoundRecordViewController>(SoundRecordViewController::kClassName);
}

}  // namespace screens
