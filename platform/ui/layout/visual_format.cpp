/*
 * Turns a one-line layout string such as "H:|-[a(50)]-10-[b]-|" into layout constraints.
 * constraintsWithVisualFormat() runs a one-use Parser, a recursive-descent reader whose methods
 * share the cursor p_ and move it forward as they accept text. parse() walks from view to view,
 * holding each connection until the view after it is known, and appends size, spacing and
 * alignment constraints to a single list. A mistake is thrown as ParseError from whatever depth it
 * is found at, then turned into an Error, so the caller gets either the whole list or none of it.
 */
#include <cctype>
#include <optional>
#include <stdexcept>

#include "platform/ui/layout/layout_constraint.h"

namespace platform::ui {

namespace {

constexpr double kStandardSpacing = 8;
constexpr double kStandardSuperviewSpacing = 20;

struct ParseError : std::runtime_error {
  ParseError(std::string what, size_t at) : std::runtime_error(std::move(what)), pos(at) {}
  // Offset into the format string; the caret in the error text is placed under it.
  size_t pos;
};

// One parsed condition: ">=10@500" gives GreaterThanOrEqual, 10 and priority 500. The defaults
// matter, since a bare Predicate{} (equal, 0, required) is what a flush connection uses.
struct Predicate {
  LayoutRelation relation = LayoutRelation::Equal;
  double constant = 0;
  View* view = nullptr;  // a view named as the object (view sizes only)
  double priority = kLayoutPriorityRequired;
};

class Parser {
 public:
  Parser(const std::string& f,
         const std::map<std::string, double>& metrics,
         const std::map<std::string, std::shared_ptr<View>>& views)
      : s_(f), metrics_(metrics), views_(views) {}

  std::vector<LayoutConstraintPtr> parse(unsigned options) {
    // Without an "H:" or "V:" prefix the format is horizontal and p_ stays at 0.
    bool vertical = false;
    if (s_.size() >= 2 && (s_[0] == 'H' || s_[0] == 'V') && s_[1] == ':') {
      vertical = s_[0] == 'V';
      p_ = 2;
    }
    LayoutAttribute lead = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
    LayoutAttribute trail = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
    LayoutAttribute size = vertical ? LayoutAttribute::Height : LayoutAttribute::Width;

    std::vector<LayoutConstraintPtr> out;
    std::vector<View*> chain;
    bool leadingSuper = accept('|');
    std::optional<std::vector<Predicate>> pending;  // connection before the next view
    if (leadingSuper)
      pending = connection(kStandardSuperviewSpacing, true);
    for (;;) {
      skipSpaces();
      if (!peek('['))
        throw ParseError("Expected a view", p_);
      // view() appends the size constraints itself, so they precede the spacing to the previous
      // view in the result.
      View* v = view(size, out);
      if (chain.empty()) {
        // The superview can be looked up only now that its first child is known. "|-10-[v]"
        // becomes v.lead == superview.lead + 10.
        if (leadingSuper) {
          View* sup = superviewOf(v);
          for (auto& pr : *pending)
            out.push_back(make(v, lead, pr.relation, sup, lead, pr));
        }
      } else {
        // The later view is the first item, so "[a]-10-[b]" becomes b.lead == a.trail + 10 and a
        // positive constant separates the two. pending was set at the end of the previous pass.
        for (auto& pr : *pending)
          out.push_back(make(v, lead, pr.relation, chain.back(), trail, pr));
      }
      chain.push_back(v);
      skipSpaces();
      if (p_ >= s_.size())
        break;
      if (peek('|')) {
        ++p_;
        View* sup = superviewOf(v);
        // Only "[v]|" with no spacing.
        out.push_back(make(sup, trail, LayoutRelation::Equal, v, trail, Predicate{}));
        break;
      }
      size_t before = p_;
      auto preds = connection(kStandardSpacing, false);
      skipSpaces();
      if (peek('|')) {
        if (p_ == before)
          throw ParseError("Expected a connection", p_);
        // A connection to the superview uses the superview spacing when standard.
        if (preds.size() == 1 && preds[0].constant == kStandardSpacing && standard_)
          preds[0].constant = kStandardSuperviewSpacing;
        ++p_;
        // At the trailing edge the superview is the first item, superview.trail == v.trail +
        // constant, which keeps a positive constant an inset here too.
        View* sup = superviewOf(v);
        for (auto& pr : preds)
          out.push_back(make(sup, trail, pr.relation, v, trail, pr));
        break;
      }
      // Without a closing '|' another view has to follow, so "[a]-10-" fails at the top of the
      // loop.
      pending = preds;
    }
    skipSpaces();
    if (p_ != s_.size())
      throw ParseError("Unexpected characters at the end", p_);
    align(options, vertical, chain, out);
    return out;
  }

 private:
  // Takes only the constant and priority from pr; the relation is the one passed as r.
  LayoutConstraintPtr make(View* a,
                           LayoutAttribute aa,
                           LayoutRelation r,
                           View* b,
                           LayoutAttribute ba,
                           const Predicate& pr) {
    auto c = LayoutConstraint::constraintWithItem(a, aa, r, b, ba, 1, pr.constant);
    c->setPriority(pr.priority);
    return c;
  }

  View* superviewOf(View* v) {
    if (!v->superview())
      throw ParseError(
          "Unable to interpret '|' character, because the related view doesn't "
          "have a superview",
          p_);
    return v->superview();
  }

  // "-" (standard), "-pred-" or "-(preds)-", or nothing (views side by side).
  std::vector<Predicate> connection(double standard, bool afterSuperview) {
    standard_ = false;
    skipSpaces();
    if (!accept('-')) {
      if (afterSuperview && !peek('['))
        throw ParseError("Expected '-' or a view after '|'", p_);
      // A single zero predicate, not an empty list: an empty one would leave the neighbours with
      // no constraint between them.
      return {Predicate{}};  // flush
    }
    skipSpaces();
    if (peek('[') || peek('|')) {
      standard_ = true;
      Predicate p;
      p.constant = standard;
      return {p};
    }
    std::vector<Predicate> preds;
    if (accept('(')) {
      preds = predicateList(false);
      expect(')');
    } else {
      // Without parentheses only a number or metric is read, so "-10@500-" fails at the '@';
      // relations and priorities need "-(...)-".
      Predicate p;
      p.constant = constantValue();
      preds.push_back(p);
    }
    skipSpaces();
    expect('-');
    return preds;
  }

  // Each comma-separated predicate becomes a constraint of its own, so "(>=10,<=20)" bounds a
  // value from both sides. allowViews is true for sizes only; in a connection a name has to be a
  // metric.
  std::vector<Predicate> predicateList(bool allowViews) {
    std::vector<Predicate> preds;
    do {
      skipSpaces();
      Predicate p;
      // Nothing to set: Equal is the default, with or without the "==".
      if (accept2("==")) {
      } else if (accept2("<=")) {
        p.relation = LayoutRelation::LessThanOrEqual;
      } else if (accept2(">=")) {
        p.relation = LayoutRelation::GreaterThanOrEqual;
      }
      skipSpaces();
      size_t at = p_;
      std::string name = identifier();
      // Views are tried first, so a view hides a metric of the same name. The constant then stays
      // 0, making "[a(b)]" an equal size.
      if (!name.empty() && allowViews && views_.count(name)) {
        p.view = views_.at(name).get();
      } else if (!name.empty()) {
        auto m = metrics_.find(name);
        if (m == metrics_.end())
          throw ParseError("Unknown metric or view '" + name + "'", at);
        p.constant = m->second;
      } else {
        p.constant = number();
      }
      skipSpaces();
      if (accept('@')) {
        skipSpaces();
        // The priority may be a metric name as well as a number.
        p.priority = constantValue();
        if (p.priority < 1 || p.priority > kLayoutPriorityRequired)
          throw ParseError("Priority must be between 1 and 1000", p_);
      }
      preds.push_back(p);
      skipSpaces();
    } while (accept(','));
    return preds;
  }

  View* view(LayoutAttribute size, std::vector<LayoutConstraintPtr>& out) {
    expect('[');
    skipSpaces();
    size_t at = p_;
    std::string name = identifier();
    if (name.empty())
      throw ParseError("Expected a view name", at);
    auto it = views_.find(name);
    // A key that maps to a null view is refused like a missing one, because superviewOf()
    // dereferences the result.
    if (it == views_.end() || !it->second)
      throw ParseError("'" + name + "' is not a key in the views dictionary", at);
    View* v = it->second.get();
    skipSpaces();
    if (accept('(')) {
      for (auto& pr : predicateList(true)) {
        if (pr.view)
          out.push_back(make(v, size, pr.relation, pr.view, size, pr));
        else
          out.push_back(LayoutConstraint::constraintWithItem(
              v, size, pr.relation, nullptr, LayoutAttribute::NotAnAttribute, 1, pr.constant));
        // Needed for the constant branch, which does not go through make().
        out.back()->setPriority(pr.priority);
      }
      expect(')');
      skipSpaces();
    }
    expect(']');
    return v;
  }

  // Ties each later view to the first one in the chain, giving one constraint fewer than there are
  // views for each option set. Bits that are not in the table are ignored.
  void align(unsigned options,
             bool vertical,
             const std::vector<View*>& chain,
             std::vector<LayoutConstraintPtr>& out) {
    struct Flag {
      unsigned bit;
      LayoutAttribute attribute;
      bool horizontal;
    };
    static const Flag flags[] = {
        {kLayoutFormatAlignAllLeft, LayoutAttribute::Left, true},
        {kLayoutFormatAlignAllRight, LayoutAttribute::Right, true},
        {kLayoutFormatAlignAllLeading, LayoutAttribute::Leading, true},
        {kLayoutFormatAlignAllTrailing, LayoutAttribute::Trailing, true},
        {kLayoutFormatAlignAllCenterX, LayoutAttribute::CenterX, true},
        {kLayoutFormatAlignAllTop, LayoutAttribute::Top, false},
        {kLayoutFormatAlignAllBottom, LayoutAttribute::Bottom, false},
        {kLayoutFormatAlignAllCenterY, LayoutAttribute::CenterY, false},
        {kLayoutFormatAlignAllBaseline, LayoutAttribute::Baseline, false},
    };
    for (const auto& f : flags) {
      if (!(options & f.bit))
        continue;
      // A vertical format accepts only the horizontal attributes and a horizontal one only the
      // others. This is checked even when the chain holds a single view.
      if (f.horizontal != vertical)
        throw ParseError("Alignment options must be perpendicular to the format's direction", 0);
      for (size_t i = 1; i < chain.size(); ++i)
        out.push_back(LayoutConstraint::constraintWithItem(
            chain[i], f.attribute, LayoutRelation::Equal, chain[0], f.attribute, 1, 0));
    }
  }

  double constantValue() {
    size_t at = p_;
    std::string name = identifier();
    if (name.empty())
      return number();
    auto m = metrics_.find(name);
    if (m == metrics_.end())
      throw ParseError("Unknown metric '" + name + "'", at);
    return m->second;
  }

  // Accepts its own sign, so in "[a]--5-[b]" the first '-' opens the connection and the constant
  // is -5.
  double number() {
    size_t start = p_;
    if (p_ < s_.size() && (s_[p_] == '-' || s_[p_] == '+'))
      ++p_;
    // The cast matters: std::isdigit is undefined for negative char values, which non-ASCII bytes
    // can be.
    while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.'))
      ++p_;
    std::string t = s_.substr(start, p_ - start);
    if (t.empty() || t == "-" || t == "+")
      throw ParseError("Expected a number or a metric name", start);
    try {
      size_t used = 0;
      double v = std::stod(t, &used);
      // The scan lets several dots through: for "1.2.3" std::stod stops after "1.2", so used is 3
      // of 5. ParseError is a runtime_error, so the handler below does not catch this throw.
      if (used != t.size())
        throw ParseError("Malformed number", start);
      return v;
    } catch (const std::logic_error&) {
      throw ParseError("Malformed number", start);
    }
  }

  // Returns an empty string and leaves p_ alone when the next character is no letter or
  // underscore; callers then try a number or report an error.
  std::string identifier() {
    size_t start = p_;
    if (p_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) {
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
        ++p_;
    }
    return s_.substr(start, p_ - start);
  }

  void skipSpaces() {
    while (p_ < s_.size() && s_[p_] == ' ')
      ++p_;
  }
  bool peek(char c) const { return p_ < s_.size() && s_[p_] == c; }
  bool accept(char c) {
    if (!peek(c))
      return false;
    ++p_;
    return true;
  }
  // At the end of the string compare() sees fewer than two characters and simply does not match.
  // It would throw if p_ went past size(), which the bounds checks before each advance prevent.
  bool accept2(const char* t) {
    if (s_.compare(p_, 2, t) != 0)
      return false;
    p_ += 2;
    return true;
  }
  void expect(char c) {
    skipSpaces();
    if (!accept(c))
      throw ParseError(std::string("Expected '") + c + "'", p_);
  }

  // References, not copies: the arguments have to outlive the parser.
  const std::string& s_;
  const std::map<std::string, double>& metrics_;
  const std::map<std::string, std::shared_ptr<View>>& views_;
  size_t p_ = 0;
  // Whether the last connection was a bare '-'. It tells "[v]-|", which gets the superview spacing
  // of 20, from "[v]-8-|", which keeps its explicit 8.
  bool standard_ = false;
};

}  // namespace

Result<std::vector<LayoutConstraintPtr>> LayoutConstraint::constraintsWithVisualFormat(
    const std::string& format,
    unsigned options,
    const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<View>>& views) {
  // Only ParseError becomes an Error; other exceptions pass through to the caller.
  try {
    Parser parser(format, metrics, views);
    return parser.parse(options);
  } catch (const ParseError& e) {
    std::string caret(std::min(e.pos, format.size()), ' ');
    return Error(kLayoutErrorDomain, 1,
                 "Unable to parse constraint format: " + std::string(e.what()) + "\n" + format +
                     "\n" + caret + "^");
  }
}

}  // namespace platform::ui
