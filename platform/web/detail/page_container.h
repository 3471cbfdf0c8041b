#pragma once

// Internal to the web library: litehtml's view of the platform (fonts, drawing, resources).

#include <litehtml/litehtml.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/web/html_page.h"

namespace platform::graphics {
class Context;
class Image;
}  // namespace platform::graphics

namespace platform::web::detail {

// What litehtml's drawing handle points at while a part of the page is drawn.
struct DrawTarget {
  graphics::Context* ctx = nullptr;
  int clips = 0;  // clips pushed by set_clip and not yet taken off
};

graphics::Color toColor(const litehtml::web_color& c);

// Fonts are the app's (Pango through the graphics library); text widths are kept per font.
// Images come from the page's loader by absolute address; style sheets likewise.
class PageContainer final : public litehtml::document_container {
 public:
  PageContainer(URL address,
                PageEnvironment environment,
                const std::map<std::string, std::string>& styleSheets);

  void setEnvironment(const PageEnvironment& environment) { environment_ = environment; }
  const PageEnvironment& environment() const { return environment_; }
  const URL& address() const { return address_; }
  const URL& baseURL() const { return base_; }
  const std::string& title() const { return title_; }
  const std::vector<URL>& missingStyleSheets() const { return missingSheets_; }
  const std::vector<URL>& imageURLs() const { return images_; }
  // False when the image was known already with the same outcome.
  bool setImage(const std::string& address, std::shared_ptr<const graphics::Image> image);
  // A decoded image by its address as written in the page, resolved against `base`.
  std::shared_ptr<const graphics::Image> imageFor(const litehtml::tchar_t* src,
                                                  const litehtml::tchar_t* base) const;
  const graphics::Font* fontFor(litehtml::uint_ptr handle) const;
  // The drawing under way: litehtml's clip calls do not pass the handle.
  void setDrawing(DrawTarget* target) { drawing_ = target; }

  // document_container
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName,
                                 int size,
                                 int weight,
                                 litehtml::font_style italic,
                                 unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc,
                 const litehtml::tchar_t* text,
                 litehtml::uint_ptr hFont,
                 litehtml::web_color color,
                 const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src,
                  const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src,
                      const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc,
                    const litehtml::borders& borders,
                    const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc,
            const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text,
                  const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos,
                const litehtml::border_radiuses& bdr_radius,
                bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t* tag_name,
      const litehtml::string_map& attributes,
      const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct PageFont {
    graphics::Font font;
    unsigned decoration = 0;
    std::unordered_map<std::string, int> widths;
  };
  std::optional<URL> resolve(const litehtml::tchar_t* src, const litehtml::tchar_t* base) const;

  URL address_;
  URL base_;
  PageEnvironment environment_;
  std::string title_;
  std::map<std::string, std::string> sheets_;
  std::vector<URL> missingSheets_;
  std::vector<URL> images_;
  std::set<std::string> imageSet_;
  // Decoded images by absolute address; nullptr for one that failed.
  std::map<std::string, std::shared_ptr<const graphics::Image>> decoded_;
  std::vector<std::unique_ptr<PageFont>> fonts_;
  std::string defaultFontName_ = "Helvetica Neue";
  DrawTarget* drawing_ = nullptr;
};

// The style every page starts from (what a browser gives elements by themselves).
const char* userAgentStyleSheet();

}  // namespace platform::web::detail
