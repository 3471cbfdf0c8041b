/*
 * Turns constraints into linear relations over four solver variables per view (x, y, width,
 * height) and copies the solution back into view frames. A view that translates its autoresizing
 * mask feeds its current frame in as pins, while other participating views contribute their
 * intrinsic size and receive their frame from the solver. Changes to the solver's input set a
 * shared dirty flag; solving waits for layoutPass, which refreshes inputs, then solves, then
 * writes frames. One solver serves all views, so a pass on one view can move views elsewhere,
 * whose superviews are then asked for layout.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/layout/solver.h"

namespace platform::ui {

using layout::Constraint;
using layout::Expression;
using layout::Relation;
using layout::Solver;
using layout::SolverStatus;
using layout::Variable;

namespace {

constexpr double kBrokenPriority = 999;

// Each priority is a strength of its own in the solver, whose strengths are
// strict: one wish at 501 outweighs any number at 500.
double weightFor(double priority) {
  if (priority >= kLayoutPriorityRequired)
    return layout::strength::kRequired;
  return std::max(priority, 1.0);
}

std::string viewName(const View* v) {
  std::ostringstream o;
  if (!v)
    return "nil";
  o << v->className() << ":" << static_cast<const void*>(v);
  if (!v->accessibilityIdentifier().empty())
    o << "'" << v->accessibilityIdentifier() << "'";
  return o.str();
}

// The frame a view has before its transform: what layout reads and writes, so a
// transformed view keeps the size layout gives it and turns or scales about its
// centre, as on the phone.
Rect layoutFrame(const View& v) {
  if (v.transform().isIdentity())
    return v.frame();
  // The rectangle is rebuilt from centre, anchor and bounds: centre (100, 50), anchor (0.5, 0.5)
  // and bounds 40 by 20 give (80, 40, 40, 20).
  Rect b = v.bounds();
  Point c = v.center();
  Point a = v.layer()->anchorPoint();
  return Rect(c.x - a.x * b.width(), c.y - a.y * b.height(), b.width(), b.height());
}

// Inverse of layoutFrame: (80, 40, 40, 20) with a middle anchor puts the centre back at (100, 50).
// The bounds origin is retained, so only the size of the bounds changes.
void setLayoutFrame(View& v, const Rect& f) {
  if (v.transform().isIdentity())
    return v.setFrame(f);
  Point a = v.layer()->anchorPoint();
  v.setBounds(Rect(v.bounds().origin, f.size));
  v.setCenter(Point{f.minX() + a.x * f.width(), f.minY() + a.y * f.height()});
}

bool isHorizontal(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::Width:
    case LayoutAttribute::CenterX:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct LayoutEngine::Impl {
  // States are keyed by raw address, and the weak pointer reveals when that view has died. A state
  // may exist without participating, merely to hold priorities or installed constraints.
  struct ViewState {
    std::weak_ptr<View> view;
    // x and y are relative to the superview, like a frame; attribute() adds them up for other
    // coordinates.
    Variable x, y, w, h;
    bool participates = false;
    bool translates = true;
    Rect pinned;
    std::vector<Constraint> pins;  // x, y, w, h from the frame
    Size intrinsic{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
    std::vector<Constraint> intrinsicConstraints;
    bool intrinsicDirty = true;
    double hugging[2] = {kLayoutPriorityDefaultLow, kLayoutPriorityDefaultLow};
    double compression[2] = {kLayoutPriorityDefaultHigh, kLayoutPriorityDefaultHigh};
    std::vector<LayoutConstraintPtr> installed;
  };
  // The owner pointer keeps an active constraint alive even if its creator drops it. solved is the
  // form left behind by add() or change(), possibly the weaker 999 replacement, so removal has to
  // go through it.
  struct ActiveInfo {
    LayoutConstraintPtr owner;
    Constraint solved;
  };

  Solver solver;
  std::unordered_map<const View*, ViewState> states;
  std::unordered_map<const LayoutConstraint*, ActiveInfo> active;
  // Descriptions of every constraint the engine put into the solver.
  std::unordered_map<const void*, std::function<std::string()>> describe;
  std::function<void(const LayoutConflict&)> conflictHandler;
  bool dirty = false;
  size_t activationsSinceSweep = 0;

  // An expired entry under the same address belongs to an earlier view, so it is purged and
  // replaced. References to the result survive later insertions, since unordered_map does not move
  // its elements.
  ViewState& state(View* v) {
    auto it = states.find(v);
    if (it != states.end() && it->second.view.expired()) {
      purge(v);
      it = states.end();
    }
    if (it == states.end()) {
      it = states.emplace(v, ViewState{}).first;
      it->second.view = v->sharedView();
    }
    return it->second;
  }

  // Gives the view variables (pinned to its frame when it translates its mask).
  ViewState& participate(View* v) {
    ViewState& s = state(v);
    if (!s.participates) {
      s.participates = true;
      s.x = Variable();
      s.y = Variable();
      s.w = Variable();
      s.h = Variable();
      s.translates = v->translatesAutoresizingMaskIntoConstraints();
      if (s.translates)
        addPins(v, s);
      else
        s.intrinsicDirty = true;
      dirty = true;
    }
    return s;
  }

  void addPins(View* v, ViewState& s) {
    s.pinned = layoutFrame(*v);
    const Rect& f = s.pinned;
    const char* names[] = {"minX", "minY", "width", "height"};
    Variable vars[] = {s.x, s.y, s.w, s.h};
    double values[] = {f.origin.x, f.origin.y, f.size.width, f.size.height};
    std::string n = viewName(v);
    // The order x, y, width, height matters because refresh() updates the pins by index.
    for (int i = 0; i < 4; ++i) {
      Constraint c(vars[i], Relation::Equal, values[i]);
      std::string label = names[i];
      // The solver form moves the value to the left: minX == 20 is held as minX - 20 == 0, hence
      // the minus sign when printing.
      auto d = [n, label, c] {
        std::ostringstream o;
        o << "<AutoresizingMaskLayoutConstraint " << n << "." << label
          << " == " << -c.expression().constant() << ">";
        return o.str();
      };
      s.pins.push_back(add(c, d));
    }
  }

  void removeAll(std::vector<Constraint>& list) {
    for (auto& c : list) {
      solver.removeConstraint(c);
      describe.erase(c.id());
    }
    list.clear();
    dirty = true;
  }

  void updateIntrinsic(View* v, ViewState& s) {
    s.intrinsicDirty = false;
    Size size = v->intrinsicContentSize();
    // An unchanged size needs no work if its constraints exist. The width test also lets a view
    // without any intrinsic size leave here, as it has no constraints to find.
    if (size == s.intrinsic && (!s.intrinsicConstraints.empty() || size.width < 0))
      return;
    removeAll(s.intrinsicConstraints);
    s.intrinsic = size;
    std::string n = viewName(v);
    // Content size becomes two wishes, at least value by compression and at most value by hugging.
    // With 80 at the defaults 750 and 250, a width of 120 wished at 500 beats hugging, while 60 at
    // 500 loses to compression. A negative value means no size on that axis.
    auto one = [&](const Variable& var, double value, int axis, const char* label) {
      if (value < 0)
        return;
      Constraint grow(var, Relation::GreaterOrEqual, value, weightFor(s.compression[axis]));
      Constraint shrink(var, Relation::LessOrEqual, value, weightFor(s.hugging[axis]));
      std::string l = label;
      double hug = s.hugging[axis], comp = s.compression[axis];
      s.intrinsicConstraints.push_back(add(grow, [n, l, value, comp] {
        std::ostringstream o;
        o << "<ContentSizeLayoutConstraint " << n << "." << l << " >= " << value
          << " compression:" << comp << ">";
        return o.str();
      }));
      s.intrinsicConstraints.push_back(add(shrink, [n, l, value, hug] {
        std::ostringstream o;
        o << "<ContentSizeLayoutConstraint " << n << "." << l << " <= " << value
          << " hugging:" << hug << ">";
        return o.str();
      }));
    };
    one(s.w, size.width, 0, "width");
    one(s.h, size.height, 1, "height");
  }

  // Brings a participating view's inputs up to date: its frame when it
  // translates its mask, its intrinsic size otherwise.
  void refresh(View* v) {
    auto it = states.find(v);
    if (it == states.end() || !it->second.participates)
      return;
    ViewState& s = it->second;
    // A switch of mode takes out the inputs of the old mode before adding the new ones; left in,
    // old pins would hold the view at its former frame.
    if (s.translates != v->translatesAutoresizingMaskIntoConstraints()) {
      s.translates = !s.translates;
      removeAll(s.pins);
      removeAll(s.intrinsicConstraints);
      s.intrinsic = Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
      if (s.translates)
        addPins(v, s);
      else
        s.intrinsicDirty = true;
    }
    if (s.translates) {
      Rect f = layoutFrame(*v);
      if (f == s.pinned)
        return;
      s.pinned = f;
      double values[] = {f.origin.x, f.origin.y, f.size.width, f.size.height};
      // Constants sit on the left side, so moving minX from 10 to 25 changes its constant from -10
      // to -25. change() may swap the stored pin for a 999 one.
      for (size_t i = 0; i < s.pins.size(); ++i)
        change(s.pins[i], -values[i]);
      dirty = true;
    } else if (s.intrinsicDirty) {
      updateIntrinsic(v, s);
    }
  }

  // Adds a constraint; a required one that conflicts is reported and kept at 999.
  Constraint add(const Constraint& c, std::function<std::string()> d) {
    dirty = true;
    SolverStatus st = solver.addConstraint(c);
    if (st == SolverStatus::kUnsatisfiable) {
      // The expression already contains the right-hand side, so 0.0 is passed here.
      Constraint weaker(c.expression(), c.relation(), 0.0, weightFor(kBrokenPriority));
      // d has to be called before it is moved into the map below.
      report(c, d());
      solver.addConstraint(weaker);
      describe[weaker.id()] = std::move(d);
      return weaker;
    }
    describe[c.id()] = std::move(d);
    return c;
  }

  // Changes a constant in place; a required constraint that then conflicts is
  // replaced by a broken (999) one.
  void change(Constraint& c, double constant) {
    dirty = true;
    if (solver.changeConstant(c, constant) != SolverStatus::kUnsatisfiable)
      return;
    // A copy is needed, because the entry is erased before add() stores it again under the new id.
    auto d = describe[c.id()];
    solver.removeConstraint(c);
    describe.erase(c.id());
    // The constraint goes in again with its old strength and the new constant. If add() still
    // meets the conflict, it reports it and returns the weaker form, which replaces the caller's
    // through the reference.
    Expression e = c.expression();
    e.setConstant(constant);
    c = add(Constraint(e, c.relation(), 0.0, c.strength()), d);
  }

  // The smallest set of required constraints found that still conflicts with c.
  std::vector<std::string> explain(const Constraint& c) {
    std::vector<Constraint> pool;
    // Constraints connected to c through shared variables.
    std::unordered_map<const void*, std::vector<Constraint>> byVar;
    std::vector<Constraint> all;
    auto collect = [&](const Constraint& k) {
      if (!k.isRequired())
        return;
      all.push_back(k);
      for (const auto& t : k.expression().terms())
        byVar[t.variable.id()].push_back(k);
    };
    for (auto& [p, info] : active)
      collect(info.solved);
    for (auto& [v, s] : states)
      for (auto& k : s.pins)
        collect(k);
    std::unordered_set<const void*> seenVar, seenC;
    std::vector<const void*> queue;
    // Walks outwards from c's variables: a constraint touching a reached variable joins the pool
    // and brings its own variables. If c names a.width and another says a.width == b.width, the
    // required constraints on b.width come in as well.
    for (const auto& t : c.expression().terms())
      queue.push_back(t.variable.id());
    while (!queue.empty()) {
      const void* var = queue.back();
      queue.pop_back();
      if (!seenVar.insert(var).second)
        continue;
      for (auto& k : byVar[var]) {
        if (!seenC.insert(k.id()).second)
          continue;
        pool.push_back(k);
        for (const auto& t : k.expression().terms())
          queue.push_back(t.variable.id());
      }
    }
    // Drop every constraint without which the conflict remains.
    if (pool.size() <= 64) {
      auto conflicts = [&](const std::vector<Constraint>& set) {
        Solver probe;
        for (auto& k : set)
          probe.addConstraint(Constraint(k.expression(), k.relation(), 0.0));
        return probe.addConstraint(Constraint(c.expression(), c.relation(), 0.0)) ==
               SolverStatus::kUnsatisfiable;
      };
      // Say A and C of a pool A, B, C clash with c. Dropping A ends the conflict, so A stays and i
      // becomes 1; dropping B does not, so B goes and i now points at C, which stays. Each step
      // builds a solver of its own, so the limit of 64 bounds the cost.
      for (size_t i = 0; i < pool.size();) {
        std::vector<Constraint> without = pool;
        without.erase(without.begin() + static_cast<long>(i));
        if (conflicts(without))
          pool = std::move(without);
        else
          ++i;
      }
    }
    std::vector<std::string> out;
    for (auto& k : pool) {
      auto it = describe.find(k.id());
      if (it != describe.end())
        out.push_back(it->second());
    }
    return out;
  }

  // The description of c is appended last and also named as the broken one. The handler runs in
  // the middle of add(), before the weaker constraint is in the solver.
  void report(const Constraint& c, const std::string& description) {
    LayoutConflict conflict;
    conflict.involved = explain(c);
    conflict.involved.push_back(description);
    conflict.broken = description;
    if (conflictHandler)
      conflictHandler(conflict);
    else
      std::fputs(conflict.message().c_str(), stderr);
  }

  // The attribute as an expression in the coordinates of `ca` (an ancestor of v,
  // or v itself).
  Expression attribute(View* v, LayoutAttribute a, View* ca) {
    ViewState& s = participate(v);
    if (a == LayoutAttribute::Width)
      return s.w;
    if (a == LayoutAttribute::Height)
      return s.h;
    bool horizontal = isHorizontal(a);
    // Positions add up along the chain below ca: v at x 10 in a parent at x 30, itself directly in
    // ca, gives left 40, and with width 50 right 90. If v is ca the sum is empty, so left is 0 and
    // right is the width. Views on the way must participate, since their positions enter the
    // expression.
    Expression offset;
    for (View* p = v; p && p != ca; p = p->superview()) {
      ViewState& ps = participate(p);
      offset += horizontal ? ps.x : ps.y;
    }
    const Variable& size = horizontal ? s.w : s.h;
    switch (a) {
      case LayoutAttribute::Right:
      case LayoutAttribute::Trailing:
      case LayoutAttribute::Bottom:
      case LayoutAttribute::Baseline:
        return offset + size;
      case LayoutAttribute::CenterX:
      case LayoutAttribute::CenterY:
        return offset + 0.5 * Expression(size);
      default:
        return offset;
    }
  }

  // A view counts as its own ancestor, so for a view and its superview the superview is the
  // answer. Climbing from b makes the first hit the closest; views in separate trees give nullptr.
  static View* commonAncestor(View* a, View* b) {
    std::unordered_set<View*> up;
    for (View* p = a; p; p = p->superview())
      up.insert(p);
    for (View* p = b; p; p = p->superview())
      if (up.count(p))
        return p;
    return nullptr;
  }

  // Both sides are expressed in ca's coordinates, which makes them comparable. With a.width ==
  // b.width * 0.5 + 10, a is 110 wide when b is 200. The first item has to be alive; activate()
  // checks it.
  Constraint build(LayoutConstraint& c, View* ca) {
    View* v1 = c.firstItem();
    View* v2 = c.secondItem();
    Expression lhs = attribute(v1, c.firstAttribute(), ca);
    Expression rhs(c.constant());
    if (v2 && c.secondAttribute() != LayoutAttribute::NotAnAttribute)
      rhs += attribute(v2, c.secondAttribute(), ca) * c.multiplier();
    Relation r = c.relation() == LayoutRelation::Equal             ? Relation::Equal
                 : c.relation() == LayoutRelation::LessThanOrEqual ? Relation::LessOrEqual
                                                                   : Relation::GreaterOrEqual;
    return Constraint(lhs, r, rhs, weightFor(c.priority()));
  }

  void purge(const View* v) {
    auto it = states.find(v);
    if (it == states.end())
      return;
    removeAll(it->second.pins);
    removeAll(it->second.intrinsicConstraints);
    states.erase(it);
  }

  // Forgets views that are gone and the constraints that named them.
  void sweep() {
    activationsSinceSweep = 0;
    std::vector<const LayoutConstraint*> dead;
    for (auto& [p, info] : active) {
      bool gone1 = info.owner->item1_.expired();
      // An empty weak pointer also reports expired, so raw2_ tells a second item that died from
      // one that was never set.
      bool gone2 = info.owner->raw2_ && info.owner->item2_.expired();
      if (gone1 || gone2)
        dead.push_back(p);
    }
    // A page that went away takes hundreds of constraints with it: out in one go.
    std::vector<Constraint> out;
    for (auto* p : dead) {
      // The copy holds the owner while its fields are reset and its map entry, possibly the last
      // reference, is erased.
      auto info = active[p];
      out.push_back(info.solved);
      info.owner->active_ = false;
      info.owner->container_ = nullptr;
      active.erase(p);
    }
    bool anyGone = !dead.empty();
    for (auto it = states.begin(); it != states.end();) {
      if (!it->second.view.expired()) {
        ++it;
        continue;
      }
      for (auto* list : {&it->second.pins, &it->second.intrinsicConstraints})
        out.insert(out.end(), list->begin(), list->end());
      it = states.erase(it);
      anyGone = true;
    }
    if (!anyGone)
      return;
    solver.removeConstraints(out);
    for (const auto& c : out)
      describe.erase(c.id());
    dirty = true;
  }

  // A solve can move views far from the one being laid out. Their frames are written by the pass
  // of their own superview, so that superview is asked for layout. Translating views are skipped,
  // as their frame is an input.
  void markMoved() {
    for (auto& [v, s] : states) {
      if (!s.participates || s.translates)
        continue;
      auto view = s.view.lock();
      if (!view || !view->superview())
        continue;
      Rect want(s.x.value(), s.y.value(), s.w.value(), s.h.value());
      if (want != layoutFrame(*view))
        view->superview()->setNeedsLayout();
    }
  }
};

LayoutEngine& LayoutEngine::shared() {
  static LayoutEngine* engine = new LayoutEngine;  // lives to the end of the process
  return *engine;
}

LayoutEngine::LayoutEngine() : impl_(std::make_unique<Impl>()) {
  View::setLayoutEngineHook([](View& v) { shared().layoutPass(v); });
  View::setIntrinsicSizeObserver([](View& v) {
    // Marks a known view's size as stale; measuring waits for refresh() in a later pass.
    auto& states = shared().impl_->states;
    auto it = states.find(&v);
    if (it != states.end())
      it->second.intrinsicDirty = true;
  });
}

void LayoutEngine::setConflictHandler(std::function<void(const LayoutConflict&)> handler) {
  impl_->conflictHandler = std::move(handler);
}

size_t LayoutEngine::constraintCount() const {
  return impl_->active.size();
}

void LayoutEngine::activate(LayoutConstraint& c) {
  // A new page builds while the one it replaced may still sit in the solver until
  // the next layout pass; sweeping now and then keeps its rows out of the work.
  if (++impl_->activationsSinceSweep > std::max<size_t>(64, impl_->active.size() / 4)) {
    // With 100 active constraints the limit is max(64, 25) = 64, so the 65th activation sweeps;
    // with 1000 it is 250.
    impl_->activationsSinceSweep = 0;
    impl_->sweep();
  }
  View* v1 = c.firstItem();
  View* v2 = c.secondItem();
  if (!v1)
    return;
  // Picks the container: label.width == 100 stays on the label itself, label.left == 20 goes to
  // its superview, and two items use their common ancestor.
  View* ca = v1;
  if (v2) {
    ca = Impl::commonAncestor(v1, v2);
    if (!ca) {
      std::fprintf(stderr, "Unable to activate constraint %s: its items have no common ancestor\n",
                   c.description().c_str());
      return;
    }
  } else if (v1->superview() && c.firstAttribute() != LayoutAttribute::Width &&
             c.firstAttribute() != LayoutAttribute::Height) {
    ca = v1->superview();
  }
  auto owner = std::static_pointer_cast<LayoutConstraint>(c.shared_from_this());
  Constraint built = impl_->build(c, ca);
  std::weak_ptr<LayoutConstraint> weak = owner;
  Constraint solved = impl_->add(built, [weak] {
    auto o = weak.lock();
    return o ? o->description() : std::string("<LayoutConstraint>");
  });
  impl_->active[&c] = Impl::ActiveInfo{owner, solved};
  c.active_ = true;
  if (!c.container_) {
    c.container_ = ca;
    impl_->state(ca).installed.push_back(owner);
  }
  c.container_->setNeedsLayout();
}

void LayoutEngine::deactivate(LayoutConstraint& c) {
  // Absence from the table is fine: install() calls this for a constraint that failed to activate,
  // to undo the container entry.
  auto it = impl_->active.find(&c);
  if (it != impl_->active.end()) {
    impl_->solver.removeConstraint(it->second.solved);
    impl_->describe.erase(it->second.solved.id());
    impl_->active.erase(it);
    impl_->dirty = true;
  }
  c.active_ = false;
  // Taken into a local because the installed list may hold the last reference, after which c must
  // not be touched.
  if (View* container = c.container_) {
    c.container_ = nullptr;
    auto st = impl_->states.find(container);
    if (st != impl_->states.end()) {
      auto& list = st->second.installed;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const LayoutConstraintPtr& p) { return p.get() == &c; }),
                 list.end());
    }
    container->setNeedsLayout();
  }
}

void LayoutEngine::constantChanged(LayoutConstraint& c) {
  auto it = impl_->active.find(&c);
  if (it == impl_->active.end())
    return;
  // The solver keeps the left side minus the right, and the attributes carry no constant, so a
  // constant of 25 is stored as -25.
  impl_->change(it->second.solved, -c.constant());
  if (c.container_)
    c.container_->setNeedsLayout();
}

void LayoutEngine::priorityChanged(LayoutConstraint& c) {
  if (!impl_->active.count(&c))
    return;
  // The strength is given when the solver constraint is built, so a new one is made. deactivate()
  // clears the container, so activate() picks it afresh, and it can differ from the view given to
  // addConstraint.
  deactivate(c);
  activate(c);
}

void LayoutEngine::install(View& view, const LayoutConstraintPtr& c) {
  if (!c || c->isActive())
    return;
  // Set before activate(), which then leaves the container alone instead of choosing one itself.
  c->container_ = &view;
  impl_->state(&view).installed.push_back(c);
  activate(*c);
  if (!c->isActive())
    deactivate(*c);  // take it off the view again
}

// Returns a copy, so callers may remove constraints while going through it.
std::vector<LayoutConstraintPtr> LayoutEngine::installedOn(const View& view) const {
  auto it = impl_->states.find(&view);
  return it == impl_->states.end() ? std::vector<LayoutConstraintPtr>{} : it->second.installed;
}

double LayoutEngine::contentPriority(const View& view,
                                     bool hugging,
                                     LayoutConstraintAxis axis) const {
  int i = axis == LayoutConstraintAxis::Horizontal ? 0 : 1;
  auto it = impl_->states.find(&view);
  if (it == impl_->states.end())
    return hugging ? kLayoutPriorityDefaultLow : kLayoutPriorityDefaultHigh;
  return hugging ? it->second.hugging[i] : it->second.compression[i];
}

void LayoutEngine::setContentPriority(View& view,
                                      bool hugging,
                                      LayoutConstraintAxis axis,
                                      double p) {
  int i = axis == LayoutConstraintAxis::Horizontal ? 0 : 1;
  auto& s = impl_->state(&view);
  double& stored = hugging ? s.hugging[i] : s.compression[i];
  if (stored == p)
    return;
  stored = p;
  if (!s.participates || s.translates)
    return;
  impl_->removeAll(s.intrinsicConstraints);
  // Without the reset, a view with a height but no intrinsic width would count as unchanged in
  // updateIntrinsic and lose its height constraints.
  s.intrinsic = Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
  s.intrinsicDirty = true;
  if (view.superview())
    view.superview()->setNeedsLayout();
}

Rect LayoutEngine::solvedFrame(View& view) {
  // The superview's pass refreshes the siblings too and may write their frames, so this call has
  // side effects.
  layoutPass(*(view.superview() ? view.superview() : &view));
  auto it = impl_->states.find(&view);
  if (it == impl_->states.end() || !it->second.participates || it->second.translates)
    return layoutFrame(view);
  auto& s = it->second;
  return Rect(s.x.value(), s.y.value(), s.w.value(), s.h.value());
}

void LayoutEngine::layoutPass(View& view) {
  Impl& d = *impl_;
  if (d.states.empty())
    return;
  // Sweeping is left to passes on root views, so a pass on a nested view does not search the whole
  // tables for dead items.
  if (!view.superview())
    d.sweep();
  d.refresh(&view);
  for (auto& s : view.subviews())
    d.refresh(s.get());
  if (d.dirty) {
    d.dirty = false;
    d.solver.updateVariables();
    d.markMoved();
  }
  for (auto& sub : view.subviews()) {
    auto it = d.states.find(sub.get());
    if (it == d.states.end() || !it->second.participates || it->second.translates)
      continue;
    auto& s = it->second;
    Rect want(s.x.value(), s.y.value(), s.w.value(), s.h.value());
    if (want != layoutFrame(*sub))
      setLayoutFrame(*sub, want);
  }
}

// --- view side ---

void addConstraint(View& view, const LayoutConstraintPtr& c) {
  LayoutEngine::shared().install(view, c);
}

void addConstraints(View& view, const std::vector<LayoutConstraintPtr>& cs) {
  for (auto& c : cs)
    addConstraint(view, c);
}

void removeConstraint(View& view, const LayoutConstraintPtr& c) {
  // A constraint installed on a different view is left untouched; so is an uninstalled one, whose
  // container is nullptr.
  if (c && c->container() == &view)
    LayoutEngine::shared().deactivate(*c);
}

void removeConstraints(View& view, const std::vector<LayoutConstraintPtr>& cs) {
  for (auto& c : cs)
    removeConstraint(view, c);
}

std::vector<LayoutConstraintPtr> constraints(const View& view) {
  return LayoutEngine::shared().installedOn(view);
}

double contentHuggingPriority(const View& view, LayoutConstraintAxis axis) {
  return LayoutEngine::shared().contentPriority(view, true, axis);
}

void setContentHuggingPriority(View& view, double priority, LayoutConstraintAxis axis) {
  LayoutEngine::shared().setContentPriority(view, true, axis, priority);
}

double contentCompressionResistancePriority(const View& view, LayoutConstraintAxis axis) {
  return LayoutEngine::shared().contentPriority(view, false, axis);
}

void setContentCompressionResistancePriority(View& view,
                                             double priority,
                                             LayoutConstraintAxis axis) {
  LayoutEngine::shared().setContentPriority(view, false, axis, priority);
}

}  // namespace platform::ui
