/*
 * Turns visual format strings into layout constraints and checks both the constraints' own fields
 * and the frames they give. The fixture hangs five named views under a 320 by 568 root, and the
 * strings refer to views by those names. Strings sent through the helper are activated at once and
 * stay active until teardown, so within a test later strings build on earlier ones. Strings
 * expected to fail go to the parser directly.
 */
#include <gtest/gtest.h>

#include "platform/ui/layout/layout_constraint.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

class VisualFormatTest : public test::UiTest {
 protected:
  void SetUp() override {
    root = std::make_shared<View>(Rect(0, 0, 320, 568));
    for (const char* name : {"_mapView", "_titleLabel", "closeButton", "a", "b"}) {
      auto v = std::make_shared<View>();
      v->setTranslatesAutoresizingMaskIntoConstraints(false);
      root->addSubview(v);
      views[name] = v;
    }
  }
  void TearDown() override {
    LayoutConstraint::deactivateConstraints(all);
    UiTest::TearDown();
  }

  // A bad format is reported without stopping the test and gives an empty list, so callers that
  // index the result assert its size first.
  std::vector<LayoutConstraintPtr> parse(const std::string& f,
                                         unsigned options = 0,
                                         std::map<std::string, double> metrics = {}) {
    auto r = LayoutConstraint::constraintsWithVisualFormat(f, options, metrics, views);
    EXPECT_TRUE(r.ok()) << f << ": " << (r.ok() ? "" : r.error().localizedDescription());
    if (!r.ok())
      return {};
    LayoutConstraint::activateConstraints(*r);
    all.insert(all.end(), r->begin(), r->end());
    return *r;
  }
  Rect frame(const char* name) {
    // Constraints reach the frames only through a layout pass, so one runs before the frame is
    // read.
    root->layoutIfNeeded();
    return views[name]->frame();
  }

  std::shared_ptr<View> root;
  std::map<std::string, std::shared_ptr<View>> views;
  std::vector<LayoutConstraintPtr> all;
};

TEST_F(VisualFormatTest, FormatsOfTheScreens) {
  auto h = parse("H:|-(0)-[_mapView]-(0)-|");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0]->firstItem(), views["_mapView"].get());
  EXPECT_EQ(h[0]->firstAttribute(), LayoutAttribute::Leading);
  EXPECT_EQ(h[0]->secondItem(), root.get());
  // At the trailing edge the superview is the first item, which keeps the gap a positive constant,
  // as with the 12 further down.
  EXPECT_EQ(h[1]->firstItem(), root.get());
  EXPECT_EQ(h[1]->firstAttribute(), LayoutAttribute::Trailing);
  parse("V:|[_mapView(100)]");
  EXPECT_EQ(frame("_mapView"), Rect(0, 0, 320, 100));

  auto v = parse("V:|-(235)-[_titleLabel]-(>=12)-|");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->constant(), 235);
  EXPECT_EQ(v[1]->relation(), LayoutRelation::GreaterThanOrEqual);
  EXPECT_EQ(v[1]->constant(), 12);
  parse("H:|-[_titleLabel(==_mapView@750)]");
  parse("V:[_titleLabel(20)]");
  // The width equals the map view's 320 and no string pins the right edge, so the label runs from
  // 20 to 340, past the root.
  EXPECT_EQ(frame("_titleLabel"), Rect(20, 235, 320, 20));

  auto c = parse("V:|-(padding)-[closeButton(40)]", 0, {{"padding", 14}});
  ASSERT_EQ(c.size(), 2u);
  // The view's own size comes first, then the spacing to the superview.
  EXPECT_EQ(c[0]->firstAttribute(), LayoutAttribute::Height);
  EXPECT_EQ(c[0]->secondItem(), nullptr);
  EXPECT_EQ(c[1]->constant(), 14);
  parse("H:[closeButton(>=40,<=60)]-|");
  EXPECT_EQ(frame("closeButton").minY(), 14);
  EXPECT_EQ(frame("closeButton").height(), 40);
  EXPECT_EQ(frame("closeButton").maxX(), 300);  // standard superview spacing
}

TEST_F(VisualFormatTest, SpacingPrioritiesAndAlignment) {
  auto cs = parse("H:|-10-[a(50)]-[b(a)]", kLayoutFormatAlignAllTop | kLayoutFormatAlignAllBottom);
  parse("V:|-(5@1000)-[a(30)]");
  EXPECT_EQ(frame("a"), Rect(10, 5, 50, 30));
  // View a ends at 10 + 50 = 60 and the standard gap is 8, giving 68. The top and height come from
  // a through the two alignment options.
  EXPECT_EQ(frame("b"), Rect(68, 5, 50, 30));  // standard spacing, aligned, equal width
  // These constraints are only inspected, never activated, so they cannot disturb the frames
  // above.
  auto p = LayoutConstraint::constraintsWithVisualFormat("[a]-(>=4@250)-[b]", 0, {}, views);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ((*p)[0]->priority(), 250);
  EXPECT_EQ((*p)[0]->relation(), LayoutRelation::GreaterThanOrEqual);
  auto flush = LayoutConstraint::constraintsWithVisualFormat("[a][b]", 0, {}, views);
  ASSERT_TRUE(flush.ok());
  EXPECT_EQ((*flush)[0]->constant(), 0);
}

TEST_F(VisualFormatTest, MalformedFormatsAreErrors) {
  auto noSuper = std::make_shared<View>();
  std::map<std::string, std::shared_ptr<View>> lone{{"x", noSuper}};
  EXPECT_FALSE(LayoutConstraint::constraintsWithVisualFormat("H:|[x]|", 0, {}, lone).ok());
  // Both a and b are known views, so apart from the unknown name in the first string it is the
  // syntax, a missing metric or an out-of-range priority that must fail.
  for (const char* bad :
       {"H:|-(0)-[nothere]", "H:|-[a", "H:[a]-(x)-[b]", "H:|-(>=)-[a]", "H:[a(==)]", "H:[a]--[b]",
        "", "H:|", "[a]-(5@2000)-[b]", "[a] junk", "H:[a]-(1.2.3)-[b]"}) {
    auto r = LayoutConstraint::constraintsWithVisualFormat(bad, 0, {}, views);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().domain, kLayoutErrorDomain);
    EXPECT_NE(r.error().localizedDescription().find("Unable to parse constraint format"),
              std::string::npos);
  }
  // An alignment along the format's own direction makes no sense.
  EXPECT_FALSE(LayoutConstraint::constraintsWithVisualFormat("H:[a][b]", kLayoutFormatAlignAllLeft,
                                                             {}, views)
                   .ok());
}

}  // namespace
}  // namespace platform::ui
