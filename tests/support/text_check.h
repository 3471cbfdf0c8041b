#pragma once

// Readable text that fits, measured on a picture and the views it shows: each
// label's text (and each navigation bar's title and items) against what lies under
// it in the picture — at least 4.5:1, or 3:1 for large text (18 points, or 14
// points bold) — and drawn whole: not cut by its frame or a clipping container,
// not running into another text. Disabled controls' texts are left out, as the
// accessibility rules leave them out, and so are a picker's rows away from its
// selection band, which the wheel dims on purpose. A text field's text is checked
// like a label's, in a disabled field too (it holds a value, often one the user
// entered, not a control's caption), and so is its placeholder, which tells what to
// type: body text too, held to the same thresholds (and to fit its field, as it is
// drawn clipped).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/text.h"
#include "platform/ui/control.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/picker_view.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/layer.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_bar_title.h"
#include "platform/ui/view.h"

namespace kv::test {

struct TextFinding {
  std::string kind;  // "contrast", "cut" or "overlap"
  std::string text;
  std::string detail;
  // The line of the known-findings list: kind and text.
  std::string key() const { return kind + "\t" + text; }
};

namespace text_check {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

struct TextItem {
  const View* owner = nullptr;
  std::string text;
  Rect frame;  // in the root's coordinates: the room the text has
  Rect drawn;  // where its glyphs go
  Color color = Color::blackColor();
  double alpha = 1;  // the views' opacity down the tree
  bool large = false;
  bool cut = false;
  bool covered = false;  // under a view drawn after it (a panel, a dimming layer)
};

// A view drawn over what comes before it: a background colour that shows.
struct Cover {
  const View* view;
  Rect rect;  // root coordinates
};

inline double channel(double c) {
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an sRGB colour (components 0...1).
inline double luminance(double r, double g, double b) {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

inline double contrastRatio(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

inline bool isLarge(const platform::graphics::Font& f) {
  return f.pointSize() >= 18 || (f.pointSize() >= 14 && f.weight() >= 600);
}

inline bool disabledControlAround(const View& v) {
  for (const View* p = &v; p; p = p->superview())
    if (auto* control = dynamic_cast<const platform::ui::Control*>(p);
        control && !control->isEnabled())
      return true;
  return false;
}

// The opacity on screen: a running fade or pulse is measured as the picture shows it.
inline double presentedAlpha(const View& v) {
  return v.layer() ? v.layer()->presented<double>("opacity", v.alpha()) : v.alpha();
}

// The opacity down to the root, or nullopt when the view or one above it is hidden.
inline std::optional<double> shownAlpha(const View& v, const View* root) {
  double alpha = 1;
  for (const View* p = &v; p; p = p->superview()) {
    const double a = presentedAlpha(*p);
    if (p->isHidden() || a < 0.05)
      return std::nullopt;
    alpha *= a;
    if (p == root)
      break;
  }
  return alpha;
}

// The part of `r` (root coordinates) that containers clipping their content leave
// shown. Scrolling lists are left out: rows running off their edge are scrolled away,
// not cut.
inline bool clippedByContainer(const View& v, const Rect& r, const View* root) {
  for (const View* p = v.superview(); p && p != root; p = p->superview()) {
    if (!p->clipsToBounds() || dynamic_cast<const platform::ui::ScrollView*>(p))
      continue;
    Rect box = p->convertRectToView(p->bounds(), root);
    if (r.minX() < box.minX() - 1 || r.maxX() > box.maxX() + 1 || r.minY() < box.minY() - 2 ||
        r.maxY() > box.maxY() + 2)
      return true;
  }
  return false;
}

inline bool insideScrolledAway(const View& v, const Rect& r, const View* root) {
  for (const View* p = v.superview(); p && p != root; p = p->superview())
    if (dynamic_cast<const platform::ui::ScrollView*>(p)) {
      Rect box = p->convertRectToView(p->bounds(), root);
      if (r.minX() < box.minX() || r.maxX() > box.maxX() || r.minY() < box.minY() ||
          r.maxY() > box.maxY())
        return true;
    }
  return false;
}

inline std::optional<TextItem> labelItem(const platform::ui::Label& label, const View* root) {
  const std::string text = label.text();
  if (text.find_first_not_of(" \n\t") == std::string::npos || !label.isEnabled() ||
      disabledControlAround(label))
    return std::nullopt;
  auto alpha = shownAlpha(label, root);
  if (!alpha)
    return std::nullopt;
  const Rect b = label.bounds();
  if (b.width() <= 0 || b.height() <= 0)
    return std::nullopt;
  const auto font = label.fittedFont();
  TextItem item;
  item.owner = &label;
  item.text = text;
  item.alpha = *alpha;
  item.large = isLarge(font);
  item.color = label.isHighlighted() && label.highlightedTextColor() ? *label.highlightedTextColor()
                                                                     : label.textColor();
  if (const auto& attributed = label.attributedText())
    for (const auto& run : attributed->runs())
      if (run.attributes.foregroundColor) {
        item.color = *run.attributes.foregroundColor;
        break;
      }
  Rect natural;
  if (label.numberOfLines() == 1) {
    // One line as drawn: the shrunk font where the label shrinks its text, else the
    // label's own measure (attributed runs included).
    platform::graphics::Size size = label.sizeThatFits(platform::graphics::Size{0, 0});
    if (label.adjustsFontSizeToFitWidth()) {
      platform::graphics::TextAttributes attrs;
      attrs.font = font;
      size = platform::graphics::sizeWithAttributes(text, attrs);
    }
    natural = Rect(0, 0, size.width, std::min(size.height, font.lineHeight()));
    item.cut = size.width > b.width() + 1;
  } else {
    // Lines that do not fit the height (or the line count) are left out. A label that
    // shrinks its text wraps it in the shrunk font.
    Rect all = label.textRectForBounds(Rect(0, 0, b.width(), 1e6), 0);
    if (label.adjustsFontSizeToFitWidth() && !label.attributedText()) {
      platform::graphics::TextAttributes attrs;
      attrs.font = font;
      all = platform::graphics::boundingRectWithSize(
          text, platform::graphics::Size{b.width(), 1e6},
          platform::graphics::kStringDrawingUsesLineFragmentOrigin, attrs);
    }
    natural = Rect(0, 0, all.width(), all.height());
    item.cut =
        all.height() > b.height() + 2 ||
        (label.numberOfLines() > 0 && all.height() > label.numberOfLines() * font.lineHeight() + 2);
  }
  const double w = std::min(natural.width(), b.width());
  const double h = std::min(natural.height(), b.height());
  double x = b.minX();
  switch (label.textAlignment()) {
    case platform::graphics::TextAlignment::Center:
      x = b.midX() - w / 2;
      break;
    case platform::graphics::TextAlignment::Right:
      x = b.maxX() - w;
      break;
    default:
      break;
  }
  item.frame = label.convertRectToView(b, root);
  item.drawn = label.convertRectToView(Rect(x, b.midY() - h / 2, w, h), root);
  return item;
}

// Text a view draws itself, in the view's coordinates.
struct DrawnText {
  std::string text;
  Rect room;  // where it is drawn, clipped
  platform::graphics::AttributedString drawn;
  platform::graphics::TextAlignment alignment = platform::graphics::TextAlignment::Left;
  bool wraps = false;    // lines wrap at the room's width
  bool mustFit = false;  // a placeholder: cut when it needs more room
  bool value = false;    // a field's value: read whether the field takes input or not
};

// The item of text a view draws itself: its colour and font from the first run that
// sets them.
inline std::optional<TextItem> drawnTextItem(const View& view,
                                             const DrawnText& d,
                                             const View* root) {
  if (d.text.find_first_not_of(" \n\t") == std::string::npos ||
      (!d.value && disabledControlAround(view)) || d.room.width() <= 0 || d.room.height() <= 0)
    return std::nullopt;
  auto alpha = shownAlpha(view, root);
  if (!alpha)
    return std::nullopt;
  TextItem item;
  item.owner = &view;
  item.text = d.text;
  item.alpha = *alpha;
  auto font = platform::graphics::Font::systemFontOfSize(12);
  for (const auto& run : d.drawn.runs()) {
    if (run.attributes.foregroundColor)
      item.color = *run.attributes.foregroundColor;
    if (run.attributes.font)
      font = *run.attributes.font;
    if (run.attributes.foregroundColor || run.attributes.font)
      break;
  }
  item.large = isLarge(font);
  const Rect all = platform::graphics::boundingRectWithSize(
      d.drawn, platform::graphics::Size{d.wraps ? d.room.width() : 1e6, 1e6},
      platform::graphics::kStringDrawingUsesLineFragmentOrigin);
  // Wrapped text keeps its first line whatever the height; the lines after it that do
  // not fit are dropped.
  const double shownHeight = std::max(d.room.height(), font.lineHeight());
  item.cut =
      d.mustFit && (d.wraps ? all.height() > shownHeight + 2 : all.width() > d.room.width() + 1);
  const double w = std::min(all.width(), d.room.width());
  const double h = std::min(d.wraps ? all.height() : font.lineHeight(), shownHeight);
  double x = d.room.minX();
  if (d.alignment == platform::graphics::TextAlignment::Center)
    x = d.room.midX() - w / 2;
  else if (d.alignment == platform::graphics::TextAlignment::Right)
    x = d.room.maxX() - w;
  const double y = d.wraps ? d.room.minY() : d.room.midY() - h / 2;
  item.frame = view.convertRectToView(d.room, root);
  item.drawn = view.convertRectToView(Rect(x, y, w, h), root);
  return item;
}

// What a field draws: the typed text in the colour it draws it in, else its placeholder
// (the plain grey, or the attributed placeholder's colour and font). Typed text runs on
// out of sight as it grows; a placeholder must fit.
inline DrawnText textFieldText(const platform::ui::TextField& field) {
  DrawnText d;
  const bool placeholder = field.text().empty();
  d.text = placeholder ? field.placeholder() : field.displayedText();
  const Rect b = field.bounds();
  d.room = field.isFirstResponder() ? field.editingRectForBounds(b)
           : placeholder            ? field.placeholderRectForBounds(b)
                                    : field.textRectForBounds(b);
  if (placeholder && field.attributedPlaceholder()) {
    d.drawn = *field.attributedPlaceholder();
  } else {
    platform::graphics::TextAttributes attrs;
    attrs.font = field.font();
    attrs.foregroundColor =
        placeholder ? platform::ui::TextField::placeholderColor() : field.displayedTextColor();
    d.drawn = platform::graphics::AttributedString(d.text, attrs);
  }
  d.alignment = field.textAlignment();
  d.mustFit = placeholder;
  d.value = !placeholder;
  return d;
}

// Readers of text that views of the app's own libraries draw themselves (a text view's
// drawn placeholder), registered by the fixtures that know those views.
using DrawnTextReader = std::function<std::optional<DrawnText>(const View&)>;
inline std::vector<DrawnTextReader>& drawnTextReaders() {
  static std::vector<DrawnTextReader> readers;
  return readers;
}

// The title and the titled items a navigation bar draws itself.
inline void barItems(const platform::ui::NavigationBar& bar,
                     const View* root,
                     std::vector<TextItem>& out) {
  auto alpha = shownAlpha(bar, root);
  auto top = bar.topItem();
  if (!alpha || !top)
    return;
  auto add = [&](const std::string& text, const platform::graphics::TextAttributes& attrs,
                 const Rect& room, bool centred) {
    TextItem item;
    item.owner = &bar;
    item.text = text;
    item.alpha = *alpha;
    item.color = attrs.foregroundColor.value_or(Color::blackColor());
    const auto font = attrs.font.value_or(platform::graphics::Font::systemFontOfSize(17));
    item.large = isLarge(font);
    auto size = platform::graphics::sizeWithAttributes(text, attrs);
    item.cut = size.width > room.width() + 1;
    const double w = std::min(size.width, room.width());
    const double x = centred ? room.midX() - w / 2 : room.minX();
    item.frame = bar.convertRectToView(room, root);
    item.drawn =
        bar.convertRectToView(Rect(x, room.midY() - size.height / 2, w, size.height), root);
    out.push_back(item);
  };
  if (!top->titleView && !top->title.empty())
    if (auto frame = platform::ui::navigationBarTitleFrame(bar))
      add(top->title, bar.titleTextAttributes(), *frame, true);
  for (const auto& [item, frame] : bar.buttonItemFrames()) {
    if (item->customView || item->title.empty() || !item->enabled)
      continue;
    platform::graphics::TextAttributes attrs;
    attrs.font = platform::graphics::Font::systemFontOfSize(17);
    attrs.foregroundColor = item->tintColor.value_or(bar.itemTintColor());
    auto size = platform::graphics::sizeWithAttributes(item->title, attrs);
    // Drawn centred in the item's frame, which is as wide as the title.
    add(item->title, attrs,
        Rect(frame.midX() - size.width / 2, frame.minY(), size.width, frame.height()), true);
  }
}

// A picker's row views and whether each is the selected one.
inline bool dimmedPickerRow(const View& v) {
  for (const View* p = &v; p; p = p->superview()) {
    const auto* picker = dynamic_cast<const platform::ui::PickerView*>(p->superview());
    if (!picker)
      continue;
    for (int c = 0; c < picker->numberOfComponents(); ++c) {
      for (const View* row = &v; row && row != picker; row = row->superview())
        if (auto selected = picker->viewForRow(picker->selectedRowInComponent(c), c);
            selected.get() == row)
          return false;
    }
    return true;
  }
  return false;
}

inline bool isInside(const View* v, const View* container) {
  for (; v; v = v->superview())
    if (v == container)
      return true;
  return false;
}

// Texts and covering views in the order they are drawn.
inline void collect(const View& v,
                    const View* root,
                    std::vector<TextItem>& out,
                    std::vector<std::pair<size_t, Cover>>& covers) {
  if (v.isHidden() || text_check::presentedAlpha(v) < 0.05)
    return;
  if (&v != root) {
    // Views that paint over what lies under them without a background colour: a blur
    // (the picture under it, blurred), a pop tip and a hint bubble (their bubbles).
    const std::string name = v.className();
    if ((name == "VXDynamicBlurView" || name == "VXPopTipView" || name == "VXHintBubble") &&
        shownAlpha(v, root))
      covers.push_back({out.size(), Cover{&v, v.convertRectToView(v.bounds(), root)}});
    else if (auto bg = v.backgroundColor())
      if (auto alpha = shownAlpha(v, root); alpha && bg->rgbaComponents().a * *alpha >= 0.2)
        covers.push_back({out.size(), Cover{&v, v.convertRectToView(v.bounds(), root)}});
  }
  auto addShown = [&](std::optional<TextItem> item) {
    if (!item)
      return;
    const Rect r = item->drawn;
    const Rect box = root->bounds();
    // Text outside the picture, or scrolled out of its list, is not shown.
    if (r.maxX() > box.minX() && r.minX() < box.maxX() && r.maxY() > box.minY() &&
        r.minY() < box.maxY() && !insideScrolledAway(v, r, root)) {
      item->cut = item->cut || clippedByContainer(v, r, root);
      out.push_back(*item);
    }
  };
  if (auto* label = dynamic_cast<const platform::ui::Label*>(&v); label && !dimmedPickerRow(v))
    addShown(labelItem(*label, root));
  if (auto* field = dynamic_cast<const platform::ui::TextField*>(&v))
    addShown(drawnTextItem(v, textFieldText(*field), root));
  for (const auto& read : drawnTextReaders())
    if (auto drawn = read(v))
      addShown(drawnTextItem(v, *drawn, root));
  if (auto* bar = dynamic_cast<const platform::ui::NavigationBar*>(&v))
    barItems(*bar, root, out);
  for (const auto& sub : v.subviews())
    collect(*sub, root, out, covers);
}

// Texts under a later view that hides a good part of them (the drawer's panel, the
// dimming over the screen behind it) are not what the user reads.
inline void markCovered(std::vector<TextItem>& items,
                        const std::vector<std::pair<size_t, Cover>>& covers) {
  for (size_t i = 0; i < items.size(); ++i) {
    auto& item = items[i];
    const double area = item.drawn.width() * item.drawn.height();
    for (const auto& [firstAfter, cover] : covers) {
      if (firstAfter <= i || isInside(cover.view, item.owner) || !cover.rect.intersects(item.drawn))
        continue;
      const Rect common = cover.rect.intersection(item.drawn);
      if (common.width() * common.height() > 0.25 * area) {
        item.covered = true;
        break;
      }
    }
  }
}

struct Rgb {
  double r = 1, g = 1, b = 1;
};

// The colour the picture shows under a text: each channel's median over its glyph
// box, leaving out the pixels in the text's own colour (the glyphs; a small bold
// letter covers much of its box). Pixels are premultiplied; see-through ones are
// taken over white. A box in nothing but the text's colour is measured whole.
inline std::optional<Rgb> groundUnder(const platform::graphics::Bitmap& picture,
                                      const Rect& r,
                                      double scale,
                                      const Rgb& text) {
  const int x0 = std::max(0, static_cast<int>(std::floor(r.minX() * scale)));
  const int y0 = std::max(0, static_cast<int>(std::floor(r.minY() * scale)));
  const int x1 = std::min(picture.width(), static_cast<int>(std::ceil(r.maxX() * scale)));
  const int y1 = std::min(picture.height(), static_cast<int>(std::ceil(r.maxY() * scale)));
  if (x1 - x0 < 2 || y1 - y0 < 2)
    return std::nullopt;
  std::vector<int> rs, gs, bs, allR, allG, allB;
  const int tr = static_cast<int>(std::lround(text.r * 255)),
            tg = static_cast<int>(std::lround(text.g * 255)),
            tb = static_cast<int>(std::lround(text.b * 255));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = picture.pixel(x, y);
      const int under = 255 - static_cast<int>(platform::graphics::alphaOf(p));
      const int pr = static_cast<int>(platform::graphics::redOf(p)) + under;
      const int pg = static_cast<int>(platform::graphics::greenOf(p)) + under;
      const int pb = static_cast<int>(platform::graphics::blueOf(p)) + under;
      allR.push_back(pr);
      allG.push_back(pg);
      allB.push_back(pb);
      if (std::max({std::abs(pr - tr), std::abs(pg - tg), std::abs(pb - tb)}) > 24) {
        rs.push_back(pr);
        gs.push_back(pg);
        bs.push_back(pb);
      }
    }
  auto median = [](std::vector<int>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return std::min(255, v[v.size() / 2]) / 255.0;
  };
  if (rs.size() * 10 < allR.size())
    return Rgb{median(allR), median(allG), median(allB)};
  return Rgb{median(rs), median(gs), median(bs)};
}

inline std::string format(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

}  // namespace text_check

// Where a picture lies in the whole picture of its root (pixels): a part cut out of it.
struct PictureCrop {
  int x = 0, y = 0;
  int fullWidth = 0, fullHeight = 0;
};

// The findings on `picture`, a picture of `root` (its bounds fill the picture), or the part
// `crop` tells of one: only the texts that show in that part count.
inline std::vector<TextFinding> textFindings(const platform::ui::View& root,
                                             const platform::graphics::Bitmap& picture,
                                             std::optional<PictureCrop> crop = std::nullopt) {
  using namespace text_check;
  std::vector<TextFinding> findings;
  if (root.bounds().width() <= 0 || picture.empty())
    return findings;
  const double scale = (crop ? crop->fullWidth : picture.width()) / root.bounds().width();
  // The part in the root's coordinates.
  const Rect shown =
      crop ? Rect(root.bounds().minX() + crop->x / scale, root.bounds().minY() + crop->y / scale,
                  picture.width() / scale, picture.height() / scale)
           : root.bounds();
  std::vector<TextItem> items;
  std::vector<std::pair<size_t, Cover>> covers;
  collect(root, &root, items, covers);
  markCovered(items, covers);
  std::erase_if(items, [&](const TextItem& item) {
    const Rect inside = item.drawn.intersection(shown);
    return item.covered || item.color.rgbaComponents().a * item.alpha < 0.05 ||
           inside.width() * inside.height() < 0.5 * item.drawn.width() * item.drawn.height();
  });
  for (const auto& item : items) {
    if (item.cut)
      findings.push_back({"cut", item.text, "needs more room than its frame gives"});
    const auto c = item.color.rgbaComponents();
    const double a = c.a * item.alpha;
    // The text's colour as drawn over white, to tell its glyphs from the ground.
    const Rgb drawnOverWhite{c.r * a + 1 - a, c.g * a + 1 - a, c.b * a + 1 - a};
    if (auto ground = groundUnder(picture, item.drawn.offsetBy(-shown.minX(), -shown.minY()), scale,
                                  drawnOverWhite)) {
      const double r = c.r * a + ground->r * (1 - a), g = c.g * a + ground->g * (1 - a),
                   b = c.b * a + ground->b * (1 - a);
      const double ratio =
          contrastRatio(luminance(r, g, b), luminance(ground->r, ground->g, ground->b));
      const double needed = item.large ? 3.0 : 4.5;
      if (ratio < needed)
        findings.push_back(
            {"contrast", item.text, format(ratio) + ":1, needs " + format(needed) + ":1"});
    }
  }
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (!items[i].drawn.intersects(items[j].drawn))
        continue;
      const Rect overlap = items[i].drawn.intersection(items[j].drawn);
      if (overlap.width() > 1 && overlap.height() > 1)
        findings.push_back({"overlap", items[i].text, "runs into \"" + items[j].text + "\""});
    }
  return findings;
}

}  // namespace kv::test
