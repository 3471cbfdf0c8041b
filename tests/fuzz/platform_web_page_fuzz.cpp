// Arbitrary bytes as a web page: parsing, layout, drawing, hit testing, choices and form
// submissions never crash or hang, and what they report is finite and inside the page.
#include <cmath>
#include <string_view>

#include "platform/graphics/context.h"
#include "platform/web/html_page.h"
#include "tests/fuzz/fuzz_support.h"

// Takes the input through a page's whole life: parse, layout, queries, hit tests, changes to each
// form control, submission and finally drawing. The layout size bounds the hit tests, and drawing
// comes last so that it works on the page as the control changes left it.
int kvFuzz_platform_web_page(const std::uint8_t* data, std::size_t size) {
  static const platform::URL address = *platform::URL::parse("https://pages.example.org/a/b.html");
  const std::string_view html(reinterpret_cast<const char*>(data), data ? size : 0);
  platform::web::PageEnvironment environment;
  environment.viewportWidth = 320;
  environment.viewportHeight = 480;
  environment.truncationNotice = "cut";
  auto page = platform::web::HTMLPage::parse(html, address, environment);
  const auto size2d = page->layout(environment);
  kv::fuzz::check(std::isfinite(size2d.width) && std::isfinite(size2d.height) &&
                      size2d.width >= 320 && size2d.height >= 0,
                  "a page size that is no size");
  (void)page->title();
  (void)page->imageURLs();
  (void)page->missingStyleSheets();
  (void)page->text();
  // The cap at 2000 bounds the work on a very tall page: at most 55 rows of 8 points, 440 hit
  // tests.
  for (double y = 0; y < std::min(size2d.height, 2000.0); y += 37)
    for (double x = 0; x < 320; x += 41)
      (void)page->hitTest(platform::graphics::Point{x, y});
  for (const auto& control : page->formControls()) {
    kv::fuzz::check(std::isfinite(control.frame.minX()) && std::isfinite(control.frame.minY()),
                    "a control off the page");
    // With three options the choice must be 0 to 2, with none exactly -1. The cast to int matters,
    // as -1 compared with an unsigned size would become a huge number.
    kv::fuzz::check(
        control.chosenOption < static_cast<int>(control.options.size()) &&
            (control.options.empty() ? control.chosenOption == -1 : control.chosenOption >= 0),
        "a chosen option a select does not have");
    // Goes one step past both ends: three options are tried with -1 to 3.
    for (int option = -1; option <= static_cast<int>(control.options.size()); ++option)
      page->chooseOption(control.id, option);
    page->setControlValue(control.id, "fuzz value");
    page->toggleControl(control.id);
    if (auto s = page->submission(control.id))
      kv::fuzz::check(s->url.isValid(), "a submission without an address");
  }
  auto ctx =
      platform::graphics::Context::createImageContext(platform::graphics::Size{320, 480}, 1, true);
  page->draw(*ctx, platform::graphics::Rect(0, 0, 320, 480));
  return 0;
}
