#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {
class Context;
class Image;
}  // namespace platform::graphics

namespace platform::web {

// The most of a page's own text that is laid out; the rest is left off with a notice.
inline constexpr std::size_t kMaximumPageBytes = 1u << 20;
// Elements nested deeper than this are left off (with what follows them).
inline constexpr int kMaximumNestingDepth = 256;

enum class FormControlKind {
  Text,  // any one-line field the user types in (text, email, password, search, ...)
  Hidden,
  Submit,
  Button,  // a push button that submits nothing (type "button", "reset")
  Checkbox,
  Radio,
  Select,
  TextArea,
};

// A control of one of the page's forms, as laid out.
struct FormControl {
  int id = 0;  // stable while the page lives
  FormControlKind kind = FormControlKind::Text;
  std::string type;  // the type attribute in lower case ("email"), or the tag
  std::string name;
  std::string value;
  std::string placeholder;
  bool checked = false;
  bool secure = false;   // a password: shown as dots
  graphics::Rect frame;  // the content box in page points (after layout)
  // A select's options as shown, and the chosen one's index (-1 for none).
  std::vector<std::string> options;
  int chosenOption = -1;
};

// What lies under a point of the page.
struct PageHit {
  std::string link;            // href of the enclosing link, as written; "" for none
  std::optional<int> control;  // the form control (a <button> counts) under the point
};

// A form's submission as the page asks for it.
struct FormSubmission {
  std::string method;  // "GET" or "POST"
  URL url;             // the action, with the fields as its query for GET
  std::string body;    // the fields for POST, form-encoded
  std::string contentType;
};

// Where the page is shown: the size of its viewport in points and the reader's language.
struct PageEnvironment {
  double viewportWidth = 320;
  double viewportHeight = 480;
  std::string language = "en";
  // Shown at the end of a page whose text had to be cut.
  std::string truncationNotice;
};

// One parsed HTML page, laid out by width and drawn in page points (a CSS pixel is a point).
// Nothing on it runs: scripts are never executed. The page names what it needs from outside
// (style sheets, images) as absolute addresses; its loader fetches them and hands them back.
// draw() may run on another thread than the rest; every call is serialised inside.
class HTMLPage {
 public:
  // Parses the page read from `address`. Linked style sheets are taken from `styleSheets`
  // (absolute address -> CSS text); those not there are listed by missingStyleSheets().
  static std::shared_ptr<HTMLPage> parse(
      std::string_view html,
      const URL& address,
      const PageEnvironment& environment,
      const std::map<std::string, std::string>& styleSheets = {});
  // Text of another type shown as a page: plain text as it is, an image alone.
  static std::string plainTextAsHTML(std::string_view text);
  static std::string imageAsHTML(const URL& image);
  ~HTMLPage();
  HTMLPage(const HTMLPage&) = delete;
  HTMLPage& operator=(const HTMLPage&) = delete;

  // The text of <title>, white space collapsed.
  std::string title() const;
  // The address relative links are taken from (<base href> or the page's own).
  URL baseURL() const;
  // The page's own text was cut (too large, or nested too deeply) before it was laid out.
  bool wasTruncated() const;
  std::vector<URL> missingStyleSheets() const;
  // Every image the page and its styles show, in order of appearance, without repeats.
  std::vector<URL> imageURLs() const;

  // Lays the page out for the environment's viewport width; a new environment lays it out
  // again (a change of width). The size of the laid-out page.
  graphics::Size layout(const PageEnvironment& environment);
  graphics::Size contentSize() const;
  // An image has arrived (nullptr: it failed). True when the layout changed by it.
  bool setImage(const std::string& address, std::shared_ptr<const graphics::Image> image);
  // Draws the page's part within `rect` (page points) in a context whose user space is the
  // page's.
  void draw(graphics::Context& ctx, const graphics::Rect& rect) const;

  PageHit hitTest(graphics::Point point) const;
  // Where the element with the id (or the anchor with the name) lies; for "#name" links.
  std::optional<graphics::Rect> anchorFrame(const std::string& name) const;
  std::vector<FormControl> formControls() const;
  // The value of a text field or a text area.
  void setControlValue(int id, std::string value);
  // Chooses a select's option by its index.
  void chooseOption(int id, int index);
  // Checks a checkbox or a radio button (the other radios of its group clear).
  void toggleControl(int id);
  // The submission of the form holding the control, submitted by it when it is a submit
  // button; nullopt when the control is in no form or the form's action cannot be used.
  std::optional<FormSubmission> submission(int control) const;

  // All the page's text in reading order (blocks on lines of their own).
  std::string text() const;

  struct Impl;

 private:
  HTMLPage();
  std::unique_ptr<Impl> impl_;
};

// A link's or form's address resolved against the page's: surrounding white space and
// tabs or line breaks in it are dropped, spaces and non-ASCII characters percent-encoded.
std::optional<URL> resolveReference(std::string_view reference, const URL& base);
// name=value pairs joined as application/x-www-form-urlencoded.
std::string formURLEncoded(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace platform::web
