#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ui::layout {

// A value the solver finds. Copies share one identity.
class Variable {
 public:
  Variable() : data_(std::make_shared<Data>()) {}
  explicit Variable(std::string name) : data_(std::make_shared<Data>()) {
    data_->name = std::move(name);
  }
  const std::string& name() const { return data_->name; }
  double value() const { return data_->value; }
  void setValue(double v) const { data_->value = v; }
  const void* id() const { return data_.get(); }
  bool operator==(const Variable& o) const { return data_ == o.data_; }

 private:
  struct Data {
    std::string name;
    double value = 0;
  };
  std::shared_ptr<Data> data_;
};

struct Term {
  Variable variable;
  double coefficient = 1;
};

// Sum of coefficient * variable terms plus a constant.
class Expression {
 public:
  Expression() = default;
  Expression(double constant) : constant_(constant) {}  // NOLINT: numbers are expressions
  Expression(const Variable& v) : terms_{{v, 1}} {}     // NOLINT
  Expression(Term t) : terms_{std::move(t)} {}          // NOLINT
  Expression(std::vector<Term> terms, double constant)
      : terms_(std::move(terms)), constant_(constant) {}

  const std::vector<Term>& terms() const { return terms_; }
  double constant() const { return constant_; }
  void setConstant(double c) { constant_ = c; }
  // Value with the variables' current values.
  double value() const;

  Expression& operator+=(const Expression& o);
  Expression& operator-=(const Expression& o);
  Expression& operator*=(double k);

 private:
  std::vector<Term> terms_;
  double constant_ = 0;
};

Expression operator+(Expression a, const Expression& b);
Expression operator-(Expression a, const Expression& b);
Expression operator*(Expression a, double k);
Expression operator*(double k, Expression a);
Expression operator-(Expression a);

enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

// Strengths order the wishes that cannot all hold, strictly: a stronger wish
// beats any number of weaker ones, wishes of one strength trade off evenly, and
// required ones always hold.
namespace strength {
inline constexpr double kRequired = 1001001000.0;
inline constexpr double kStrong = 1000000.0;
inline constexpr double kMedium = 1000.0;
inline constexpr double kWeak = 1.0;
}  // namespace strength

// `expression relation 0` with a strength. Copies share one identity.
class Constraint {
 public:
  Constraint() = default;
  // lhs relation rhs, kept as (lhs - rhs) relation 0.
  Constraint(const Expression& lhs,
             Relation r,
             const Expression& rhs,
             double strength = strength::kRequired);

  bool isNull() const { return !data_; }
  const Expression& expression() const { return data_->expression; }
  Relation relation() const { return data_->relation; }
  double strength() const { return data_->strength; }
  bool isRequired() const { return data_->strength >= strength::kRequired; }
  const void* id() const { return data_.get(); }
  bool operator==(const Constraint& o) const { return data_ == o.data_; }

 private:
  friend class Solver;
  struct Data {
    Expression expression;
    Relation relation = Relation::Equal;
    double strength = strength::kRequired;
  };
  std::shared_ptr<Data> data_;
};

enum class SolverStatus {
  kOk,
  kUnsatisfiable,        // a required constraint conflicts with the others
  kDuplicate,            // the constraint or edit variable is already there
  kUnknown,              // not in the solver
  kBadRequiredStrength,  // edit variables cannot be required
};

// Incremental simplex solver of linear equalities and inequalities with
// strengths: a constraint is added or removed, an edit variable is moved, or a
// constant changed, and only the affected part of the tableau is pivoted.
// Values are copied into the variables by updateVariables().
class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  SolverStatus addConstraint(const Constraint& c);
  SolverStatus removeConstraint(const Constraint& c);
  // Removes many at once: constraints that share no symbol with any kept one
  // leave in one pass over the tableau; the rest are removed one by one. The
  // solution is the same as removing each in turn. Unknown ones are skipped.
  void removeConstraints(const std::vector<Constraint>& cs);
  bool hasConstraint(const Constraint& c) const;
  // Changes the expression's constant of a constraint in place (no rebuild);
  // kUnsatisfiable when a required constraint then conflicts (nothing changed).
  SolverStatus changeConstant(const Constraint& c, double constant);

  // Edit variables take suggested values with the given (non-required) strength.
  SolverStatus addEditVariable(const Variable& v, double strength);
  SolverStatus removeEditVariable(const Variable& v);
  bool hasEditVariable(const Variable& v) const;
  SolverStatus suggestValue(const Variable& v, double value);

  // A stay keeps a variable where it is, at the given strength, unless stronger
  // constraints move it; the kept value follows the last solution.
  SolverStatus addStay(const Variable& v, double strength = strength::kWeak);
  SolverStatus removeStay(const Variable& v);

  // Copies the solution into every variable the solver knows; stays then keep
  // these values.
  void updateVariables();
  void reset();

  size_t rowCount() const;
  size_t constraintCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui::layout
