/*
 * Measures a web page in two states: its first frame from raw HTML, and later frames while it
 * scrolls. Both use the same generated page and pictures, tied together by the picture address.
 * The first benchmark drives the page object directly and repeats everything from parsing on; the
 * second loads the page into a web view, draws the range ahead of time and then times the renderer
 * alone with the offset change.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/render.h"
#include "platform/ui/settling.h"
#include "platform/web/html_page.h"
#include "platform/web/web_resources.h"
#include "platform/webview/web_view.h"

namespace platform::ui {
namespace {

constexpr int kPictures = 10;

// The page's img tags and the code that supplies the pictures both call this, because a picture is
// matched to its tag by this exact string.
std::string pictureAddress(int i) {
  return "https://pages.example.org/img/" + std::to_string(i) + ".png";
}

// A help page of about 50 KB: headings, paragraphs, lists, tables and ten pictures.
std::string fiftyKilobytePage() {
  std::string html =
      "<!DOCTYPE html><html><head><title>Help</title><style>"
      "body{font-family:'Helvetica Neue';margin:0 16px}h2{color:#0a6ec8}"
      "table{border-collapse:collapse;width:100%}td,th{border:1px solid #ccd;padding:4px}"
      ".box{background:#f4f6fa;border-radius:8px;padding:8px}</style></head><body>";
  int section = 0;
  // The size is checked before a section is added, so the page ends a little over 50 KB and always
  // with a complete section.
  while (html.size() < 50 * 1024) {
    html += "<h2>Topic " + std::to_string(section) + "</h2><div class=box><p>";
    for (int w = 0; w < 60; ++w)
      html += (w % 7 == 0 ? "<b>pace</b> " : "distance ") + std::string(w % 5 == 0 ? "über " : "");
    html += "</p></div><ul><li>Running<li>Cycling<li><a href=/x>More</a></ul>";
    // The first ten sections get one picture each, numbered like the section; later ones have
    // none.
    if (section < kPictures)
      html += "<img src=\"" + pictureAddress(section) + "\" width=160 height=120>";
    html +=
        "<table><tr><th>Sport<th>km</tr><tr><td>Laufen<td>5,2</tr><tr><td>Rad<td>42</tr>"
        "</table>";
    ++section;
  }
  return html + "</body></html>";
}

// Draws a white disc on a coloured ground, with the hue moved by a tenth for each picture. The 160
// by 120 size equals the one in the img tags.
Data picturePng(int i) {
  auto ctx = graphics::Context::createImageContext(graphics::Size{160, 120}, 1, true);
  ctx->setFillColor(graphics::Color::hsba(i / 10.0, 0.6, 0.9));
  ctx->fillRect(graphics::Rect(0, 0, 160, 120));
  ctx->setFillColor(graphics::Color::whiteColor());
  ctx->fillEllipseInRect(graphics::Rect(40, 20, 80, 80));
  return *graphics::encodePng(ctx->takeImage()->bitmap());
}

// What the first frame of the page costs: parsing, its ten pictures decoded, the layout at the
// phone's width, and the screen drawn at scale 2.
void BM_WebPageFirstFrame(benchmark::State& state) {
  const std::string html = fiftyKilobytePage();
  std::vector<Data> pictures;
  for (int i = 0; i < kPictures; ++i)
    pictures.push_back(picturePng(i));
  const URL address = *URL::parse("https://pages.example.org/help/");
  web::PageEnvironment environment;
  environment.viewportWidth = 375;
  environment.viewportHeight = 667;
  for (auto _ : state) {
    auto page = web::HTMLPage::parse(html, address, environment);
    // The decoding is inside the loop and therefore part of the measured time; the PNG encoding
    // was done before it.
    for (int i = 0; i < kPictures; ++i)
      page->setImage(pictureAddress(i), web::decodeWebImage(pictures[i]));
    page->layout(environment);
    auto ctx = graphics::Context::createImageContext(graphics::Size{375, 667}, 2, true);
    page->draw(*ctx, graphics::Rect(0, 0, 375, 667));
    // Reading a pixel of the result keeps the drawing from being optimised away.
    benchmark::DoNotOptimize(ctx->bitmap().pixel(10, 10));
  }
  state.counters["bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_WebPageFirstFrame)->Unit(benchmark::kMillisecond);

// A frame while the page scrolls: its tiles are drawn already, the frame composes them.
void BM_WebPageScrollFrame(benchmark::State& state) {
  // The pictures are stored under the page's addresses before the load begins.
  for (int i = 0; i < kPictures; ++i)
    web::web_image_cache::storeImage(pictureAddress(i), web::decodeWebImage(picturePng(i)));
  auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
  auto web = std::make_shared<WebView>(Rect(0, 0, 375, 667));
  root->addSubview(web);
  web->loadHTMLString(fiftyKilobytePage(), URL::parse("https://pages.example.org/help/"));
  // Loading finishes through the main loop, so the loop has to run here; the wait gives up after
  // 30 seconds.
  RunLoop::main().runUntil([&] { return !web->isLoading(); }, 30);
  Renderer renderer(Size{375, 667}, 2);
  auto scroll = web->scrollView();
  // Every tile of the range the frames scroll through is drawn first.
  for (double y = 0; y <= 600; y += 200) {
    scroll->setContentOffset(Point{0, y});
    renderer.render(*root->layer());
    // Drawing started by a render may still be pending when it returns, so each of the stops 0,
    // 200, 400 and 600 is waited for. Otherwise that work would fall into the timed frames.
    waitForPendingDrawing(30);
  }
  double y = 0, step = 8;
  for (auto _ : state) {
    // The offset swings between the ends of the prepared range: 75 steps of 8 reach 600 exactly,
    // the sign flips, and 75 steps back reach 0.
    y += step;
    if (y >= 600 || y <= 0)
      step = -step;
    scroll->setContentOffset(Point{0, y});
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_WebPageScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::ui
