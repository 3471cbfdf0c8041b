/*
 * Builds predicate trees and walks their key paths. Factory functions fill a fresh Node and wrap
 * it as shared const data, so copying a Predicate copies a pointer and subtrees can be shared
 * between trees. Changing a tree therefore means building new nodes, as mapKeyPaths does.
 */
#include "platform/coredata/predicate.h"

#include <utility>

namespace platform::coredata {

// One tree node; kind decides which fields matter. Comparisons use op, options, modifier, lhs and
// rhs, while And, Or and Not use children. The defaults describe a node that is true for every
// object, which is what the default constructor relies on.
struct Predicate::Node {
  Kind kind = Kind::True;
  Operator op = Operator::Equal;
  unsigned options = 0;
  Modifier modifier = Modifier::Direct;
  Expression lhs;
  Expression rhs;
  std::vector<Predicate> children;
};

// ---- expressions -----------------------------------------------------------------------

Expression Expression::constant(Value v) {
  Expression e;
  e.kind_ = Kind::Constant;
  e.constant_ = std::move(v);
  return e;
}

Expression Expression::keyPath(std::string path) {
  Expression e;
  e.kind_ = Kind::KeyPath;
  e.keyPath_ = std::move(path);
  return e;
}

Expression Expression::self() {
  Expression e;
  e.kind_ = Kind::Self;
  return e;
}

Expression Expression::aggregate(std::vector<Expression> elements) {
  Expression e;
  e.kind_ = Kind::Aggregate;
  e.elements_ = std::move(elements);
  return e;
}

// ---- predicate -------------------------------------------------------------------------

Predicate::Predicate() : node_(std::make_shared<Node>()) {}

Predicate Predicate::truePredicate() {
  return Predicate();
}

Predicate Predicate::falsePredicate() {
  auto n = std::make_shared<Node>();
  n->kind = Kind::False;
  return Predicate(n);
}

Predicate Predicate::comparison(Expression lhs,
                                Operator op,
                                Expression rhs,
                                unsigned options,
                                Modifier modifier) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::Comparison;
  n->op = op;
  n->options = options;
  n->modifier = modifier;
  n->lhs = std::move(lhs);
  n->rhs = std::move(rhs);
  return Predicate(n);
}

Predicate Predicate::andPredicate(std::vector<Predicate> subpredicates) {
  // An empty list is allowed and evaluates to true; the Or counterpart evaluates to false.
  auto n = std::make_shared<Node>();
  n->kind = Kind::And;
  n->children = std::move(subpredicates);
  return Predicate(n);
}

Predicate Predicate::orPredicate(std::vector<Predicate> subpredicates) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::Or;
  n->children = std::move(subpredicates);
  return Predicate(n);
}

Predicate Predicate::notPredicate(Predicate p) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::Not;
  // Exactly one child, which evaluation reads with front() without checking.
  n->children.push_back(std::move(p));
  return Predicate(n);
}

Predicate::Kind Predicate::kind() const {
  return node_->kind;
}
Predicate::Operator Predicate::op() const {
  return node_->op;
}
unsigned Predicate::options() const {
  return node_->options;
}
Predicate::Modifier Predicate::modifier() const {
  return node_->modifier;
}
const Expression& Predicate::lhs() const {
  // On nodes other than comparisons, both sides are default expressions, that is, null constants.
  return node_->lhs;
}
const Expression& Predicate::rhs() const {
  return node_->rhs;
}
const std::vector<Predicate>& Predicate::subpredicates() const {
  return node_->children;
}

namespace {

Expression mapExpression(const Expression& e,
                         const std::function<std::string(const std::string&)>& fn) {
  switch (e.kind()) {
    case Expression::Kind::KeyPath:
      return Expression::keyPath(fn(e.keyPathString()));
    case Expression::Kind::Aggregate: {
      std::vector<Expression> els;
      for (const auto& x : e.elements())
        els.push_back(mapExpression(x, fn));
      return Expression::aggregate(std::move(els));
    }
    // Constants and Self carry no key path and are copied unchanged.
    default:
      return e;
  }
}

void visitExpression(const Expression& e, const std::function<void(const std::string&)>& fn) {
  if (e.kind() == Expression::Kind::KeyPath)
    fn(e.keyPathString());
  // Elements are filled for aggregates alone, so for other kinds this loop does nothing.
  for (const auto& x : e.elements())
    visitExpression(x, fn);
}

}  // namespace

Predicate Predicate::mapKeyPaths(const std::function<std::string(const std::string&)>& fn) const {
  // Copies the node first, since the original may be shared with other predicates. With a function
  // that prepends "owner.", the path in name == "x" becomes owner.name and the source tree keeps
  // name.
  auto n = std::make_shared<Node>(*node_);
  n->lhs = mapExpression(node_->lhs, fn);
  n->rhs = mapExpression(node_->rhs, fn);
  // Replaces the child handles in the copy; the nodes they pointed to stay as they were.
  for (auto& c : n->children)
    c = c.mapKeyPaths(fn);
  return Predicate(n);
}

void Predicate::visitKeyPaths(const std::function<void(const std::string&)>& fn) const {
  // Left side before right, then children in order. A path used twice is reported twice.
  if (node_->kind == Kind::Comparison) {
    visitExpression(node_->lhs, fn);
    visitExpression(node_->rhs, fn);
  }
  for (const auto& c : node_->children)
    c.visitKeyPaths(fn);
}

}  // namespace platform::coredata
