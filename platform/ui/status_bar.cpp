#include "platform/ui/status_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/date.h"
#include "platform/foundation/date_formatter.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

constexpr double kSideMargin = 6;
constexpr double kBatteryWidth = 24.5;
constexpr double kBatteryHeight = 10;

std::function<PowerSupplyReading()>& batterySource() {
  static std::function<PowerSupplyReading()> source;
  return source;
}

PowerSupplyReading readBattery() {
  const auto& source = batterySource();
  return source ? source() : readPowerSupply();
}

// The solid background colour at a point of the view (its bounds' coordinates):
// the front-most subview's that has one there, else the view's own. Subviews
// may reach outside an unclipped view, as a navigation bar's does up behind the
// status bar.
std::optional<Color> solidColourAt(const View& v, Point p) {
  if (v.isHidden() || v.alpha() < 0.05)
    return std::nullopt;
  const bool inside = v.bounds().contains(p);
  if (inside || !v.clipsToBounds()) {
    const auto& subviews = v.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      if (auto c = solidColourAt(**it, (*it)->convertPointFromView(p, &v)))
        return c;
  }
  auto bg = v.backgroundColor();
  if (inside && bg && bg->rgbaComponents().a >= 0.5)
    return bg;
  return std::nullopt;
}

// Whether what lies under the middle of the bar is dark: the top-most window
// below the bar that has a colour there decides; the screen itself is black.
bool darkUnder(Point onScreen) {
  auto windows = Window::windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    Window& w = **it;
    if (w.windowLevel() >= kWindowLevelStatusBar)
      continue;
    Point p{onScreen.x - w.frame().minX() + w.bounds().minX(),
            onScreen.y - w.frame().minY() + w.bounds().minY()};
    if (auto c = solidColourAt(w, p)) {
      auto rgba = c->rgbaComponents();
      return 0.299 * rgba.r + 0.587 * rgba.g + 0.114 * rgba.b < 0.5;
    }
  }
  return true;
}

}  // namespace

StatusBar::StatusBar(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void StatusBar::setBatterySource(std::function<PowerSupplyReading()> source) {
  batterySource() = std::move(source);
}

void StatusBar::setStyle(StatusBarStyle style) {
  if (style_ == style)
    return;
  style_ = style;
  setNeedsDisplay();
}

Color StatusBar::contentColor() const {
  if (style_ == StatusBarStyle::LightContent)
    return Color::whiteColor();
  Rect f = frame();
  return darkUnder(Point{f.midX(), f.midY()}) ? Color::whiteColor() : Color::blackColor();
}

void StatusBar::updateContentColor() {
  if (shownInk_ && *shownInk_ != contentColor())
    setNeedsDisplay();
}

std::string StatusBar::timeText() const {
  DateFormatter f;
  f.setTimeStyle(DateFormatter::Style::Short);
  return f.stringFromDate(Date::now());
}

void StatusBar::updateTime() {
  // The battery is read as the bar draws: once a minute, not for every frame.
  if (timeText() != shownTime_)
    setNeedsDisplay();
}

void StatusBar::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  Color ink = contentColor();
  shownInk_ = ink;
  double midY = b.midY();
  ctx->setFillColor(ink);
  ctx->setStrokeColor(ink);

  graphics::TextAttributes small;
  small.font = graphics::Font::systemFontOfSize(12);
  small.foregroundColor = ink;

  // The time, centred.
  shownTime_ = timeText();
  battery_ = readBattery();
  graphics::TextAttributes timeAttrs = small;
  timeAttrs.font = graphics::Font::boldSystemFontOfSize(12);
  Size ts = graphics::sizeWithAttributes(shownTime_, timeAttrs);
  graphics::drawAtPoint(*ctx, shownTime_, Point{b.midX() - ts.width / 2, midY - ts.height / 2},
                        timeAttrs);

  // Battery: an outline with a nub, filled to the level, the percentage before it.
  if (!battery_.hasBattery())
    return;
  double level = std::clamp(static_cast<double>(battery_.level), 0.0, 1.0);
  Rect body(b.maxX() - kSideMargin - 2 - kBatteryWidth, midY - kBatteryHeight / 2, kBatteryWidth,
            kBatteryHeight);
  ctx->setLineWidth(1);
  ctx->stroke(graphics::Path::withRoundedRect(body.insetBy(0.5, 0.5), 2));
  ctx->fillRect(Rect(body.maxX() + 0.5, midY - 2, 1.5, 4));
  Rect inside = body.insetBy(2, 2);
  ctx->fillRect(Rect(inside.minX(), inside.minY(), inside.width() * level, inside.height()));
  std::string percent = std::to_string(static_cast<int>(std::lround(level * 100))) + "%";
  Size ps = graphics::sizeWithAttributes(percent, small);
  graphics::drawAtPoint(*ctx, percent, Point{body.minX() - 3 - ps.width, midY - ps.height / 2},
                        small);
}

}  // namespace platform::ui
