/*
 * Checks the button, label, alert, view and image view wrappers against the Qt widgets behind
 * them. The tests mostly change something through the wrapper and then look at what the widget
 * holds or draws, down to single pixels. Solid pictures in blue, red and green make one pixel
 * enough to tell which picture is showing. Where something runs over time, MainThread::RunUntil
 * turns the main loop, and its result tells whether the condition came true before the time limit.
 */
#include "platform/Files.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

#include "support/TestPictures.h"
#include "support/WindowCapture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace {

namespace ui = platform::ui;
using platform::dispatch::MainThread;
using namespace std::chrono_literals;

// Sends the event straight to the widget, which need not be shown, but must be large enough to
// contain the point (5, 5) for a button to react. The buttons argument is the state after the
// event, so a press carries the left button and a release carries none.
void Press(QWidget& widget, QEvent::Type type) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(ButtonTest, ShowsTheTitleOfItsStateFallingBackToNormal) {
    QPushButton widget("Go");
    widget.resize(100, 40);
    ui::Button button(&widget);
    button.SetTitle("Stop", ui::ControlState::Selected);
    button.SetTitle("Wait", ui::ControlState::Disabled);

    // The steps share one button and build on each other: "released" needs the press two steps
    // earlier, and "pressed with one" only adds a title while the button is still down. Moving or
    // removing a step changes what the later ones should expect.
    const struct {
        const char* step;
        std::function<void()> action;
        ui::ControlState state;
        const char* title;
    } steps[] = {
        {"layout text is the normal title", [] {}, ui::ControlState::Normal, "Go"},
        {"selected", [&] { button.SetSelected(true); }, ui::ControlState::Selected, "Stop"},
        {"disabled wins over selected", [&] { button.SetEnabled(false); }, ui::ControlState::Disabled, "Wait"},
        {"disabled on the widget itself", [&] { button.SetEnabled(true); button.SetSelected(false); widget.setEnabled(false); },
         ui::ControlState::Disabled, "Wait"},
        {"pressed without a highlighted title", [&] { widget.setEnabled(true); Press(widget, QEvent::MouseButtonPress); },
         ui::ControlState::Highlighted, "Go"},
        {"pressed with one", [&] { button.SetTitle("Going", ui::ControlState::Highlighted); },
         ui::ControlState::Highlighted, "Going"},
        {"released", [&] { Press(widget, QEvent::MouseButtonRelease); }, ui::ControlState::Normal, "Go"},
        {"new normal title", [&] { button.SetTitle("Record"); }, ui::ControlState::Normal, "Record"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.action();
        EXPECT_EQ(button.CurrentState(), s.state);
        EXPECT_EQ(button.CurrentTitle(), s.title);
    }
    // The title of a state can be read while the button is in another one: it is in the normal
    // state here and shows "Record".
    EXPECT_EQ(button.Title(ui::ControlState::Selected), "Stop");
    EXPECT_EQ(ui::Button(&widget).Title(ui::ControlState::Highlighted), "Going");  // kept on the widget
}

TEST(ButtonTest, TheLayoutsPictureIsTheNormalOneWhenAnotherStateGetsItsOwn) {
    QPushButton widget;
    // The icon is set on the widget before the wrapper exists, as a layout does, so the button has
    // to take it over as its normal picture.
    widget.setIcon(QIcon(QPixmap::fromImage(support::SolidPicture(8, 8, {0, 0, 255, 255})->Native())));
    ui::Button button(&widget);
    button.SetImage(support::SolidPicture(8, 8, {255, 0, 0, 255}), ui::ControlState::Selected);

    const auto normal = button.GetImage();
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(qBlue(normal->Native().pixel(4, 4)), 255);
    // Reads the icon the widget holds now, at the middle of its 8 by 8 pixels.
    auto shown = [&] { return widget.icon().pixmap(8, 8).toImage().pixel(4, 4); };
    // An empty icon would give an empty image without a pixel at (4, 4), so the test stops here
    // before reading one.
    ASSERT_FALSE(widget.icon().isNull());
    EXPECT_EQ(qBlue(shown()), 255);
    button.SetSelected(true);
    EXPECT_EQ(qRed(shown()), 255);
    button.SetSelected(false);
    EXPECT_EQ(qBlue(shown()), 255);
}

// Pixels of a pure red in what the widget draws.
int RedPixels(QWidget& widget) {
    // A fixed format makes the pixels comparable with qRgb, which sets the alpha to 255. The match
    // is exact, so blended edge pixels do not count.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(255, 0, 0);
    return count;
}

// Texts that came from outside: markup that would draw a local file or bold
// type, and a right-to-left override that shows "evil" as "live".
struct HostileTexts {
    // Writes a red square of 40 by 40 pixels and names it in an image tag. If a label treated the
    // text as markup, the square would show up in RedPixels.
    HostileTexts() {
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        red.save(folder.filePath("red.png"));
        picture = "<img src='" + folder.filePath("red.png").toStdString() + "'>";
    }
    // The folder and its picture are removed with this object, so it has to outlive the drawing.
    // Without the file, a count of 0 would prove nothing. As a member it is already set up when
    // the constructor body saves into it.
    QTemporaryDir folder;
    std::string picture;
    const std::string bold = "<b>Robin</b>";
    // U+202E starts the override and U+202C ends it.
    const std::string reversed = "\u202Eevil\u202C";
};

TEST(LabelTest, OutsideTextShowsAsPlainTextInItsOwnOrder) {
    const HostileTexts texts;
    QLabel widget;  // a layout's label guesses its format
    widget.resize(300, 60);
    ui::Label label(&widget);

    label.SetText(texts.picture);
    EXPECT_EQ(RedPixels(widget), 0);
    // The tag is kept in full as text and not cut out; only its meaning as markup is gone.
    EXPECT_EQ(label.Text(), texts.picture);

    label.SetText(texts.bold);
    EXPECT_EQ(widget.text().toStdString(), texts.bold);
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setText(QString::fromStdString(texts.bold));
    EXPECT_EQ(widget.sizeHint(), plain.sizeHint());  // the tags take their room: nothing is bold

    label.SetText(texts.reversed);
    // The two control characters are removed by SetText, which leaves the four letters.
    EXPECT_EQ(label.Text(), "evil");
    QLabel evil("evil");
    // Two grabs can only be equal if the widgets have the same size.
    evil.resize(widget.size());
    EXPECT_EQ(widget.grab().toImage(), evil.grab().toImage());
}

TEST(AlertViewTest, TitleMessageAndButtonsShowOutsideTextAsPlainText) {
    const HostileTexts texts;
    QWidget host;
    host.resize(320, 568);
    // Markup and override go into all three places that show text: the title, the message and the
    // single button.
    auto* alert = ui::AlertView::Open(&host, texts.bold, texts.picture + texts.reversed, {texts.reversed});
    EXPECT_EQ(RedPixels(host), 0);
    std::vector<std::string> shown;
    for (const auto* label : alert->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        shown.push_back(label->text().toStdString());
    }
    // The comparison covers every label found in the alert, in order, so an additional label would
    // fail it as well. The message keeps its tag and loses only the control characters around
    // "evil".
    EXPECT_EQ(shown, (std::vector<std::string>{texts.bold, texts.picture + "evil"}));
    EXPECT_EQ(alert->findChild<QPushButton*>(ui::AlertView::kButtonName)->text(), "evil");
    alert->Close();
}

TEST(ViewTest, GeometryVisibilityAndAlpha) {
    QWidget parent;
    auto* child = new QWidget(&parent);
    ui::View view(child);

    view.SetFrame({10, 20, 100, 50});
    EXPECT_EQ(view.Frame(), (ui::Rect{10, 20, 100, 50}));
    // The size stays and the origin follows from the centre: 200 - 100 / 2 = 150 and 100 - 50 / 2
    // = 75.
    view.SetCenter({200, 100});
    EXPECT_EQ(view.Frame(), (ui::Rect{150, 75, 100, 50}));

    view.SetHidden(true);
    EXPECT_TRUE(view.Hidden());
    view.SetHidden(false);
    EXPECT_FALSE(view.Hidden());

    EXPECT_DOUBLE_EQ(view.Alpha(), 1.0);
    view.SetAlpha(0.0);
    EXPECT_DOUBLE_EQ(view.Alpha(), 0.0);
    EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));  // an invisible view takes no clicks
    // A value above the range is brought back to 1, and the view takes clicks again because it is
    // visible.
    view.SetAlpha(1.5);
    EXPECT_DOUBLE_EQ(view.Alpha(), 1.0);
    EXPECT_FALSE(child->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Touches turned off stay off whatever the alpha does; turned on, an invisible view still takes none.
    view.SetUserInteractionEnabled(false);
    EXPECT_FALSE(view.UserInteractionEnabled());
    view.SetAlpha(1.0);
    EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
    view.SetAlpha(0.0);
    view.SetUserInteractionEnabled(true);
    EXPECT_TRUE(view.UserInteractionEnabled());
    EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Touches are on and the alpha is above 0, and only both together let the widget take the
    // mouse.
    view.SetAlpha(1.0);
    EXPECT_FALSE(child->testAttribute(Qt::WA_TransparentForMouseEvents));

    view.SetBackgroundColor({0, 128, 0, 255});
    EXPECT_EQ(view.BackgroundColor(), (platform::graphics::Color{0, 128, 0, 255}));

    delete child;  // an outlet outliving its widget does nothing
    view.SetAlpha(0.5);
    view.SetHidden(false);
    EXPECT_EQ(view.Widget(), nullptr);
    // With the widget gone, reading gives a default rectangle instead of the last known frame.
    EXPECT_EQ(view.Frame(), ui::Rect{});
}

// Draws the widget into an image and reads the middle, taken from the image's own size; a picture
// of 40 by 40 is read at (20, 20).
QRgb CentrePixel(QWidget& widget) {
    const QImage shot = support::WindowCapture::Render(&widget, 1.0);
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

TEST(ImageViewTest, FrameAnimationStopsOnItsLastFrameWhenItsRepeatsRunOut) {
    ui::ImageWidget widget;
    widget.resize(40, 40);
    ui::ImageView view(&widget);
    view.SetImage(support::SolidPicture(4, 4, {0, 0, 255, 255}));
    const auto red = support::SolidPicture(4, 4, {255, 0, 0, 255});
    const auto green = support::SolidPicture(4, 4, {0, 255, 0, 255});
    // Each colour has one role: blue is the still picture, red the first frame and green the last.
    // Red stands twice, so green comes only at the end of a pass.
    view.SetAnimationImages({red, red, green});
    view.SetAnimationDuration(0.03);
    view.SetAnimationRepeatCount(2);

    EXPECT_EQ(qBlue(CentrePixel(widget)), 255);
    view.StartAnimating();
    EXPECT_TRUE(view.IsAnimating());
    // The first frame shows at once, before the main loop has run.
    EXPECT_EQ(qRed(CentrePixel(widget)), 255);
    EXPECT_TRUE(MainThread::RunUntil([&] { return !view.IsAnimating(); }, 2s));
    EXPECT_EQ(qGreen(CentrePixel(widget)), 255) << "the last frame stays";
    // The animation has already ended by itself, but this call is still needed to bring the still
    // picture back in place of the last frame.
    view.StopAnimating();
    EXPECT_EQ(qBlue(CentrePixel(widget)), 255) << "the picture shows again";

    view.SetAnimationRepeatCount(0);  // endless
    view.StartAnimating();
    // This wait is meant to run out: false means the view was still animating after 150 ms, five
    // times the duration of 30 ms.
    EXPECT_FALSE(MainThread::RunUntil([&] { return !view.IsAnimating(); }, 150ms));
    view.StopAnimating();
    EXPECT_FALSE(view.IsAnimating());
    EXPECT_EQ(qBlue(CentrePixel(widget)), 255);
}

TEST(ImageViewTest, HighlightedShowsItsOwnPictureOnlyWhenItHasOne) {
    ui::ImageWidget widget;
    widget.resize(40, 40);
    ui::ImageView view(&widget);
    view.SetImage(support::SolidPicture(4, 4, {0, 0, 255, 255}));

    view.SetHighlighted(true);
    EXPECT_TRUE(view.Highlighted());
    EXPECT_EQ(qBlue(CentrePixel(widget)), 255) << "no highlighted picture: the picture stays";
    // The view is already highlighted when the picture arrives, so it has to change over without
    // another SetHighlighted.
    view.SetHighlightedImage(support::SolidPicture(4, 4, {0, 255, 0, 255}));
    EXPECT_EQ(qGreen(CentrePixel(widget)), 255);
    view.SetHighlighted(false);
    EXPECT_EQ(qBlue(CentrePixel(widget)), 255);

    // Frames win over either picture while they run.
    view.SetHighlighted(true);
    view.SetAnimationImages({support::SolidPicture(4, 4, {255, 0, 0, 255})});
    view.StartAnimating();
    EXPECT_EQ(qRed(CentrePixel(widget)), 255);
    // The highlight is still on, so the view returns to the green picture and not to the blue one.
    view.StopAnimating();
    EXPECT_EQ(qGreen(CentrePixel(widget)), 255);
}

TEST(ImageViewTest, LayoutPicturesComeFromTheResourcesFolderAndAMissingOneShowsNothing) {
    constexpr const char* kShipped = "IntroNotification.png";
    // Loads the same file directly, to have something to compare with the picture the widget loads
    // by name.
    const auto file = platform::graphics::Image::FromFile(platform::Files::Resource(kShipped));
    ASSERT_TRUE(file) << "the shipped resources are installed beside the tests";
    ui::ImageWidget widget;
    widget.resize(40, 40);
    ui::ImageView view(&widget);
    // Taken before any picture is set. It serves as the reference for "nothing drawn", so the test
    // does not depend on a particular background colour.
    const QRgb empty = CentrePixel(widget);

    widget.SetImageResource(kShipped);
    const auto shown = view.GetImage();
    ASSERT_TRUE(shown);
    // Compares the contents of the two images, not whether they are the same object.
    EXPECT_EQ(shown->Native(), file->Native());
    EXPECT_NE(CentrePixel(widget), empty) << "the picture is drawn";

    // A picture is showing at this point, so a name that cannot be found has to clear it and not
    // leave the old one in place.
    widget.SetImageResource("no-such-picture.png");
    EXPECT_FALSE(view.GetImage());
    EXPECT_EQ(CentrePixel(widget), empty) << "nothing is drawn";
}

TEST(ImageViewTest, RotationTurnsUntilStoppedOrItsRepeatsEnd) {
    ui::ImageWidget widget;
    ui::ImageView view(&widget);
    constexpr double kTurn = 2 * std::numbers::pi;

    view.StartRotation(kTurn, 0.02, 3.4028235e38);  // endless
    // The angle leaves 0 only as the main loop runs, so the test waits for the first movement
    // before it looks at anything else.
    EXPECT_TRUE(MainThread::RunUntil([&] { return view.Rotation() > 0; }, 2s));
    EXPECT_FALSE(MainThread::RunUntil([&] { return !view.IsRotating(); }, 150ms));
    // After 150 ms at a duration of 20 ms several repeats have passed, and the angle is still
    // below one full turn: it starts again with each repeat and does not add up.
    EXPECT_LT(view.Rotation(), kTurn);
    view.StopRotation();
    EXPECT_FALSE(view.IsRotating());
    EXPECT_EQ(view.Rotation(), 0);

    view.StartRotation(kTurn, 0.02, 2);
    view.StartRotation(kTurn, 0.02, 2);  // replaces the first
    EXPECT_TRUE(MainThread::RunUntil([&] { return !view.IsRotating(); }, 2s));
    // Rotation ends differently from a frame animation: when its repeats run out the angle is 0
    // again, with no call to StopRotation, and does not stay at its end value.
    EXPECT_EQ(view.Rotation(), 0);
}

}  // namespace
