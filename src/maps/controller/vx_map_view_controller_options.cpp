/*
 * Builds the full screen map's option bar with the list that unfolds from it, and carries out what
 * their buttons choose. setupMapOptions tags the bar's buttons for the usage, and later code finds
 * a button by its tag. A bar button either acts at once or opens a list, whose buttons
 * fillListButtons refits for map types or trace colorings. A choice goes to the map and the
 * settings, and then the list folds. Movement works by changing a stored height or offset and then
 * calling layoutNow, while the shown flags keep a panel from being opened or closed twice.
 */
#include <algorithm>
#include <iterator>

#include "platform/graphics/context.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/localization/vx_localization.h"
#include "src/maps/coloredtraces/vx_colored_traces_helper.h"
#include "src/maps/coloredtraces/vx_map_colored_trace_range_views.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"

namespace gfx = platform::graphics;
namespace ui = platform::ui;

namespace {

// Which list the shared panel holds. activeMapDetailOption_ is compared with these to tell whether
// the list must be refilled and whether a second tap should close it.
constexpr int kDetailMapTypes = 1;
constexpr int kDetailColoredTraces = 2;

// Takes the color getter as a member pointer so that one function serves all colors. The sheet is
// looked up on each call, and the fallback stands in when it defines no such color.
gfx::Color sheetColor(std::optional<gfx::Color> (VXStyleSheetCommon::*value)() const,
                      gfx::Color fallback) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return (static_cast<const VXStyleSheetCommon&>(*sheet).*value)().value_or(fallback);
}
gfx::Color grey() {
  return sheetColor(&VXStyleSheetCommon::colorGrey, gfx::Color::grayColor());
}
gfx::Color blue() {
  return sheetColor(&VXStyleSheetCommon::colorBlue, gfx::Color::blueColor());
}
gfx::Color white() {
  return sheetColor(&VXStyleSheetCommon::colorWhite, gfx::Color::whiteColor());
}
gfx::Color black() {
  return sheetColor(&VXStyleSheetCommon::colorBlack, gfx::Color::blackColor());
}

std::shared_ptr<gfx::Image> tinted(const std::string& name, const gfx::Color& c) {
  return imageNamed(name, c);
}

// Recolors a picture already at hand, for places that do not know its name. Null stays null, so a
// button without a picture is left without one.
std::shared_ptr<gfx::Image> tintedImage(const std::shared_ptr<const gfx::Image>& image,
                                        const gfx::Color& c) {
  return image ? colorWith(*image, c) : nullptr;
}

const char* valueIconForColoredTraceType(int type) {
  switch (type) {
    case kVXColoredTraceNone:
      return "ic_music_none";
    case kVXColoredTraceSpeed:
      return "ic_values_speed";
    case kVXColoredTracePace:
      return "ic_values_pace";
    case kVXColoredTraceElevation:
      return "ic_values_elevation";
    case kVXColoredTraceGrade:
      return "ic_grade";
    case kVXColoredTraceHeartRate:
      return "ic_values_heartrate";
    // Types without a picture here, cadence among them, give null; imageForColoredTraceType then
    // draws the bar alone.
    default:
      return nullptr;
  }
}

}  // namespace

// Grey means the map does not follow, blue that it does, so the button needs no selected state. An
// unknown state gives null.
std::shared_ptr<gfx::Image> VXMapViewController::imageForMapZoomState(int state) const {
  switch (state) {
    case kVXUMapZoomStateFree:
      return tinted("ic_map_dont_follow", grey());
    case kVXUMapZoomStateFollow:
      return tinted("ic_map_current_position", blue());
    case kVXUMapZoomStateFollowWithHeading:
      return tinted("ic_map_headup", blue());
    default:
      return nullptr;
  }
}

// Draws the icon and the multicolored bar into one picture. barCenter and imageRect are in bitmap
// pixels, with y growing upward, so a smaller y puts the bar lower.
std::shared_ptr<gfx::Image> VXMapViewController::imageWithColoredTraceBarOverImage(
    const std::shared_ptr<const gfx::Image>& image,
    gfx::Point barCenter,
    bool imageOnTop,
    std::optional<gfx::Rect> imageRect) {
  auto bar = gfx::Image::imageNamed("ic_map_colored_trace_multi");
  // The size is in points and the scale turns it into pixels, the unit of the bitmap. Without the
  // bar picture the height is 0 and drawBar draws nothing.
  double h = bar ? bar->size().height * bar->scale() : 0;
  // A 100 x 100 pixel bitmap with its origin at the bottom left.
  auto ctx = gfx::Context::createBitmap(100, 100);
  // Centers the bar on the point: with x = 50 it runs from 50 - 24.25 = 25.75 to 74.25.
  gfx::Rect barRect(barCenter.x - 24.25, barCenter.y - h / 2, 48.5, h);
  // The default is a 50 x 50 square in the middle of the bitmap.
  gfx::Rect iconRect = imageRect.value_or(gfx::Rect(25, 25, 50, 50));
  auto drawBar = [&] {
    if (bar)
      ctx->drawImage(barRect, *bar);
  };
  auto drawIcon = [&] {
    if (image)
      ctx->drawImage(iconRect, *image);
  };
  // What is drawn later covers what came before, so the order alone decides which of the two is on
  // top.
  if (imageOnTop) {
    drawBar();
    drawIcon();
  } else {
    drawIcon();
    drawBar();
  }
  auto out = ctx->makeImage();
  // The bitmap knows only pixels. Taking over the icon's scale gives it its size in points: at
  // scale 2 the 100 pixels show as 50 points. Without an icon the picture keeps the scale it was
  // made with.
  if (out && image)
    out = out->withScale(image->scale(), image->imageOrientation());
  return out;
}

std::shared_ptr<gfx::Image> VXMapViewController::imageForColoredTraceType(int type,
                                                                          gfx::Color color) const {
  const char* name = valueIconForColoredTraceType(type);
  std::shared_ptr<gfx::Image> icon = name ? tinted(name, color) : nullptr;
  // For no coloring the bar runs through the middle, at y = 50, with the icon over it. For the
  // other types the icon sits higher, from y = 33 to 77, and the bar lies over its lower part,
  // centered at y = 25.
  if (type == kVXColoredTraceNone)
    return imageWithColoredTraceBarOverImage(icon, {50, 50}, true, std::nullopt);
  return imageWithColoredTraceBarOverImage(icon, {50, 25}, false, gfx::Rect(28, 33, 44, 44));
}

// The second text describes the entry rather than being shown as the title's key. A type without a
// title gives nullopt, so callers can tell it from an empty title: fillListButtons then leaves the
// button's title and tag alone, and the legend shows an empty text.
std::optional<std::string> VXMapViewController::localizedTitleForColoredTraceType(int type) {
  auto loc = VXLocalization::sharedLocalization();
  switch (type) {
    case kVXColoredTraceNone:
      return loc->localizedStringWithKey("No Colored Trace", "Don't display a colored trace");
    case kVXColoredTraceSpeed:
      return loc->localizedStringWithKey("Speed", "Speed");
    case kVXColoredTracePace:
      return loc->localizedStringWithKey("Pace", "Pace");
    case kVXColoredTraceElevation:
      return loc->localizedStringWithKey("Elevation", "Elevation");
    case kVXColoredTraceGrade:
      return loc->localizedStringWithKey("Grade", "Grade");
    case kVXColoredTraceHeartRate:
      return loc->localizedStringWithKey("Heart Rate", "Heart Rate");
    case kVXColoredTraceCadence:
      return loc->localizedStringWithKey("Cadence", "Cadence");
    default:
      return std::nullopt;
  }
}

// The numbers are the map source types that are stored in the settings and given to the map, so
// they must keep their meaning. Types 3 and 5 have titles although setupMapOptions does not offer
// them. An unknown type gives an empty string.
std::string VXMapViewController::localizedTitleForMapType(int type) {
  auto loc = VXLocalization::sharedLocalization();
  switch (type) {
    case 0:
      return loc->localizedStringWithKey("Default Map", "Default Map Source Type");
    case 1:
      return loc->localizedStringWithKey("Satellite", "Satellite Map Source Type");
    case 2:
      return loc->localizedStringWithKey("Hybrid", "Hybrid Map Source Type");
    case 3:
      return loc->localizedStringWithKey("Open Cycle Map", "OCM Map Source Type");
    case 4:
      return loc->localizedStringWithKey("Open Street Map", "OSM Map Source Type");
    case 5:
      return loc->localizedStringWithKey("Offline Map", "Offline Map Source Type");
    default:
      return {};
  }
}

// A call that would change nothing ends here, so it may be repeated without causing layout passes.
void VXMapViewController::setRangeIndicatorHidden(bool hidden) {
  if (!rangeIndicator_ || rangeIndicator_->isHidden() == hidden)
    return;
  rangeIndicator_->setHidden(hidden);
  // The shrink button moves with the legend.
  if (isViewLoaded())
    view()->setNeedsLayout();
}

// Waits for both the splits and the session's values, since the texts for the two ends are worked
// out from them together. The type shown is coloredTraceType_, so set that first.
void VXMapViewController::updateRangeIndicatorLabels() {
  if (!splitModel_ || !sessionValues_ || !rangeIndicator_)
    return;
  bool metric = VXSettings::settings()->get(settings::isMetric);
  rangeIndicator_->leftLabel()->setText(
      VXColoredTracesHelper::stringForMinValueFromSplitCalculatorModel(
          *splitModel_, *sessionValues_, coloredTraceType_, metric));
  rangeIndicator_->rightLabel()->setText(
      VXColoredTracesHelper::stringForMaxValueFromSplitCalculatorModel(
          *splitModel_, *sessionValues_, coloredTraceType_, metric));
  rangeIndicator_->coloredTraceTypeLabel()->setText(
      localizedTitleForColoredTraceType(coloredTraceType_).value_or(std::string()));
  rangeIndicator_->setNeedsLayout();
}

// Switches all controls between the dark look of a colored trace and the light one. It can be run
// again at any time, and must be after the buttons are set up, as it finds them and their pictures
// in the two containers.
void VXMapViewController::colorizeOptionsForColoredTraces(bool dark) {
  auto style = dark ? ui::BlurEffectStyle::Dark : ui::BlurEffectStyle::ExtraLight;
  for (const auto& blur : {rangeIndicator_->blurView(), statusBarBlurView_, mapOptionsBlurView_,
                           mapDetailOptionsBlurView_})
    blur->setBlurEffectStyle(style);

  auto sheet = VXStyleSheet::globalStyleSheet();
  // On the dark blur the chosen option takes a lighter shade of the tint, and the legend's
  // grey texts turn light.
  const gfx::Color darkGround = gfx::Color::white(0.3);
  const gfx::Color tint = sheet->tintColor().value_or(blue());
  for (const auto& button : optionButtonsForView(*mapDetailOptionsContainerView_)) {
    button->setTitleColor(dark ? white() : black(), ui::kControlStateNormal);
    // The plain tint is meant for the light ground; on the dark one a shade of it is computed that
    // can be read against darkGround.
    button->setTitleColor(dark ? VXStyleReadableShade(tint, darkGround) : tint,
                          ui::kControlStateSelected);
  }
  const gfx::Color legend = dark ? gfx::Color::white(1, 0.85)
                                 : sheet->fontColorGrey().value_or(gfx::Color::darkGrayColor());
  for (const auto& label : {rangeIndicator_->leftLabel(), rangeIndicator_->rightLabel(),
                            rangeIndicator_->coloredTraceTypeLabel()})
    label->setTextColor(legend);
  // The separators have no members of their own, so they are picked out of the panel's subviews by
  // their type.
  for (const auto& sub : mapDetailOptionsContainerView_->subviews()) {
    auto hairline = std::dynamic_pointer_cast<VXHairlineView>(sub);
    if (!hairline)
      continue;
    hairline->setHairlineColor(
        dark ? sheetColor(&VXStyleSheetCommon::colorGreyDark, gfx::Color::darkGrayColor())
             : sheet->tableCellSeparatorColor().value_or(gfx::Color::lightGrayColor()));
    hairline->setDisableOriginAdjustment(true);
  }
  for (const auto& button : optionButtonsForView(*mapOptionsContainerView_)) {
    int tag = button->tag();
    if (dark) {
      // The trace option is drawn anew instead of being tinted: tinting the finished picture would
      // turn its multicolored bar into one color as well.
      if (tag == kVXMapOptionColoredTrace) {
        button->setImage(imageForColoredTraceType(coloredTraceType_, white()),
                         ui::kControlStateNormal);
        button->setImage(imageForColoredTraceType(coloredTraceType_, blue()),
                         ui::kControlStateSelected);
        continue;
      }
      // Both states are made from the normal picture, so the shape stays and only the color
      // differs. It is read before it is replaced, and a button that has no picture gets none.
      auto current = button->imageForState(ui::kControlStateNormal);
      button->setImage(tintedImage(current, white()), ui::kControlStateNormal);
      button->setImage(tintedImage(current, blue()), ui::kControlStateSelected);
      continue;
    }
    // Back on the light ground the pictures are made from their names again. Markers, map type and
    // center trace need only the normal one replaced, because their selected picture is blue on
    // either ground.
    switch (tag) {
      case kVXMapOptionDistanceMarkers:
        button->setImage(tinted("ic_map_marker", grey()), ui::kControlStateNormal);
        break;
      case kVXMapOptionMapType:
        button->setImage(tinted("ic_map_type", grey()), ui::kControlStateNormal);
        break;
      case kVXMapOptionCenterTrace:
        button->setImage(tinted("ic_map_center_trace", grey()), ui::kControlStateNormal);
        break;
      case kVXMapOptionZoomState:
        // The picture depends on the stored zoom state, which may have moved on since the button
        // was set up. It also brings back the state's own grey or blue, which the white of the
        // dark look had replaced.
        button->setImage(imageForMapZoomState(
                             VXSettings::settings()->get(settings::currentMapZoomState).intValue()),
                         ui::kControlStateNormal);
        break;
      case kVXMapOptionColoredTrace:
        button->setImage(imageForColoredTraceType(coloredTraceType_, grey()),
                         ui::kControlStateNormal);
        button->setImage(imageForColoredTraceType(coloredTraceType_, blue()),
                         ui::kControlStateSelected);
        break;
      default:
        break;
    }
  }
  // On the light ground the cross is a black at 0.6 opacity, so the blur shows through a little.
  shrinkMapButton_->setImage(tinted("ic_close_x", dark ? white() : black().withAlphaComponent(0.6)),
                             ui::kControlStateNormal);
  setNeedsStatusBarAppearanceUpdate();
}

// Returns the buttons in the order of the subviews. fillListButtons counts on this, since it
// matches the first button with the first type and so on.
std::vector<std::shared_ptr<ui::Button>> VXMapViewController::optionButtonsForView(
    const ui::View& view) {
  std::vector<std::shared_ptr<ui::Button>> out;
  for (const auto& sub : view.subviews()) {
    // The exact type is asked for, so classes derived from Button are left out and only plain
    // buttons count as options.
    if (auto button = std::dynamic_pointer_cast<ui::Button>(sub);
        button && typeid(*sub) == typeid(ui::Button))
      out.push_back(button);
  }
  return out;
}

// A matching tag is not enough: the button must also have an action, so buttons that were never
// set up are passed over. The pointer belongs to mapOptionButtons_, and callers must expect null,
// as not every usage has every option.
ui::Button* VXMapViewController::optionButtonWithTag(int tag) const {
  for (const auto& button : mapOptionButtons_)
    if (button && button->tag() == tag && button->allControlEvents() != 0)
      return button.get();
  return nullptr;
}

// Gives a blank button its tag, spoken label, pictures and action. Call it once per button: the
// action is added, not replaced, so a second call would make a tap run twice.
void VXMapViewController::setupOptionButton(ui::Button& button, int tag) {
  std::weak_ptr<VXMapViewController> weak = sharedAs<VXMapViewController>();
  // Turns a member function into a tap handler. It holds the controller weakly, because the
  // controller owns the button and the button owns the handler.
  auto bind = [&](void (VXMapViewController::*action)(ui::Button&)) {
    button.addTarget(
        [weak, action](ui::Control& sender, const ui::Event*) {
          if (auto self = weak.lock())
            ((*self).*action)(static_cast<ui::Button&>(sender));
        },
        ui::kControlEventTouchUpInside);
  };
  button.setTag(tag);
  // The options show only pictures: each says what it sets.
  static const char* const labels[] = {"Distance Markers", "Map Heading", "Map Type",
                                       "Colored Trace", "Center Trace"};
  // Keeps the index inside the array; a tag outside it gets no label.
  if (tag >= 0 && tag < static_cast<int>(std::size(labels)))
    button.setAccessibilityLabel(VXAccessibilityText(labels[tag]));
  switch (tag) {
    case kVXMapOptionDistanceMarkers:
      // For markers, selected means switched on, and the button starts from the stored setting.
      // For the options that open a list, selected means that their list is open.
      button.setSelected(VXSettings::settings()->get(settings::mapMarkersEnabled));
      button.setImage(tinted("ic_map_marker", grey()), ui::kControlStateNormal);
      button.setImage(tinted("ic_map_marker", blue()), ui::kControlStateSelected);
      bind(&VXMapViewController::markerButtonTapped);
      break;
    case kVXMapOptionZoomState:
      button.setImage(imageForMapZoomState(
                          VXSettings::settings()->get(settings::currentMapZoomState).intValue()),
                      ui::kControlStateNormal);
      bind(&VXMapViewController::headingButtonTapped);
      break;
    case kVXMapOptionMapType:
      button.setImage(tinted("ic_map_type", grey()), ui::kControlStateNormal);
      button.setImage(tinted("ic_map_type", blue()), ui::kControlStateSelected);
      bind(&VXMapViewController::mapTypeButtonTapped);
      break;
    case kVXMapOptionColoredTrace:
      // White suits the dark ground. If no colored trace is shown, colorizeOptionsForColoredTraces
      // replaces it with grey before the bar is seen.
      button.setImage(imageForColoredTraceType(coloredTraceType_, white()),
                      ui::kControlStateNormal);
      button.setImage(imageForColoredTraceType(coloredTraceType_, blue()),
                      ui::kControlStateSelected);
      bind(&VXMapViewController::coloredTraceButtonTapped);
      break;
    case kVXMapOptionCenterTrace:
      button.setImage(tinted("ic_map_center_trace", grey()), ui::kControlStateNormal);
      button.setImage(tinted("ic_map_center_trace", blue()), ui::kControlStateSelected);
      bind(&VXMapViewController::centerTraceButtonTapped);
      break;
    default:
      break;
  }
}

// Decides which options the usage offers and in which order. The buttons share the screen's width:
// on a screen 360 wide, three options get 120 each and the four of the session map 90 each.
void VXMapViewController::setupMapOptions() {
  double screenWidth = ui::Screen::mainScreen().bounds().size.width;
  std::vector<int> tags;
  switch (mapUsage_) {
    case kVXMapUsageLiveSession:
      buttonWidth_ = screenWidth / 3;
      tags = {kVXMapOptionDistanceMarkers, kVXMapOptionZoomState, kVXMapOptionMapType};
      break;
    case kVXMapUsageSessionDetail:
      buttonWidth_ = screenWidth * 0.25;
      tags = {kVXMapOptionColoredTrace, kVXMapOptionDistanceMarkers, kVXMapOptionCenterTrace,
              kVXMapOptionMapType};
      break;
    case kVXMapUsageRouteDetail:
      buttonWidth_ = screenWidth / 3;
      tags = {kVXMapOptionDistanceMarkers, kVXMapOptionCenterTrace, kVXMapOptionMapType};
      break;
    default:
      break;
  }
  // The buttons exist already and are used from the first on, so the list of tags must not be
  // longer than mapOptionButtons_.
  for (size_t i = 0; i < tags.size(); ++i)
    setupOptionButton(*mapOptionButtons_[i], tags[i]);
  // With three options the fourth button is left over. The tag -1 belongs to no option, so code
  // that looks for a tag or switches on it passes this button by.
  for (size_t i = tags.size(); i < mapOptionButtons_.size(); ++i)
    mapOptionButtons_[i]->setTag(-1);
  // The test by range works because the three usages are numbered in a row, with the session map
  // between the other two.
  if (mapUsage_ >= kVXMapUsageLiveSession && mapUsage_ <= kVXMapUsageRouteDetail)
    supportedMapTypes_ = {0, 1, 2, 4};
  // The list of colorings is also filled for the route map, although its bar has no button to open
  // it.
  if (mapUsage_ == kVXMapUsageSessionDetail || mapUsage_ == kVXMapUsageRouteDetail) {
    supportedColoredtracesTypes_ = {0, 1, 2, 3, 4, 5};
    coloredTraceListSet_ = true;
  }
  // Both panels stay hidden until full screen asks for them.
  mapDetailOptionsContainerView_->setHidden(true);
  mapOptionsContainerView_->setHidden(true);
}

// Brings the controls into a known state before the bar slides in. The hide calls fold whatever is
// still open from an earlier time; if nothing is, they return at once and leave the panels
// unhidden.
void VXMapViewController::prepareMapOptionViews() {
  shrinkMapButton_->setHidden(hideShrinkMapButton_);
  mapDetailOptionsContainerView_->setHidden(false);
  hideMapDetailOptionsAnimated(false);
  mapOptionsContainerView_->setHidden(false);
  hideMapOptionsAnimated(false);
  // Uses the flag as it stands, so a coloring chosen earlier comes back with its dark look and its
  // legend.
  colorizeOptionsForColoredTraces(coloredTraceShown_);
  setRangeIndicatorHidden(!coloredTraceShown_);
}

void VXMapViewController::showMapOptionsAnimated(bool animated) {
  if (mapOptionsShown_)
    return;
  // Unhidden before the layout pass, otherwise the slide could not be seen.
  mapOptionsContainerView_->setHidden(false);
  mapOptionsBottom_ = 0;
  layoutNow(animated, kAnimationDuration);
  mapOptionsShown_ = true;
}

void VXMapViewController::hideMapOptionsAnimated(bool animated) {
  if (!mapOptionsShown_)
    return;
  // A negative distance from the bottom edge moves the bar by its full height, to just below the
  // screen.
  mapOptionsBottom_ = -kOptionBarHeight;
  if (animated) {
    auto bar = mapOptionsContainerView_;
    // The bar is hidden only when the slide has ended, so it stays visible on its way out. The
    // handler holds the bar itself and not the controller, which may be gone by then.
    layoutNow(true, kAnimationDuration, [bar](bool) { bar->setHidden(true); });
  } else {
    mapOptionsContainerView_->setHidden(true);
    layoutNow(false, 0);
  }
  // Changed right away and not at the end of the animation, so the flag tells where the bar is
  // heading.
  mapOptionsShown_ = false;
}

// Opens the panel with one of the two lists. If a list is open already, it is folded first, the
// buttons are refilled while the panel has no height, and then the method calls itself to unfold
// the new one; the two lists share their buttons, so they cannot be on screen together.
void VXMapViewController::showMapDetailOptionsAnimated(bool animated, int kind) {
  if (mapDetailOptionsShown_) {
    unselectExpandableMapOptionButtons();
    mapDetailOptionsHeight_ = 0;
    std::weak_ptr<VXMapViewController> weak = sharedAs<VXMapViewController>();
    // Runs after the folding animation, when the controller may no longer exist; hence the weak
    // pointer and the test.
    layoutNow(true, kAnimationDuration, [weak, kind](bool) {
      auto self = weak.lock();
      if (!self)
        return;
      if (auto* button = self->optionButtonWithTag(
              kind == kDetailMapTypes ? kVXMapOptionMapType : kVXMapOptionColoredTrace))
        button->setSelected(true);
      if (kind == kDetailMapTypes)
        self->setupMapTypeOptions();
      else
        self->setupColoredTraceOptions();
      // Must be cleared before the call below: with the flag still set, that call would fold the
      // panel again instead of opening it, and so on without end.
      self->mapDetailOptionsShown_ = false;
      self->showMapDetailOptionsAnimated(true, kind);
    });
    return;
  }
  mapDetailOptionsContainerView_->setHidden(false);
  size_t count = 0;
  if (kind == kDetailMapTypes) {
    if (auto* button = optionButtonWithTag(kVXMapOptionMapType))
      button->setSelected(true);
    count = supportedMapTypes_.size();
    setupMapTypeOptions();
  } else if (kind == kDetailColoredTraces) {
    if (auto* button = optionButtonWithTag(kVXMapOptionColoredTrace))
      button->setSelected(true);
    count = supportedColoredtracesTypes_.size();
    setupColoredTraceOptions();
  }
  // One row per type, but not more rows than there are buttons: the four map types make the panel
  // four rows high. Buttons beyond the count lie below that height.
  mapDetailOptionsHeight_ = double(std::min(count, kListButtonCount)) * kOptionRowHeight;
  layoutNow(animated, kAnimationDuration);
  mapDetailOptionsShown_ = true;
  // The map carries the tap recognizer only while a list is open, and hideMapDetailOptionsAnimated
  // takes it off again. The check keeps it from being added a second time.
  if (!tapRecognizerAttached())
    mapView_->addGestureRecognizer(gestureRecognizer_);
}

// Many actions end with this call without knowing whether a list is open, which is why it returns
// at once when none is.
void VXMapViewController::hideMapDetailOptionsAnimated(bool animated) {
  if (!mapDetailOptionsShown_)
    return;
  mapDetailOptionsHeight_ = 0;
  if (animated) {
    auto panel = mapDetailOptionsContainerView_;
    // An animation that was cut short reports false, and the panel then stays visible, as
    // something else may be moving it by now.
    layoutNow(true, kAnimationDuration, [panel](bool finished) {
      if (finished)
        panel->setHidden(true);
    });
  } else {
    mapDetailOptionsContainerView_->setHidden(true);
    layoutNow(false, 0);
  }
  // Here and not in the completion, so the bar's button goes back to normal as soon as the list
  // starts to fold.
  unselectExpandableMapOptionButtons();
  mapDetailOptionsShown_ = false;
  if (gestureRecognizer_)
    mapView_->removeGestureRecognizer(gestureRecognizer_.get());
}

// Fits the shared buttons to one list: title, tag, mark and action for each type, in order.
// `title` may give nullopt for a type, and `action` receives the tapped button, whose tag tells
// the type.
void VXMapViewController::fillListButtons(
    int kind,
    const std::vector<int>& types,
    int selected,
    const std::function<std::optional<std::string>(int)>& title,
    void (VXMapViewController::*action)(ui::Button&)) {
  // The list is still in place from last time. Its mark needs no refresh here, since a choice has
  // already moved it through updateMapDetailOptionButtonsForType.
  if (activeMapDetailOption_ == kind)
    return;
  activeMapDetailOption_ = kind;
  // The same six buttons serve both lists: earlier actions go.
  auto buttons = optionButtonsForView(*mapDetailOptionsContainerView_);
  std::weak_ptr<VXMapViewController> weak = sharedAs<VXMapViewController>();
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto& button = *buttons[i];
    // Without this a button would keep the action of the other list and run both on one tap, so
    // that choosing a map type would also set a coloring.
    button.removeAllTargets();
    button.setSelected(false);
    // Spare buttons end up without action and mark, though their old title stays. With four map
    // types on six buttons these are the last two, which the panel's height leaves out.
    if (i >= types.size())
      continue;
    int type = types[i];
    if (auto text = title(type)) {
      button.setTitle(text, ui::kControlStateNormal);
      // The tag carries the type to the tap handlers and to updateMapDetailOptionButtonsForType,
      // both of which read it back.
      button.setTag(type);
    }
    button.setSelected(type == selected);
    button.addTarget(
        [weak, action](ui::Control& sender, const ui::Event*) {
          if (auto self = weak.lock())
            ((*self).*action)(static_cast<ui::Button&>(sender));
        },
        ui::kControlEventTouchUpInside);
  }
}

void VXMapViewController::setupMapTypeOptions() {
  fillListButtons(
      kDetailMapTypes, supportedMapTypes_, mapType_,
      [](int type) -> std::optional<std::string> {
        // localizedTitleForMapType gives an empty string for unknown types, which would blank the
        // button; nullopt leaves the title as it is.
        if (type > 5)
          return std::nullopt;
        return localizedTitleForMapType(type);
      },
      &VXMapViewController::mapTypeOptionButtonTapped);
}

void VXMapViewController::setupColoredTraceOptions() {
  fillListButtons(kDetailColoredTraces, supportedColoredtracesTypes_, coloredTraceType_,
                  &VXMapViewController::localizedTitleForColoredTraceType,
                  &VXMapViewController::coloredTraceOptionButtonTapped);
}

// Works on whichever list the panel holds, because fillListButtons stored the type in each tag.
// Call it only with a type of that list: the numbers of the two lists overlap.
void VXMapViewController::updateMapDetailOptionButtonsForType(int type) {
  for (const auto& button : optionButtonsForView(*mapDetailOptionsContainerView_))
    button->setSelected(button->tag() == type);
}

// Touches only the two options that open a list. On the marker button the same state means that
// markers are on, and clearing it would show the wrong thing.
void VXMapViewController::unselectExpandableMapOptionButtons() {
  for (const auto& button : mapOptionButtons_) {
    if (button->tag() == kVXMapOptionMapType || button->tag() == kVXMapOptionColoredTrace)
      button->setSelected(false);
  }
}

// The new value is the opposite of the stored setting, not of the button's look. Map, setting and
// button then all receive this one value, which keeps them in step.
void VXMapViewController::markerButtonTapped(ui::Button& button) {
  bool show = !VXSettings::settings()->get(settings::mapMarkersEnabled);
  mapView_->setShowDistanceMarkers(show);
  VXSettings::settings()->set(settings::mapMarkersEnabled, show);
  button.setSelected(show);
  hideMapDetailOptionsAnimated(true);
}

void VXMapViewController::headingButtonTapped(ui::Button& button) {
  int state = VXSettings::settings()->get(settings::currentMapZoomState).intValue();
  // Steps through free, follow and follow with heading, and then back to free. This relies on the
  // states being numbered in that order; a stored value above the last one also leads back to
  // free.
  int next = state >= kVXUMapZoomStateFollowWithHeading ? kVXUMapZoomStateFree : state + 1;
  mapView_->setMapZoomState(next);
  VXSettings::settings()->set(settings::currentMapZoomState, platform::Value(next));
  button.setImage(imageForMapZoomState(next), ui::kControlStateNormal);
  hideMapDetailOptionsAnimated(true);
}

// A second tap on the same option closes its list. If the other list is open,
// showMapDetailOptionsAnimated exchanges it. coloredTraceButtonTapped works the same way for its
// own list.
void VXMapViewController::mapTypeButtonTapped(ui::Button&) {
  if (mapDetailOptionsShown_ && activeMapDetailOption_ == kDetailMapTypes)
    hideMapDetailOptionsAnimated(true);
  else
    showMapDetailOptionsAnimated(true, kDetailMapTypes);
}

void VXMapViewController::coloredTraceButtonTapped(ui::Button&) {
  if (mapDetailOptionsShown_ && activeMapDetailOption_ == kDetailColoredTraces)
    hideMapDetailOptionsAnimated(true);
  else
    showMapDetailOptionsAnimated(true, kDetailColoredTraces);
}

void VXMapViewController::mapTypeOptionButtonTapped(ui::Button& button) {
  int type = button.tag();
  // Choosing the current type again only folds the list: the map is not reloaded and no
  // notification goes out.
  if (type != mapType_) {
    mapType_ = type;
    mapView_->changeMapSourceType(type);
    VXSettings::settings()->set(settings::currentMapSourceType, type);
    // Sent after the setting is stored, so a receiver that reads the setting finds the new type
    // there. The type also travels with the notification, as a 64-bit integer.
    notifications::postNotificationName(kNotifyMapSourceTypeChanged,
                                        platform::Value(std::int64_t(type)));
    updateMapDetailOptionButtonsForType(type);
  }
  hideMapDetailOptionsAnimated(true);
}

// Applies a new coloring. The member is set first, because the legend's labels and the pictures
// are made from it; the change of look comes after them, as it may replace the pictures set here.
void VXMapViewController::coloredTraceOptionButtonTapped(ui::Button& button) {
  int type = button.tag();
  if (type == coloredTraceType_) {
    hideMapDetailOptionsAnimated(true);
    return;
  }
  coloredTraceType_ = type;
  mapView_->setColoredTraceType(type);
  VXSettings::settings()->set(settings::currentColoredTraceType, type);
  updateRangeIndicatorLabels();
  if (auto* bar = optionButtonWithTag(kVXMapOptionColoredTrace)) {
    // White fits every type but 0, since a coloring brings the dark ground. For type 0 the picture
    // turns grey below, when colorizeOptionsForColoredTraces runs for the light look.
    bar->setImage(imageForColoredTraceType(type, white()), ui::kControlStateNormal);
    bar->setImage(imageForColoredTraceType(type, blue()), ui::kControlStateSelected);
  }
  // Only crossing between none and some changes the look: 0 to 1 turns the dark look and the
  // legend on, 2 to 0 turns them off, and 1 to 2 does neither, as the labels were already
  // refreshed above.
  if (type == 0 && coloredTraceShown_) {
    coloredTraceShown_ = false;
    colorizeOptionsForColoredTraces(false);
    setRangeIndicatorHidden(true);
  } else if (type != 0 && !coloredTraceShown_) {
    coloredTraceShown_ = true;
    colorizeOptionsForColoredTraces(true);
    setRangeIndicatorHidden(false);
  }
  updateMapDetailOptionButtonsForType(type);
  hideMapDetailOptionsAnimated(true);
}

void VXMapViewController::centerTraceButtonTapped(ui::Button&) {
  mapView_->zoomToFitAnimated(false);
  hideMapDetailOptionsAnimated(true);
}

// A tap on the map while no list is open has no effect, because the hide call returns early.
void VXMapViewController::didTapMap() {
  hideMapDetailOptionsAnimated(true);
}
