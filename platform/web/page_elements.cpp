/*
 * Gives form controls, text areas and table cells the behaviour they need on top of litehtml's
 * elements. While attributes are parsed, each form element settles its kind and starting value and
 * keeps them as its own state; drawing then reads that state instead of the markup. Both draw
 * methods let the base class paint the box first and put the value, mark or placeholder over it.
 * Table cells take no part in drawing here: they bound their spans and pick up the table's padding
 * before the base class sees either.
 */
#include "platform/web/detail/page_elements.h"

#include <litehtml/el_text.h>

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/text.h"
#include "platform/graphics/context.h"
#include "platform/graphics/text.h"
#include "platform/web/detail/page_container.h"

namespace platform::web::detail {

namespace {

std::string optionText(const litehtml::element::ptr& option) {
  std::string text;
  option->get_text(text);
  litehtml::trim(text);
  return text;
}

// A <select>'s options in order (also those inside an <optgroup>).
std::vector<litehtml::element::ptr> optionsOf(const litehtml::element& select) {
  std::vector<litehtml::element::ptr> options;
  std::vector<litehtml::element::ptr> stack;
  for (size_t i = select.get_children_count(); i-- > 0;)
    stack.push_back(select.get_child(static_cast<int>(i)));
  // An explicit stack replaces recursion, and children go on it in reverse so that they come off
  // in document order. With children A, group(B, C), D the pops are A, the group, B, C, D. An
  // option is not descended into.
  while (!stack.empty()) {
    auto el = stack.back();
    stack.pop_back();
    const char* tag = el->get_tagName();
    if (tag && std::string_view(tag) == "option") {
      options.push_back(el);
      continue;
    }
    for (size_t i = el->get_children_count(); i-- > 0;)
      stack.push_back(el->get_child(static_cast<int>(i)));
  }
  return options;
}

}  // namespace

// Expects a lowercased type, since the comparisons are exact. A type not listed, such as "email",
// is treated as a text field.
FormControlKind inputKind(const std::string& type) {
  if (type == "hidden")
    return FormControlKind::Hidden;
  if (type == "submit" || type == "image")
    return FormControlKind::Submit;
  if (type == "button" || type == "reset")
    return FormControlKind::Button;
  if (type == "checkbox")
    return FormControlKind::Checkbox;
  if (type == "radio")
    return FormControlKind::Radio;
  return FormControlKind::Text;
}

FormElement::FormElement(const std::shared_ptr<litehtml::document>& doc, bool select)
    : litehtml::html_tag(doc), select_(select) {}

// What the control holds before the user touches it. A select without options has chosen_ at -1
// and gives an empty string; a checkbox or radio button without a value gives "on", as HTML forms
// expect.
std::string FormElement::initialValue() const {
  if (select_)
    return chosen_ >= 0 ? options_[static_cast<size_t>(chosen_)].value : std::string();
  std::string v = elementAttribute(*this, "value");
  if (v.empty() && (kind_ == FormControlKind::Checkbox || kind_ == FormControlKind::Radio))
    return "on";
  return v;
}

// An index outside the list is ignored, so chosen_ stays either -1 or a valid index into options_,
// which initialValue and draw rely on when they index without a check.
void FormElement::chooseOption(int index) {
  if (index < 0 || index >= static_cast<int>(options_.size()))
    return;
  chosen_ = index;
  value = options_[static_cast<size_t>(index)].value;
}

// The order matters: type_ decides kind_, and options_ and chosen_ must be filled before
// initialValue reads them. The base class runs last, when a label added here is already among the
// children.
void FormElement::parse_attributes() {
  type_ = select_ ? "select" : text::asciiLowercased(elementAttribute(*this, "type"));
  if (type_.empty())
    type_ = "text";
  kind_ = select_ ? FormControlKind::Select : inputKind(type_);
  if (select_) {
    // The option shown first: the last one marked selected, else the first.
    options_.clear();
    chosen_ = -1;
    for (const auto& option : optionsOf(*this)) {
      const std::string label = optionText(option);
      const char* v = option->get_attr("value");
      // The first option is taken because the list is still empty, and each later one marked
      // selected replaces it. For A, B, C with only B marked, chosen_ goes -1, 0, 1.
      if (option->get_attr("selected") || options_.empty())
        chosen_ = static_cast<int>(options_.size());
      // An option without a value attribute sends its label; an attribute that is present but
      // empty is kept as an empty value.
      options_.push_back({label, v ? v : label});
    }
  }
  value = initialValue();
  checked = get_attr("checked") != nullptr;
  if (kind_ == FormControlKind::Submit || kind_ == FormControlKind::Button) {
    std::string label = elementAttribute(*this, "value");
    // "reset" shares the Button kind with "button", so type_ has to tell them apart. A plain
    // button without a value gets no label.
    if (label.empty())
      label = type_ == "reset" ? "Reset" : kind_ == FormControlKind::Submit ? "Submit" : "";
    // An element that already has children keeps them, so the label is not added beside existing
    // content.
    if (!label.empty() && get_children_count() == 0) {
      auto doc = get_document();
      appendChild(std::make_shared<litehtml::el_text>(label.c_str(), doc));
    }
  }
  litehtml::html_tag::parse_attributes();
}

void FormElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  litehtml::html_tag::draw(hdc, x, y, clip);
  // Button labels are child text elements, not something to paint from value here, and a hidden
  // control shows nothing.
  if (kind_ == FormControlKind::Submit || kind_ == FormControlKind::Button ||
      kind_ == FormControlKind::Hidden)
    return;
  auto doc = get_document();
  auto* target = reinterpret_cast<DrawTarget*>(hdc);
  if (!doc || !target || !target->ctx)
    return;
  litehtml::position box = m_pos;
  box.x += x;
  box.y += y;
  auto& ctx = *target->ctx;
  const auto color = get_color("color", true, doc->get_def_color());
  if (kind_ == FormControlKind::Checkbox || kind_ == FormControlKind::Radio) {
    if (!checked)
      return;
    // The mark in the middle of the border box: a dot, or a tick.
    const double w = width() - margin_left() - margin_right();
    const double h = height() - margin_top() - margin_bottom();
    const double cx = left() + x + margin_left() + w / 2, cy = top() + y + margin_top() + h / 2;
    // Half the shorter side, but at least 4. A 20 by 20 box gives a mark of 10 with a 2.5 line; a
    // 6 by 6 box gives 4 and the minimum line of 1.5.
    const double side = std::max(4.0, std::min(w, h) * 0.5);
    ctx.saveGState();
    if (kind_ == FormControlKind::Radio) {
      ctx.setFillColor(toColor(color));
      ctx.fillEllipseInRect(graphics::Rect(cx - side / 2, cy - side / 2, side, side));
    } else {
      ctx.setStrokeColor(toColor(color));
      ctx.setLineWidth(std::max(1.5, side / 4));
      ctx.setLineCap(graphics::LineCap::Round);
      ctx.setLineJoin(graphics::LineJoin::Round);
      ctx.beginPath();
      ctx.moveToPoint({cx - side * 0.55, cy});
      ctx.addLineToPoint({cx - side * 0.15, cy + side * 0.4});
      ctx.addLineToPoint({cx + side * 0.55, cy - side * 0.45});
      ctx.strokePath();
    }
    ctx.restoreGState();
    return;
  }
  std::string shown;
  if (kind_ == FormControlKind::Select) {
    // The chosen option as the page names it (its value is what the form sends).
    if (chosen_ >= 0)
      shown = options_[static_cast<size_t>(chosen_)].label;
  } else if (kind_ == FormControlKind::Text && type_ == "password") {
    for (size_t i = 0; i < std::min<size_t>(value.size(), 64); ++i)
      shown += "\xE2\x80\xA2";  // a bullet per character typed
  } else {
    shown = value;
  }
  litehtml::web_color ink = color;
  // An empty value falls back to the placeholder in grey. Only ink changes, so a select's arrow
  // below keeps the element's own colour.
  if (shown.empty()) {
    shown = elementAttribute(*this, "placeholder");
    ink = litehtml::web_color(0x9b, 0x9b, 0xa0);
  }
  if (kind_ == FormControlKind::Select) {
    // The menu's arrow at the right end.
    const double size = 8, ax = box.x + box.width - size, ay = box.y + box.height / 2.0;
    ctx.saveGState();
    ctx.setFillColor(toColor(color));
    ctx.beginPath();
    ctx.moveToPoint({ax - size / 2, ay - size / 4});
    ctx.addLineToPoint({ax + size / 2, ay - size / 4});
    ctx.addLineToPoint({ax, ay + size / 3});
    ctx.closePath();
    ctx.fillPath();
    ctx.restoreGState();
    box.width = std::max(0, box.width - 14);
  }
  if (shown.empty())
    return;
  litehtml::font_metrics fm;
  const auto font = get_font(&fm);
  litehtml::position line = box;
  // Centres the line: a 30 high box and an 18 high font give an offset of 6. A font taller than
  // the box starts at the top edge instead of above it.
  line.y = box.y + std::max(0, (box.height - fm.height) / 2);
  line.height = fm.height;
  // Keeps a long value inside the box, which for a select has already been narrowed. The clip
  // stays in force until del_clip, so the two calls must remain paired.
  doc->container()->set_clip(box, litehtml::border_radiuses(), true, true);
  doc->container()->draw_text(hdc, shown.c_str(), font, ink, line);
  doc->container()->del_clip();
}

void TextAreaElement::parse_attributes() {
  // The text written inside is the value it starts with (a line break right after the tag
  // belongs to the markup); the element draws the value itself, so the text goes.
  std::string text;
  get_text(text);
  if (!text.empty() && text.front() == '\n')
    text.erase(0, 1);
  else if (text.rfind("\r\n", 0) == 0)
    text.erase(0, 2);
  value = std::move(text);
  // Has to follow get_text, which reads the children removed here; left in place, they would be
  // drawn as well as the value.
  clearRecursive();
  litehtml::html_tag::parse_attributes();
}

void TextAreaElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  litehtml::html_tag::draw(hdc, x, y, clip);
  auto doc = get_document();
  auto* target = reinterpret_cast<DrawTarget*>(hdc);
  if (!doc || !target || !target->ctx)
    return;
  // The font object comes from PageContainer; with another container the box is drawn without
  // text.
  const auto* container = dynamic_cast<PageContainer*>(doc->container());
  const graphics::Font* font = container ? container->fontFor(get_font()) : nullptr;
  if (!font)
    return;
  litehtml::position box = m_pos;
  box.x += x;
  box.y += y;
  graphics::TextAttributes attributes;
  attributes.font = *font;
  std::string shown = value;
  if (shown.empty()) {
    shown = elementAttribute(*this, "placeholder");
    attributes.foregroundColor = toColor(litehtml::web_color(0x6d, 0x6d, 0x72));
  } else {
    attributes.foregroundColor = toColor(get_color("color", true, doc->get_def_color()));
  }
  if (shown.empty())
    return;
  auto& ctx = *target->ctx;
  const graphics::Rect room(box.x, box.y, box.width, box.height);
  ctx.saveGState();
  // Text that needs more height than the box has is cut off at its edge.
  ctx.clipToRect(room);
  graphics::drawInRect(ctx, shown, room, attributes);
  ctx.restoreGState();
}

// Bounds colspan and rowspan before the base class stores them, so a huge span can't blow up the
// table's grid. "0" and "abc" both read as 0 and become 1, "3" stays 3, and larger numbers stop at
// the maximum. Other attributes pass through unchanged.
void TableCellElement::set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) {
  if (name && val) {
    std::string_view n(name);
    if (n == "colspan" || n == "rowspan") {
      const int most = n == "colspan" ? kMaximumColumnSpan : kMaximumRowSpan;
      const long asked = std::strtol(val, nullptr, 10);
      const int span = static_cast<int>(std::clamp<long>(asked, 1, most));
      litehtml::el_td::set_attr(name, std::to_string(span).c_str());
      return;
    }
  }
  litehtml::el_td::set_attr(name, val);
}

// Only the nearest enclosing table counts: the loop stops there even when it has no cellpadding,
// so a nested table doesn't take the outer one's. "250" becomes 100px and "-3" becomes 0px.
void TableCellElement::parse_attributes() {
  for (auto el = parent(); el; el = el->parent()) {
    const char* tag = el->get_tagName();
    if (!tag || std::string_view(tag) != "table")
      continue;
    if (const char* padding = el->get_attr("cellpadding")) {
      const long points = std::clamp<long>(std::strtol(padding, nullptr, 10), 0, 100);
      m_style.add_property("padding", (std::to_string(points) + "px").c_str(), nullptr, false,
                           this);
    }
    break;
  }
  litehtml::el_td::parse_attributes();
}

}  // namespace platform::web::detail
