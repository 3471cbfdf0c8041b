#include "platform/ui/controls/bar_button_items.h"

#include <algorithm>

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
      return "";
  }
}

// Width of the phone's item glyphs.
constexpr double kGlyphWidth = 22;

}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView = std::move(view);
  return item;
}

SystemBarButtonItem::SystemBarButtonItem(BarButtonSystemItem item, Action action)
    : BarButtonItem(titleOf(item),
                    item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done
                                                      : BarButtonItemStyle::Bordered,
                    std::move(action)),
      systemItem_(item) {}

std::shared_ptr<BarButtonItem> barButtonItemWithSystemItem(BarButtonSystemItem item,
                                                           BarButtonItem::Action action) {
  return std::make_shared<SystemBarButtonItem>(item, std::move(action));
}

std::shared_ptr<BarButtonItem> flexibleSpaceItem() {
  return barButtonItemWithSystemItem(BarButtonSystemItem::FlexibleSpace);
}

std::shared_ptr<BarButtonItem> fixedSpaceItem(double width) {
  auto item = barButtonItemWithSystemItem(BarButtonSystemItem::FixedSpace);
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
  if (dynamic_cast<const SystemBarButtonItem*>(&item))
    return kGlyphWidth;
  return 0;
}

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
    if (i > 0 && !isSpace(*items[i - 1]) && !isSpace(*items[i]))
      used += kToolbarItemGap;
  }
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
    auto& view = items[i]->customView;
    if (!view)
      continue;
    if (view->superview() != &toolbar)
      toolbar.addSubview(view);
    view->setFrame(frames[i]);
  }
}

}  // namespace platform::ui
