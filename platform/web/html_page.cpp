/*
 * Turns HTML text into a laid-out page that can be drawn, hit-tested, searched for anchors and
 * submitted as a form, with litehtml doing the parsing and layout. Parsing cuts oversized or too
 * deeply nested text, builds the document against a container, then walks the tree once to index
 * its form controls. The position in that index is the id callers pass back to edit, toggle or
 * submit a control. Frames, hit tests and drawing depend on positions set by layout, so layout has
 * to run first and again when the environment changes. A page's mutex guards the state that
 * changes after parsing.
 */
#include "platform/web/html_page.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/text.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/web/detail/page_container.h"
#include "platform/web/detail/page_elements.h"
#include "platform/web/detail/page_source.h"

namespace platform::web {

namespace {

// The style every page starts from, shared by all pages (read only once made).
litehtml::context& sharedPageContext() {
  // A function-local static is initialised once even when several threads parse their first page
  // together. The context is never deleted, so it outlives pages that are still alive at program
  // exit.
  static litehtml::context* context = [] {
    auto* c = new litehtml::context();
    c->load_master_stylesheet(detail::userAgentStyleSheet());
    return c;
  }();
  return *context;
}

// Escaping the double quote as well lets the result stand inside a double-quoted attribute, which
// imageAsHTML relies on. Single quotes pass through, so it must not be put in a single-quoted one.
std::string escapedHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string tagOf(const litehtml::element& el) {
  const char* tag = el.get_tagName();
  return tag ? tag : "";
}

// The elements below `root` in document order, without recursion (pages may nest deeply).
template <typename Visit>
void forEachElement(const litehtml::element::ptr& root, Visit&& visit) {
  // The visitor returns false to skip an element's descendants; the walk still goes on with the
  // rest of the stack.
  if (!root)
    return;
  std::vector<litehtml::element::ptr> stack{root};
  while (!stack.empty()) {
    auto el = std::move(stack.back());
    stack.pop_back();
    if (!visit(el))
      continue;
    // Children are pushed last to first, so the first child is popped next and document order
    // holds: for a, b, c the stack receives c, b, a.
    for (size_t i = el->get_children_count(); i-- > 0;)
      if (auto child = el->get_child(static_cast<int>(i)))
        stack.push_back(std::move(child));
  }
}

// An element counts as its own ancestor here, since the test starts at `el` itself.
bool isAncestor(const litehtml::element::ptr& ancestor, litehtml::element::ptr el) {
  for (; el; el = el->parent())
    if (el == ancestor)
      return true;
  return false;
}

graphics::Rect frameOf(const litehtml::element::ptr& el) {
  const litehtml::position p = el->get_placement();
  return graphics::Rect(p.x, p.y, p.width, p.height);
}

// Form encoding wants CRLF for each line break. A CR directly before an LF is dropped because the
// LF then writes the pair, so "a\nb\r\nc" becomes "a\r\nb\r\nc" with nothing doubled.
std::string normalizedLineBreaks(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
      continue;
    if (s[i] == '\n' || s[i] == '\r')
      out += "\r\n";
    else
      out += s[i];
  }
  return out;
}

std::string formEncoded(std::string_view s) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char ch : normalizedLineBreaks(s)) {
    // The unsigned cast keeps bytes of 0x80 and above non-negative, which both isalnum and the
    // kHex index need. As an example, "a b&c" encodes to "a+b%26c".
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// The address without its query and fragment.
std::string withoutQuery(const URL& url) {
  // With neither mark present, find_first_of gives npos and substr returns the whole address.
  // "/a?b=1#c" gives "/a".
  const std::string& text = url.absoluteString();
  return text.substr(0, text.find_first_of("?#"));
}

}  // namespace

struct HTMLPage::Impl {
  // Recursive, so a thread already holding it can lock it again; mutable, so const queries can
  // lock it.
  mutable std::recursive_mutex mutex;
  std::unique_ptr<detail::PageContainer> container;
  // Declared after the container because the document keeps a plain pointer to it and must be
  // destroyed first.
  litehtml::document::ptr document;
  graphics::Size size;
  bool truncated = false;
  struct Control {
    litehtml::element::ptr element;
    // Both typed pointers are views of the object `element` owns and stay valid as long as this
    // entry does. At most one is set; a <button> has neither.
    detail::FormElement* input = nullptr;  // <input> and <select>
    detail::TextAreaElement* area = nullptr;
    FormControlKind kind = FormControlKind::Text;
    std::string type;
  };
  // Ids are indexes into this vector, so entries must not be reordered or erased after collection.
  std::vector<Control> controls;
  // Finds the id from a hit element. The raw keys cannot dangle while `controls` holds the same
  // elements.
  std::unordered_map<const litehtml::element*, int> controlIds;

  void collectControls() {
    forEachElement(document->root(), [&](const litehtml::element::ptr& el) {
      const std::string tag = tagOf(*el);
      Control c;
      c.element = el;
      if (tag == "input" || tag == "select") {
        c.input = static_cast<detail::FormElement*>(el.get());
        c.kind = c.input->kind();
        c.type = c.input->type();
      } else if (tag == "textarea") {
        c.area = dynamic_cast<detail::TextAreaElement*>(el.get());
        c.kind = FormControlKind::TextArea;
        c.type = tag;
      } else if (tag == "button") {
        // A <button> without a type submits its form, so an empty attribute is treated and
        // reported as "submit".
        std::string type = text::asciiLowercased(detail::elementAttribute(*el, "type"));
        c.kind =
            type.empty() || type == "submit" ? FormControlKind::Submit : FormControlKind::Button;
        c.type = type.empty() ? "submit" : type;
      } else {
        return true;
      }
      controlIds[el.get()] = static_cast<int>(controls.size());
      controls.push_back(std::move(c));
      // The contents of a <select> or <textarea> belong to the control itself, so the walk does
      // not look for further controls inside them.
      return tag != "select" && tag != "textarea";
    });
  }

  // Inputs and text areas hold live state that may differ from the markup; a <button> has none, so
  // its value attribute is read, "" if absent.
  std::string controlValue(const Control& c) const {
    if (c.input)
      return c.input->value;
    if (c.area)
      return c.area->value;
    return detail::elementAttribute(*c.element, "value");
  }

  // Returns nullptr for a negative or too large id, which lets callers pass ids through unchecked.
  const Control* control(int id) const {
    return id >= 0 && id < static_cast<int>(controls.size()) ? &controls[id] : nullptr;
  }
};

HTMLPage::HTMLPage() : impl_(std::make_unique<Impl>()) {}
// The elements and the document go while the container still exists, because litehtml releases its
// fonts through the container as the document is destroyed.
HTMLPage::~HTMLPage() {
  std::lock_guard lock(impl_->mutex);
  impl_->controls.clear();
  impl_->document.reset();
}

std::shared_ptr<HTMLPage> HTMLPage::parse(std::string_view html,
                                          const URL& address,
                                          const PageEnvironment& environment,
                                          const std::map<std::string, std::string>& styleSheets) {
  std::shared_ptr<HTMLPage> page(new HTMLPage());
  Impl& d = *page->impl_;
  // Cutting at a UTF-8 boundary keeps the byte limit from leaving half a character at the end.
  const size_t limit = detail::utf8Prefix(html, kMaximumPageBytes);
  std::string_view kept = html.substr(0, limit);
  if (limit < html.size()) {
    // Cut before the last tag that began, not inside it.
    if (auto lt = kept.rfind('<'); lt != std::string_view::npos && lt > 0)
      kept = kept.substr(0, lt);
  }
  // Runs on the text already limited in size, so either cut alone can set `truncated`. The notice
  // is added afterwards and therefore survives both.
  const size_t cut = detail::nestingCut(kept, kMaximumNestingDepth);
  d.truncated = limit < html.size() || cut < kept.size();
  std::string source(kept.substr(0, cut));
  if (d.truncated && !environment.truncationNotice.empty())
    source +=
        "<p style=\"clear: both; margin: 12px 8px; padding: 8px; color: #6d6d72; "
        "border-top: 1px solid #c8c7cc\">" +
        escapedHTML(environment.truncationNotice) + "</p>";
  d.container = std::make_unique<detail::PageContainer>(address, environment, styleSheets);
  // A failed parse leaves an empty document instead of none, so the other methods can use
  // `document` without a null check.
  try {
    d.document =
        litehtml::document::createFromUTF8(source.c_str(), d.container.get(), &sharedPageContext());
  } catch (...) {
    d.document.reset();
  }
  if (!d.document)
    d.document = litehtml::document::createFromUTF8("", d.container.get(), &sharedPageContext());
  d.collectControls();
  return page;
}

std::string HTMLPage::plainTextAsHTML(std::string_view text) {
  return "<html><body><pre style=\"white-space: pre-wrap\">" + escapedHTML(text) +
         "</pre></body></html>";
}

// The address is escaped because it lands inside a double-quoted attribute, where a raw quote
// would end it early.
std::string HTMLPage::imageAsHTML(const URL& image) {
  return "<html><body style=\"margin: 0\"><img style=\"max-width: 100%\" src=\"" +
         escapedHTML(image.absoluteString()) + "\"></body></html>";
}

std::string HTMLPage::title() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->container->title();
}

URL HTMLPage::baseURL() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->container->baseURL();
}

// Needs no lock: the flag is written only during parse, before the caller receives the page.
bool HTMLPage::wasTruncated() const {
  return impl_->truncated;
}

std::vector<URL> HTMLPage::missingStyleSheets() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->container->missingStyleSheets();
}

std::vector<URL> HTMLPage::imageURLs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->container->imageURLs();
}

graphics::Size HTMLPage::layout(const PageEnvironment& environment) {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  d.container->setEnvironment(environment);
  // Rounds to whole pixels and never goes below 1: 320.4 gives 320, and 0 gives 1.
  const int width = std::max(1, static_cast<int>(std::lround(environment.viewportWidth)));
  try {
    // Media queries are re-evaluated before rendering, and after the container has the new
    // environment, so the rules that apply match this layout.
    d.document->media_changed();
    d.document->render(width);
    // Content wider than the viewport widens the reported size, which lets the caller scroll
    // sideways. If layout throws, the height is reported as 0.
    d.size = graphics::Size{static_cast<double>(std::max(width, d.document->width())),
                            static_cast<double>(std::max(0, d.document->height()))};
  } catch (...) {
    d.size = graphics::Size{static_cast<double>(width), 0};
  }
  return d.size;
}

// The size from the latest layout call; loading an image or changing a control does not update it.
graphics::Size HTMLPage::contentSize() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->size;
}

// Only records the outcome. Positions stay as they were until layout runs again.
bool HTMLPage::setImage(const std::string& address, std::shared_ptr<const graphics::Image> image) {
  std::lock_guard lock(impl_->mutex);
  return impl_->container->setImage(address, std::move(image));
}

void HTMLPage::draw(graphics::Context& ctx, const graphics::Rect& rect) const {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  detail::DrawTarget target;
  target.ctx = &ctx;
  d.container->setDrawing(&target);
  // The extra pixel makes up for flooring the origin: x 10.6 with width 20 becomes 10 with width
  // 21, reaching 31 and so covering the true edge at 30.6.
  const litehtml::position clip(static_cast<int>(std::floor(rect.minX())),
                                static_cast<int>(std::floor(rect.minY())),
                                static_cast<int>(std::ceil(rect.width())) + 1,
                                static_cast<int>(std::ceil(rect.height())) + 1);
  ctx.saveGState();
  try {
    d.document->draw(reinterpret_cast<litehtml::uint_ptr>(&target), 0, 0, &clip);
  } catch (...) {
  }
  // If drawing throws midway, clips can still be pushed. They come off before the graphics state
  // is restored, and while the container still points at `target`.
  while (target.clips > 0)
    d.container->del_clip();
  ctx.restoreGState();
  // `target` is a local, so the container must let go of it before this returns.
  d.container->setDrawing(nullptr);
}

PageHit HTMLPage::hitTest(graphics::Point point) const {
  std::lock_guard lock(impl_->mutex);
  const Impl& d = *impl_;
  PageHit hit;
  auto root = d.document->root();
  if (!root)
    return hit;
  const int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
  // Climbs from the deepest element under the point, so the nearest control or link wins: a button
  // inside a link reports the button.
  for (auto el = root->get_element_by_point(x, y, x, y); el; el = el->parent()) {
    if (auto it = d.controlIds.find(el.get()); it != d.controlIds.end() && !hit.control) {
      hit.control = it->second;
      break;
    }
    if (tagOf(*el) == "a" && el->get_attr("href")) {
      hit.link = detail::elementAttribute(*el, "href");
      break;
    }
  }
  return hit;
}

// The first match in document order wins, either an id on any element or a name on an <a>. An
// empty name matches nothing, as otherwise every element without an id would.
std::optional<graphics::Rect> HTMLPage::anchorFrame(const std::string& name) const {
  std::lock_guard lock(impl_->mutex);
  if (name.empty())
    return std::nullopt;
  std::optional<graphics::Rect> found;
  forEachElement(impl_->document->root(), [&](const litehtml::element::ptr& el) {
    if (found)
      return false;
    if (detail::elementAttribute(*el, "id") == name ||
        (tagOf(*el) == "a" && detail::elementAttribute(*el, "name") == name))
      found = frameOf(el);
    return !found;
  });
  return found;
}

std::vector<FormControl> HTMLPage::formControls() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<FormControl> out;
  for (size_t i = 0; i < impl_->controls.size(); ++i) {
    const auto& c = impl_->controls[i];
    FormControl f;
    f.id = static_cast<int>(i);
    f.kind = c.kind;
    f.type = c.type;
    f.name = detail::elementAttribute(*c.element, "name");
    f.value = impl_->controlValue(c);
    f.placeholder = detail::elementAttribute(*c.element, "placeholder");
    f.checked = c.input && c.input->checked;
    f.secure = c.type == "password";
    f.frame = frameOf(c.element);
    if (c.input && c.kind == FormControlKind::Select) {
      for (const auto& option : c.input->options())
        f.options.push_back(option.label);
      f.chosenOption = c.input->chosenOption();
    }
    out.push_back(std::move(f));
  }
  return out;
}

// Unknown ids are ignored, and so are selects, whose choice goes through chooseOption.
void HTMLPage::setControlValue(int id, std::string value) {
  std::lock_guard lock(impl_->mutex);
  const auto* c = impl_->control(id);
  if (c && c->area)
    c->area->value = std::move(value);
  else if (c && c->input && c->kind != FormControlKind::Select)
    c->input->value = std::move(value);
}

void HTMLPage::chooseOption(int id, int index) {
  std::lock_guard lock(impl_->mutex);
  if (const auto* c = impl_->control(id); c && c->input && c->kind == FormControlKind::Select)
    c->input->chooseOption(index);
}

void HTMLPage::toggleControl(int id) {
  std::lock_guard lock(impl_->mutex);
  const auto* c = impl_->control(id);
  if (!c || !c->input)
    return;
  if (c->kind == FormControlKind::Checkbox) {
    c->input->checked = !c->input->checked;
    return;
  }
  if (c->kind != FormControlKind::Radio)
    return;
  const std::string name = detail::elementAttribute(*c->element, "name");
  // Clearing the group also clears the clicked radio, so it is checked last. A radio without a
  // name clears no other.
  for (auto& other : impl_->controls)
    if (other.kind == FormControlKind::Radio && other.input && !name.empty() &&
        detail::elementAttribute(*other.element, "name") == name)
      other.input->checked = false;
  c->input->checked = true;
}

// Gives nothing when the id is unknown, the control is outside a form, or the target address
// cannot be parsed.
std::optional<FormSubmission> HTMLPage::submission(int id) const {
  std::lock_guard lock(impl_->mutex);
  const Impl& d = *impl_;
  const auto* submitter = d.control(id);
  if (!submitter)
    return std::nullopt;
  litehtml::element::ptr form = submitter->element->parent();
  while (form && tagOf(*form) != "form")
    form = form->parent();
  if (!form)
    return std::nullopt;
  // A form can also be submitted from another control, such as a text field; then no submit button
  // contributes its name and value.
  const bool bySubmitter = submitter->kind == FormControlKind::Submit;
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& c : d.controls) {
    // The mere presence of `disabled` excludes a control, whatever its value.
    if (!isAncestor(form, c.element) || c.element->get_attr("disabled"))
      continue;
    const std::string name = detail::elementAttribute(*c.element, "name");
    if (name.empty())
      continue;
    switch (c.kind) {
      case FormControlKind::Checkbox:
      case FormControlKind::Radio:
        if (c.input && c.input->checked)
          fields.emplace_back(name, d.controlValue(c));
        break;
      case FormControlKind::Submit:
        if (bySubmitter && &c == submitter)
          fields.emplace_back(name, d.controlValue(c));
        break;
      case FormControlKind::Button:
        break;
      default:
        fields.emplace_back(name, d.controlValue(c));
    }
  }
  std::string method = detail::elementAttribute(*form, "method");
  std::string action = detail::elementAttribute(*form, "action");
  // A submit button's own formmethod and formaction take precedence over the form's attributes.
  if (bySubmitter) {
    if (const char* m = submitter->element->get_attr("formmethod"))
      method = m;
    if (const char* a = submitter->element->get_attr("formaction"))
      action = a;
  }
  FormSubmission s;
  s.method = text::asciiLowercased(method) == "post" ? "POST" : "GET";
  const URL base = d.container->baseURL();
  // An empty action goes to the page's own address, not to the base URL, which may differ; other
  // actions resolve against the base.
  std::optional<URL> target =
      action.empty() ? std::optional<URL>(d.container->address()) : resolveReference(action, base);
  if (!target)
    return std::nullopt;
  const std::string encoded = formURLEncoded(fields);
  // The fields replace any query in the action: "/find?old=1" with q set to "a b" gives
  // "/find?q=a+b". A POST keeps the action's query and carries the fields in the body.
  if (s.method == "GET") {
    auto url = URL::parse(withoutQuery(*target) + "?" + encoded);
    if (!url)
      return std::nullopt;
    s.url = *url;
  } else {
    s.url = *target;
    s.body = encoded;
    s.contentType = "application/x-www-form-urlencoded";
  }
  return s;
}

std::string HTMLPage::text() const {
  std::lock_guard lock(impl_->mutex);
  std::string out;
  forEachElement(impl_->document->root(), [&](const litehtml::element::ptr& el) {
    const auto display = el->get_display();
    if (display == litehtml::display_none)
      return false;
    // Only leaves add text, because a parent's get_text gathers that of its children and would
    // repeat it.
    if (el->get_children_count() == 0) {
      std::string piece;
      el->get_text(piece);
      for (char c : piece) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        // Runs of white space collapse to one space across element borders too, since the check
        // looks at what `out` already ends with.
        if (space && (out.empty() || out.back() == ' ' || out.back() == '\n'))
          continue;
        out += space ? ' ' : c;
      }
    }
    // The visit comes before the children, so a block with children breaks the line ahead of its
    // text: paragraphs "One" and "Two" give "One\nTwo". The check on the last character keeps
    // nested blocks from adding empty lines.
    if (display == litehtml::display_block || display == litehtml::display_list_item ||
        display == litehtml::display_table_row) {
      while (!out.empty() && out.back() == ' ')
        out.pop_back();
      if (!out.empty() && out.back() != '\n')
        out += '\n';
    }
    return true;
  });
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n'))
    out.pop_back();
  return out;
}

// Tidies an address as written in markup before parsing: " /a b.png\n" becomes "/a%20b.png". A
// percent sign passes unchanged, so existing escapes are not encoded twice.
std::optional<URL> resolveReference(std::string_view reference, const URL& base) {
  static const char* const kHex = "0123456789ABCDEF";
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  };
  while (!reference.empty() && isSpace(reference.front()))
    reference.remove_prefix(1);
  while (!reference.empty() && isSpace(reference.back()))
    reference.remove_suffix(1);
  std::string cleaned;
  for (char ch : reference) {
    const auto c = static_cast<unsigned char>(ch);
    // Tabs and line breaks inside the reference are dropped, which must come before the next test,
    // as that would encode them.
    if (c == '\t' || c == '\n' || c == '\r')
      continue;
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' ||
        c == '}' || c == '|' || c == '\\' || c == '^') {
      cleaned += '%';
      cleaned += kHex[c >> 4];
      cleaned += kHex[c & 0xF];
    } else {
      cleaned += static_cast<char>(c);
    }
  }
  // Without a valid base the reference has to parse as an address by itself.
  if (base.isValid())
    return URL::parse(cleaned, base);
  return URL::parse(cleaned);
}

// Order and repeated names are kept, so two fields named a give "a=1&a=2". Even an empty pair
// writes "=", so `out` being empty marks the first field reliably.
std::string formURLEncoded(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty())
      out += '&';
    out += formEncoded(name) + "=" + formEncoded(value);
  }
  return out;
}

}  // namespace platform::web
