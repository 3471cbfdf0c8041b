#include "platform/ui/status_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/date.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/device.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"

namespace platform::ui {
namespace {

constexpr double kSideMargin = 6;
constexpr int kSignalDots = 5;
constexpr double kDotDiameter = 5.5;
constexpr double kDotGap = 1;
constexpr double kBatteryWidth = 24.5;
constexpr double kBatteryHeight = 10;

// The level shown: what the device reports while it watches its battery, full otherwise.
double shownBatteryLevel() {
  double level = Device::currentDevice()->batteryLevel();
  return level < 0 ? 1.0 : std::clamp(level, 0.0, 1.0);
}

}  // namespace

StatusBar::StatusBar(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void StatusBar::setStyle(StatusBarStyle style) {
  if (style_ == style)
    return;
  style_ = style;
  setNeedsDisplay();
}

Color StatusBar::contentColor() const {
  return style_ == StatusBarStyle::LightContent ? Color::whiteColor() : Color::blackColor();
}

std::string StatusBar::timeText() const {
  DateFormatter f;
  f.setTimeStyle(DateFormatter::Style::Short);
  return f.stringFromDate(Date::now());
}

void StatusBar::updateTime() {
  if (timeText() != shownTime_)
    setNeedsDisplay();
}

void StatusBar::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  Color ink = contentColor();
  double midY = b.midY();
  ctx->setFillColor(ink);
  ctx->setStrokeColor(ink);

  // Signal: five dots, all full.
  double x = kSideMargin;
  for (int i = 0; i < kSignalDots; ++i) {
    ctx->fillEllipseInRect(Rect(x, midY - kDotDiameter / 2, kDotDiameter, kDotDiameter));
    x += kDotDiameter + kDotGap;
  }
  graphics::TextAttributes small;
  small.font = graphics::Font::systemFontOfSize(12);
  small.foregroundColor = ink;
  std::string carrier = "Carrier";
  Size cs = graphics::sizeWithAttributes(carrier, small);
  graphics::drawAtPoint(*ctx, carrier, Point{x + 3, midY - cs.height / 2}, small);

  // The time, centred.
  shownTime_ = timeText();
  graphics::TextAttributes timeAttrs = small;
  timeAttrs.font = graphics::Font::boldSystemFontOfSize(12);
  Size ts = graphics::sizeWithAttributes(shownTime_, timeAttrs);
  graphics::drawAtPoint(*ctx, shownTime_, Point{b.midX() - ts.width / 2, midY - ts.height / 2},
                        timeAttrs);

  // Battery: an outline with a nub, filled to the level, the percentage before it.
  double level = shownBatteryLevel();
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
