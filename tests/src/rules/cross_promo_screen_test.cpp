#include <gtest/gtest.h>

#include "platform/analytics/analytics_fake.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/nib_registry.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::graphics::Color;

class CrossPromoScreenTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    VXCrossPromoHandler::registerDefaults();
    VXCrossPromoHandler::setBundleIdentifierForCurrentApp("com.kestravon.ios.lite");
    analytics.install();
  }
  void TearDown() override {
    VXCrossPromoHandler::setBundleIdentifierForCurrentApp(std::nullopt);
    platform::analytics::Services::reset();
    UikitTest::TearDown();
  }
  platform::analytics::FakeAnalytics analytics;
};

TEST_F(CrossPromoScreenTest, TheModalListComesFromItsNibsAndLooksAsDrawn) {
  auto apps = VXCrossPromoHandler::productsToPromote({3, 5}, 5);
  auto list = VXCrossPromoTableViewController::create(apps, VXCrossPromoPresentationStyleModal,
                                                      nullptr, "", {}, "kestravon.lite");
  show(list);
  settle(1);
  auto& nibs = platform::ui::NibRegistry::shared();
  EXPECT_TRUE(nibs.hasNib("VXCrossPromoTableViewController"));
  EXPECT_TRUE(nibs.hasNib("VXCrossPromoTableViewCell"));
  auto cell = std::dynamic_pointer_cast<VXCrossPromoTableViewCell>(
      list->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "CrossPromoCell");
  EXPECT_FALSE(cell->downloadButton->isUserInteractionEnabled());
  EXPECT_TRUE(matchesReference(picture(), "rules", "cross_promo_modal.png", 6));

  // Dark on white for the store sheet's bars, the app's look once it is up.
  list->openAppStoreWithAppId(apps[0]->appId);
  EXPECT_EQ(platform::ui::NavigationBar::appearance().barTintColor,
            VXStyleSheet::globalStyleSheet()->colorWhite());
  settle(1);
  EXPECT_EQ(list->presentedViewController(), list->storeSheet());
  EXPECT_EQ(platform::ui::NavigationBar::appearance().barTintColor,
            VXStyleSheet::globalStyleSheet()->tintColor());
}

}  // namespace
}  // namespace kv::test
