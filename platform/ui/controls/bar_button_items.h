#pragma once

#include <memory>
#include <vector>

#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_bar.h"

namespace platform::graphics {
class Context;
}

namespace platform::ui {

// The phone's system items, with its numbering (Done is 0, Action is 9).
enum class BarButtonSystemItem {
  Done = 0,
  Cancel = 1,
  Edit = 2,
  Save = 3,
  Add = 4,
  FlexibleSpace = 5,
  FixedSpace = 6,
  Compose = 7,
  Reply = 8,
  Action = 9,
  Organize = 10,
  Bookmarks = 11,
  Search = 12,
  Refresh = 13,
  Stop = 14,
  Camera = 15,
  Trash = 16,
  Play = 17,
  Pause = 18,
  Rewind = 19,
  FastForward = 20,
  Undo = 21,
  Redo = 22,
};

// A bar button item made from a system item: worded items carry their title
// (Done and Save in the done style), pictured ones a glyph, spaces no content.
class SystemBarButtonItem : public BarButtonItem {
 public:
  SystemBarButtonItem(BarButtonSystemItem item, Action action);
  BarButtonSystemItem systemItem() const { return systemItem_; }

 private:
  BarButtonSystemItem systemItem_;
};

// initWithBarButtonSystemItem:target:action:
std::shared_ptr<BarButtonItem> barButtonItemWithSystemItem(BarButtonSystemItem item,
                                                           BarButtonItem::Action action = {});
// A space between items: flexible ones share what the others leave; a fixed one is `width` wide.
std::shared_ptr<BarButtonItem> flexibleSpaceItem();
std::shared_ptr<BarButtonItem> fixedSpaceItem(double width);
bool isFlexibleSpace(const BarButtonItem& item);
bool isSpace(const BarButtonItem& item);
// A system item shown as a picture (Add, Trash, Refresh, Search, Action, ...).
bool hasSystemGlyph(const BarButtonItem& item);
// The English name of a pictured system item ("Add", "Refresh"), empty for other items.
std::string systemItemName(const BarButtonItem& item);
// Draws such an item's glyph centred in `frame`, in lines and shapes of `color`;
// nothing for other items.
void drawSystemItemGlyph(graphics::Context& ctx,
                         const BarButtonItem& item,
                         const Rect& frame,
                         const Color& color);

// Width an item takes in a bar: its own width when set, else its custom view's,
// its title's (17 point font, bold in the done style) or its image's.
double barItemWidth(const BarButtonItem& item);

// Frames of a toolbar's items in its bounds, in item order: a margin at each end and a
// gap between neighbouring items other than spaces (a fixed space is exactly the room
// between its neighbours); flexible spaces share the width left over equally (none when
// the items do not fit). Custom views keep their height, centred; other items take
// the bar's height.
std::vector<Rect> toolbarItemFrames(const std::vector<BarButtonItemPtr>& items, const Rect& bounds);
inline constexpr double kToolbarMargin = 16;
inline constexpr double kToolbarItemGap = 8;

// Puts the custom views of a toolbar's items into it at their frames. Views of items
// taken out of the bar stay where they are: whoever replaces an item removes its view.
void layoutToolbarItems(Toolbar& toolbar);

}  // namespace platform::ui
