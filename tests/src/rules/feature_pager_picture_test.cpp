/*
 * Draws the feature pager from its nibs and checks outlets, page frames and the finished picture.
 * The two pages are opposites, one with icon and button and one with neither, so both layouts are
 * covered in one run.
 */
#include <gtest/gtest.h>

#include "platform/ui/nib_registry.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::graphics::Color;

class FeaturePagerPictureTest : public UikitTest {};

std::shared_ptr<VXFeatureDetailItem> page(const std::string& title,
                                          const std::string& text,
                                          const char* icon,
                                          std::optional<std::string> button) {
  auto i = std::make_shared<VXFeatureDetailItem>();
  i->featureTitle = title;
  i->featureDescription = text;
  // A null name, or one that finds no image, leaves iconImage unset, and the page then hides its
  // icon container.
  if (auto image = icon ? platform::graphics::Image::imageNamed(icon) : nullptr)
    i->iconImage = colorWith(*image, Color::whiteColor());  // presenters pass white icons
  i->tintColor = Color::whiteColor();
  i->backgroundColor = Color::rgba(0.0, 0.38, 0.71);
  i->buttonTitle = button;
  // Title and handler are set together because a button needs both to be shown.
  if (button)
    i->actionButtonHandler = [] {};
  return i;
}

TEST_F(FeaturePagerPictureTest, TheNibsGiveTheirOutletsAndPagesFillTheScrollView) {
  auto pager = VXFeatureDetailViewController::create(
      {page("Heart rate zones", "See how long you stayed in each zone.", "ic_values_heartrate",
            "Try it"),
       page("Routes", "Follow a route on the map.", nullptr, std::nullopt)},
      "What's new?");
  show(pager);
  // The registry is asked after show, once the pager's views have been loaded.
  auto& nibs = platform::ui::NibRegistry::shared();
  EXPECT_TRUE(nibs.hasNib("VXFeatureDetailViewController"));
  EXPECT_TRUE(nibs.hasNib("VXFeatureItemView"));
  auto pages = pager->pageViews();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]->contentView->superview(), pages[0].get());
  // Pages lie side by side at full screen width, so the second starts at x 375.
  EXPECT_EQ(pages[1]->frame(), platform::graphics::Rect(375, 0, 375, 667));
  EXPECT_EQ(pages[0]->contentView->frame(), platform::graphics::Rect(0, 0, 375, 667));
  EXPECT_FALSE(pages[0]->featureActionButton->isHidden());
  EXPECT_TRUE(pages[1]->featureActionButton->isHidden());
  EXPECT_TRUE(pages[1]->iconContainerView->isHidden());
  EXPECT_TRUE(matchesReference(picture(), "rules", "feature_pager.png", 6));
}

}  // namespace
}  // namespace kv::test
