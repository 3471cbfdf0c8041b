/*
 * Builds bar button items from system item codes, measures them, lays them out along a toolbar and
 * draws the pictured ones as vector paths. An item's kind is recovered at run time by a cast to
 * SystemBarButtonItem, so a plain item answers as neither space nor glyph. Widths from
 * barItemWidth feed toolbarItemFrames, and layoutToolbarItems applies the resulting frames to
 * custom views only. Glyphs take a separate path: drawSystemItemGlyph places a 22-point box in a
 * frame given by its caller.
 */
#include "platform/ui/controls/bar_button_items.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/ui/view.h"

namespace platform::ui {

namespace {

// The worded system items' titles; pictured ones have none.
const char* titleOf(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done:
      return "Done";
    case BarButtonSystemItem::Cancel:
      return "Cancel";
    case BarButtonSystemItem::Edit:
      return "Edit";
    case BarButtonSystemItem::Save:
      return "Save";
    case BarButtonSystemItem::Undo:
      return "Undo";
    case BarButtonSystemItem::Redo:
      return "Redo";
    default:
      // Spaces end up here along with the pictured items, so an empty title alone does not prove
      // that an item has a glyph.
      return "";
  }
}

// Width of the phone's item glyphs.
constexpr double kGlyphWidth = 22;

}  // namespace

// The view's current frame matters later: its width sizes the item when no explicit width is set,
// and its height is kept by the toolbar layout.
std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView = std::move(view);
  return item;
}

// Title and style go to the base class, so barItemWidth measures a worded system item like any
// titled one, in bold for Done and Save.
SystemBarButtonItem::SystemBarButtonItem(BarButtonSystemItem item, Action action)
    : BarButtonItem(titleOf(item),
                    item == BarButtonSystemItem::Done || item == BarButtonSystemItem::Save
                        ? BarButtonItemStyle::Done
                        : BarButtonItemStyle::Bordered,
                    std::move(action)),
      systemItem_(item) {}

std::shared_ptr<BarButtonItem> barButtonItemWithSystemItem(BarButtonSystemItem item,
                                                           BarButtonItem::Action action) {
  // The object must stay a SystemBarButtonItem behind the base pointer; copying it into a plain
  // BarButtonItem would lose the code that the space and glyph tests look for.
  return std::make_shared<SystemBarButtonItem>(item, std::move(action));
}

std::shared_ptr<BarButtonItem> flexibleSpaceItem() {
  return barButtonItemWithSystemItem(BarButtonSystemItem::FlexibleSpace);
}

std::shared_ptr<BarButtonItem> fixedSpaceItem(double width) {
  auto item = barButtonItemWithSystemItem(BarButtonSystemItem::FixedSpace);
  // Only a width above zero is taken as set; zero or less falls through in barItemWidth to the
  // space case, which gives 0.
  item->width = width;
  return item;
}

bool isFlexibleSpace(const BarButtonItem& item) {
  auto* s = dynamic_cast<const SystemBarButtonItem*>(&item);
  return s && s->systemItem() == BarButtonSystemItem::FlexibleSpace;
}

bool isSpace(const BarButtonItem& item) {
  auto* s = dynamic_cast<const SystemBarButtonItem*>(&item);
  return s && (s->systemItem() == BarButtonSystemItem::FlexibleSpace ||
               s->systemItem() == BarButtonSystemItem::FixedSpace);
}

double barItemWidth(const BarButtonItem& item) {
  if (item.width > 0)
    return item.width;
  // A flexible space counts as 0 here because its real width is known only after all the other
  // items have been added up.
  if (isSpace(item))
    return 0;
  if (item.customView)
    return item.customView->frame().width();
  if (!item.title.empty()) {
    auto font = item.style == BarButtonItemStyle::Done ? graphics::Font::boldSystemFontOfSize(17)
                                                       : graphics::Font::systemFontOfSize(17);
    return graphics::sizeWithFont(item.title, font).width;
  }
  if (item.image)
    return item.image->size().width;
  if (hasSystemGlyph(item))
    return kGlyphWidth;
  return 0;
}

bool hasSystemGlyph(const BarButtonItem& item) {
  auto* s = dynamic_cast<const SystemBarButtonItem*>(&item);
  // The title test looks for the terminator as first character: Add has an empty title and passes,
  // Undo has a word and fails, and FixedSpace is already ruled out by isSpace.
  return s && !isSpace(item) && *titleOf(s->systemItem()) == 0;
}

namespace {

using GlyphPoints = std::vector<Point>;

// Points along a circle from angle a0 to a1 (radians, growing clockwise on screen).
GlyphPoints arcPoints(Point c, double r, double a0, double a1) {
  GlyphPoints out;
  constexpr int kSteps = 24;
  // The inclusive bound gives 25 points for 24 segments, so both end angles are hit exactly.
  for (int i = 0; i <= kSteps; ++i) {
    double a = a0 + (a1 - a0) * i / kSteps;
    out.push_back(Point{c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

graphics::Path polyline(const GlyphPoints& points, bool closed = false) {
  graphics::Path p;
  p.addLines(points);
  // Closing joins the last point to the first, which gives a stroked outline such as Bookmarks its
  // final edge.
  if (closed)
    p.closeSubpath();
  return p;
}

// The glyphs are drawn in a 22-point box: thin strokes for outlines, fills for
// the media controls.
void drawGlyphIn22PointBox(graphics::Context& ctx, BarButtonSystemItem item) {
  constexpr double kPi = std::numbers::pi;
  auto stroke = [&](const graphics::Path& p) { ctx.stroke(p); };
  auto fill = [&](const graphics::Path& p) { ctx.fill(p); };
  // The cases hold shapes only; origin, colours, line width, caps and joins must already be set on
  // the context.
  switch (item) {
    case BarButtonSystemItem::Add:
      stroke(polyline({{11, 2}, {11, 20}}));
      stroke(polyline({{2, 11}, {20, 11}}));
      break;
    case BarButtonSystemItem::Compose:
      stroke(polyline({{11, 5}, {2, 5}, {2, 20}, {17, 20}, {17, 11}}));
      stroke(polyline({{9, 13}, {20, 2}}));
      break;
    case BarButtonSystemItem::Reply: {
      stroke(polyline({{8, 3}, {3, 8}, {8, 13}}));
      graphics::Path p;
      // Built by hand because polyline makes straight segments only and the tail of this arrow
      // bends.
      p.moveTo(Point{3, 8});
      p.lineTo(Point{12, 8});
      p.curveTo(Point{17, 8}, Point{20, 12}, Point{20, 19});
      stroke(p);
      break;
    }
    case BarButtonSystemItem::Action:
      stroke(polyline({{7, 8}, {3, 8}, {3, 21}, {19, 21}, {19, 8}, {15, 8}}));
      stroke(polyline({{11, 1.5}, {11, 14}}));
      stroke(polyline({{7, 5.5}, {11, 1.5}, {15, 5.5}}));
      break;
    case BarButtonSystemItem::Organize:
      stroke(graphics::Path::withRect(Rect(2, 9, 18, 11)));
      stroke(polyline({{4, 6}, {18, 6}}));
      stroke(polyline({{6, 3}, {16, 3}}));
      break;
    case BarButtonSystemItem::Bookmarks:
      stroke(polyline({{11, 5}, {2, 3}, {2, 18}, {11, 20}, {20, 18}, {20, 3}}, true));
      stroke(polyline({{11, 5}, {11, 20}}));
      break;
    case BarButtonSystemItem::Search: {
      graphics::Path lens;
      lens.addEllipseInRect(Rect(2, 2, 13, 13));
      stroke(lens);
      // The lens has centre 8.5 and radius 6.5, so its rim crosses the diagonal near 13.1 and the
      // handle starts just outside it.
      stroke(polyline({{13.5, 13.5}, {20, 20}}));
      break;
    }
    case BarButtonSystemItem::Refresh: {
      // Most of a circle running clockwise from the upper right to the top, where
      // the arrow head points on.
      stroke(polyline(arcPoints(Point{11, 12}, 8, -0.22 * kPi, 1.5 * kPi)));
      // The arc ends at (11, 12 - 8) = (11, 4), so the head is centred on y = 4 with its tip to
      // the right, the clockwise direction at the top.
      fill(polyline({{10, 0.5}, {14.5, 4}, {10, 7.5}}, true));
      break;
    }
    case BarButtonSystemItem::Stop:
      stroke(polyline({{4, 4}, {18, 18}}));
      stroke(polyline({{18, 4}, {4, 18}}));
      break;
    case BarButtonSystemItem::Camera: {
      stroke(graphics::Path::withRoundedRect(Rect(1, 6, 20, 14), 2));
      stroke(polyline({{7, 6}, {8.5, 3}, {13.5, 3}, {15, 6}}));
      graphics::Path lens;
      lens.addEllipseInRect(Rect(7, 9, 8, 8));
      stroke(lens);
      break;
    }
    case BarButtonSystemItem::Trash:
      stroke(polyline({{2, 5}, {20, 5}}));
      stroke(polyline({{8, 5}, {8, 2}, {14, 2}, {14, 5}}));
      stroke(polyline({{4, 5}, {5, 21}, {17, 21}, {18, 5}}));
      stroke(polyline({{9, 9}, {9, 17}}));
      stroke(polyline({{13, 9}, {13, 17}}));
      break;
    case BarButtonSystemItem::Play:
      fill(polyline({{5, 3}, {19, 11}, {5, 19}}, true));
      break;
    case BarButtonSystemItem::Pause:
      fill(graphics::Path::withRect(Rect(5, 3, 4, 16)));
      fill(graphics::Path::withRect(Rect(13, 3, 4, 16)));
      break;
    case BarButtonSystemItem::Rewind:
      // The second triangle's tip touches the first one's base at x = 11; FastForward is the same
      // shape mirrored about that line.
      fill(polyline({{11, 4}, {2, 11}, {11, 18}}, true));
      fill(polyline({{20, 4}, {11, 11}, {20, 18}}, true));
      break;
    case BarButtonSystemItem::FastForward:
      fill(polyline({{2, 4}, {11, 11}, {2, 18}}, true));
      fill(polyline({{11, 4}, {20, 11}, {11, 18}}, true));
      break;
    default:
      break;
  }
}

}  // namespace

void drawSystemItemGlyph(graphics::Context& ctx,
                         const BarButtonItem& item,
                         const Rect& frame,
                         const Color& color) {
  // This test also makes the static_cast below valid, since it passes only for a
  // SystemBarButtonItem.
  if (!hasSystemGlyph(item))
    return;
  ctx.saveGState();
  // Centres the box without scaling: in a frame from x = 100, 44 wide, the middle is 122 and the
  // glyph starts at 111. A smaller frame does not shrink it.
  ctx.translateCTM(frame.midX() - kGlyphWidth / 2, frame.midY() - kGlyphWidth / 2);
  ctx.setStrokeColor(color);
  ctx.setFillColor(color);
  ctx.setLineWidth(1.5);
  ctx.setLineCap(graphics::LineCap::Round);
  ctx.setLineJoin(graphics::LineJoin::Round);
  drawGlyphIn22PointBox(ctx, static_cast<const SystemBarButtonItem&>(item).systemItem());
  ctx.restoreGState();
}

// Works in two passes, first totalling the fixed room, then placing items from left to right.
// Every pointer in items must be non-null.
std::vector<Rect> toolbarItemFrames(const std::vector<BarButtonItemPtr>& items,
                                    const Rect& bounds) {
  std::vector<double> widths;
  double used = 2 * kToolbarMargin;
  int flexible = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    widths.push_back(barItemWidth(*items[i]));
    used += widths.back();
    if (isFlexibleSpace(*items[i]))
      ++flexible;
    // The gap belongs to the later item of a pair. The placing loop repeats this same test, and
    // the two must agree or the items would miss the right margin.
    if (i > 0 && !isSpace(*items[i - 1]) && !isSpace(*items[i]))
      used += kToolbarItemGap;
  }
  // With bounds 320 wide and glyph, flexible space, glyph, used is 32 + 22 + 22 = 76 and the share
  // 244, so the items start at 16, 38 and 282 and end at 304. The clamp keeps shares from going
  // negative; items that do not fit keep their widths and run past the right end.
  double share = flexible ? std::max(0.0, bounds.width() - used) / flexible : 0;

  std::vector<Rect> frames;
  double x = bounds.minX() + kToolbarMargin;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = *items[i];
    if (i > 0 && !isSpace(*items[i - 1]) && !isSpace(item))
      x += kToolbarItemGap;
    double w = isFlexibleSpace(item) ? share : widths[i];
    double h = item.customView ? item.customView->frame().height() : bounds.height();
    frames.emplace_back(x, bounds.midY() - h / 2, w, h);
    x += w;
  }
  return frames;
}

void layoutToolbarItems(Toolbar& toolbar) {
  const auto& items = toolbar.items();
  auto frames = toolbarItemFrames(items, toolbar.bounds());
  for (size_t i = 0; i < items.size(); ++i) {
    // Frames match items by index, so items without a view are skipped here but still take up
    // their room.
    auto& view = items[i]->customView;
    if (!view)
      continue;
    // Adding only when the parent differs lets layout run repeatedly without adding the view
    // again.
    if (view->superview() != &toolbar)
      toolbar.addSubview(view);
    view->setFrame(frames[i]);
  }
}

std::string systemItemName(const BarButtonItem& item) {
  // Worded items and spaces leave here with an empty name.
  if (!hasSystemGlyph(item))
    return {};
  auto* system = dynamic_cast<const SystemBarButtonItem*>(&item);
  if (!system)
    return {};
  switch (system->systemItem()) {
    case BarButtonSystemItem::Add: return "Add";
    case BarButtonSystemItem::Compose: return "Compose";
    case BarButtonSystemItem::Reply: return "Reply";
    case BarButtonSystemItem::Action: return "Action";
    case BarButtonSystemItem::Organize: return "Organize";
    case BarButtonSystemItem::Bookmarks: return "Bookmarks";
    case BarButtonSystemItem::Search: return "Search";
    case BarButtonSystemItem::Refresh: return "Refresh";
    case BarButtonSystemItem::Stop: return "Stop";
    case BarButtonSystemItem::Camera: return "Camera";
    case BarButtonSystemItem::Trash: return "Trash";
    case BarButtonSystemItem::Play: return "Play";
    case BarButtonSystemItem::Pause: return "Pause";
    case BarButtonSystemItem::Rewind: return "Rewind";
    case BarButtonSystemItem::FastForward: return "Fast Forward";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    default: return {};
  }
}

}  // namespace platform::ui
