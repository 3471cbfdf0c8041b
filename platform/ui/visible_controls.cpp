#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/picker_view.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/screen_trace.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

// One line per control: breaks and tabs become spaces.
std::string oneLine(std::string s) {
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return s;
}

std::string either(const std::string& first, const std::string& second) {
  return oneLine(first.empty() ? second : first);
}

bool shown(const View& v) {
  return !v.isHidden() && v.alpha() > 0.01;
}

// The first label in sight below a view: what a cell shows as its title.
std::string firstLabelText(const View& v) {
  for (const auto& sub : v.subviews()) {
    if (!sub || !shown(*sub))
      continue;
    if (auto* label = dynamic_cast<const Label*>(sub.get()); label && !label->text().empty())
      return label->text();
    if (std::string t = firstLabelText(*sub); !t.empty())
      return t;
  }
  return {};
}

struct Visited {
  Rect visible;       // window points
  bool covers;        // draws an opaque background over what lies under it
  size_t subtreeEnd;  // index after the last descendant
};

class Collector {
 public:
  std::vector<ShownControl> controls;
  std::vector<size_t> controlOwner;  // index in visited_ of the view each control belongs to
  std::vector<Visited> visited;

  // `reach`: where touches reach v, the bounds of all its ancestors (a touch outside a view's
  // bounds never reaches its subviews, drawn or not).
  void walk(View& v, const Rect& clip, const Rect& reach, bool interactive, const Point& origin) {
    if (!shown(v))
      return;
    Rect inWindow = v.convertRectToView(v.bounds(), v.window()).offsetBy(origin.x, origin.y);
    Rect visible = inWindow.intersection(clip);
    if (visible.isNull())
      visible = Rect();
    const size_t index = visited.size();
    const auto bg = v.backgroundColor();
    visited.push_back({visible, bg && bg->alpha() >= 0.5 && v.alpha() >= 0.5, 0});
    interactive = interactive && v.isUserInteractionEnabled();
    // What takes touches is listed by the part a click can reach.
    Rect listed = visible;
    if (interactive) {
      listed = visible.intersection(reach);
      if (listed.isNull())
        listed = Rect();
    }
    const bool descend = add(v, origin, listed, interactive, index);
    const Rect childClip = v.clipsToBounds() ? visible : clip;
    Rect childReach = inWindow.intersection(reach);
    if (childReach.isNull())
      childReach = Rect();
    if (descend && !(v.clipsToBounds() && visible.isEmpty()))
      for (const auto& sub : std::vector<std::shared_ptr<View>>(v.subviews()))
        if (sub)
          walk(*sub, childClip, childReach, interactive, origin);
    visited[index].subtreeEnd = visited.size();
  }

  // Whether the point lies under an opaque view drawn after view `index` (not inside it).
  bool covered(size_t index, Point p) const {
    for (size_t j = visited[index].subtreeEnd; j < visited.size(); ++j)
      if (visited[j].covers && visited[j].visible.contains(p))
        return true;
    return false;
  }

 private:
  void emit(std::string kind,
            std::string label,
            const Rect& frame,
            bool enabled,
            size_t owner,
            bool selected = false) {
    if (frame.isNull() || frame.isEmpty())
      return;
    controls.push_back({std::move(kind), oneLine(std::move(label)), frame, enabled, selected});
    controlOwner.push_back(owner);
  }

  // The first label listed so far whose middle lies in the rectangle; empty when none.
  std::string textUnder(const Rect& area) const {
    for (const auto& c : controls)
      if (c.kind == "label" && !c.label.empty() && area.contains({c.frame.midX(), c.frame.midY()}))
        return c.label;
    return {};
  }

  // Adds what the view shows as controls; false when its subviews are its own parts.
  bool add(View& v, const Point& origin, const Rect& visible, bool interactive, size_t index) {
    const std::string& acc = v.accessibilityLabel();
    auto part = [&](const Rect& local) {
      return v.convertRectToView(local, v.window())
          .offsetBy(origin.x, origin.y)
          .intersection(visible);
    };
    if (auto* tabs = dynamic_cast<TabBar*>(&v)) {
      for (size_t i = 0; i < tabs->items().size(); ++i) {
        const auto& item = tabs->items()[i];
        emit("tab", item->title(), part(tabs->itemFrame(i)), interactive && item->isEnabled(),
             index);
      }
      return true;
    }
    if (auto* bar = dynamic_cast<Bar*>(&v)) {
      for (const auto& item : bar->shownItems())
        emit("bar-button", item.label, part(item.frame), interactive && item.enabled, index);
      return true;
    }
    if (auto* seg = dynamic_cast<SegmentedControl*>(&v)) {
      for (size_t i = 0; i < seg->numberOfSegments(); ++i)
        emit("segmented", seg->titleForSegmentAtIndex(i), part(seg->rectForSegment(i)),
             interactive && seg->isEnabled() && seg->isEnabledForSegmentAtIndex(i), index,
             seg->selectedSegmentIndex() == static_cast<int>(i));
      return false;
    }
    if (auto* button = dynamic_cast<Button*>(&v)) {
      std::string label = either(acc, button->currentTitle());
      // A clear button over a view of its own (an alert's custom choice) is named by the first
      // text drawn under it.
      if (label.empty())
        label = textUnder(visible);
      emit("button", std::move(label), visible, interactive && button->isEnabled(), index,
           button->isSelected());
      return false;
    }
    if (auto* field = dynamic_cast<TextField*>(&v)) {
      emit("text-field", either(acc, either(field->displayedText(), field->placeholder())), visible,
           interactive && field->isEnabled(), index);
      // A field named for what it takes also shows what it holds, as a label reads.
      if (!acc.empty() && !field->displayedText().empty())
        emit("label", field->displayedText(), visible, false, index);
      return false;
    }
    if (auto* dots = dynamic_cast<PageControl*>(&v)) {
      // The dot drawn as the current one, as a screen reader tells it.
      emit("page-control",
           either(acc, "page " + std::to_string(dots->displayedPage() + 1) + " of " +
                           std::to_string(dots->numberOfPages())),
           visible, interactive && dots->isEnabled(), index);
      return false;
    }
    struct Kind {
      const char* name;
      bool (*is)(const View&);
    };
    static const Kind kinds[] = {
        {"switch", [](const View& x) { return dynamic_cast<const Switch*>(&x) != nullptr; }},
        {"slider", [](const View& x) { return dynamic_cast<const Slider*>(&x) != nullptr; }},
        {"stepper", [](const View& x) { return dynamic_cast<const Stepper*>(&x) != nullptr; }},
        {"picker", [](const View& x) { return dynamic_cast<const DatePicker*>(&x) != nullptr; }},
        {"picker", [](const View& x) { return dynamic_cast<const PickerView*>(&x) != nullptr; }},
    };
    for (const auto& kind : kinds) {
      if (kind.is(v)) {
        auto* control = dynamic_cast<Control*>(&v);
        emit(kind.name, oneLine(acc), visible, interactive && (!control || control->isEnabled()),
             index);
        return false;
      }
    }
    if (auto* text = dynamic_cast<TextView*>(&v)) {
      emit("text-view", either(acc, text->text()), visible, interactive, index);
      if (!acc.empty() && !text->text().empty())
        emit("label", text->text(), visible, false, index);
      return false;
    }
    if (auto* control = dynamic_cast<Control*>(&v)) {
      emit("control", oneLine(acc), visible, interactive && control->isEnabled(), index);
      return true;
    }
    if (dynamic_cast<TableViewCell*>(&v) || dynamic_cast<CollectionViewCell*>(&v)) {
      emit("cell", either(acc, firstLabelText(v)), visible, interactive, index);
      return true;
    }
    if (auto* label = dynamic_cast<Label*>(&v)) {
      emit("label", either(acc, label->text()), visible, label->isEnabled(), index);
      return false;
    }
    if (!acc.empty())
      emit(dynamic_cast<ImageView*>(&v) ? "image" : "view", acc, visible, interactive, index);
    return true;
  }
};

}  // namespace

std::vector<ShownControl> visibleControls() {
  Collector collector;
  for (Window* window : Window::windows()) {
    const Rect frame = window->frame();
    collector.walk(*window, frame, frame, true, frame.origin);
  }
  std::vector<ShownControl> out;
  for (size_t i = 0; i < collector.controls.size(); ++i) {
    const auto& c = collector.controls[i];
    if (!collector.covered(collector.controlOwner[i], Point{c.frame.midX(), c.frame.midY()}))
      out.push_back(c);
  }
  return out;
}

}  // namespace platform::ui
