/*
 * Checks the style sheets' values, the self-check that runs when a sheet is installed as the
 * global one, and the helpers that choose readable text colours. Most tests read sheets built on
 * the stack and compare a sheet that overrides something with a plain one. The global sheet, the
 * record of reported missing values and the log observer are shared state, so tests that depend on
 * them set or reset them first. Log lines count only while a collector exists, so it has to be
 * made before the call it watches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;

// Collects what the logging service writes while it lives.
struct LogLines {
  // The observer captures this, so the object must stay where it was built. The destructor clears
  // the observer instead of putting an earlier one back, so two collectors should not overlap.
  LogLines() {
    VXLoggingService::sharedService()->setObserverForTesting(
        [this](std::uint64_t, const std::string& line) {
          std::lock_guard lock(mutex);
          lines.push_back(line);
        });
  }
  ~LogLines() { VXLoggingService::sharedService()->setObserverForTesting(nullptr); }
  // Joins the lines with nothing between them, so a text that runs over several lines is found
  // only if the line breaks are part of what was logged.
  std::string all() {
    std::lock_guard lock(mutex);
    std::string s;
    for (auto& l : lines)
      s += l;
    return s;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// A sheet that misses one value of the hint group.
struct NoBubbleTitle : VXKestravonStyleSheet {
  // Goes past the parent sheet's answer straight to the base class, which reports the value as
  // missing and returns nothing.
  std::optional<VXStyleSheetFont> bubbleTitleFont() const override {
    return VXStyleSheet::bubbleTitleFont();
  }
};

// A sheet with another grey: every value defined through it follows.
struct RedGrey : VXDefaultStyleSheet {
  std::optional<Color> fontColorGrey() const override { return Color::redColor(); }
};

using StyleSheetTest = UikitTest;

TEST_F(StyleSheetTest, GlobalSheetIsMadeOnceAndRemadeAfterAReset) {
  VXStyleSheet::setGlobalStyleSheet(nullptr);
  // Held until the end of the test, so the sheet made after the reset cannot get the same address
  // and pass for this one.
  auto first = VXStyleSheet::globalStyleSheet();
  EXPECT_EQ(first, VXStyleSheet::globalStyleSheet());
  EXPECT_EQ(first->className(), "VXStyleSheet");
  // Null empties the global slot and counts as not valid, hence the false; the next read makes a
  // new plain sheet.
  EXPECT_FALSE(VXStyleSheet::setGlobalStyleSheet(nullptr));
  EXPECT_NE(VXStyleSheet::globalStyleSheet(), first);
}

TEST_F(StyleSheetTest, SelfCheckReportsExactlyTheMissingValues) {
  EXPECT_EQ(VXStyleSheet::vocabulary().size(), 164u);
  struct Case {
    std::shared_ptr<VXStyleSheet> sheet;
    bool valid;
    std::vector<std::string> missing;
  };
  auto plainMissing = VXStyleSheet::vocabulary();
  // Relies on the order of the vocabulary: the first 114 names are those the default sheet
  // answers, the other 164 - 114 = 50 are the ones it lacks. A name added to the vocabulary moves
  // these numbers.
  std::vector<std::string> featureValues(plainMissing.begin() + 114, plainMissing.end());
  Case cases[] = {
      {std::make_shared<VXKestravonStyleSheet>(), true, {}},
      {std::make_shared<NoBubbleTitle>(), false, {"bubbleTitleFont"}},
      {std::make_shared<VXDefaultStyleSheet>(), false, featureValues},
      {std::make_shared<VXStyleSheet>(), false, plainMissing},
  };
  for (auto& c : cases) {
    // A new collector for each sheet keeps the report of one case out of the next.
    LogLines log;
    EXPECT_EQ(VXStyleSheet::setGlobalStyleSheet(c.sheet), c.valid) << c.sheet->className();
    EXPECT_EQ(VXStyleSheet::globalStyleSheet(), c.sheet);  // installed nevertheless
    // Compared as vectors, so the names must also come in the vocabulary's order and without
    // repeats.
    EXPECT_EQ(VXStyleSheet::missingValueNames(c.sheet.get()), c.missing);
    std::string expected;
    if (!c.valid) {
      expected =
          "VXStyleSheet > You haven't implemented all properties of VXStyleSheet and its "
          "categories. The following properties are affected:\n";
      for (auto& name : c.missing)
        expected += "\t" + name + "\n";
    }
    // For a valid sheet the expected text is empty, and an empty text is found at position 0 of
    // anything. That is why the valid case has its own check that nothing was logged.
    EXPECT_NE(log.all().find(expected), std::string::npos) << c.sheet->className();
    if (c.valid) {
      EXPECT_EQ(log.all(), "");
    }
  }
  // With no sheet at all, every value counts as missing.
  EXPECT_EQ(VXStyleSheet::missingValueNames(nullptr).size(), 164u);
}

TEST_F(StyleSheetTest, AMissingValueLogsOnceAndAnswersNothing) {
  // A missing value is reported once and then remembered. The self-check test also uses a sheet
  // without bubbleTitleFont, so without this reset the outcome could depend on which tests ran
  // before.
  VXStyleSheetResetMissingValueReportsForTesting();
  LogLines log;
  NoBubbleTitle sheet;
  EXPECT_FALSE(sheet.bubbleTitleFont());
  EXPECT_FALSE(sheet.bubbleTitleFont());
  auto text = log.all();
  auto first = text.find("bubbleTitleFont");
  ASSERT_NE(first, std::string::npos);
  // The search starts one character after the first hit, so a second mention fails the test even
  // within the same line.
  EXPECT_EQ(text.find("bubbleTitleFont", first + 1), std::string::npos);
  // A plain sheet's styling operations answer nothing.
  EXPECT_FALSE(VXStyleSheet().fontH1WithColor(Color::redColor()));
}

TEST_F(StyleSheetTest, DerivedValuesFollowAnOverride) {
  RedGrey red;
  VXDefaultStyleSheet plain;
  struct Derived {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. The sheet comes in by
    // reference, so the virtual calls still reach the override in RedGrey.
    std::optional<Color> (*read)(const VXDefaultStyleSheet&);
  } colours[] = {
      {"colorGrey", [](const VXDefaultStyleSheet& s) { return s.colorGrey(); }},
      {"fontH1", [](const VXDefaultStyleSheet& s) { return std::optional(s.fontH1()->fontColor()); }},
      {"fontSubline",
       [](const VXDefaultStyleSheet& s) { return std::optional(s.fontSubline()->fontColor()); }},
      {"tableValueFont",
       [](const VXDefaultStyleSheet& s) { return std::optional(s.tableValueFont()->fontColor()); }},
      {"inputFieldPlaceholderFont",
       [](const VXDefaultStyleSheet& s) {
         return std::optional(s.inputFieldPlaceholderFont()->fontColor());
       }},
      {"pullToRefreshSublineFont", [](const VXDefaultStyleSheet& s) {
         return std::optional(s.pullToRefreshSublineFont()->fontColor());
       }}};
  for (auto& c : colours) {
    EXPECT_EQ(c.read(red), Color::redColor()) << c.name;
    // The plain sheet is the control: it must keep the default grey, which shows that the red
    // above came from the override.
    EXPECT_EQ(c.read(plain), VXStyleRGB(98, 101, 104)) << c.name;
  }
}

TEST_F(StyleSheetTest, FontStepsAndFaces) {
  VXDefaultStyleSheet sheet;
  struct Step {
    long step;
    // The sizes do not rise evenly: step 5 gives 16 points, step 6 gives 18. Steps outside 0 to 6,
    // here 7 and -1, fall back to 14, the size of step 3.
    double points;
  } steps[] = {{0, 11}, {1, 12}, {2, 13}, {3, 14}, {4, 15}, {5, 16}, {6, 18}, {7, 14}, {-1, 14}};
  for (auto s : steps)
    EXPECT_EQ(sheet.sizeForFontSize(s.step), s.points) << s.step;
  struct Face {
    long weight;
    // The numbers are not ordered by thickness: 0 is light and 1 is thin. The unknown weight 9
    // gets the empty suffix, like weight 2.
    const char* suffix;
  } faces[] = {{0, "-Light"}, {1, "-Thin"},       {2, ""},          {3, "-Medium"},
               {4, "-Condensed"}, {5, "-MediumCond"}, {6, "-LightCond"}, {9, ""}};
  for (auto f : faces)
    EXPECT_EQ(sheet.nameForFontWeight(f.weight), f.suffix) << f.weight;
  // This call takes points, so 17 means 17 points; fontWithSize below takes a step, so its 3 means
  // 14 points.
  auto light = sheet.fontWithCustomSize(17, 0, Color::blackColor());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->font().fontName(), "HelveticaNeue-Light");
  EXPECT_EQ(light->font().pointSize(), 17);
  for (long weight : {4, 5, 6})  // condensed faces are served too
    EXPECT_TRUE(sheet.fontWithSize(3, weight, Color::blackColor())) << weight;
  EXPECT_FALSE(sheet.bgColorAlternate());
}

TEST_F(StyleSheetTest, ButtonStylesAndStyleSheetFonts) {
  VXDefaultStyleSheet sheet;
  platform::ui::Button b;
  sheet.styleSmallButton(b, false);
  auto tint = *sheet.tintColor();
  EXPECT_EQ(b.layer()->borderWidth(), 1);
  EXPECT_EQ(b.layer()->borderColor(), tint);
  EXPECT_EQ(b.backgroundColor(), Color::clearColor());
  EXPECT_EQ(b.titleColorForState(platform::ui::kControlStateNormal), tint);
  EXPECT_EQ(b.contentEdgeInsets(), (platform::graphics::EdgeInsets{0, 8, 0, 8}));
  // The same button is styled again, so the filled look has to replace what the outlined one set:
  // the tint moves from the border to the background, and the border turns clear.
  sheet.styleSmallButton(b, true);
  EXPECT_EQ(b.backgroundColor(), tint);
  EXPECT_EQ(b.layer()->borderColor(), Color::clearColor());
  EXPECT_EQ(b.titleColorForState(platform::ui::kControlStateHighlighted), *sheet.colorWhite());
  EXPECT_EQ(b.titleLabel()->font().pointSize(), 13);

  VXKestravonStyleSheet app;
  platform::ui::Button partner;
  app.stylePartnerConnectButton(partner);
  EXPECT_EQ(partner.contentEdgeInsets(), (platform::graphics::EdgeInsets{8, 8, 8, 8}));
  auto big = *app.bigButton();
  EXPECT_NE(big, *app.bigButton());  // a new one every read
  EXPECT_EQ(big->titleLabel()->font().pointSize(), 18);
  EXPECT_EQ(big->titleEdgeInsets(), (platform::graphics::EdgeInsets{0, 8, 0, 8}));

  platform::ui::Button titled;
  // Set before the font is applied, to show that setStyleSheetFont changes the title colour of the
  // normal state and leaves the highlighted one alone.
  titled.setTitleColor(Color::greenColor(), platform::ui::kControlStateHighlighted);
  setStyleSheetFont(titled, app.fontH2());
  EXPECT_EQ(titled.titleColorForState(platform::ui::kControlStateNormal), *app.fontColorGreyDark());
  EXPECT_EQ(titled.titleColorForState(platform::ui::kControlStateHighlighted), Color::greenColor());
  platform::ui::Label label;
  setStyleSheetFont(label, app.fontH1());
  EXPECT_EQ(label.textColor(), *app.fontColorGrey());
  EXPECT_EQ(label.font().pointSize(), 13);
}

TEST_F(StyleSheetTest, AppSheetValues) {
  VXKestravonStyleSheet app;
  VXDefaultStyleSheet plain;
  EXPECT_EQ(app.drawerCellHeight(), 48);
  EXPECT_EQ(plain.drawerCellHeight(), 50);
  // Compared with the plain sheet rather than with numbers: these values are inherited, so a
  // change of the default should not break the test.
  EXPECT_EQ(app.tableCellHeight(), plain.tableCellHeight());
  EXPECT_EQ(app.alertViewBgColor(), plain.alertViewBgColor());
  auto circles = app.circleColors();
  // Stops here on a wrong count, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(circles.size(), 11u);
  EXPECT_EQ(circles.front(), *app.tintColor());
  EXPECT_EQ(circles.back(), *app.colorGreenLight());
  EXPECT_EQ(app.settingsCategoriesColors().size(), 5u);
  EXPECT_EQ(app.partnerCellTitleFont()->pointSize(), app.fontH2()->font().pointSize());
  EXPECT_EQ(Constants::kestravonOrangeColor().alpha(), 0.35);
}

// A new navigation bar after the appearance set-up: white items and 18-point
// title on a tint-coloured bar, a white back arrow of 21 points.
TEST_F(StyleSheetTest, StyledNavigationBarLooksAsBefore) {
  auto app = std::make_shared<VXKestravonStyleSheet>();
  VXStyleSheet::setGlobalStyleSheet(app);
  // Has to run before the navigation controller is made and shown, since the bar takes its look
  // from these appearance values.
  app->styleUIAppearances();
  using platform::ui::NavigationBar;
  EXPECT_EQ(NavigationBar::appearance().barTintColor, app->tintColor());
  EXPECT_EQ(NavigationBar::appearance().titleTextAttributes->font->pointSize(), 18);
  ASSERT_TRUE(NavigationBar::appearance().backIndicatorImage);
  EXPECT_EQ(NavigationBar::appearance().backIndicatorImage->size(),
            (platform::graphics::Size{21, 21}));
  EXPECT_TRUE(platform::ui::Toolbar::appearanceWhenContainedIn("VXBlurView").noBarTint);

  auto first = std::make_shared<platform::ui::ViewController>();
  first->setTitle("History");
  auto nav = std::make_shared<platform::ui::NavigationController>(first);
  auto second = std::make_shared<platform::ui::ViewController>();
  second->setTitle("Session");
  // A second controller is needed for the bar to show a back arrow. The push is not animated, so
  // the picture catches the final state.
  nav->pushViewController(second, false);
  EXPECT_EQ(nav->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  show(nav);
  auto bar = nav->navigationBar();
  EXPECT_EQ(bar->barTintColor(), *app->tintColor());
  // At scale 2 the 21-point arrow covers 42 pixels, so the reference picture must have been drawn
  // at the same scale.
  auto b = platform::ui::snapshotLayer(*bar->layer(), 2);
  EXPECT_TRUE(matchesUikitReference(b->bitmap(), "navigation_bar.png"));
}

// Text colours that read: white or dark on the palette's surfaces, a shade of the same hue
// where a colour is too light as text, a dimmed title only as faint as still reads.
TEST_F(StyleSheetTest, ReadableColours) {
  VXKestravonStyleSheet app;
  const Color white = Color::whiteColor();
  const Color lime = *app.colorGreenLight(), red = *app.colorRed(), yellow = *app.colorOrange();
  // The largest possible ratio: (1 + 0.05) / (0 + 0.05) = 21 for white against black.
  EXPECT_NEAR(VXStyleContrastRatio(white, Color::blackColor()), 21, 1e-9);
  EXPECT_NEAR(VXStyleContrastRatio(lime, white), 1.93, 0.01);
  EXPECT_EQ(VXStyleTextColorOn(red), white);
  EXPECT_EQ(VXStyleTextColorOn(*app.tintColor()), white);
  for (const Color& light : {lime, yellow, *app.colorGreyLight()}) {
    const Color text = VXStyleTextColorOn(light);
    EXPECT_NE(text, white);
    // 4.5 is the WCAG minimum for normal text. The test does not fix which dark colour is chosen,
    // only that it reads.
    EXPECT_GE(VXStyleContrastRatio(text, light), 4.5);
  }
  // The brand green's dark shade carries white text.
  EXPECT_GE(VXStyleContrastRatio(white, VXStyleColorGreenDark()), 4.5);
  // A shade: unchanged where it reads, else darker (on light) or lighter (on dark), its hue
  // kept.
  EXPECT_EQ(VXStyleReadableShade(red, white), red);
  for (const auto& [colour, ground] :
       {std::pair{lime, white}, std::pair{*app.colorBlueLight(), Color::white(0.95)},
        std::pair{*app.tintColor(), Color::white(0.2)}}) {
    const Color shade = VXStyleReadableShade(colour, ground);
    EXPECT_GE(VXStyleContrastRatio(shade, ground), 4.5);
    // The upper bound makes the shade stop soon after 4.5 is reached, so the colour changes no
    // more than it needs to.
    EXPECT_LT(VXStyleContrastRatio(shade, ground), 4.7);
    const auto c = colour.rgbaComponents(), d = shade.rgbaComponents();
    if (ground.rgbaComponents().r > 0.5) {  // darkened: every channel by the same share
      // Equal shares keep the ratio of green to red, compared by cross-multiplying so that a red
      // of 0 divides nothing. Halving red 0.6 and green 0.8 gives 0.3 and 0.4, and 0.4 * 0.6 = 0.3
      // * 0.8 = 0.24.
      EXPECT_NEAR(d.g * c.r, d.r * c.g, 0.01);
    }
  }
  // Dimmed: see-through, still readable over its ground; opaque where nothing else reads.
  const Color grey = *app.fontColorGrey(), ground = *app.tableBgColor();
  const Color dimmed = VXStyleDimmedTextColor(grey, ground);
  EXPECT_LT(dimmed.alpha(), 1);
  const auto t = dimmed.rgbaComponents(), g = ground.rgbaComponents();
  // Contrast has to be measured on the colour that ends up on screen, so the text is blended over
  // its ground by hand. A channel of 0.4 at alpha 0.8 over 0.9 gives 0.32 + 0.18 = 0.5.
  const Color drawn = Color::rgba(t.r * t.a + g.r * (1 - t.a), t.g * t.a + g.g * (1 - t.a),
                                  t.b * t.a + g.b * (1 - t.a));
  EXPECT_GE(VXStyleContrastRatio(drawn, ground), 4.5);
  // Lime reaches only 1.93 on white at full strength, so there is no room to fade it.
  EXPECT_EQ(VXStyleDimmedTextColor(lime, white).alpha(), 1);
}

}  // namespace
}  // namespace kv::test
