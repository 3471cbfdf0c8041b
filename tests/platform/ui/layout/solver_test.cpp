/*
 * Exercises the linear constraint solver on its own, with plain variables and no views.
 * Constraints and edit or stay wishes are added to a Solver, which answers with a status, and
 * updateVariables() then copies the solution into the Variable objects, so values are read only
 * after that call. Variables and constraints act as handles: a copy stands for the same object,
 * which is why a test can add a copy and later change or remove it through its own. The later
 * tests use BoxRows to compare bulk removal with removal one by one.
 */
#include "platform/ui/layout/solver.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui::layout {
namespace {

using SolverTest = ui::test::UiTest;

using R = Relation;

// The equalities alone fix everything: y = 10, x = 2 * 10 = 20 and w = 100 - 20 = 80, which also
// meets the minimum of 50.
TEST_F(SolverTest, RequiredEqualitiesAndInequalities) {
  Solver s;
  Variable x("x"), y("y"), w("w");
  ASSERT_EQ(s.addConstraint(Constraint(x + w, R::Equal, 100)), SolverStatus::kOk);
  ASSERT_EQ(s.addConstraint(Constraint(x, R::Equal, 2 * y)), SolverStatus::kOk);
  ASSERT_EQ(s.addConstraint(Constraint(y, R::Equal, 10)), SolverStatus::kOk);
  ASSERT_EQ(s.addConstraint(Constraint(w, R::GreaterOrEqual, 50)), SolverStatus::kOk);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(x.value(), 20);
  EXPECT_DOUBLE_EQ(w.value(), 80);
}

TEST_F(SolverTest, StrengthsDecideBetweenConflictingWishes) {
  Solver s;
  Variable x("x");
  Constraint weak(x, R::Equal, 10, strength::kWeak);
  Constraint strong(x, R::Equal, 30, strength::kStrong);
  s.addConstraint(weak);
  s.addConstraint(strong);
  s.addConstraint(Constraint(x, R::LessOrEqual, 25, strength::kMedium));
  s.updateVariables();
  // The strong wish for 30 breaks the medium maximum of 25, since an inequality below required can
  // be overruled too.
  EXPECT_NEAR(x.value(), 30, 1e-9);
  s.removeConstraint(strong);
  s.updateVariables();
  EXPECT_NEAR(x.value(), 10, 1e-9);
  s.removeConstraint(weak);
  s.addConstraint(Constraint(x, R::GreaterOrEqual, 40, strength::kWeak));
  s.updateVariables();
  // The weak minimum of 40 cannot beat the medium maximum but still pulls towards it, so x stops
  // at 25.
  EXPECT_NEAR(x.value(), 25, 1e-9);
}

// Strengths are strict: no number of weaker wishes outvotes a stronger one, and
// the result does not depend on the order the wishes came in.
TEST_F(SolverTest, OneStrongerWishOutweighsAnyNumberOfWeakerOnes) {
  for (bool strongFirst : {true, false}) {
    SCOPED_TRACE(strongFirst ? "stronger added first" : "stronger added last");
    Solver s;
    Variable x("x"), y("y");
    // The wishes at 500, plus the required link between y and x that lets y's wishes act on x.
    std::vector<Constraint> weaker;
    for (double v : {200.0, 210.0, 190.0, 205.0, 220.0})
      weaker.emplace_back(x, R::Equal, v, 500);
    // y is tied to x; its own wishes at 500 pull x up as well.
    weaker.emplace_back(y, R::Equal, x + 10);
    // Through y = x + 10 these ask for x at 290 and 300, far above the stronger maximum of 100.
    for (double v : {300.0, 310.0})
      weaker.emplace_back(y, R::Equal, v, 500);
    Constraint stronger(x, R::LessOrEqual, 100, 501);
    if (strongFirst)
      s.addConstraint(stronger);
    for (auto& c : weaker)
      ASSERT_EQ(s.addConstraint(c), SolverStatus::kOk);
    if (!strongFirst)
      s.addConstraint(stronger);
    s.updateVariables();
    EXPECT_NEAR(x.value(), 100, 1e-9);
    EXPECT_NEAR(y.value(), 110, 1e-9);
    // Gone: the 500s decide again (x's five wishes against y's two).
    s.removeConstraint(stronger);
    s.updateVariables();
    // Only a range is checked: x has to land among its own five wishes, from 190 to 220, and not
    // at the 290 or 300 that y's two ask for.
    EXPECT_GE(x.value(), 190 - 1e-9);
    EXPECT_LE(x.value(), 220 + 1e-9);
  }
}

// With x = 10 and y = 15 settled, the three refused constraints miss by 5, by 1 and by 5 (x + y is
// 25, not at most 20).
TEST_F(SolverTest, UnsatisfiableRequiredIsRejectedAndLeavesTheRestIntact) {
  Solver s;
  Variable x("x"), y("y");
  s.addConstraint(Constraint(x, R::Equal, 10));
  s.addConstraint(Constraint(y, R::Equal, x + 5));
  EXPECT_EQ(s.addConstraint(Constraint(y, R::Equal, 20)), SolverStatus::kUnsatisfiable);
  EXPECT_EQ(s.addConstraint(Constraint(y, R::GreaterOrEqual, 16)), SolverStatus::kUnsatisfiable);
  EXPECT_EQ(s.addConstraint(Constraint(x + y, R::LessOrEqual, 20)), SolverStatus::kUnsatisfiable);
  // Refused constraints are not kept, so only the first two count.
  EXPECT_EQ(s.constraintCount(), 2u);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(x.value(), 10);
  EXPECT_DOUBLE_EQ(y.value(), 15);
  // Redundant but consistent ones are fine, and a weak conflicting one just loses.
  EXPECT_EQ(s.addConstraint(Constraint(y, R::Equal, 15)), SolverStatus::kOk);
  // A constraint below required is accepted even when it can never be met; kUnsatisfiable is for
  // required ones.
  EXPECT_EQ(s.addConstraint(Constraint(y, R::Equal, 99, strength::kStrong)), SolverStatus::kOk);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(y.value(), 15);
}

TEST_F(SolverTest, DuplicateAndUnknown) {
  Solver s;
  Variable x;
  Constraint c(x, R::Equal, 1);
  EXPECT_EQ(s.addConstraint(c), SolverStatus::kOk);
  EXPECT_EQ(s.addConstraint(c), SolverStatus::kDuplicate);
  EXPECT_TRUE(s.hasConstraint(c));
  EXPECT_EQ(s.removeConstraint(c), SolverStatus::kOk);
  EXPECT_EQ(s.removeConstraint(c), SolverStatus::kUnknown);
  // A suggestion must be able to lose against required constraints, so an edit variable may not
  // itself be required.
  EXPECT_EQ(s.addEditVariable(x, strength::kRequired), SolverStatus::kBadRequiredStrength);
  // The refused call above registered nothing, so x is not an edit variable here.
  EXPECT_EQ(s.suggestValue(x, 3), SolverStatus::kUnknown);
}

TEST_F(SolverTest, EditVariablesFollowSuggestions) {
  // left + width == right, width >= 20, left >= 0, right <= 200
  Solver s;
  Variable left("l"), width("w"), right("r");
  s.addConstraint(Constraint(left + width, R::Equal, right));
  s.addConstraint(Constraint(width, R::GreaterOrEqual, 20));
  s.addConstraint(Constraint(left, R::GreaterOrEqual, 0));
  s.addConstraint(Constraint(right, R::LessOrEqual, 200));
  s.addConstraint(Constraint(width, R::Equal, 50, strength::kWeak));
  // Strong sits between the two sides: suggestions for left beat the weak width of 50 but yield to
  // the required limits.
  ASSERT_EQ(s.addEditVariable(left, strength::kStrong), SolverStatus::kOk);
  struct Case {
    double suggest, left, width;
  };
  // At 160 the right limit of 200 squeezes the width to 40. At 190 the minimum width of 20 holds
  // left back at 180. At -30 left stops at 0. The last case shows that the width returns to 50
  // once there is room, with nothing left over from earlier suggestions.
  for (Case c : {Case{10, 10, 50}, Case{160, 160, 40}, Case{190, 180, 20}, Case{-30, 0, 50},
                 Case{75, 75, 50}}) {
    ASSERT_EQ(s.suggestValue(left, c.suggest), SolverStatus::kOk);
    s.updateVariables();
    EXPECT_NEAR(left.value(), c.left, 1e-9) << c.suggest;
    EXPECT_NEAR(width.value(), c.width, 1e-9) << c.suggest;
    EXPECT_NEAR(right.value(), c.left + c.width, 1e-9) << c.suggest;
  }
  EXPECT_EQ(s.removeEditVariable(left), SolverStatus::kOk);
  EXPECT_FALSE(s.hasEditVariable(left));
}

TEST_F(SolverTest, StaysKeepTheLastSolution) {
  Solver s;
  Variable a("a"), b("b");
  s.addConstraint(Constraint(a + b, R::Equal, 100, strength::kMedium));
  // Set before addStay(), because the stay holds a at the value it has at that moment.
  a.setValue(30);
  s.addStay(a, strength::kStrong);
  s.addStay(b, strength::kWeak);
  s.updateVariables();
  EXPECT_NEAR(a.value(), 30, 1e-9);
  // The medium sum outranks b's weak stay, so b moves to 100 - 30 = 70 while a's strong stay
  // holds.
  EXPECT_NEAR(b.value(), 70, 1e-9);
  // A stronger wish moves b; a stays.
  s.addConstraint(Constraint(b, R::Equal, 10, strength::kStrong * 10));
  s.updateVariables();
  // Both strong wishes can be met together, so the medium sum is what gives way: 30 + 10 instead
  // of 100.
  EXPECT_NEAR(a.value(), 30, 1e-9);
  EXPECT_NEAR(b.value(), 10, 1e-9);
  EXPECT_EQ(s.removeStay(a), SolverStatus::kOk);
  s.updateVariables();
  // Without its stay a is free to satisfy the sum again: 100 - 10 = 90.
  EXPECT_NEAR(a.value(), 90, 1e-9);
}

TEST_F(SolverTest, ChangingAConstantResolvesInPlace) {
  Solver s;
  Variable x("x"), w("w"), sup("super");
  s.addConstraint(Constraint(sup, R::Equal, 320));
  Constraint lead(x, R::Equal, 10);
  Constraint trail(x + w, R::Equal, sup - 10);
  Constraint minW(w, R::GreaterOrEqual, 100);
  Constraint pref(w, R::Equal, 150, 500);
  // The list holds copies, yet lead and minW are changed through the originals below; both name
  // the same constraint inside the solver.
  for (auto& c : {lead, trail, minW, pref})
    s.addConstraint(c);
  s.updateVariables();
  // The trailing edge is 320 - 10 = 310 and x is 10, so w is 300. The preference for 150 loses to
  // the required ones.
  EXPECT_NEAR(w.value(), 300, 1e-9);
  // Kept to show that a changed constant is worked into the existing tableau without adding rows.
  size_t rows = s.rowCount();
  // x == 30 (constant of x - 30 is -30)
  EXPECT_EQ(s.changeConstant(lead, -30), SolverStatus::kOk);
  s.updateVariables();
  EXPECT_NEAR(x.value(), 30, 1e-9);
  EXPECT_NEAR(w.value(), 280, 1e-9);
  EXPECT_EQ(s.rowCount(), rows);
  // An inequality's constant: w >= 250 still holds.
  EXPECT_EQ(s.changeConstant(minW, -250), SolverStatus::kOk);
  // Pushing the minimum beyond the room conflicts with required ones: refused, unchanged.
  EXPECT_EQ(s.changeConstant(minW, -400), SolverStatus::kUnsatisfiable);
  // The constraint's own expression must also stay at the last accepted value, or it would
  // disagree with the solver after a refusal.
  EXPECT_DOUBLE_EQ(minW.expression().constant(), -250);
  s.updateVariables();
  EXPECT_NEAR(w.value(), 280, 1e-9);
  EXPECT_NEAR(x.value(), 30, 1e-9);
  // Removing the lead lets the minimum grow the width.
  s.removeConstraint(lead);
  EXPECT_EQ(s.changeConstant(minW, -300), SolverStatus::kOk);
  s.updateVariables();
  // With x free, the preference for 150 pulls w down onto its new minimum of 300, and x follows as
  // 310 - 300 = 10.
  EXPECT_NEAR(w.value(), 300, 1e-9);
  EXPECT_NEAR(x.value(), 10, 1e-9);
}

// The 19 gaps would take 152 at the wished 8 and need at least 95, so with the required end at 120
// the system is solvable but some wishes have to give.
TEST_F(SolverTest, RemovingEverythingLeavesAnEmptyTableau) {
  Solver s;
  std::vector<Variable> v(20);
  std::vector<Constraint> cs;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    cs.emplace_back(v[i + 1], R::GreaterOrEqual, v[i] + 5);
    cs.emplace_back(v[i + 1], R::Equal, v[i] + 8, strength::kWeak);
  }
  cs.emplace_back(v[0], R::Equal, 0);
  cs.emplace_back(v.back(), R::LessOrEqual, 120);
  for (auto& c : cs)
    ASSERT_EQ(s.addConstraint(c), SolverStatus::kOk);
  s.updateVariables();
  EXPECT_NEAR(v.back().value(), 120, 1e-6);
  for (size_t i = 0; i + 1 < v.size(); ++i)
    EXPECT_GE(v[i + 1].value() - v[i].value(), 5 - 1e-6);
  for (auto& c : cs)
    ASSERT_EQ(s.removeConstraint(c), SolverStatus::kOk);
  EXPECT_EQ(s.constraintCount(), 0u);
  // Helper rows brought in for inequalities and wishes must disappear along with their
  // constraints.
  EXPECT_EQ(s.rowCount(), 0u);
}

// Rows of boxes from a left edge: each box at least 5 wide, wishing for 8, the
// last one held inside 100. Rows share nothing unless a test ties them.
struct BoxRows {
  // rows[r] holds the left edges of row r, and constraints[r] the constraints built for it.
  std::vector<std::vector<Variable>> rows;
  std::vector<std::vector<Constraint>> constraints;

  // Needs at least one box per row. The order in constraints[r] is the start, then a minimum and a
  // wish per gap, then the limit on the last box: 24 entries for 12 boxes. The partial batch below
  // depends on this order.
  explicit BoxRows(size_t count, size_t boxes) : rows(count), constraints(count) {
    for (size_t r = 0; r < count; ++r) {
      rows[r].resize(boxes);
      auto& v = rows[r];
      auto& cs = constraints[r];
      // Starts of 10, 12 and 14 make the rows differ. With 12 boxes the wishes end at 98, 100 and
      // 102, so only the third row has to give up 2 to stay within 100.
      cs.emplace_back(v[0], R::Equal, 10 + 2.0 * static_cast<double>(r));
      for (size_t i = 0; i + 1 < boxes; ++i) {
        cs.emplace_back(v[i + 1], R::GreaterOrEqual, v[i] + 5);
        cs.emplace_back(v[i + 1], R::Equal, v[i] + 8, strength::kWeak);
      }
      cs.emplace_back(v.back(), R::LessOrEqual, 100, strength::kMedium);
    }
  }
  // Returns void because gtest's ASSERT macros need that; a failure ends this function but not the
  // calling test.
  void addAll(Solver& s) {
    for (auto& cs : constraints)
      for (auto& c : cs)
        ASSERT_EQ(s.addConstraint(c), SolverStatus::kOk);
  }
  // Flattens the listed rows in the given order. The values are those of the last
  // updateVariables() on the solver that owns the rows.
  std::vector<double> values(const std::vector<size_t>& kept) const {
    std::vector<double> out;
    for (size_t r : kept)
      for (const auto& v : rows[r])
        out.push_back(v.value());
    return out;
  }
};

// Removing a batch gives what removing each in turn gives, whether the batch is a
// part of its own (a page that went away) or tied to constraints that stay.
TEST_F(SolverTest, RemovingManyAtOnceMatchesRemovingEachInTurn) {
  struct Case {
    const char* name;
    bool tieRows;  // a wish ties row 0 to row 1, so row 1's removal touches row 0
    bool partial;  // only the second half of row 1 goes
  };
  for (const Case& k : {Case{"own part", false, false}, Case{"tied to kept rows", true, false},
                        Case{"part of a kept row", false, true}}) {
    SCOPED_TRACE(k.name);
    // Two identical sets, since the solution is written into the variables and the two solvers
    // would otherwise overwrite each other's results.
    BoxRows a(3, 12), b(3, 12);
    // By the wishes alone these edges would be at 10 + 5 * 8 = 50 and 12 + 7 * 8 = 68, so the tie
    // really shifts boxes. It is stored with row 0 and therefore stays when row 1 goes.
    if (k.tieRows)
      for (auto* rows : {&a, &b})
        rows->constraints[0].emplace_back(rows->rows[0][5], R::Equal, rows->rows[1][7],
                                          strength::kStrong);
    Solver bulk, single;
    a.addAll(bulk);
    b.addAll(single);
    auto batch = [&](BoxRows& rows) {
      std::vector<Constraint> out;
      const auto& cs = rows.constraints[1];
      // For the partial case this starts at entry 12 of 24, the wish between boxes 5 and 6, so row
      // 1 keeps its start and its first gaps.
      out.insert(out.end(), cs.begin() + (k.partial ? static_cast<long>(cs.size() / 2) : 0),
                 cs.end());
      return out;
    };
    std::vector<Constraint> gone = batch(a);
    gone.push_back(gone.front());                           // listed twice
    gone.push_back(Constraint(a.rows[0][0], R::Equal, 3));  // never added
    // The repeated and the unknown entry must have no effect, because the other solver never sees
    // them and the counts are compared next.
    bulk.removeConstraints(gone);
    for (auto& c : batch(b))
      single.removeConstraint(c);
    EXPECT_EQ(bulk.constraintCount(), single.constraintCount());
    EXPECT_EQ(bulk.rowCount(), single.rowCount());
    for (auto& c : batch(a))
      EXPECT_FALSE(bulk.hasConstraint(c));
    bulk.updateVariables();
    single.updateVariables();
    // Row 1 is left out, being the row that lost constraints. The kept rows must match exactly,
    // without a tolerance.
    EXPECT_EQ(a.values({0, 2}), b.values({0, 2}));
    // The tableau left behind goes on solving alike.
    for (auto* pair : {&a, &b}) {
      Solver& s = pair == &a ? bulk : single;
      // Ties two rows that had no link, which makes the solver rework what the removal left; by
      // the wishes alone the edges would be at 38 and 42 + 1.
      ASSERT_EQ(s.addConstraint(Constraint(pair->rows[2][3], R::Equal, pair->rows[0][4] + 1,
                                           strength::kStrong)),
                SolverStatus::kOk);
      s.updateVariables();
    }
    EXPECT_EQ(a.values({0, 2}), b.values({0, 2}));
  }
}

TEST_F(SolverTest, RemovingEveryConstraintAtOnceLeavesAnEmptyTableau) {
  Solver s;
  BoxRows rows(2, 10);
  for (auto& cs : rows.constraints)
    for (auto& c : cs)
      ASSERT_EQ(s.addConstraint(c), SolverStatus::kOk);
  std::vector<Constraint> all;
  for (auto& cs : rows.constraints)
    all.insert(all.end(), cs.begin(), cs.end());
  s.removeConstraints(all);
  EXPECT_EQ(s.constraintCount(), 0u);
  EXPECT_EQ(s.rowCount(), 0u);
  // Nothing of the old rows is left to pull on new ones.
  Variable x;
  ASSERT_EQ(s.addConstraint(Constraint(x, R::Equal, 7, strength::kWeak)), SolverStatus::kOk);
  s.updateVariables();
  EXPECT_NEAR(x.value(), 7, 1e-9);
}

}  // namespace
}  // namespace platform::ui::layout
