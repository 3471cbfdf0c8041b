// The pictures' check of readable text that fits (tests/support/text_check.h):
// planted faults are found, sound text passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/bar_items.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_bar_title.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/reference_picture.h"
#include "tests/support/text_check.h"

namespace platform::ui {
namespace {

// Each test builds its views under this white root, which has no window. Snapshots are taken at
// scale 2, so its 320 by 200 points become 640 by 400 pixels. White is the ground behind text
// unless a case puts a panel beneath it.
struct TextCheckTest : test::UiTest {
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 320, 200));
  TextCheckTest() { root->setBackgroundColor(Color::whiteColor()); }

  // The label is already in the root when it is returned, so a case can still change its font,
  // alignment or visibility before findings() draws the picture. Later calls draw on top of
  // earlier ones.
  std::shared_ptr<Label> label(const std::string& text, Rect frame, Color color, double size = 15) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    l->setTextColor(color);
    l->setFont(graphics::Font::systemFontOfSize(size));
    root->addSubview(l);
    return l;
  }
  std::shared_ptr<TextField> field(const std::string& placeholder, Rect frame) {
    auto f = std::make_shared<TextField>(frame);
    f->setBorderStyle(TextBorderStyle::RoundedRect);
    f->setFont(graphics::Font::systemFontOfSize(15));
    f->setPlaceholder(placeholder);
    root->addSubview(f);
    return f;
  }
  // Gives a placeholder a colour of its own, at the same 15 points that field() uses.
  static graphics::AttributedString coloured(const std::string& text, Color color) {
    graphics::TextAttributes attrs;
    attrs.font = graphics::Font::systemFontOfSize(15);
    attrs.foregroundColor = color;
    return graphics::AttributedString(text, attrs);
  }
  // Hands the check both the view tree and the pixels drawn from it, then flattens each finding to
  // "kind text", such as "cut Herzfrequenzzonen". Sorting makes the comparison independent of the
  // order in which the check walks the views.
  std::vector<std::string> findings() {
    // Layout comes first so that the frames the check reads are the ones the picture was drawn
    // with.
    root->layoutIfNeeded();
    auto picture = root->snapshotImage(2);
    std::vector<std::string> out;
    for (const auto& f : kv::test::textFindings(*root, picture->bitmap()))
      out.push_back(f.kind + " " + f.text);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TextCheckTest, FindsTextThatIsHardToReadOrDoesNotFit) {
  // An empty expected list means the text must pass. With several findings the list would have to
  // be in sorted order, as findings() returns it.
  struct Case {
    const char* name;
    std::function<void(TextCheckTest&)> plant;
    std::vector<std::string> expected;
  };
  // On white, the usual relative luminance formula gives the 0.8 grey about 1.6:1, too faint at
  // these sizes. The cases capture both greys by reference, which holds because they run before
  // this function returns.
  const Color lightGrey = Color::white(0.8), midGrey = Color::white(0.55);
  const Case cases[] = {
      {"dark text on white",
       [](TextCheckTest& t) { t.label("Distance", Rect(10, 10, 200, 30), Color::white(0.2)); },
       {}},
      {"light grey on white",
       [&](TextCheckTest& t) { t.label("Remind me later", Rect(10, 10, 200, 30), lightGrey); },
       {"contrast Remind me later"}},
      {"white at alpha 0.3 on white",
       [](TextCheckTest& t) { t.label("Faint", Rect(10, 10, 200, 30), Color::white(0, 0.3)); },
       {"contrast Faint"}},
      // About 3.5:1: enough for large text, too little for body text.
      {"mid grey, large",
       [&](TextCheckTest& t) { t.label("Big", Rect(10, 10, 200, 40), midGrey, 20); },
       {}},
      {"mid grey, body",
       [&](TextCheckTest& t) { t.label("Small", Rect(10, 10, 200, 30), midGrey, 13); },
       {"contrast Small"}},
      {"white on a dark panel",
       [](TextCheckTest& t) {
         // The panel goes in before the label and so lies beneath it. Measured against the white
         // root instead, this white text would be reported.
         auto panel = std::make_shared<View>(Rect(0, 0, 320, 100));
         panel->setBackgroundColor(Color::rgba(0.1, 0.2, 0.4));
         t.root->addSubview(panel);
         t.label("On blue", Rect(10, 10, 200, 30), Color::whiteColor());
       },
       {}},
      {"too wide for its frame",
       [](TextCheckTest& t) {
         // 17 letters at 15 points get 60 points of width, about 3.5 points each, so they cannot
         // fit on one line.
         t.label("Herzfrequenzzonen", Rect(10, 10, 60, 30), Color::blackColor());
       },
       {"cut Herzfrequenzzonen"}},
      {"running into a neighbour",
       [](TextCheckTest& t) {
         // The second label starts 30 points to the right of the first, well inside its text. The
         // finding names only the text that runs on, not the neighbour it reaches.
         auto a = t.label("Left text", Rect(10, 10, 200, 30), Color::blackColor());
         a->setTextAlignment(graphics::TextAlignment::Left);
         auto b = t.label("Right", Rect(40, 10, 100, 30), Color::blackColor());
       },
       {"overlap Left text"}},
      {"text under a panel drawn over it is not read",
       [&](TextCheckTest& t) {
         // This grey would be a contrast finding if it were read. The panel is added later and
         // covers x from 0 to 150, which takes in the whole short word.
         t.label("Behind", Rect(10, 10, 200, 30), lightGrey);
         auto panel = std::make_shared<View>(Rect(0, 0, 150, 100));
         panel->setBackgroundColor(Color::white(0.95));
         t.root->addSubview(panel);
       },
       {}},
      {"hidden text is not read",
       [&](TextCheckTest& t) {
         // The grey is too light on purpose: only the hidden state keeps this from being a
         // contrast finding.
         t.label("Hidden", Rect(10, 10, 200, 30), lightGrey)->setHidden(true);
       },
       {}},
      // The glyphs of a small bold letter cover most of its box: the ground is what is left.
      {"bold letter filling its box on a dark disc",
       [](TextCheckTest& t) {
         auto disc = std::make_shared<View>(Rect(10, 10, 30, 30));
         disc->setBackgroundColor(Color::rgba(0, 0.38, 0.7));
         t.root->addSubview(disc);
         // label() sets the regular face, so the bold one has to replace it afterwards.
         auto a = t.label("W", Rect(10, 10, 30, 30), Color::whiteColor(), 22);
         a->setFont(graphics::Font::boldSystemFontOfSize(22));
         a->setTextAlignment(graphics::TextAlignment::Center);
       },
       {}},
      {"text in the colour of its ground",
       [](TextCheckTest& t) {
         // Text and panel share one colour, so no pixel gives the letters away: the picture alone
         // could not show that a text is here, and the check needs the view tree to report it.
         auto panel = std::make_shared<View>(Rect(0, 0, 320, 100));
         panel->setBackgroundColor(Color::rgba(0.1, 0.2, 0.4));
         t.root->addSubview(panel);
         t.label("Unseen", Rect(10, 10, 200, 30), Color::rgba(0.1, 0.2, 0.4));
       },
       {"contrast Unseen"}},
      {"a label that shrinks its wrapped text to fit",
       [](TextCheckTest& t) {
         auto l = t.label("A message long enough to need three lines at this size",
                          Rect(10, 10, 160, 40), Color::blackColor(), 16);
         // Zero lifts the limit on lines, and the scale factor lets the font go from 16 down to 8
         // points. The check has to judge the text at the size it is drawn, not at the size that
         // was set.
         l->setNumberOfLines(0);
         l->setAdjustsFontSizeToFitWidth(true);
         l->setMinimumScaleFactor(0.5);
       },
       {}},
      // A placeholder tells what to type: body text, held to 4.5:1 and to fit its field.
      {"a field's own placeholder",
       [](TextCheckTest& t) { t.field("Enter name", Rect(10, 10, 200, 30)); },
       {}},
      {"a light placeholder",
       [&](TextCheckTest& t) {
         // The empty string is only a stand-by: the attributed placeholder brings both the text
         // and its light colour.
         t.field("", Rect(10, 10, 200, 30))
             ->setAttributedPlaceholder(coloured("Name eingeben", lightGrey));
       },
       {"contrast Name eingeben"}},
      {"a placeholder too long for its field",
       [](TextCheckTest& t) { t.field("Vorname und Nachname eingeben", Rect(10, 10, 120, 30)); },
       {"cut Vorname und Nachname eingeben"}},
      {"typed text in a light colour",
       [&](TextCheckTest& t) {
         // The typed text takes the placeholder's place, so the finding names "Anna" and not
         // "Enter name".
         auto f = t.field("Enter name", Rect(10, 10, 200, 30));
         f->setText("Anna");
         f->setTextColor(lightGrey);
       },
       {"contrast Anna"}},
      // Typed text runs on out of sight; the field scrolls it while editing.
      {"typed text longer than its field",
       [](TextCheckTest& t) {
         // Same width as the placeholder reported as cut above, and again a text too long for it:
         // the difference lies in its being typed.
         t.field("Enter name", Rect(10, 10, 120, 30))->setText("Annabella Maria Schmidt");
       },
       {}},
      // A value stays a value while its field takes no input (a row not selected yet).
      {"a disabled field's value in a light colour",
       [&](TextCheckTest& t) {
         // Disabling the field does not excuse a value: this is reported just as in the enabled
         // field above.
         auto f = t.field("Enter name", Rect(10, 10, 200, 30));
         f->setText("Anna");
         f->setTextColor(lightGrey);
         f->setEnabled(false);
       },
       {"contrast Anna"}},
      {"a disabled field's value in its dark colour",
       [&](TextCheckTest& t) {
         auto f = t.field("Enter name", Rect(10, 10, 200, 30));
         f->setText("Anna");
         f->setTextColor(Color::white(0.2));
         f->setEnabled(false);
       },
       {}},
      {"a disabled field's placeholder",
       [&](TextCheckTest& t) {
         // The same placeholder is a contrast finding in an enabled field; here nobody can type,
         // so it is let pass.
         auto f = t.field("", Rect(10, 10, 200, 30));
         f->setAttributedPlaceholder(coloured("Name eingeben", lightGrey));
         f->setEnabled(false);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop runs over a copy of the list, because removing a view changes the root's own list
    // during the walk. Clearing first keeps one case's texts out of the next case's findings.
    for (auto& sub : std::vector<std::shared_ptr<View>>(root->subviews()))
      sub->removeFromSuperview();
    c.plant(*this);
    EXPECT_EQ(findings(), c.expected);
  }
}

// A bar's title keeps clear of its items: too long for the room between them, it is
// cut short there instead of running into them, and the check says it is cut.
TEST_F(TextCheckTest, BarTitlesKeepClearOfTheirItems) {
  auto bar = std::make_shared<NavigationBar>(Rect(0, 20, 320, 44));
  // Black item text on the light bar keeps the button from adding a contrast finding to the exact
  // list compared below.
  bar->setItemTintColor(Color::blackColor());
  root->addSubview(bar);
  auto item = std::make_shared<NavigationItem>();
  item->title = "Herzfrequenzzonen und Bereiche";
  auto reset = std::make_shared<BarButtonItem>();
  reset->title = "Zurücksetzen";
  item->rightBarButtonItems = {reset};
  bar->setItems({item});
  bar->layoutIfNeeded();
  auto title = navigationBarTitleFrame(*bar);
  ASSERT_TRUE(title);
  auto frames = bar->buttonItemFrames();
  ASSERT_EQ(frames.size(), 1u);
  // The title may touch the left edge of the button but not pass it.
  EXPECT_LE(title->maxX(), frames[0].second.minX());
  EXPECT_EQ(findings(), (std::vector<std::string>{"cut Herzfrequenzzonen und Bereiche"}));
  // A short title stays centred on the bar.
  item->title = "Zonen";
  // The changed title needs a new layout pass. The bar starts at x 0 and is 320 points wide, so
  // its middle is at 160.
  bar->setNeedsLayout();
  EXPECT_DOUBLE_EQ(navigationBarTitleFrame(*bar)->midX(), 160);
  EXPECT_EQ(findings(), std::vector<std::string>{});
}

// A part cut out of a picture of the screen is checked as the screen shows it: the texts
// inside the part count, those outside do not.
TEST_F(TextCheckTest, PartsOfAPictureAreChecked) {
  // Both texts are too faint, so the findings show which of them a part takes in. At scale 2 the
  // first label covers pixel rows 20 to 80 and the second rows 240 to 300.
  label("Faint above", Rect(10, 10, 200, 30), Color::white(0.8));
  label("Faint below", Rect(10, 120, 200, 30), Color::white(0.8));
  root->layoutIfNeeded();
  // Plain auto keeps a bitmap of its own, since the image it comes from is gone after this
  // statement.
  auto whole = root->snapshotImage(2)->bitmap();
  // Takes pixel rows, not points. The crop passes on the part's offset and the size of the whole
  // picture, without which the check could not match view frames to rows of the smaller bitmap.
  auto part = [&](int y, int height) {
    graphics::Bitmap out(whole.width(), height);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < whole.width(); ++col)
        out.setPixel(col, row, whole.pixel(col, y + row));
    std::vector<std::string> texts;
    for (const auto& f : kv::test::textFindings(
             *root, out, kv::test::PictureCrop{0, y, whole.width(), whole.height()}))
      texts.push_back(f.kind + " " + f.text);
    return texts;
  };
  // Rows 200 to 399 hold only the second label, which lies 40 rows down in the part; rows 0 to 99
  // hold only the first.
  EXPECT_EQ(part(200, 200), (std::vector<std::string>{"contrast Faint below"}));
  EXPECT_EQ(part(0, 100), (std::vector<std::string>{"contrast Faint above"}));
}

// A finding stays listed only with the reason a user does not read it: the comment right above
// it or above its run of findings.
TEST_F(TextCheckTest, ListedFindingsCarryTheirReasons) {
  // The opening explains the list as a whole and must not pass for a reason, even when a finding
  // follows it directly.
  const std::string opening = "# The list.\n# One finding a line.\n";
  // Picture, kind and text are parted by tabs. The line break belongs to the file, so the expected
  // entries leave it out.
  const std::string finding = "maps/a.png\tcontrast\t5\n";
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> unexplained;
  };
  // A blank line ends the reach of a reason. In the appended case a.png stands right under "#
  // Hidden." and is explained, while b.png comes after a blank line and is returned; in the last
  // case the blank line parts even the first finding from its comment.
  const Case cases[] = {
      {"empty", opening, {}},
      {"reason above", opening + "\n# Hidden under the finish.\n" + finding, {}},
      {"a run under one reason", opening + "\n# Hidden.\n" + finding + "maps/b.png\tcut\tx\n", {}},
      {"right under the opening", opening + finding, {"maps/a.png\tcontrast\t5"}},
      {"appended after a blank line",
       opening + "\n# Hidden.\n" + finding + "\nmaps/b.png\tcut\tx\n",
       {"maps/b.png\tcut\tx"}},
      {"reason parted from it", opening + "\n# Hidden.\n\n" + finding, {"maps/a.png\tcontrast\t5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.list);
    EXPECT_EQ(kv::test::findingsWithoutReason(in), c.unexplained);
  }
  // The same rule is then held against the real list. The stream is asserted first because a file
  // that did not open would yield no lines and pass like an empty list.
  std::ifstream listed(kv::test::knownFindingsPath());
  ASSERT_TRUE(listed);
  EXPECT_EQ(kv::test::findingsWithoutReason(listed), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform::ui
