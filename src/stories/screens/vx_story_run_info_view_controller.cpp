/*
 * Shows a paged tour in which two stacked image views cross-fade behind a transparent layer of
 * scrolling labels. loadView builds the views, then viewDidLoad fills infoItems and lays out one
 * page of labels per item. While the user drags, scrollViewDidScroll works out the page being left
 * and the one approached and blends their pictures; when scrolling stops,
 * scrollViewDidEndDecelerating stores the resting offset, moves the page dots and reports the
 * screen. The resting offset, currentIndex and visibleImageViewTag carry the state from one scroll
 * event to the next.
 */
#include "src/stories/screens/vx_story_run_info_view_controller.h"

#include <cmath>

#include "platform/ui/controls/label.h"
#include "platform/ui/screen.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/helpers/tools.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// Title and description go through localized() when the items are built, so their wording here is
// also what the lookup receives. The screen name is reported as written, untranslated.
struct TourPage {
  const char* picture;
  const char* title;
  const char* description;
  const char* screenName;
};

// The second page's screen name doubles its prefix; the analytics reports keep it so.
constexpr TourPage kTourPages[] = {
    {"img_storyrunning_info_1.jpg", "Welcome to Kestravon Story Running!",
     "Experience a new, entertaining way of running.", "Story Running - Welcome"},
    {"img_storyrunning_info_2.jpg", "You are the protagonist",
     "You are a fully immersed part of the story. You are not just a spectator anymore, you ARE "
     "the protagonist.",
     "Story Running - Story Running - You are the protagonist"},
    {"img_storyrunning_info_3.jpg", "Interval training included",
     "The story runs are based on a professional interval training program for enhanced "
     "efficiency.",
     "Story Running - Interval training included"},
    {"img_storyrunning_info_4.jpg", "Sense of urgency",
     "All story runs appeal to our natural sense of urgency for a one-of-a-kind training "
     "experience based on intervals. Live the stories!",
     "Story Running - Sense of urgency"},
    {"img_storyrunning_info_5.jpg", "Professional sound experience",
     "Highly professional music producers and speakers top off this brand-new story telling "
     "medium. Dive into new sound spheres.",
     "Story Running - Professional sound experience"},
};

// On screens below the 568-point class the texts and the logo move up.
constexpr double kShortScreenLift = 70;
// Taken off once per lifted label, not once per screen: five pages with a title and a description
// each make ten labels and raise the logo by 50 points. Another such page would raise it 10 more.
constexpr double kShortScreenLogoLift = 5;

}  // namespace

// Gives nullopt outside the table, which covers the -1 that currentIndex holds before the first
// scroll event.
std::optional<std::string> VXStoryRunInfoViewController::screenNameOfPage(std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(std::size(kTourPages)))
    return std::nullopt;
  return std::string(kTourPages[index].screenName);
}

// The order of addSubview calls is the stacking order: pictures at the back, then the scroll view,
// and the buttons on top where they get touches first. The logo belongs to the root and not to the
// scroll view, so it stays put while the texts move.
void VXStoryRunInfoViewController::loadView() {
  const auto screen = platform::ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<platform::ui::View>(screen);
  root->setBackgroundColor(Color::fromRgbHex(0x1e252e));
  firstImageView = std::make_shared<platform::ui::ImageView>(screen);
  secondImageView = std::make_shared<platform::ui::ImageView>(screen);
  for (const auto& picture : {firstImageView, secondImageView}) {
    picture->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    root->addSubview(picture);
  }
  firstImageView->setTag(kFirstImageViewTag);
  secondImageView->setTag(kSecondImageViewTag);
  // The first picture starts as the visible one; the second stays transparent until a drag blends
  // it in.
  secondImageView->setAlpha(0);
  scrollView = std::make_shared<platform::ui::ScrollView>(screen);
  scrollView->setPagingEnabled(true);
  scrollView->setShowsHorizontalScrollIndicator(false);
  root->addSubview(scrollView);
  storyRunLogoImageView = std::make_shared<platform::ui::ImageView>();
  storyRunLogoImageView->setContentMode(platform::ui::ContentMode::Center);
  // The logo is placed by constraints, and a translated autoresizing mask would add conflicting
  // ones.
  storyRunLogoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(storyRunLogoImageView);
  using platform::ui::LayoutAttribute;
  using platform::ui::LayoutConstraint;
  using platform::ui::LayoutRelation;
  // Kept in a member because intializeScrollView lowers its constant on short screens.
  storyRunLogoTopConstraint = LayoutConstraint::constraintWithItem(
      storyRunLogoImageView.get(), LayoutAttribute::Top, LayoutRelation::Equal, root.get(),
      LayoutAttribute::Top, 1, kLogoTop);
  LayoutConstraint::activateConstraints(
      {storyRunLogoTopConstraint,
       LayoutConstraint::constraintWithItem(storyRunLogoImageView.get(), LayoutAttribute::CenterX,
                                            LayoutRelation::Equal, root.get(),
                                            LayoutAttribute::CenterX, 1, 0),
       LayoutConstraint::constraintWithItem(storyRunLogoImageView.get(), LayoutAttribute::Width,
                                            LayoutRelation::Equal, nullptr,
                                            LayoutAttribute::NotAnAttribute, 1, 200),
       LayoutConstraint::constraintWithItem(storyRunLogoImageView.get(), LayoutAttribute::Height,
                                            LayoutRelation::Equal, nullptr,
                                            LayoutAttribute::NotAnAttribute, 1, 120)});
  pageControl = std::make_shared<platform::ui::PageControl>();
  // The dots only display the page; a tap on them must not change the page without moving the
  // scroll view.
  pageControl->setUserInteractionEnabled(false);
  root->addSubview(pageControl);
  doneButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  root->addSubview(doneButton);
  closeButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  closeButton->setTitle(std::string("\u00d7"), platform::ui::kControlStateNormal);
  // Stays hidden unless viewDidLoad finds shownAsWhatsNew set.
  closeButton->setHidden(true);
  root->addSubview(closeButton);
  setView(root);

  // The controller owns the buttons and the buttons own these handlers, so a strong reference here
  // would be a cycle that keeps the screen alive.
  std::weak_ptr<VXStoryRunInfoViewController> weak = sharedAs<VXStoryRunInfoViewController>();
  doneButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->doneButtonPressed();
      },
      platform::ui::kControlEventTouchUpInside);
  closeButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->closeButtonPressed();
      },
      platform::ui::kControlEventTouchUpInside);
}

void VXStoryRunInfoViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("story_running_about_tour"));
  setLocalyticsScreenName(std::string("Story Running - Welcome"));
  // Must come before the page count and intializeScrollView, since both take their size from
  // infoItems.
  initializeItems();
  visibleImageViewTag = firstImageView->tag();
  pageControl->setNumberOfPages(static_cast<int>(infoItems.size()));
  intializeScrollView();
  previousScrollViewOffsetX = 0;
  // Matches no page, so the first scroll event counts as a page change and picks the visible
  // picture afresh, even on page 0.
  currentIndex = -1;
  if (shownAsWhatsNew)
    closeButton->setHidden(false);
  styleUI();
  localizeUI();
}

void VXStoryRunInfoViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  const double h = bounds.size.height;
  // Measured from the bottom edge: at a height of 568 the dots span 458 to 488 and the button 498
  // to 548, which leaves 20 points below it.
  pageControl->setFrame({0, h - 110, w, 30});
  doneButton->setFrame({15, h - 70, w - 30, 50});
  closeButton->setFrame({w - 50, 25, 40, 40});
}

void VXStoryRunInfoViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Done before the style sheet test, so the logo appears in white even without a sheet.
  storyRunLogoImageView->setImage(
      imageNamed("ic_storyrunning_logo",
                 sheet ? sheet->colorWhite().value_or(Color::whiteColor()) : Color::whiteColor()));
  if (!sheet)
    return;
  sheet->styleBigButton(*doneButton, true);
  doneButton->setBackgroundColor(sheet->colorBlue());
  closeButton->setTitleColor(sheet->colorWhite(), platform::ui::kControlStateNormal);
}

void VXStoryRunInfoViewController::localizeUI() {
  // Read once while the view loads, so shownAsWhatsNew has to be set before the view is first
  // asked for.
  doneButton->setTitle(shownAsWhatsNew ? story_screens::localized("Go to Story Running")
                                       : story_screens::localized("Got it."),
                       platform::ui::kControlStateNormal);
}

void VXStoryRunInfoViewController::initializeItems() {
  infoItems.clear();
  for (const auto& page : kTourPages) {
    auto item = std::make_shared<VXStoryRunInfoItem>();
    item->backgroundImage = platform::graphics::Image::imageNamed(page.picture);
    item->titleString = story_screens::localized(page.title);
    item->descriptionString = story_screens::localized(page.description);
    infoItems.push_back(item);
  }
  // The second image view gets its picture later, from scrollViewDidScroll, when a neighbouring
  // page is known.
  if (!infoItems.empty())
    firstImageView->setImage(infoItems.front()->backgroundImage);
}

void VXStoryRunInfoViewController::intializeScrollView() {
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  const double h = bounds.size.height;
  const auto n = static_cast<double>(infoItems.size());
  // One view width per item: five pages at 320 points make a content width of 1600, which paging
  // divides into stops at 0, 320, 640 and so on.
  scrollView->setContentSize({w * n, h});
  scrollView->setDelegate(sharedAs<VXStoryRunInfoViewController>());
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto font =
      sheet ? sheet->fontWithSize(5, 2, sheet->fontColorWhite().value_or(Color::whiteColor()))
            : std::nullopt;
  const bool shortScreen = !Tools::isIphone5();
  // Creates one label in scroll view coordinates. With lift set on a short screen it moves the
  // frame up, for example a title from 280 to 210, and lowers the logo constraint as well.
  auto addLabel = [&](const std::string& text, Rect frame, bool lift) {
    if (lift && shortScreen) {
      frame.origin.y -= kShortScreenLift;
      storyRunLogoTopConstraint->setConstant(storyRunLogoTopConstraint->constant() -
                                             kShortScreenLogoLift);
    }
    auto label = std::make_shared<platform::ui::Label>(frame);
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setTextColor(Color::whiteColor());
    setStyleSheetFont(*label, font);
    label->setText(text);
    scrollView->addSubview(label);
    labels_.push_back(label);
    return label;
  };
  labels_.clear();
  for (size_t i = 0; i < infoItems.size(); ++i) {
    const auto& item = *infoItems[i];
    // Left edge of the page; the frames below centre their label in it. At a width of 320, a title
    // on page 2 starts at 640 + (320 - 300) / 2 = 650.
    const double x = w * static_cast<double>(i);
    if (!item.titleAboveLogoString.empty())
      addLabel(item.titleAboveLogoString, {x + (w - 300) / 2, 105, 300, 80}, false);
    if (!item.titleString.empty())
      addLabel(item.titleString, {x + (w - 300) / 2, 280, 300, 80}, true);
    if (!item.descriptionString.empty()) {
      auto label = addLabel(item.descriptionString, {x + (w - 280) / 2, 310, 280, 150}, true);
      // Without a title the description takes over its place, wider and higher up. This frame
      // replaces the one addLabel worked out, including any lift.
      if (item.titleString.empty())
        label->setFrame({x + (w - 300) / 2, 255, 300, 150});
    }
  }
  pageControl->setCurrentPage(0);
}

std::shared_ptr<platform::ui::ImageView> VXStoryRunInfoViewController::imageViewWithTag(
    std::int64_t tag) const {
  // Any tag other than the first view's selects the second, so the result is one of the two views.
  return tag == firstImageView->tag() ? firstImageView : secondImageView;
}

void VXStoryRunInfoViewController::scrollViewDidScroll(platform::ui::ScrollView& scrolled) {
  const double w = scrolled.bounds().size.width;
  // Guards the divisions by w below and the access to infoItems.
  if (w <= 0 || infoItems.empty())
    return;
  const double x = scrolled.contentOffset().x;
  // The direction is judged against the offset of the last rest, not the previous event, so it
  // holds steady through a drag even if the finger wavers.
  const bool back = x < static_cast<double>(previousScrollViewOffsetX);
  // Picks the page being left. At a width of 320 and resting at 320, a drag forward to 400 gives
  // floor(1.25) = 1 and a drag back to 240 gives ceil(0.75) = 1.
  const auto i = static_cast<std::int64_t>(back ? std::ceil(x / w) : std::floor(x / w));
  if (i != currentIndex) {
    currentIndex = i;
    // On a page change the picture that has faded in becomes the visible one. The 0.98 leaves room
    // for scroll events that skip the exact page edge: at 636 of 640 the incoming picture has an
    // alpha of about 0.99.
    visibleImageViewTag =
        firstImageView->alpha() >= 0.98 ? firstImageView->tag() : secondImageView->tag();
  }
  const std::int64_t neighbour = back ? i - 1 : i + 1;
  // Pulling past either end has no picture to blend in: an offset of -20 gives page 0 and
  // neighbour -1, so the alphas stay as they are.
  if (neighbour < 0 || neighbour >= static_cast<std::int64_t>(infoItems.size()))
    return;
  auto visible = imageViewWithTag(visibleImageViewTag);
  auto hidden = visible == firstImageView ? secondImageView : firstImageView;
  hidden->setImage(infoItems[static_cast<size_t>(neighbour)]->backgroundImage);
  // The share of the page already scrolled. At offset 400, leaving page 1 with a width of 320, it
  // is 80 / 320 = 0.25, so the neighbour shows at 0.25 and the current picture at 0.75.
  const float f = std::fabs(static_cast<float>(x - w * static_cast<double>(currentIndex))) /
                  static_cast<float>(w);
  hidden->setAlpha(f);
  visible->setAlpha(1 - f);
}

void VXStoryRunInfoViewController::scrollViewDidEndDecelerating(
    platform::ui::ScrollView& scrolled) {
  const double x = scrolled.contentOffset().x;
  // The stored offset is unsigned, so a negative bounce offset is clamped to 0 before the cast.
  previousScrollViewOffsetX = x > 0 ? static_cast<std::uint64_t>(x) : 0;
  // At rest on a page edge, floor and ceil agree, so currentIndex is the page shown whichever way
  // the user came.
  pageControl->setCurrentPage(static_cast<int>(currentIndex));
  trackScreenWithLocalytics();
}

void VXStoryRunInfoViewController::trackScreenWithLocalytics() {
  auto name = screenNameOfPage(currentIndex);
  // Also passed on when it is nullopt, which replaces the former page's name; tagging is then
  // skipped.
  setLocalyticsScreenName(name);
  if (name)
    VXAnalyticsTracking::tagScreen(*name);
}

void VXStoryRunInfoViewController::doneButtonPressed() {
  std::weak_ptr<VXStoryRunInfoViewController> weak = sharedAs<VXStoryRunInfoViewController>();
  // Copied so that the completion goes by the value at the time of the press. The delegate hears
  // of it from the dismissal's completion, and only in the what's-new case; otherwise the button
  // just closes the tour.
  const bool whatsNew = shownAsWhatsNew;
  dismissViewControllerAnimated(true, [weak, whatsNew] {
    auto self = weak.lock();
    if (!self || !whatsNew)
      return;
    if (auto d = self->delegate.lock())
      d->storyRunInfoViewControllerDidCloseAndWantToOpenStoryRunning(*self);
  });
}

void VXStoryRunInfoViewController::closeButtonPressed() {
  // Leaves the delegate uninformed, so closing this way does not lead on to Story Running as the
  // done button can.
  dismissViewControllerAnimated(true);
}
