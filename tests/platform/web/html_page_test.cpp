// Pages parsed, laid out and drawn: what they show, where links and form controls lie, what a
// form submits, and what malformed or hostile text leaves of them.
#include "platform/web/html_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"

namespace platform::web {
namespace {

using graphics::Point;

URL pageAddress() {
  return *URL::parse("https://help.example.org/guide/start.html");
}

PageEnvironment phone() {
  PageEnvironment e;
  e.viewportWidth = 320;
  e.viewportHeight = 480;
  e.truncationNotice = "Cut here.";
  return e;
}

std::shared_ptr<HTMLPage> laidOut(const std::string& html,
                                  const std::map<std::string, std::string>& sheets = {}) {
  auto page = HTMLPage::parse(html, pageAddress(), phone(), sheets);
  page->layout(phone());
  return page;
}

graphics::Bitmap drawn(const HTMLPage& page, double scale = 1) {
  const auto size = page.contentSize();
  auto ctx = graphics::Context::createImageContext(
      graphics::Size{size.width, std::max(1.0, std::min(size.height, 480.0))}, scale, true);
  ctx->setFillColor(graphics::Color::whiteColor());
  ctx->fillRect(graphics::Rect(0, 0, size.width, 480));
  page.draw(*ctx, graphics::Rect(0, 0, size.width, 480));
  return ctx->takeImage()->bitmap();
}

class HTMLPageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kv::test::useBundledFonts()); }
};

TEST_F(HTMLPageTest, TitleTextAndSize) {
  auto page = laidOut(
      "<html><head><title>\n Terms &amp;\n Conditions </title>"
      "<style>p { margin: 0 } .big { font-size: 40px }</style></head>"
      "<body><h1>Über uns</h1><p>First line</p><p class=big>Second</p>"
      "<script>document.write('never')</script></body></html>");
  EXPECT_EQ(page->title(), "Terms & Conditions");
  EXPECT_EQ(page->text(), "Über uns\nFirst line\nSecond");
  EXPECT_FALSE(page->wasTruncated());
  EXPECT_EQ(page->contentSize().width, 320);
  // The heading (32 points), a line and a 40 point line fill more than 90 points.
  EXPECT_GT(page->contentSize().height, 90);
  EXPECT_LT(page->contentSize().height, 200);
}

TEST_F(HTMLPageTest, LinksAndAnchorsByPoint) {
  auto page = laidOut(
      "<body style='margin:0'><p style='margin:0;height:40px'>"
      "<a href=' faq.html '>FAQ</a></p>"
      "<p style='margin:0;height:40px'><a href='#end'><span>Down</span></a> plain</p>"
      "<div style='height:900px'></div><h2 id=end>End</h2></body>");
  EXPECT_EQ(page->hitTest(Point{5, 10}).link, " faq.html ");
  EXPECT_EQ(page->hitTest(Point{5, 50}).link, "#end");
  EXPECT_EQ(page->hitTest(Point{200, 50}).link, "");
  EXPECT_EQ(page->hitTest(Point{5, 500}).link, "");
  auto end = page->anchorFrame("end");
  ASSERT_TRUE(end);
  EXPECT_GE(end->minY(), 980);
  EXPECT_FALSE(page->anchorFrame("nowhere"));
  EXPECT_EQ(resolveReference(" faq.html ", page->baseURL())->absoluteString(),
            "https://help.example.org/guide/faq.html");
  EXPECT_EQ(resolveReference("a b/ü.html", page->baseURL())->absoluteString(),
            "https://help.example.org/guide/a%20b/%C3%BC.html");
}

TEST_F(HTMLPageTest, StyleSheetsAndImagesAreNamedAbsolute) {
  const std::string html =
      "<html><head><base href='/assets/'><link rel=stylesheet href='site.css'></head>"
      "<body><img src='a.png'><img src='a.png'><img src='https://cdn.example.org/b.jpg'>"
      "<div style='background-image: url(bg.png)'>x</div></body></html>";
  auto page = laidOut(html);
  ASSERT_EQ(page->missingStyleSheets().size(), 1u);
  EXPECT_EQ(page->missingStyleSheets()[0].absoluteString(),
            "https://help.example.org/assets/site.css");
  std::vector<std::string> images;
  for (const auto& u : page->imageURLs())
    images.push_back(u.absoluteString());
  EXPECT_EQ(images, (std::vector<std::string>{"https://help.example.org/assets/a.png",
                                              "https://cdn.example.org/b.jpg",
                                              "https://help.example.org/assets/bg.png"}));

  // Given the sheet, the page takes it and asks no more.
  auto styled = laidOut(html, {{"https://help.example.org/assets/site.css", "body{margin:0}"}});
  EXPECT_TRUE(styled->missingStyleSheets().empty());

  // An image's size reaches the layout once it arrives.
  auto red = graphics::Context::createImageContext(graphics::Size{30, 200}, 1, true);
  red->setFillColor(graphics::Color::redColor());
  red->fillRect(graphics::Rect(0, 0, 30, 200));
  const double before = styled->contentSize().height;
  EXPECT_TRUE(styled->setImage("https://help.example.org/assets/a.png", red->makeImage()));
  EXPECT_TRUE(styled->setImage("https://help.example.org/assets/a.png", nullptr));
  EXPECT_TRUE(styled->setImage("https://help.example.org/assets/a.png", red->makeImage()));
  styled->layout(phone());
  EXPECT_GE(styled->contentSize().height, before + 150);
}

// What a user's form sends: fields in order, the submitter only when it was pressed,
// checked boxes only, and the method and action the form names.
TEST_F(HTMLPageTest, FormsSubmitTheirFields) {
  auto page = laidOut(
      "<form action='/search' method=get>"
      "<input name=q value='old'><input type=hidden name=lang value=de>"
      "<input type=checkbox name=all><input type=radio name=r value=1 checked>"
      "<input type=radio name=r value=2><select name=s><option>One<option selected value=2>Two"
      "</select><input name=off disabled value=x><input type=submit name=go value=Go></form>"
      "<form action='https://post.example.org/send?x=1#f' method=POST>"
      "<textarea name=msg>Hi &amp; bye</textarea><button name=b value=v>Send</button></form>"
      "<input name=lonely>");
  auto controls = page->formControls();
  ASSERT_EQ(controls.size(), 11u);
  EXPECT_EQ(controls[0].kind, FormControlKind::Text);
  EXPECT_EQ(controls[0].value, "old");
  EXPECT_EQ(controls[5].kind, FormControlKind::Select);
  EXPECT_EQ(controls[5].value, "2");
  EXPECT_EQ(controls[7].kind, FormControlKind::Submit);
  EXPECT_GT(controls[0].frame.width(), 100);

  page->setControlValue(0, "new & more");
  page->toggleControl(2);  // the checkbox
  page->toggleControl(4);  // the second radio clears the first
  auto get = page->submission(7);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(get->url.absoluteString(),
            "https://help.example.org/search?q=new+%26+more&lang=de&all=on&r=2&s=2&go=Go");
  // Return in a field submits without a submitter.
  auto implicit = page->submission(0);
  ASSERT_TRUE(implicit);
  EXPECT_EQ(implicit->url.query().value_or(""), "q=new+%26+more&lang=de&all=on&r=2&s=2");

  auto post = page->submission(9);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->method, "POST");
  EXPECT_EQ(post->url.absoluteString(), "https://post.example.org/send?x=1#f");
  EXPECT_EQ(post->body, "msg=Hi+%26+bye&b=v");
  EXPECT_EQ(post->contentType, "application/x-www-form-urlencoded");
  EXPECT_FALSE(page->submission(10));  // in no form
  EXPECT_FALSE(page->submission(99));
}

// Malformed and hostile text: the page shows what it can, says when it cut something, and
// neither nesting nor spans nor sizes can take the process down.
TEST_F(HTMLPageTest, HostileTextIsCutOrBounded) {
  struct Case {
    const char* what;
    std::string html;
    bool truncated;
  };
  std::string deep;
  for (int i = 0; i < 20000; ++i)
    deep += "<div>";
  deep += "bottom";
  std::string bold = "<p>start";
  for (int i = 0; i < 500; ++i)
    bold += "<b class=c" + std::to_string(i) + ">";
  for (int i = 0; i < 2000; ++i)
    bold += "<p>x";
  std::string huge;
  while (huge.size() <= kMaximumPageBytes)
    huge += "<p>Every line of a page far too large.</p>\n";
  const Case cases[] = {
      {"unclosed everything", "<html><body><table><tr><td><p><b><i>text<<<>>&&#;", false},
      {"deep nesting", deep, true},
      {"open formatting in every paragraph", bold, true},
      {"huge page", huge, true},
      {"spans", "<table><tr><td colspan=99999999 rowspan=-5>a<td colspan=abc>b</table>", false},
      {"unknown css", "<style>p{display:flux;color:rgb(1,2);width:calc(1px+)}</style><p>ok", false},
      {"enormous font", "<p style='font-size:99999999px'>x</p>", false},
      {"binary", std::string("\0\xff\xfe<p>\x80\x81", 9), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = laidOut(c.html);
    EXPECT_EQ(page->wasTruncated(), c.truncated);
    if (c.truncated) {
      EXPECT_NE(page->text().find("Cut here."), std::string::npos);
    }
    (void)drawn(*page);
  }
}

// A select offers its options by the text it shows and sends the chosen one's value; a text
// area is as tall as its rows, starts with the text written in it and sends what the user
// wrote instead.
TEST_F(HTMLPageTest, SelectsAndTextAreasTakeTheUsersChoiceAndText) {
  auto page = laidOut(
      "<form action='/contact' method=post>"
      "<select name=topic><option value=gps>GPS<optgroup label=More><option value=sync selected>"
      "Syncing</option><option>Other</option></optgroup></select>"
      "<textarea name=msg rows=4 placeholder='Your question'>\nFirst line</textarea>"
      "<textarea name=short rows=1></textarea>"
      "<input type=submit name=go value=Send></form>");
  auto controls = page->formControls();
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].kind, FormControlKind::Select);
  EXPECT_EQ(controls[0].options, (std::vector<std::string>{"GPS", "Syncing", "Other"}));
  EXPECT_EQ(controls[0].chosenOption, 1);
  EXPECT_EQ(controls[0].value, "sync");
  EXPECT_EQ(controls[1].kind, FormControlKind::TextArea);
  EXPECT_EQ(controls[1].value, "First line");
  EXPECT_EQ(controls[1].placeholder, "Your question");
  EXPECT_GT(controls[1].frame.height(), 2 * controls[2].frame.height());
  EXPECT_EQ(page->submission(3)->body, "topic=sync&msg=First+line&short=&go=Send");

  page->chooseOption(0, 2);
  page->chooseOption(0, 7);  // no such option: the choice stays
  page->setControlValue(1, "Two\nlines");
  page->setControlValue(0, "made-up");  // a select takes only its own options
  controls = page->formControls();
  EXPECT_EQ(controls[0].chosenOption, 2);
  EXPECT_EQ(controls[0].value, "Other");
  EXPECT_EQ(controls[1].value, "Two\nlines");
  EXPECT_EQ(page->submission(3)->body, "topic=Other&msg=Two%0D%0Alines&short=&go=Send");
}

// The rows of pixels where a colour's ink lies in a picture: its top and bottom.
std::pair<int, int> inkRows(const graphics::Bitmap& picture,
                            std::uint32_t (*channel)(std::uint32_t),
                            bool want) {
  int top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const auto p = picture.pixel(x, y);
      const bool dark =
          graphics::redOf(p) < 100 && graphics::greenOf(p) < 100 && graphics::blueOf(p) < 100;
      const bool coloured = want && channel(p) > 180 && graphics::greenOf(p) < 100;
      if (want ? coloured : dark) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  return {top, bottom};
}

// Superscripts stand above the line's baseline and subscripts below it; a dashed frame with
// round corners is drawn in dashes.
TEST_F(HTMLPageTest, RaisedAndLoweredTextAndDashedRoundFrames) {
  auto page = laidOut(
      "<p style='margin: 20px; font-size: 20px'>xx<sup style='color: #f00'>2</sup>xx"
      "<sub style='color: #00f'>3</sub></p>");
  const auto picture = drawn(*page);
  const auto [baseTop, baseBottom] = inkRows(picture, nullptr, false);
  const auto [supTop, supBottom] = inkRows(picture, &graphics::redOf, true);
  const auto [subTop, subBottom] = inkRows(picture, &graphics::blueOf, true);
  ASSERT_GE(baseBottom, 0);
  ASSERT_GE(supBottom, 0);
  ASSERT_GE(subBottom, 0);
  EXPECT_LT(supBottom, baseBottom - 4) << "the superscript sits on the baseline";
  EXPECT_LT(supTop, baseTop);
  EXPECT_GT(subBottom, baseBottom + 2) << "the subscript sits on the baseline";

  auto frame = laidOut(
      "<div style='margin: 10px; width: 200px; height: 40px; border: 2px dashed #f00; "
      "border-radius: 10px'></div>");
  const auto dashes = drawn(*frame);
  const auto isRed = [&dashes](int x, int y) {
    const auto p = dashes.pixel(x, y);
    return graphics::redOf(p) > 180 && graphics::greenOf(p) < 120;
  };
  // The top side's row (the first with red in the middle of the frame): red dashes with white
  // gaps between them.
  int side = 0;
  while (side < dashes.height() - 1 && !isRed(100, side) && !isRed(103, side) && !isRed(106, side))
    ++side;
  int changes = 0;
  for (int x = 31; x < 190; ++x)
    changes += isRed(x, side) != isRed(x - 1, side);
  EXPECT_GE(changes, 10) << "drawn solid";
  // The corner is round: the frame's outermost corner pixel stays white.
  int left = 0;
  while (left < 100 && !isRed(left, side + 20))
    ++left;
  EXPECT_FALSE(isRed(left, side));
  EXPECT_FALSE(isRed(left + 1, side + 1));
}

TEST_F(HTMLPageTest, PlainTextAndImagesAsPages) {
  auto text = laidOut(HTMLPage::plainTextAsHTML("<b>not bold</b>\nsecond line"));
  EXPECT_EQ(text->text(), "<b>not bold</b> second line");
  auto image = laidOut(HTMLPage::imageAsHTML(*resolveReference("https://x.example/a\"b.png", {})));
  ASSERT_EQ(image->imageURLs().size(), 1u);
  EXPECT_EQ(image->imageURLs()[0].absoluteString(), "https://x.example/a%22b.png");
}

}  // namespace
}  // namespace platform::web
