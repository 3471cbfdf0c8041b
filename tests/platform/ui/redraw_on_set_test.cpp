// What a screen changes after it is shown reaches the window's next frame: every setter of
// something drawn asks for the redraw itself, and a setter that changes nothing asks for none.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/image_context.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// A small picture to show: a square of `side` points in a clear 20-point one.
std::shared_ptr<Image> square(const Color& color, double side = 20) {
  // The image has to be taken while the context is still current, and the end call must follow so
  // that later drawing does not land in it.
  graphics::beginImageContextWithOptions(Size{20, 20}, false, 1);
  auto ctx = graphics::currentContext();
  ctx->setFillColor(color);
  ctx->fillRect(Rect(0, 0, side, side));
  auto image = graphics::imageFromCurrentImageContext();
  graphics::endImageContext();
  return image;
}

// Puts a label and an image view on the second screen of a navigation controller, inside a visible
// window. Tests pass a change to `frame`, which reports whether the renderer found anything to
// draw.
struct RedrawOnSetTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 667));
  std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>();
  std::shared_ptr<Label> label = std::make_shared<Label>(Rect(20, 200, 300, 30));
  std::shared_ptr<ImageView> imageView = std::make_shared<ImageView>(Rect(20, 300, 20, 20));
  // At scale 1 a point is one pixel, so the tests can use view frames directly as pixel
  // coordinates.
  Renderer renderer{Size{375, 667}, 1};

  void SetUp() override {
    // The screen is second in the stack so that the bar has a back button, which one of the cases
    // hides.
    nav->setViewControllers({std::make_shared<ViewController>(), screen}, false);
    screen->setTitle("First");
    screen->view()->setBackgroundColor(Color::whiteColor());
    screen->view()->addSubview(label);
    screen->view()->addSubview(imageView);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    // The list of visible dialogs is shared between tests, and the alert test expects exactly one
    // entry, so none may be left open.
    for (const auto& dialog : Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    window->setRootViewController(nullptr);
    window->setHidden(true);
    UiTest::TearDown();
  }
  // The window's frame after the run loop went idle; false when nothing had to be drawn.
  bool frame(const std::function<void()>& change, Layer& root) {
    // Nothing here marks the layer as changed. A true result therefore comes from the setter's own
    // request, or from layout work that `settle` ran because of it.
    change();
    settle();
    return renderer.render(root);
  }
};

TEST_F(RedrawOnSetTest, EverySetterOfWhatIsDrawnAsksForTheNextFrame) {
  auto done = std::make_shared<BarButtonItem>("Done", BarButtonItemStyle::Done);
  auto pictured = std::make_shared<BarButtonItem>();
  pictured->image = square(Color::redColor(), 8);
  struct Case {
    const char* what;
    std::function<void()> change;
    Rect area;  // where the frame must differ
  };
  const Rect bar(0, 20, 375, 44);
  // The cases run in order and build on each other: the title and disabled cases need `done` to be
  // on the bar already, and the picture case needs `pictured` beside it. Reordering them could
  // leave a change with nothing visible to alter.
  const Case cases[] = {
      {"the controller's title", [&] { screen->setTitle("Searching ..."); }, bar},
      {"a bar item added", [&] { screen->navigationItem()->setRightBarButtonItem(done); }, bar},
      {"the item's title", [&] { done->title = "Reload"; }, bar},
      {"the item disabled", [&] { done->enabled = false; }, bar},
      {"a pictured item beside it",
       [&] {
         screen->navigationItem()->rightBarButtonItems = {done, pictured};
       },
       bar},
      {"the item's picture", [&] { pictured->image = square(Color::redColor(), 16); }, bar},
      {"the item removed", [&] { screen->navigationItem()->setRightBarButtonItem(nullptr); }, bar},
      {"the back button hidden", [&] { screen->navigationItem()->hidesBackButton = true; }, bar},
      {"a label's text", [&] { label->setText("Changed"); }, label->frame()},
      {"an image", [&] { imageView->setImage(square(Color::blueColor())); }, imageView->frame()},
  };
  // Draws the first frame up front, so that what each case draws is due to its own change.
  renderer.render(*window->layer());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This must be a copy, because the next render draws into the renderer's own bitmap and a
    // reference would compare the new frame with itself.
    const graphics::Bitmap before = renderer.bitmap();
    ASSERT_TRUE(frame(c.change, *window->layer()));
    EXPECT_TRUE(renderer.lastDrawnRect().intersects(c.area));
    bool differs = false;
    // A redraw request alone is not enough: at least one pixel in the area must change. The scan
    // stops at the first difference.
    for (int y = static_cast<int>(c.area.minY()); y < c.area.maxY() && !differs; ++y)
      for (int x = static_cast<int>(c.area.minX()); x < c.area.maxX() && !differs; ++x)
        differs = before.pixel(x, y) != renderer.bitmap().pixel(x, y);
    EXPECT_TRUE(differs);
  }
  // The same values again ask for nothing.
  EXPECT_FALSE(frame(
      [&] {
        // Each value is the one the cases above left behind. All five setters share one frame, so
        // a single needless request among them fails the check.
        screen->setTitle("Searching ...");
        screen->navigationItem()->setRightBarButtonItem(nullptr);
        screen->navigationItem()->hidesBackButton = true;
        done->title = "Reload";
        label->setText("Changed");
      },
      *window->layer()));
}

TEST_F(RedrawOnSetTest, AShownAlertTakesANewTitleAndMessage) {
  auto alert = AlertView::create("10", "The session resumes in 10 seconds.", {}, "Cancel");
  alert->show();
  settle();
  ASSERT_EQ(Dialog::visibleDialogs().size(), 1u);
  Layer& alertWindow = *alert->window()->layer();
  auto texts = [&] {
    std::string all;
    // Joins the texts of the labels directly under the alert, in subview order, with a bar after
    // each. Other subviews fail the cast and are skipped.
    for (const auto& v : alert->subviews())
      if (auto l = std::dynamic_pointer_cast<Label>(v))
        all += l->text() + "|";
    return all;
  };
  EXPECT_EQ(texts(), "10|The session resumes in 10 seconds.|");
  // Without this first frame the next render would draw anyway, and the title check would prove
  // nothing.
  renderer.render(alertWindow);
  EXPECT_TRUE(frame([&] { alert->setTitle("9"); }, alertWindow));
  EXPECT_TRUE(frame([&] { alert->setMessage("The session resumes in 9 seconds."); }, alertWindow));
  EXPECT_EQ(texts(), "9|The session resumes in 9 seconds.|");
  EXPECT_FALSE(frame([&] { alert->setTitle("9"); }, alertWindow));
}

}  // namespace
}  // namespace platform::ui
