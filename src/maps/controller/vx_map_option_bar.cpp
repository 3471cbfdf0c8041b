/*
 * Builds and drives a strip of option buttons at the foot of a map, and a list of up to six rows
 * that opens above it. A change of place runs one way: a method writes barBottom_ or listHeight_,
 * relayout asks the delegate for a layout pass, and layout turns those numbers into frames. Tags
 * steer the rest: they decide what a tap does, which picture a button gets and which row is
 * marked. The order of calls is addViews, which makes the views, then setUp, then prepare.
 */
#include "src/maps/controller/vx_map_option_bar.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <typeinfo>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "src/maps/controller/vx_map_option_art.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"

namespace gfx = platform::graphics;
namespace ui = platform::ui;
using Art = VXMapOptionArt;

namespace {

// The plain buttons among a view's subviews (not the blur or hairlines, nor button subclasses).
std::vector<std::shared_ptr<ui::Button>> plainButtonsIn(const ui::View& view) {
  // Keeps the order of the subviews; fillList relies on it to put the i-th type into the i-th row
  // from the top.
  std::vector<std::shared_ptr<ui::Button>> out;
  for (const auto& sub : view.subviews()) {
    if (auto button = std::dynamic_pointer_cast<ui::Button>(sub);
        button && typeid(*sub) == typeid(ui::Button))
      out.push_back(button);
  }
  return out;
}

std::shared_ptr<gfx::Image> tintedCopy(const std::shared_ptr<const gfx::Image>& image,
                                       const gfx::Color& c) {
  return image ? colorWith(*image, c) : nullptr;
}

}  // namespace

VXMapOptionBar::VXMapOptionBar(std::shared_ptr<const VXMapOptionsModel> options)
    : options_(std::move(options)) {}

void VXMapOptionBar::addViews(ui::View& host) {
  listView_ = std::make_shared<ui::View>(gfx::Rect());
  // layout gives each row its full height, so without clipping the rows would still show while the
  // list has height 0 or offers fewer than six types.
  listView_->setClipsToBounds(true);
  listBlur_ = std::make_shared<VXBlurView>(gfx::Rect());
  listView_->addSubview(listBlur_);
  // Six buttons alternate with five hairlines; layout needs this order to find the row boundary on
  // which each hairline sits.
  for (size_t i = 0; i < kRowCount; ++i) {
    listView_->addSubview(std::make_shared<ui::Button>());
    if (i + 1 < kRowCount)
      listView_->addSubview(std::make_shared<VXHairlineView>(gfx::Rect()));
  }
  host.addSubview(listView_);

  barView_ = std::make_shared<ui::View>(gfx::Rect());
  barBlur_ = std::make_shared<VXBlurView>(gfx::Rect());
  barView_->addSubview(barBlur_);
  for (auto& button : buttons_) {
    button = std::make_shared<ui::Button>();
    barView_->addSubview(button);
  }
  host.addSubview(barView_);
}

void VXMapOptionBar::setUp(std::weak_ptr<VXMapOptionBarDelegate> delegate,
                           std::shared_ptr<ui::View> map) {
  delegate_ = std::move(delegate);
  map_ = map;
  const auto& tags = options_->barTags();
  // Equal shares of the screen width: 400 with 4 tags gives 100 each. Without tags the width stays
  // 0 and nothing is divided.
  if (!tags.empty())
    buttonWidth_ = ui::Screen::mainScreen().bounds().size.width / double(tags.size());
  for (size_t i = 0; i < tags.size(); ++i)
    setUpButton(*buttons_[i], tags[i]);
  // Spare buttons get -1, which matches no option. With three tags the fourth button starts at the
  // screen's right edge.
  for (size_t i = tags.size(); i < buttons_.size(); ++i)
    buttons_[i]->setTag(-1);
  // Hides the views but leaves shown_ and listShown_ true as they start; if they were cleared
  // here, the early returns in hide and hideList would skip the closing steps in prepare.
  listView_->setHidden(true);
  barView_->setHidden(true);
  // The bar owns the recognizer, so a strong pointer in its callback would form a cycle and
  // neither would ever be freed.
  std::weak_ptr<VXMapOptionBar> weak = weak_from_this();
  tapRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock())
      self->hideList(true);
  });
}

void VXMapOptionBar::setUpButton(ui::Button& button, int tag) {
  std::weak_ptr<VXMapOptionBar> weak = weak_from_this();
  // The tag is read when the tap comes. Two options open their lists inside the bar; the others go
  // to the delegate, if it still exists.
  button.addTarget(
      [weak](ui::Control& sender, const ui::Event*) {
        auto self = weak.lock();
        if (!self)
          return;
        auto& tapped = static_cast<ui::Button&>(sender);
        if (tapped.tag() == kVXMapOptionMapType)
          self->toggleList(kVXMapOptionListMapTypes);
        else if (tapped.tag() == kVXMapOptionColoredTrace)
          self->toggleList(kVXMapOptionListColoredTraces);
        else if (auto d = self->delegate_.lock())
          d->optionBarButtonTapped(*self, tapped);
      },
      ui::kControlEventTouchUpInside);
  // Must precede the switch below: showColoredTraceType finds its button by this tag and would
  // pass over an untagged one.
  button.setTag(tag);
  // The options show only pictures: each says what it sets.
  static const char* const labels[] = {"Distance Markers", "Map Heading", "Map Type",
                                       "Colored Trace", "Center Trace"};
  // The tag is the index, so the labels must keep the order of VXMapOptionTag: tag 3 reads Colored
  // Trace.
  if (tag >= 0 && tag < static_cast<int>(std::size(labels)))
    button.setAccessibilityLabel(VXAccessibilityText(labels[tag]));
  auto plain = [&](const char* image) {
    button.setImage(Art::tinted(image, Art::grey()), ui::kControlStateNormal);
    button.setImage(Art::tinted(image, Art::blue()), ui::kControlStateSelected);
  };
  switch (tag) {
    case kVXMapOptionDistanceMarkers:
      button.setSelected(VXSettings::settings()->get(settings::mapMarkersEnabled));
      plain("ic_map_marker");
      break;
    case kVXMapOptionZoomState:
      button.setImage(Art::imageForMapZoomState(
                          VXSettings::settings()->get(settings::currentMapZoomState).intValue()),
                      ui::kControlStateNormal);
      break;
    case kVXMapOptionMapType:
      plain("ic_map_type");
      break;
    case kVXMapOptionColoredTrace:
      showColoredTraceType(options_->coloredTraceType());
      break;
    case kVXMapOptionCenterTrace:
      plain("ic_map_center_trace");
      break;
    default:
      break;
  }
}

void VXMapOptionBar::layout(double w, double h) {
  // barBottom_ is the gap below the bar. With h = 600 the bar starts at 550 for a gap of 0, and at
  // 600, just out of view, for the -50 set by hide.
  barView_->setFrame({0, h - kBarHeight - barBottom_, w, kBarHeight});
  barBlur_->setFrame({0, 0, w, kBarHeight});
  double x = 0;
  for (const auto& button : buttons_) {
    button->setFrame({x, 0, buttonWidth_, kBarHeight});
    x += buttonWidth_;
  }
  // The list stands on the bar's upper edge and grows upwards: with that edge at 550 and a height
  // of 176 it starts at 374.
  double listBottom = barView_->frame().origin.y;
  listView_->setFrame({0, listBottom - listHeight_, w, listHeight_});
  listBlur_->setFrame({0, 0, w, std::max(listHeight_, 0.0)});
  double y = 0;
  // y advances only after a button, so each hairline straddles the boundary between two rows:
  // after the first row y is 44 and the line covers 43.5 to 44.5.
  for (const auto& sub : listView_->subviews()) {
    if (sub == listBlur_)
      continue;
    if (std::dynamic_pointer_cast<ui::Button>(sub)) {
      sub->setFrame({0, y, w, kRowHeight});
      y += kRowHeight;
    } else {
      sub->setFrame({15, y - 0.5, w - 15, 1});
    }
  }
}

// Callers write the new place first, because the delegate may lay out during this call. If the
// delegate is gone, the completion never runs.
void VXMapOptionBar::relayout(bool animated, std::function<void(bool)> completion) {
  if (auto d = delegate_.lock())
    d->optionBarNeedsLayout(animated, animated ? kAnimationDuration : 0, std::move(completion));
}

void VXMapOptionBar::prepare() {
  listView_->setHidden(false);
  hideList(false);
  barView_->setHidden(false);
  hide(false);
}

void VXMapOptionBar::show(bool animated) {
  if (shown_)
    return;
  barView_->setHidden(false);
  barBottom_ = 0;
  relayout(animated);
  shown_ = true;
}

void VXMapOptionBar::hide(bool animated) {
  if (!shown_)
    return;
  barBottom_ = -kBarHeight;
  if (animated) {
    // The callback owns the view, not the bar object, so it can hide the view even if the bar is
    // destroyed during the slide.
    auto bar = barView_;
    relayout(true, [bar](bool) { bar->setHidden(true); });
  } else {
    barView_->setHidden(true);
    relayout(false);
  }
  shown_ = false;
}

void VXMapOptionBar::showList(bool animated, int list) {
  const int opener =
      list == kVXMapOptionListMapTypes ? kVXMapOptionMapType : kVXMapOptionColoredTrace;
  // Both lists share the same rows, so an open one closes first and the rows are refilled only in
  // the completion.
  if (listShown_) {
    unselectListButtons();
    listHeight_ = 0;
    std::weak_ptr<VXMapOptionBar> weak = weak_from_this();
    relayout(true, [weak, list, opener](bool) {
      auto self = weak.lock();
      if (!self)
        return;
      if (auto* button = self->buttonWithTag(opener))
        button->setSelected(true);
      self->fillList(list);
      // Cleared before the nested call, which would otherwise enter this closing branch again and
      // never open the list.
      self->listShown_ = false;
      self->showList(true, list);
    });
    return;
  }
  listView_->setHidden(false);
  size_t count = 0;
  if (list == kVXMapOptionListMapTypes || list == kVXMapOptionListColoredTraces) {
    if (auto* button = buttonWithTag(opener))
      button->setSelected(true);
    count = list == kVXMapOptionListMapTypes ? options_->supportedMapTypes().size()
                                             : options_->supportedColoredTraceTypes().size();
    fillList(list);
  }
  // Four map types give 4 x 44 = 176, six trace types 264; types beyond the sixth get no row and
  // no height.
  listHeight_ = double(std::min(count, kRowCount)) * kRowHeight;
  relayout(animated);
  listShown_ = true;
  // When one list replaces another the recognizer is still on the map; the check keeps it from
  // being added twice.
  if (auto map = map_.lock(); map && !tapRecognizerAttached())
    map->addGestureRecognizer(tapRecognizer_);
}

void VXMapOptionBar::hideList(bool animated) {
  if (!listShown_)
    return;
  listHeight_ = 0;
  if (animated) {
    auto list = listView_;
    // An animation cut short may mean that the list was opened again, and hiding it then would
    // blank the open list.
    relayout(true, [list](bool finished) {
      if (finished)
        list->setHidden(true);
    });
  } else {
    listView_->setHidden(true);
    relayout(false);
  }
  unselectListButtons();
  listShown_ = false;
  if (auto map = map_.lock(); map && tapRecognizer_)
    map->removeGestureRecognizer(tapRecognizer_.get());
}

void VXMapOptionBar::toggleList(int list) {
  // activeList_ keeps its value after the list closes, so both tests are needed to tell that this
  // list is open now.
  if (listShown_ && activeList_ == list)
    hideList(true);
  else
    showList(true, list);
}

bool VXMapOptionBar::tapRecognizerAttached() const {
  auto map = map_.lock();
  if (!map || !tapRecognizer_)
    return false;
  const auto& all = map->gestureRecognizers();
  return std::find(all.begin(), all.end(), tapRecognizer_) != all.end();
}

void VXMapOptionBar::fillList(int list) {
  // A list that is opened again keeps its rows and their marks, so a choice made since the last
  // fill must be marked through selectRow.
  if (activeList_ == list)
    return;
  activeList_ = list;
  const bool mapTypes = list == kVXMapOptionListMapTypes;
  const auto& types =
      mapTypes ? options_->supportedMapTypes() : options_->supportedColoredTraceTypes();
  const int selected = mapTypes ? options_->mapType() : options_->coloredTraceType();
  // The same six buttons serve both lists: earlier actions go.
  auto buttons = rows();
  std::weak_ptr<VXMapOptionBar> weak = weak_from_this();
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto& button = *buttons[i];
    // Without this, a row refilled for the other list would report one tap twice, once for each
    // list.
    button.removeAllTargets();
    button.setSelected(false);
    // Rows past the last type are left without an action; with four types the fifth starts at 176,
    // where the list is clipped.
    if (i >= types.size())
      continue;
    int type = types[i];
    std::optional<std::string> text;
    if (!mapTypes)
      text = Art::localizedTitleForColoredTraceType(type);
    else if (type <= 5)
      text = Art::localizedTitleForMapType(type);
    if (text) {
      button.setTitle(text, ui::kControlStateNormal);
      button.setTag(type);
    }
    button.setSelected(type == selected);
    button.addTarget(
        [weak, list](ui::Control& sender, const ui::Event*) {
          auto self = weak.lock();
          auto d = self ? self->delegate_.lock() : nullptr;
          if (d)
            d->optionBarRowTapped(*self, list, sender.tag());
        },
        ui::kControlEventTouchUpInside);
  }
}

std::vector<std::shared_ptr<ui::Button>> VXMapOptionBar::rows() const {
  return plainButtonsIn(*listView_);
}

void VXMapOptionBar::selectRow(int type) {
  for (const auto& button : rows())
    button->setSelected(button->tag() == type);
}

void VXMapOptionBar::unselectListButtons() {
  for (const auto& button : buttons_) {
    if (button->tag() == kVXMapOptionMapType || button->tag() == kVXMapOptionColoredTrace)
      button->setSelected(false);
  }
}

ui::Button* VXMapOptionBar::buttonWithTag(int tag) const {
  // Spare buttons have no action, so the event test leaves them out. The pointer belongs to
  // buttons_ and must not outlive the bar.
  for (const auto& button : buttons_)
    if (button && button->tag() == tag && button->allControlEvents() != 0)
      return button.get();
  return nullptr;
}

void VXMapOptionBar::showColoredTraceType(int type) {
  for (const auto& button : buttons_) {
    if (button->tag() != kVXMapOptionColoredTrace)
      continue;
    button->setImage(Art::imageForColoredTraceType(type, Art::white()), ui::kControlStateNormal);
    button->setImage(Art::imageForColoredTraceType(type, Art::blue()), ui::kControlStateSelected);
  }
}

void VXMapOptionBar::colorize(bool dark) {
  auto style = dark ? ui::BlurEffectStyle::Dark : ui::BlurEffectStyle::ExtraLight;
  barBlur_->setBlurEffectStyle(style);
  listBlur_->setBlurEffectStyle(style);
  auto sheet = VXStyleSheet::globalStyleSheet();
  // On the dark blur the chosen row takes a lighter shade of the tint.
  const gfx::Color darkGround = gfx::Color::white(0.3);
  const gfx::Color tint = sheet->tintColor().value_or(Art::blue());
  for (const auto& button : rows()) {
    button->setTitleColor(dark ? Art::white() : Art::black(), ui::kControlStateNormal);
    button->setTitleColor(dark ? VXStyleReadableShade(tint, darkGround) : tint,
                          ui::kControlStateSelected);
  }
  for (const auto& sub : listView_->subviews()) {
    auto hairline = std::dynamic_pointer_cast<VXHairlineView>(sub);
    if (!hairline)
      continue;
    hairline->setHairlineColor(
        dark ? Art::sheetColor(&VXStyleSheetCommon::colorGreyDark, gfx::Color::darkGrayColor())
             : sheet->tableCellSeparatorColor().value_or(gfx::Color::lightGrayColor()));
    hairline->setDisableOriginAdjustment(true);
  }
  const int traceType = options_->coloredTraceType();
  for (const auto& button : plainButtonsIn(*barView_)) {
    int tag = button->tag();
    // Drawn anew from the trace type in both schemes instead of tinting the present picture; the
    // normal state takes white on dark and grey on light.
    if (tag == kVXMapOptionColoredTrace) {
      button->setImage(Art::imageForColoredTraceType(traceType, dark ? Art::white() : Art::grey()),
                       ui::kControlStateNormal);
      button->setImage(Art::imageForColoredTraceType(traceType, Art::blue()),
                       ui::kControlStateSelected);
      continue;
    }
    if (dark) {
      // Fetched before the first setImage, so both states are tinted from the same picture. A
      // button without one gets null for both.
      auto current = button->imageForState(ui::kControlStateNormal);
      button->setImage(tintedCopy(current, Art::white()), ui::kControlStateNormal);
      button->setImage(tintedCopy(current, Art::blue()), ui::kControlStateSelected);
      continue;
    }
    switch (tag) {
      case kVXMapOptionDistanceMarkers:
        button->setImage(Art::tinted("ic_map_marker", Art::grey()), ui::kControlStateNormal);
        break;
      case kVXMapOptionMapType:
        button->setImage(Art::tinted("ic_map_type", Art::grey()), ui::kControlStateNormal);
        break;
      case kVXMapOptionCenterTrace:
        button->setImage(Art::tinted("ic_map_center_trace", Art::grey()), ui::kControlStateNormal);
        break;
      case kVXMapOptionZoomState:
        button->setImage(Art::imageForMapZoomState(
                             VXSettings::settings()->get(settings::currentMapZoomState).intValue()),
                         ui::kControlStateNormal);
        break;
      default:
        break;
    }
  }
}
