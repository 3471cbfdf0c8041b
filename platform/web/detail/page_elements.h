#pragma once

// Internal to the web library: the page's own elements for what litehtml leaves to its host.

#include <litehtml/el_td.h>
#include <litehtml/litehtml.h>

#include <string>
#include <vector>

#include "platform/web/html_page.h"

namespace platform::web::detail {

// <input> and <select>: a box the style sheet sizes, in which the control draws its value (or
// placeholder, or check mark). Push buttons get their label as text inside, so they size to it.
class FormElement final : public litehtml::html_tag {
 public:
  explicit FormElement(const std::shared_ptr<litehtml::document>& doc, bool select);

  void parse_attributes() override;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

  FormControlKind kind() const { return kind_; }
  const std::string& type() const { return type_; }
  // The control's current state (the page keeps it).
  std::string value;
  bool checked = false;
  // The value the control starts with.
  std::string initialValue() const;

  // A <select>'s options: the text shown and the value sent, the chosen one's index (-1 for
  // none).
  struct Option {
    std::string label;
    std::string value;
  };
  const std::vector<Option>& options() const { return options_; }
  int chosenOption() const { return chosen_; }
  void chooseOption(int index);

 private:
  bool select_;
  FormControlKind kind_ = FormControlKind::Text;
  std::string type_;
  std::vector<Option> options_;
  int chosen_ = -1;
};

// <textarea>: a box the style sheet sizes (by its rows), in which the element draws its value,
// wrapped, or its placeholder. The text written inside it is the value it starts with.
class TextAreaElement final : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;

  void parse_attributes() override;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

  std::string value;
};

// Table cells whose spans stay within what a page can sensibly ask for: a span of millions
// would make the table grid as large.
class TableCellElement final : public litehtml::el_td {
 public:
  using el_td::el_td;
  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override;
  // The table's cellpadding, as old pages space their cells.
  void parse_attributes() override;
};

inline constexpr int kMaximumColumnSpan = 64;
inline constexpr int kMaximumRowSpan = 256;

// An attribute's value, "" when the element has none.
inline std::string elementAttribute(const litehtml::element& el, const char* name) {
  const char* v = el.get_attr(name);
  return v ? v : "";
}

// The kind of an <input> by its type attribute (lower case).
FormControlKind inputKind(const std::string& type);

}  // namespace platform::web::detail
