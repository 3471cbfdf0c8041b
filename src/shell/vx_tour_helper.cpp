/*
 * Builds the parts of the onboarding tour on request and keeps no state between calls.
 * tourPagesForTourType returns controllers filled with text and pictures but does not load their
 * views, whereas loginTryoutContentViews loads each view and lets its controller go. The
 * background images and their offsets are two parallel lists, matched by index.
 * showMigrationIndicatorOnView joins the label and spinner builders in a two-stage animation that
 * tour pages start.
 */
#include "src/shell/vx_tour_helper.h"

#include "platform/ui/screen.h"
#include "src/shell/tryout_content_view_controller.h"
#include "src/shell/vx_main_tour_page_view_controller.h"
#include "src/shell/vx_shell_page_support.h"
#include "src/shell/vx_tour_page_view_controller.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;

namespace {

// A picture that cannot be loaded yields nullptr, so the page is still built and its image view
// simply gets no picture.
std::shared_ptr<const platform::graphics::Image> roundTourPicture(const char* name) {
  auto image = platform::graphics::Image::imageNamed(name);
  return image ? roundedImage(*image) : nullptr;
}

}  // namespace

// Fills each page's public fields before its view loads, since the pages copy them into their
// labels at that moment. The introduction gives four pages, one welcome page and three feature
// pages; what's-new gives one. A type such as 2 gives nullopt, which callers can tell from an
// empty list.
std::optional<std::vector<std::shared_ptr<platform::ui::ViewController>>>
VXTourHelper::tourPagesForTourType(int type,
                                   const std::shared_ptr<platform::Object>& target,
                                   std::function<void()> action) {
  std::vector<std::shared_ptr<platform::ui::ViewController>> pages;
  if (type == VXTourTypeIntroduction) {
    auto welcome = std::make_shared<VXMainTourPageViewController>();
    welcome->titleString =
        VXShellLocalizedText("Welcome to", "Welcome to [kestravon logo here] - Onboarding Tour");
    welcome->subtitleString = VXShellLocalizedText(
        "An incredible app and supportive community of millions of fitness enthusiasts.",
        "An incredible app and supportive community of millions of fitness enthusiasts. - "
        "Onboardning Tour");
    welcome->titleFontSize = 30;
    welcome->setLocalyticsScreenName("Onboarding - Welcome");
    welcome->setShouldSendViewDidAppear(false);
    pages.push_back(welcome);
    struct Feature {
      const char* title;
      const char* subtitle;
      const char* picture;
      const char* screenName;
    };
    // The table's order is the order of the pages. The line breaks belong to the text handed to
    // VXShellLocalizedText, so changing one changes the string that is looked up, not just its
    // layout.
    static const Feature features[] = {
        {"Your Features \n& Benefits", "Track runs, rides or strength training.", "img_tour_01.jpg",
         "Onboarding - Your Features & Benefits"},
        {"LIVE Tracking \n& Cheering", "Friends can cheer you on during your activities.",
         "img_tour_02.jpg", "Onboarding - LIVE Tracking & Cheering"},
        {"Your Health \n& Fitness Home", "Sync & analyze all your activities on kestravon.com.",
         "img_tour_03.jpg", "Onboarding - Your Health & Fitness Home"},
    };
    for (const auto& feature : features) {
      auto page = std::make_shared<VXTourPageViewController>();
      page->titleString = VXShellLocalizedText(
          feature.title, std::string(feature.title) + " - the line break stands before the \"&\"");
      page->subtitleString = VXShellLocalizedText(feature.subtitle, feature.subtitle);
      page->image = roundTourPicture(feature.picture);
      // The page tags this name itself, from didAppear through VXTourReportScreen.
      page->setLocalyticsScreenName(feature.screenName);
      page->setShouldSendViewDidAppear(false);
      pages.push_back(page);
    }
    return pages;
  }
  if (type == VXTourTypeWhatsNew) {
    auto page = std::make_shared<VXMainTourPageViewController>();
    page->titleString =
        VXShellLocalizedText("Welcome to the new & improved",
                             "Welcome to the new & improved [kestravon logo here] - "
                             "Onboarding Tour");
    page->subtitleString = VXShellLocalizedText(
        "Thanks to your feedback and the very best efforts of our team, we've created a new "
        "Kestravon for a better user experience. Enjoy!",
        "Onboarding main view description text");
    page->titleHeight = 133;
    page->titleWidth = 198;
    page->titleFontSize = 25;
    // With either one missing the button fields stay untouched, so the page offers no button that
    // would do nothing when pressed.
    if (target && action) {
      page->buttonTitle = VXShellLocalizedText("Okay", "Okay");
      page->buttonTarget = target;
      page->buttonSelector = std::move(action);
      page->setHasButtonInteraction(true);
    }
    pages.push_back(page);
    return pages;
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<platform::graphics::Image>> VXTourHelper::backgroundImages() {
  std::vector<std::shared_ptr<platform::graphics::Image>> images;
  // A null image is pushed as well: skipping it would shift the later layers onto the wrong
  // entries of backgroundImageOffsets.
  for (const char* name : {"img_bg_sky.jpg", "img_bg_light", "img_bg_back", "img_bg_front"})
    images.push_back(platform::graphics::Image::imageNamed(name));
  return images;
}

std::vector<double> VXTourHelper::backgroundImageOffsets() {
  // The two sets differ by 41 points in every layer, for example -108 against -149. A height of
  // 568 takes the first set; 480, and 560 itself, take the second.
  if (platform::ui::Screen::mainScreen().bounds().height() > 560)
    return {-108, -118, 108, 217};
  return {-149, -159, 67, 176};
}

std::shared_ptr<platform::ui::Label> VXTourHelper::migrationLabelWithFrame(const Rect& frame) {
  auto label = std::make_shared<platform::ui::Label>(frame);
  label->setTextAlignment(platform::graphics::TextAlignment::Center);
  label->setTextColor(platform::graphics::Color::whiteColor());
  label->setText(VXShellLocalizedText(
      "Preparing your data ...",
      "Preparing your data ... - label for activity indicator when mirgration is still active"));
  return label;
}

std::shared_ptr<platform::ui::ActivityIndicatorView> VXTourHelper::migrationActivityIndicator() {
  auto indicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::White);
  // The spinner is returned stopped, so it stays hidden until the caller starts it.
  indicator->setHidesWhenStopped(true);
  return indicator;
}

std::vector<std::shared_ptr<platform::ui::View>> VXTourHelper::loginTryoutContentViews() {
  std::vector<std::shared_ptr<platform::ui::View>> views;
  for (auto& advantage : TryoutContentViewController::randomAdvantagesArray()) {
    // This controller lives for one pass of the loop only. The view outlives it through the
    // pointer in the list, so the text has to be filled in before the pass ends.
    auto page = std::make_shared<TryoutContentViewController>();
    views.push_back(page->view());  // loaded first, then filled
    page->fillWithAdvantage(advantage);
  }
  return views;
}

// Fades the given views out over 0.2 seconds, then adds the label and spinner and fades those in.
// The page is held weakly, so if it goes away during the first stage the second does nothing. The
// faded views are captured by shared pointer and stay valid for the animation.
void VXTourHelper::showMigrationIndicatorOnView(
    const std::shared_ptr<platform::ui::View>& pageView,
    std::vector<std::shared_ptr<platform::ui::View>> fade) {
  std::weak_ptr<platform::ui::View> weak = pageView;
  platform::ui::View::animateWithDuration(
      0.2,
      [fade] {
        for (const auto& view : fade)
          view->setAlpha(0);
      },
      [weak](bool) {
        auto page = weak.lock();
        if (!page)
          return;
        // Measured after the fade, so the positions follow the page's size at that moment.
        const double w = page->bounds().width(), h = page->bounds().height();
        auto sheet = VXStyleSheet::globalStyleSheet();
        // 12 points stand in both when there is no style sheet and when the sheet has no minimum
        // padding.
        const double m = sheet ? sheet->minimumPadding().value_or(12) : 12;
        // On a 320 by 568 page with a padding of 12 the label starts at x 60, y 526. The spinner
        // below starts at x 150, y 506 and is 20 high, so it ends exactly at the label's top.
        auto label = migrationLabelWithFrame(Rect((w - 200) * 0.5, h - 30 - m, 200, 30));
        auto indicator = migrationActivityIndicator();
        indicator->setFrame(Rect((w - 20) * 0.5, h - 30 - m - 20, 20, 20));
        // Both start transparent before they join the page; otherwise they would show at full
        // strength before the second animation begins.
        label->setAlpha(0);
        indicator->setAlpha(0);
        page->addSubview(label);
        page->addSubview(indicator);
        indicator->startAnimating();
        platform::ui::View::animateWithDuration(0.2, [label, indicator] {
          label->setAlpha(1);
          indicator->setAlpha(1);
        });
      });
}
