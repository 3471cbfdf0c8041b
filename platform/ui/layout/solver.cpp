/*
 * Solves linear layout constraints incrementally with a simplex tableau. Adding a constraint turns
 * it into a row over the symbols currently outside the basis, solves that row for one symbol,
 * substitutes the result through the tableau, then runs the primal simplex on the objective.
 * Changing a constant touches row constants and repairs the negative ones with the dual simplex,
 * which is how edits and stays follow new values cheaply. Removal pivots the constraint's marker
 * symbol out together with its equation. Variables receive their results when updateVariables()
 * runs, so call it after a batch of changes and before reading values.
 */
#include "platform/ui/layout/solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace platform::ui::layout {

// --- expressions ---

double Expression::value() const {
  // Reads the values last stored in the variables, not the tableau, so changes made since the last
  // updateVariables() do not show here.
  double v = constant_;
  for (const auto& t : terms_)
    v += t.coefficient * t.variable.value();
  return v;
}

// Terms are appended without merging, so one variable may occur several times. The cells are
// merged later, when createRow inserts them into a Row: x + x becomes one cell with coefficient 2.
Expression& Expression::operator+=(const Expression& o) {
  terms_.insert(terms_.end(), o.terms_.begin(), o.terms_.end());
  constant_ += o.constant_;
  return *this;
}

Expression& Expression::operator-=(const Expression& o) {
  for (const auto& t : o.terms_)
    terms_.push_back({t.variable, -t.coefficient});
  constant_ -= o.constant_;
  return *this;
}

Expression& Expression::operator*=(double k) {
  for (auto& t : terms_)
    t.coefficient *= k;
  constant_ *= k;
  return *this;
}

Expression operator+(Expression a, const Expression& b) {
  return a += b;
}
Expression operator-(Expression a, const Expression& b) {
  return a -= b;
}
Expression operator*(Expression a, double k) {
  return a *= k;
}
Expression operator*(double k, Expression a) {
  return a *= k;
}
Expression operator-(Expression a) {
  return a *= -1;
}

// Everything moves to the left side, so the relation is always against zero: x >= 10 is stored as
// x - 10 with GreaterOrEqual and constant -10. changeConstant works on that stored constant.
// Strengths outside the range are clamped, so anything above kRequired counts as required.
Constraint::Constraint(const Expression& lhs, Relation r, const Expression& rhs, double s)
    : data_(std::make_shared<Data>()) {
  data_->expression = lhs - rhs;
  data_->relation = r;
  data_->strength = std::clamp(s, 0.0, strength::kRequired);
}

// --- the tableau ---

namespace {

// Absolute tolerance, not scaled to the operands: 1e-9 counts as zero and 1e-7 does not. Row
// inserts drop cells below it, so rounding residue from cancelled terms does not become a pivot.
constexpr double kEpsilon = 1e-8;

bool nearZero(double v) {
  return std::fabs(v) < kEpsilon;
}

// External symbols stand for variables and may take any sign. Slack and error symbols must stay at
// zero or above, and that limit is what the ratio tests protect. kInvalid is the default and
// serves as "no symbol found".
enum class Kind : uint8_t { kInvalid, kExternal, kSlack, kError, kDummy };

struct Symbol {
  uint32_t id = 0;
  Kind kind = Kind::kInvalid;
  bool valid() const { return kind != Kind::kInvalid; }
  bool external() const { return kind == Kind::kExternal; }
  // Slack and error symbols may enter the basis; dummies stay at zero.
  bool pivotable() const { return kind == Kind::kSlack || kind == Kind::kError; }
  // The id alone decides equality, which works because make() gives each symbol a new id. Id 0
  // belongs to default symbols, as numbering starts at 1.
  bool operator==(const Symbol& o) const { return id == o.id; }
};

struct SymbolHash {
  size_t operator()(const Symbol& s) const { return s.id; }
};

// basic = constant + sum(coefficient * symbol); cells sorted by symbol id.
class Row {
 public:
  explicit Row(double constant = 0) : constant_(constant) {}

  double constant() const { return constant_; }
  const std::vector<std::pair<Symbol, double>>& cells() const { return cells_; }
  // May hold the symbol: most rows do not, and substitution skips them cheaply.
  bool mayHold(Symbol s) const { return (mask_ & bit(s)) != 0; }

  // Returns the new constant so that callers can test its sign in the same expression.
  double add(double v) { return constant_ += v; }

  // Adds to an existing cell or places a new one at its sorted position. A sum that cancels is
  // erased, so a symbol with no effect does not linger in the row.
  void insert(Symbol s, double coefficient) {
    auto it = find(s);
    if (it != cells_.end() && it->first == s) {
      it->second += coefficient;
      if (nearZero(it->second))
        cells_.erase(it);
    } else if (!nearZero(coefficient)) {
      cells_.insert(it, {s, coefficient});
      mask_ |= bit(s);
    }
  }

  // Adds k times the other row in one linear pass. With 5 + 2a here, 3 + a in the other row and k
  // = -2, the constant becomes -1 and the cell for a cancels and is dropped.
  void insert(const Row& other, double k) {
    constant_ += other.constant_ * k;
    // Merge of two sorted lists.
    std::vector<std::pair<Symbol, double>> out;
    out.reserve(cells_.size() + other.cells_.size());
    auto a = cells_.begin(), ae = cells_.end();
    auto b = other.cells_.begin(), be = other.cells_.end();
    while (a != ae || b != be) {
      if (b == be || (a != ae && a->first.id < b->first.id)) {
        out.push_back(*a++);
      } else if (a == ae || b->first.id < a->first.id) {
        double c = b->second * k;
        if (!nearZero(c))
          out.push_back({b->first, c});
        ++b;
      } else {
        double c = a->second + b->second * k;
        if (!nearZero(c))
          out.push_back({a->first, c});
        ++a;
        ++b;
      }
    }
    cells_ = std::move(out);
    remask();
  }

  // Dropping cells leaves the constant alone, which is the same as fixing those symbols at zero.
  template <typename Pred>
  void removeIf(Pred pred) {
    cells_.erase(
        std::remove_if(cells_.begin(), cells_.end(), [&](const auto& c) { return pred(c.first); }),
        cells_.end());
    remask();
  }

  // The mask keeps its bit, so mayHold() can still say yes afterwards; coefficientFor() then
  // searches and returns 0.
  void remove(Symbol s) {
    auto it = find(s);
    if (it != cells_.end() && it->first == s)
      cells_.erase(it);
  }

  double coefficientFor(Symbol s) const {
    if (!mayHold(s))
      return 0.0;
    auto it = std::lower_bound(cells_.begin(), cells_.end(), s.id,
                               [](const auto& c, uint32_t id) { return c.first.id < id; });
    return it != cells_.end() && it->first == s ? it->second : 0.0;
  }

  // Used on rows read as 0 = row, where flipping every sign keeps the same equation.
  void reverseSign() {
    constant_ = -constant_;
    for (auto& c : cells_)
      c.second = -c.second;
  }

  // 0 = row  ->  s = row'
  void solveFor(Symbol s) {
    // The row must hold s with a nonzero coefficient, otherwise this divides by zero. Example: 0 =
    // 10 - 2x + s solved for x gives k = 0.5 and x = 5 + 0.5s.
    double k = -1.0 / coefficientFor(s);
    remove(s);
    constant_ *= k;
    for (auto& c : cells_)
      c.second *= k;
  }

  // lhs = row  ->  rhs = row'
  void solveFor(Symbol lhs, Symbol rhs) {
    // Moving lhs to the right side gives 0 = row - lhs, which the single-symbol form can solve.
    // Example: s = 4 - 2x becomes 0 = 4 - 2x - s, then x = 2 - 0.5s.
    insert(lhs, -1.0);
    solveFor(rhs);
  }

  // Replaces s by its definition. The cell goes first and its coefficient then scales the whole
  // inserted row: 1 + 3s with s = 2 - a becomes 7 - 3a.
  void substitute(Symbol s, const Row& row) {
    double k = coefficientFor(s);
    if (k == 0)
      return;
    remove(s);
    insert(row, k);
  }

 private:
  // One bit per symbol id modulo 64; removals leave bits set (a superset is safe).
  static uint64_t bit(Symbol s) { return uint64_t{1} << (s.id & 63); }
  void remask() {
    mask_ = 0;
    for (const auto& c : cells_)
      mask_ |= bit(c.first);
  }

  // Gives the first cell whose id is not below that of s, which is also the insertion point.
  // Callers must still check for the end and for a matching symbol.
  std::vector<std::pair<Symbol, double>>::iterator find(Symbol s) {
    return std::lower_bound(cells_.begin(), cells_.end(), s.id,
                            [](const auto& c, uint32_t id) { return c.first.id < id; });
  }

  double constant_;
  std::vector<std::pair<Symbol, double>> cells_;
  uint64_t mask_ = 0;
};

// The symbols a constraint brought in: its marker and, for weak ones, the other error.
struct Tag {
  // Coefficients are recorded as they stand before createRow may flip the row, so they agree in
  // sign with the expression's own constant. shiftConstant depends on that.
  Symbol marker;
  Symbol other;
  double markerCoefficient = 1;  // of the marker in the constraint's own equation
  double otherCoefficient = 0;
};

struct ConstraintInfo {
  Constraint constraint;
  Tag tag;
};

struct EditInfo {
  Constraint constraint;
  double constant = 0;
  // Set for stays, whose target updateVariables() moves to the latest solved value.
  bool stay = false;
};

// The objective as one row per strength, strongest first: any gain at a strength
// outweighs every loss at the weaker ones, however many wishes share them.
class Objective {
 public:
  // Finds the row for a strength or creates an empty one, keeping the list in descending order.
  // Strengths match by exact comparison, so two nearly equal values form separate levels. Adding a
  // level may move the rows, which invalidates pointers obtained from rows().
  Row& level(double strength) {
    auto it = std::lower_bound(levels_.begin(), levels_.end(), strength,
                               [](const auto& l, double s) { return l.first > s; });
    if (it == levels_.end() || it->first != strength)
      it = levels_.insert(it, {strength, Row()});
    return it->second;
  }
  void substitute(Symbol s, const Row& row) {
    for (auto& [strength, r] : levels_)
      r.substitute(s, row);
  }
  void remove(Symbol s) {
    for (auto& [strength, r] : levels_)
      r.remove(s);
  }
  // The pointers hold until level() inserts a new strength. Pivoting only substitutes into
  // existing rows, so a simplex run can keep using them.
  std::vector<Row*> rows() {
    std::vector<Row*> out;
    for (auto& [strength, r] : levels_)
      out.push_back(&r);
    return out;
  }

 private:
  std::vector<std::pair<double, Row>> levels_;
};

// Both vectors must have equal length. The first clear difference decides: {0, 2} is less than {0,
// 3}, while {1, 0} is not less than {0, 9}. Differences within the tolerance count as ties and
// pass to the next level.
bool lexLess(const std::vector<double>& a, const std::vector<double>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    double d = a[i] - b[i];
    if (!nearZero(d))
      return d < 0;
  }
  return false;
}

}  // namespace

struct Solver::Impl {
  std::unordered_map<const void*, ConstraintInfo> constraints;
  // Keyed by the basic symbol each row defines. Basic symbols do not occur in the cells of other
  // rows, and symbols outside the basis are zero, so a row's constant is the current value of its
  // symbol.
  std::unordered_map<Symbol, Row, SymbolHash> rows;
  struct VarInfo {
    Variable variable;
    Symbol symbol;
    int uses = 0;  // constraints naming it; forgotten at zero
  };
  std::unordered_map<const void*, VarInfo> vars;
  std::unordered_map<const void*, EditInfo> edits;
  // Work list for dualOptimize(). Entries may be repeated or stale, because a later pivot can
  // repair a row or take its symbol out of the basis; they are checked again when popped.
  std::vector<Symbol> infeasible;
  Objective objective;
  // Set only while addWithArtificial() runs, so that substitute() keeps this temporary objective
  // in step with the tableau.
  std::unique_ptr<Row> artificial;
  uint32_t nextId = 1;

  Symbol make(Kind k) { return Symbol{nextId++, k}; }

  // A new variable starts with zero uses. The count rises in retain() once the constraint is
  // accepted, which lets a refused constraint recognise the variables it brought in.
  Symbol symbolFor(const Variable& v) {
    auto [it, inserted] = vars.try_emplace(v.id(), VarInfo{v, Symbol{}, 0});
    if (inserted)
      it->second.symbol = make(Kind::kExternal);
    return it->second.symbol;
  }

  // Counts terms, so x + x adds two uses and release() takes two back.
  void retain(const Constraint& c) {
    for (const auto& t : c.expression().terms())
      if (auto it = vars.find(t.variable.id()); it != vars.end())
        ++it->second.uses;
  }

  // Variables no constraint names any more leave the tableau.
  void release(const Constraint& c) {
    // Must run after the constraint's own equation has left the tableau. Erasing the row does
    // nothing when the variable's symbol is outside the basis.
    for (const auto& t : c.expression().terms()) {
      auto it = vars.find(t.variable.id());
      if (it == vars.end() || --it->second.uses > 0)
        continue;
      rows.erase(it->second.symbol);
      vars.erase(it);
    }
  }

  // The constraint as a row over the current parameters, with its new symbols.
  Row createRow(const Constraint& c, Tag& tag) {
    const Expression& e = c.expression();
    Row row(e.constant());
    for (const auto& t : e.terms()) {
      if (nearZero(t.coefficient))
        continue;
      Symbol s = symbolFor(t.variable);
      // A basic variable is replaced by its definition, so the new row refers only to symbols
      // outside the basis.
      auto r = rows.find(s);
      if (r != rows.end())
        row.insert(r->second, t.coefficient);
      else
        row.insert(s, t.coefficient);
    }
    double weight = c.strength();
    switch (c.relation()) {
      case Relation::LessOrEqual:
      case Relation::GreaterOrEqual: {
        // The slack takes up the distance to the limit. For x - 10 >= 0 the equation is x - 10 -
        // slack = 0, so x = 12 gives slack 2; a slack held at zero or above enforces the relation.
        double coeff = c.relation() == Relation::LessOrEqual ? 1.0 : -1.0;
        Symbol slack = make(Kind::kSlack);
        tag.marker = slack;
        tag.markerCoefficient = coeff;
        row.insert(slack, coeff);
        // The error has the opposite sign to the slack and covers a violation. With x >= 10 and x
        // = 7 the error is 3, and it costs 3 at this strength. The strength selects the objective
        // level and is not multiplied into the cost.
        if (!c.isRequired()) {
          Symbol error = make(Kind::kError);
          tag.other = error;
          tag.otherCoefficient = -coeff;
          row.insert(error, -coeff);
          objective.level(weight).insert(error, 1.0);
        }
        break;
      }
      case Relation::Equal:
        if (!c.isRequired()) {
          // Two errors are needed because each must stay non-negative: plus measures how far the
          // expression lies above zero and minus how far below. For x == 10, x = 14 gives plus 4
          // and x = 7 gives minus 3.
          Symbol plus = make(Kind::kError), minus = make(Kind::kError);
          tag.marker = plus;
          tag.markerCoefficient = -1;
          tag.other = minus;
          tag.otherCoefficient = 1;
          row.insert(plus, -1.0);
          row.insert(minus, 1.0);
          objective.level(weight).insert(plus, 1.0);
          objective.level(weight).insert(minus, 1.0);
        } else {
          // A required equality allows no deviation. The dummy only marks the equation, so that
          // removal and constant changes can find it after it has been mixed into other rows.
          Symbol dummy = make(Kind::kDummy);
          tag.marker = dummy;
          tag.markerCoefficient = 1;
          row.insert(dummy, 1.0);
        }
        break;
    }
    // With a constant of zero or more, solving for a symbol with a negative coefficient gives that
    // symbol a non-negative value, which chooseSubject and the artificial start both rely on.
    if (row.constant() < 0)
      row.reverseSign();
    return row;
  }

  // An external symbol, else a new slack or error with a negative coefficient,
  // else a dummy when every symbol is one.
  static Symbol chooseSubject(const Row& row, const Tag& tag) {
    // External symbols come first because their sign is free, so making one basic cannot break a
    // limit. Otherwise a new symbol must have a negative coefficient to start at zero or above: 0
    // = 6 - 2e gives e = 3. An invalid result sends add() to its other paths.
    for (const auto& [s, c] : row.cells())
      if (s.external())
        return s;
    if (tag.marker.pivotable() && row.coefficientFor(tag.marker) < 0)
      return tag.marker;
    if (tag.other.pivotable() && row.coefficientFor(tag.other) < 0)
      return tag.other;
    return {};
  }

  static bool allDummies(const Row& row) {
    return std::all_of(row.cells().begin(), row.cells().end(),
                       [](const auto& c) { return c.first.kind == Kind::kDummy; });
  }

  // Applies a new definition everywhere it may occur. The defining row itself must not be in the
  // map at this point, so callers insert it afterwards. Restricted rows that turn negative are
  // queued for the dual simplex.
  void substitute(Symbol s, const Row& row) {
    for (auto& [basic, r] : rows) {
      r.substitute(s, row);
      if (!basic.external() && r.constant() < 0)
        infeasible.push_back(basic);
    }
    objective.substitute(s, row);
    if (artificial)
      artificial->substitute(s, row);
  }

  // Exchanges the two roles: leaving drops out of the basis and becomes zero, entering is now
  // defined by the row. The leaving row must hold entering with a nonzero coefficient.
  void pivot(Symbol leaving, Symbol entering) {
    auto node = rows.extract(leaving);
    Row row = std::move(node.mapped());
    row.solveFor(leaving, entering);
    substitute(entering, row);
    rows.emplace(entering, std::move(row));
  }

  // Primal simplex on an objective of rows, strongest first; false when it is
  // unbounded. A symbol enters when its costs, read strongest first, fall.
  bool optimize(const std::vector<Row*>& obj) {
    // Each round picks a symbol whose growth lowers the cost, lets it grow until a restricted row
    // reaches zero, and swaps the two. Lowest ids win ties, so the result does not depend on hash
    // order.
    for (;;) {
      Symbol entering;
      for (size_t level = 0; level < obj.size() && !entering.valid(); ++level) {
        for (const auto& [s, c] : obj[level]->cells()) {
          if (s.kind == Kind::kDummy || c >= 0)
            continue;
          // A symbol that also has a cost at a stronger level would harm that level. Costs (5,
          // -3), strongest first, keep it out; costs (0, -3) let it enter.
          bool strongerZero = true;
          for (size_t k = 0; k < level && strongerZero; ++k)
            strongerZero = nearZero(obj[k]->coefficientFor(s));
          if (strongerZero && (!entering.valid() || s.id < entering.id))
            entering = s;
        }
      }
      if (!entering.valid())
        return true;
      Symbol leaving;
      double best = std::numeric_limits<double>::max();
      // Only rows that shrink as entering grows impose a limit. With a = 6 - 2e and b = 4 - e the
      // limits are 3 and 4, so a leaves; choosing b would put a at -2. External rows are skipped
      // because variables may be negative.
      for (const auto& [basic, r] : rows) {
        if (basic.external())
          continue;
        double c = r.coefficientFor(entering);
        if (c < 0) {
          double ratio = -r.constant() / c;
          if (ratio < best || (ratio == best && basic.id < leaving.id)) {
            best = ratio;
            leaving = basic;
          }
        }
      }
      if (!leaving.valid())
        return false;
      pivot(leaving, entering);
    }
  }

  bool optimize(Row& single) { return optimize(std::vector<Row*>{&single}); }
  bool optimizeObjective() { return optimize(objective.rows()); }

  // Dual simplex: restores feasibility after constants changed; false when a
  // row cannot be made feasible (the required constraints conflict).
  bool dualOptimize() {
    while (!infeasible.empty()) {
      Symbol leaving = infeasible.back();
      infeasible.pop_back();
      auto it = rows.find(leaving);
      // Skips stale entries and constants that are negative only by rounding.
      if (it == rows.end() || nearZero(it->second.constant()) || it->second.constant() >= 0)
        continue;
      Symbol entering;
      std::vector<Row*> levels = objective.rows();
      // The row must rise to zero, so only symbols with positive coefficients help, and the
      // cheapest rise per unit keeps the objective optimal. For -4 + 2a + b with costs 6 and 4 the
      // ratios are 3 and 4, so a enters at value 2.
      std::vector<double> best, ratio(levels.size());
      for (const auto& [s, c] : it->second.cells()) {
        if (c > 0 && s.kind != Kind::kDummy) {
          for (size_t k = 0; k < levels.size(); ++k)
            ratio[k] = levels[k]->coefficientFor(s) / c;
          if (!entering.valid() || lexLess(ratio, best)) {
            best = ratio;
            entering = s;
          }
        }
      }
      // Nothing can raise this row, so the constants conflict. Rows may remain negative here;
      // changeConstant() reverses its shift after this result.
      if (!entering.valid()) {
        infeasible.clear();
        return false;
      }
      pivot(leaving, entering);
    }
    return true;
  }

  // Adds a row that has no usable subject through an artificial variable; on
  // failure the tableau is left as it was (only equivalent pivots happened).
  bool addWithArtificial(const Row& row) {
    // The artificial symbol starts as the basic symbol of the new row and is then driven towards
    // zero. Reaching zero means the constraint can hold together with the others. It has slack
    // kind so that the ratio test may choose it to leave.
    Symbol art = make(Kind::kSlack);
    rows.emplace(art, row);
    artificial = std::make_unique<Row>(row);
    optimize(*artificial);
    bool ok = nearZero(artificial->constant());
    artificial.reset();
    // The artificial symbol can remain basic with value zero. Its row then still carries the new
    // equation, so another symbol must take over before it is deleted. On failure the row is
    // simply discarded.
    auto it = rows.find(art);
    if (it != rows.end()) {
      Row r = std::move(it->second);
      rows.erase(it);
      if (ok && !r.cells().empty()) {
        Symbol entering, fallback;
        // The constant is practically zero here, so the sign of the coefficient does not matter.
        // Slack and error symbols are preferred, with an external symbol as fallback.
        for (const auto& [s, c] : r.cells()) {
          if (s.pivotable()) {
            entering = s;
            break;
          }
          if (s.external() && !fallback.valid())
            fallback = s;
        }
        if (!entering.valid())
          entering = fallback;
        if (entering.valid()) {  // else only dummies at zero: nothing to keep
          r.solveFor(art, entering);
          substitute(entering, r);
          rows.emplace(entering, std::move(r));
        }
      }
    }
    // Now outside the basis and therefore zero, the artificial symbol can be struck out without
    // changing any constant.
    for (auto& [basic, r] : rows)
      r.remove(art);
    objective.remove(art);
    return ok;
  }

  // Takes the weights of a constraint's error symbols out of the objective.
  void removeEffects(const ConstraintInfo& info) {
    // While an error symbol is basic, the objective holds its cost spread over the cells of its
    // row, so the whole row is subtracted. Otherwise its own cell is reduced by 1. This must
    // happen before the removal changes any rows.
    auto drop = [&](Symbol s) {
      if (s.kind != Kind::kError)
        return;
      Row& level = objective.level(info.constraint.strength());
      auto it = rows.find(s);
      if (it != rows.end())
        level.insert(it->second, -1.0);
      else
        level.insert(s, -1.0);
    };
    drop(info.tag.marker);
    drop(info.tag.other);
  }

  // The row to pivot the marker into: the tightest restricted row, else any.
  // Ties go to the oldest row, so the choice does not follow the hash order.
  Symbol markerLeaving(Symbol marker) const {
    // The smallest ratio keeps the other restricted rows at zero or above. With a = 6 - 2m and b =
    // 4 - m, pivoting on a sets m to 3 and leaves b at 1, while pivoting on b would put a at -2.
    // External rows serve only when no restricted row holds the marker.
    double r1 = std::numeric_limits<double>::max(), r2 = r1;
    Symbol first, second, third;
    auto better = [](double ratio, Symbol s, double best, Symbol current) {
      return ratio < best || (ratio == best && current.valid() && s.id < current.id);
    };
    for (const auto& [basic, r] : rows) {
      double c = r.coefficientFor(marker);
      if (c == 0)
        continue;
      if (basic.external()) {
        if (!third.valid() || basic.id < third.id)
          third = basic;
      } else if (c < 0) {
        double ratio = -r.constant() / c;
        if (better(ratio, basic, r1, first)) {
          r1 = ratio;
          first = basic;
        }
      } else {
        double ratio = r.constant() / c;
        if (better(ratio, basic, r2, second)) {
          r2 = ratio;
          second = basic;
        }
      }
    }
    return first.valid() ? first : second.valid() ? second : third;
  }

  SolverStatus add(const Constraint& c) {
    if (constraints.count(c.id()))
      return SolverStatus::kDuplicate;
    Tag tag;
    // Already adds error costs and new variables, so each refusal below has to undo them.
    Row row = createRow(c, tag);
    Symbol subject = chooseSubject(row, tag);
    if (!subject.valid() && allDummies(row)) {
      // Dummies are zero, so only the constant decides. After x == 5, a required x == 7 leaves 2
      // plus dummies, a contradiction; a second x == 5 leaves 0 and is accepted as redundant with
      // its marker as the basic symbol.
      if (!nearZero(row.constant())) {
        removeObjectiveWeights(c, tag);
        return SolverStatus::kUnsatisfiable;
      }
      subject = tag.marker;
    }
    if (!subject.valid()) {
      if (!addWithArtificial(row)) {
        removeObjectiveWeights(c, tag);
        return SolverStatus::kUnsatisfiable;
      }
    } else {
      row.solveFor(subject);
      substitute(subject, row);
      rows.emplace(subject, std::move(row));
    }
    // Registration and use counts follow only after the tableau has accepted the row.
    constraints.emplace(c.id(), ConstraintInfo{c, tag});
    retain(c);
    optimizeObjective();
    return SolverStatus::kOk;
  }

  // Undoes what a refused constraint left: its error weights and new variables.
  void removeObjectiveWeights(const Constraint& c, const Tag& tag) {
    for (Symbol s : {tag.marker, tag.other})
      if (s.kind == Kind::kError)
        objective.remove(s);
    // Zero uses means that no accepted constraint has claimed the variable.
    for (const auto& t : c.expression().terms()) {
      auto it = vars.find(t.variable.id());
      if (it != vars.end() && it->second.uses == 0 && !rows.count(it->second.symbol))
        vars.erase(it);
    }
  }

  SolverStatus remove(const Constraint& c) {
    auto it = constraints.find(c.id());
    if (it == constraints.end())
      return SolverStatus::kUnknown;
    // Moved out before the erase, because the tag and the expression are needed until the end.
    ConstraintInfo info = std::move(it->second);
    constraints.erase(it);
    removeEffects(info);
    Symbol marker = info.tag.marker;
    // A basic marker owns the constraint's row, so erasing that row is enough. Otherwise the
    // marker is pivoted in and substituted everywhere, and its solved row is deliberately not put
    // back; that discards the equation.
    if (rows.erase(marker) == 0) {
      Symbol leaving = markerLeaving(marker);
      if (leaving.valid()) {
        auto node = rows.extract(leaving);
        Row row = std::move(node.mapped());
        row.solveFor(leaving, marker);
        substitute(marker, row);
      }
    }
    // The other error symbol no longer belongs to any equation; drop it.
    if (info.tag.other.valid()) {
      rows.erase(info.tag.other);
      for (auto& [basic, r] : rows)
        r.remove(info.tag.other);
      objective.remove(info.tag.other);
    }
    release(info.constraint);
    optimizeObjective();
    return SolverStatus::kOk;
  }

  // Constraints whose symbols are tied only to one another through the tableau
  // (a whole view tree that went away) are dropped with their rows and costs in
  // one pass: the other parts of the tableau never mix with them, so they stay
  // as they are. Constraints tied to kept ones go one by one.
  void removeMany(const std::vector<Constraint>& list) {
    // Repeated entries keep their first position, since emplace ignores a key already present.
    std::unordered_map<const void*, size_t> leaving;  // constraint -> order in the list
    for (const auto& c : list)
      if (!c.isNull() && constraints.count(c.id()))
        leaving.emplace(c.id(), leaving.size());
    if (leaving.size() < kBulkMinimum) {
      for (const auto& c : list)
        if (!c.isNull())
          remove(c);
      return;
    }
    // Union-find over the symbols of the rows and of every constraint.
    std::unordered_map<uint32_t, uint32_t> parent;
    parent.reserve(rows.size() * 4);
    // Symbols not seen before start as their own group. The second loop points the visited entries
    // straight at the root, which shortens later lookups.
    auto find = [&](uint32_t a) {
      auto it = parent.try_emplace(a, a).first;
      uint32_t root = a;
      while (parent[root] != root)
        root = parent[root];
      while (it->second != root) {
        uint32_t next = it->second;
        it->second = root;
        it = parent.find(next);
      }
      return root;
    };
    auto unite = [&](uint32_t a, uint32_t b) {
      a = find(a);
      b = find(b);
      if (a != b)
        parent[a] = b;
    };
    for (const auto& [basic, r] : rows)
      for (const auto& cell : r.cells())
        unite(basic.id, cell.first.id);
    // Ties a constraint's marker, its other error and its variables into one group, even where
    // they do not currently share a row.
    auto anchor = [&](const ConstraintInfo& info) {
      uint32_t a = info.tag.marker.id;
      if (info.tag.other.valid())
        unite(a, info.tag.other.id);
      for (const auto& t : info.constraint.expression().terms())
        if (auto v = vars.find(t.variable.id()); v != vars.end())
          unite(a, v->second.symbol.id);
      return a;
    };
    // All groups must be joined before any root is stored in kept, because a later union could
    // replace that root.
    for (const auto& [id, info] : constraints)
      anchor(info);
    std::unordered_set<uint32_t> kept;
    for (const auto& [id, info] : constraints)
      if (!leaving.count(id))
        kept.insert(find(info.tag.marker.id));
    auto dropped = [&](Symbol s) {
      auto it = parent.find(s.id);
      return it != parent.end() && !kept.count(find(s.id));
    };
    std::vector<std::pair<size_t, Constraint>> oneByOne;
    std::vector<Constraint> gone;
    for (const auto& [id, order] : leaving) {
      const ConstraintInfo& info = constraints.at(id);
      if (dropped(info.tag.marker))
        gone.push_back(info.constraint);
      else
        oneByOne.emplace_back(order, info.constraint);
    }
    if (!gone.empty()) {
      for (auto it = rows.begin(); it != rows.end();)
        it = dropped(it->first) ? rows.erase(it) : std::next(it);
      // Only cells are removed. Any constant left in the objective is harmless, as the pivot rules
      // compare coefficients only.
      for (Row* level : objective.rows())
        level->removeIf(dropped);
      infeasible.erase(std::remove_if(infeasible.begin(), infeasible.end(), dropped),
                       infeasible.end());
      for (const auto& c : gone) {
        constraints.erase(c.id());
        release(c);
      }
    }
    // The map yields constraints in hash order; sorting restores the order of the caller's list.
    std::sort(oneByOne.begin(), oneByOne.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, c] : oneByOne)
      remove(c);
  }
  // Grouping visits every row and constraint, so smaller lists are removed one at a time: 15
  // registered constraints go singly, 16 are grouped.
  static constexpr size_t kBulkMinimum = 16;

  // Shifts a constraint's constant by delta: the same as moving its marker
  // (or other error symbol) by a fixed amount, so only constants change.
  bool shiftConstant(const Tag& tag, double delta) {
    // Example: raising x >= 10 to x >= 20 gives delta -10, marker coefficient -1 and shift 10. At
    // x = 25 the slack falls from 15 to 5.
    double shift = delta / tag.markerCoefficient;  // marker_old = marker_new + shift
    if (auto it = rows.find(tag.marker); it != rows.end()) {
      // A basic dummy belongs to a redundant required equality, so any shift away from zero
      // contradicts the others. The constant stays shifted until the caller reverses it.
      if (tag.marker.kind == Kind::kDummy) {
        it->second.add(-shift);
        return nearZero(it->second.constant());
      }
      if (it->second.add(-shift) < 0)
        infeasible.push_back(tag.marker);
    } else if (auto ot = rows.find(tag.other); tag.other.valid() && ot != rows.end()) {
      // Keep the marker, move the other: other_new = other_old - m * shift / o.
      if (ot->second.add(-tag.markerCoefficient * shift / tag.otherCoefficient) < 0)
        infeasible.push_back(tag.other);
    } else {
      for (auto& [basic, r] : rows) {
        double c = r.coefficientFor(tag.marker);
        // The order of the tests matters: add() has to run for external rows too, and only then is
        // the row checked for a sign limit.
        if (c != 0 && r.add(c * shift) < 0 && !basic.external())
          infeasible.push_back(basic);
      }
    }
    return dualOptimize();
  }
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

SolverStatus Solver::addConstraint(const Constraint& c) {
  if (c.isNull())
    return SolverStatus::kUnknown;
  return impl_->add(c);
}

SolverStatus Solver::removeConstraint(const Constraint& c) {
  if (c.isNull())
    return SolverStatus::kUnknown;
  return impl_->remove(c);
}

void Solver::removeConstraints(const std::vector<Constraint>& cs) {
  impl_->removeMany(cs);
}

bool Solver::hasConstraint(const Constraint& c) const {
  return !c.isNull() && impl_->constraints.count(c.id());
}

// Expects the constant of the stored form, lhs - rhs: turning x >= 10 into x >= 20 means passing
// -20.
SolverStatus Solver::changeConstant(const Constraint& c, double constant) {
  auto it = impl_->constraints.find(c.id());
  if (it == impl_->constraints.end())
    return SolverStatus::kUnknown;
  double delta = constant - c.expression().constant();
  if (delta == 0)
    return SolverStatus::kOk;
  Tag tag = it->second.tag;
  if (!impl_->shiftConstant(tag, delta)) {
    // A required constraint conflicts: shift back (the old system was feasible).
    impl_->shiftConstant(tag, -delta);
    return SolverStatus::kUnsatisfiable;
  }
  // Written only on success, so the expression keeps matching the tableau and the next delta is
  // measured from the right value.
  c.data_->expression.setConstant(constant);
  return SolverStatus::kOk;
}

// Pulls the variable towards 0 until suggestValue() supplies a target. Required strength is
// refused, because a suggestion must be able to yield to other constraints.
SolverStatus Solver::addEditVariable(const Variable& v, double s) {
  if (impl_->edits.count(v.id()))
    return SolverStatus::kDuplicate;
  if (s >= strength::kRequired)
    return SolverStatus::kBadRequiredStrength;
  Constraint c(v, Relation::Equal, 0.0, s);
  SolverStatus st = impl_->add(c);
  if (st != SolverStatus::kOk)
    return st;
  impl_->edits.emplace(v.id(), EditInfo{c, 0, false});
  return SolverStatus::kOk;
}

SolverStatus Solver::removeEditVariable(const Variable& v) {
  auto it = impl_->edits.find(v.id());
  if (it == impl_->edits.end())
    return SolverStatus::kUnknown;
  // Copied first, since erasing the entry destroys the stored constraint.
  Constraint c = it->second.constraint;
  impl_->edits.erase(it);
  return impl_->remove(c);
}

bool Solver::hasEditVariable(const Variable& v) const {
  return impl_->edits.count(v.id());
}

SolverStatus Solver::suggestValue(const Variable& v, double value) {
  auto it = impl_->edits.find(v.id());
  if (it == impl_->edits.end())
    return SolverStatus::kUnknown;
  // The edit constraint is v - c == 0; its expression constant is -c.
  return changeConstant(it->second.constraint, -value);
}

// A stay is an edit aimed at the variable's own current value. Both share one map, so a variable
// that already has an edit or a stay returns kDuplicate.
SolverStatus Solver::addStay(const Variable& v, double s) {
  impl_->symbolFor(v);
  SolverStatus st = addEditVariable(v, std::min(s, strength::kStrong));
  if (st != SolverStatus::kOk)
    return st;
  impl_->edits[v.id()].stay = true;
  return suggestValue(v, v.value());
}

SolverStatus Solver::removeStay(const Variable& v) {
  // Plain edits are reported as unknown here, so they are not removed by mistake.
  auto it = impl_->edits.find(v.id());
  if (it == impl_->edits.end() || !it->second.stay)
    return SolverStatus::kUnknown;
  return removeEditVariable(v);
}

void Solver::updateVariables() {
  // A variable without a row is outside the basis and reads as 0. Tiny values are rounded to
  // exactly 0 so that noise does not reach the layout.
  for (auto& [id, entry] : impl_->vars) {
    auto r = impl_->rows.find(entry.symbol);
    double v = r != impl_->rows.end() ? r->second.constant() : 0.0;
    entry.variable.setValue(nearZero(v) ? 0.0 : v);
  }
  // A separate pass, because changeConstant() may pivot: all variables are first read from one
  // solved state, then the stays are moved to those values. The front term is the edited variable,
  // the only one in an edit constraint.
  for (auto& [id, edit] : impl_->edits) {
    if (!edit.stay)
      continue;
    const auto& terms = edit.constraint.expression().terms();
    changeConstant(edit.constraint, -terms.front().variable.value());
  }
}

// Forgets constraints, edits and stays alike, without writing new values to the variables.
void Solver::reset() {
  impl_ = std::make_unique<Impl>();
}

size_t Solver::rowCount() const {
  return impl_->rows.size();
}

size_t Solver::constraintCount() const {
  return impl_->constraints.size();
}

}  // namespace platform::ui::layout
