#include "platform/ui/controls/dynamics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace platform::ui {

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kSubsteps = 4;
// Below these an item counts as at rest; a few quiet frames in a row pause the animator.
constexpr double kRestSpeed = 1.0;         // points per second
constexpr double kRestAcceleration = 5.0;  // points per second squared
constexpr int kQuietFramesToPause = 3;
// A push of magnitude 1 gives a 100 x 100 item of density 1 this acceleration.
constexpr double kPushUnit = 100;

double norm(Point p) {
  return std::hypot(p.x, p.y);
}

DynamicItemState* find(std::vector<DynamicItemState*>& states, const View* item) {
  for (auto* s : states)
    if (s->item.get() == item)
      return s;
  return nullptr;
}

}  // namespace

// --- DynamicBehavior ---

void DynamicBehavior::wake() {
  if (animator_)
    animator_->resume();
}

// --- AttachmentBehavior ---

AttachmentBehavior::AttachmentBehavior(std::shared_ptr<View> item, Point anchor)
    : item_(std::move(item)), anchor_(anchor) {
  // The rest length starts as the distance at creation, as on the phone.
  Point c = item_ ? item_->center() : anchor;
  length_ = std::hypot(c.x - anchor.x, c.y - anchor.y);
}

void AttachmentBehavior::setAnchorPoint(Point p) {
  anchor_ = p;
  wake();
}

void AttachmentBehavior::setLength(double l) {
  length_ = std::max(0.0, l);
  wake();
}

void AttachmentBehavior::setDamping(double d) {
  damping_ = std::max(0.0, d);
  wake();
}

void AttachmentBehavior::setFrequency(double f) {
  frequency_ = std::max(0.0, f);
  wake();
}

// The item's state and where it lies from the anchor: distance and unit direction.
// None for an item not moved by the animator or one on the anchor, where the link
// has no direction (whatever moves the item gives it one).
struct Radial {
  DynamicItemState* state;
  double distance;
  Point unit;
  double speed;  // along unit
};

static std::optional<Radial> radialOf(std::vector<DynamicItemState*>& states,
                                      const View* item,
                                      Point anchor) {
  auto* s = find(states, item);
  if (!s)
    return std::nullopt;
  Point d{s->position.x - anchor.x, s->position.y - anchor.y};
  double dist = norm(d);
  if (dist < 1e-9)
    return std::nullopt;
  Point u{d.x / dist, d.y / dist};
  return Radial{s, dist, u, s->velocity.x * u.x + s->velocity.y * u.y};
}

void AttachmentBehavior::applyForces(std::vector<DynamicItemState*>& states, double) {
  if (frequency_ <= 0)
    return;  // a rod: handled in constrain
  auto r = radialOf(states, item_.get(), anchor_);
  if (!r)
    return;
  auto* s = r->state;
  double omega = 2 * std::numbers::pi * frequency_;
  double k = s->mass * omega * omega;
  double c = 2 * s->mass * damping_ * omega;
  double f = -k * (r->distance - length_) - c * r->speed;
  s->force.x += f * r->unit.x;
  s->force.y += f * r->unit.y;
}

void AttachmentBehavior::constrain(std::vector<DynamicItemState*>& states) {
  if (frequency_ > 0)
    return;
  auto r = radialOf(states, item_.get(), anchor_);
  if (!r)
    return;
  auto* s = r->state;
  s->position = Point{anchor_.x + r->unit.x * length_, anchor_.y + r->unit.y * length_};
  // A rod only lets the item swing round the anchor.
  s->velocity.x -= r->speed * r->unit.x;
  s->velocity.y -= r->speed * r->unit.y;
}

// --- PushBehavior ---

PushBehavior::PushBehavior(std::vector<std::shared_ptr<View>> items, PushBehaviorMode mode)
    : items_(std::move(items)), mode_(mode) {}

void PushBehavior::setActive(bool a) {
  active_ = a;
  if (a)
    wake();
}

void PushBehavior::setPushDirection(Vector v) {
  direction_ = v;
  wake();
}

double PushBehavior::magnitude() const {
  return std::hypot(direction_.dx, direction_.dy);
}

void PushBehavior::setMagnitude(double m) {
  setAngle(angle(), m);
}

double PushBehavior::angle() const {
  return std::atan2(direction_.dy, direction_.dx);
}

void PushBehavior::setAngle(double radians) {
  setAngle(radians, magnitude());
}

void PushBehavior::setAngle(double radians, double m) {
  setPushDirection(Vector{std::cos(radians) * m, std::sin(radians) * m});
}

void PushBehavior::addItem(std::shared_ptr<View> item) {
  items_.push_back(std::move(item));
  wake();
}

void PushBehavior::removeItem(const View* item) {
  std::erase_if(items_, [item](const auto& i) { return i.get() == item; });
}

bool PushBehavior::wantsToRun() const {
  // A continuous push may be balanced by other behaviours; only a pending impulse must run.
  return active_ && mode_ == PushBehaviorMode::Instantaneous && magnitude() > 0;
}

void PushBehavior::applyForces(std::vector<DynamicItemState*>& states, double) {
  if (!active_)
    return;
  for (auto& item : items_) {
    auto* s = find(states, item.get());
    if (!s)
      continue;
    if (mode_ == PushBehaviorMode::Continuous) {
      s->force.x += direction_.dx * kPushUnit;
      s->force.y += direction_.dy * kPushUnit;
    } else {
      s->velocity.x += direction_.dx * kPushUnit / s->mass;
      s->velocity.y += direction_.dy * kPushUnit / s->mass;
    }
  }
  // One impulse per activation.
  if (mode_ == PushBehaviorMode::Instantaneous)
    active_ = false;
}

// --- DynamicAnimator ---

DynamicAnimator::DynamicAnimator(const std::shared_ptr<View>& referenceView)
    : reference_(referenceView) {}

DynamicAnimator::~DynamicAnimator() {
  if (timer_)
    timer_->invalidate();
  for (auto& b : behaviors_)
    b->animator_ = nullptr;
}

void DynamicAnimator::addBehavior(std::shared_ptr<DynamicBehavior> behavior) {
  if (!behavior || behavior->animator_ == this)
    return;
  if (behavior->animator_)
    behavior->animator_->removeBehavior(behavior.get());
  behavior->animator_ = this;
  behaviors_.push_back(std::move(behavior));
  resume();
}

void DynamicAnimator::removeBehavior(const DynamicBehavior* behavior) {
  auto it = std::find_if(behaviors_.begin(), behaviors_.end(),
                         [behavior](const auto& b) { return b.get() == behavior; });
  if (it == behaviors_.end())
    return;
  (*it)->animator_ = nullptr;
  behaviors_.erase(it);
  resume();
}

void DynamicAnimator::removeAllBehaviors() {
  for (auto& b : behaviors_)
    b->animator_ = nullptr;
  behaviors_.clear();
  resume();
}

Point DynamicAnimator::linearVelocityForItem(const View* item) const {
  for (auto& s : states_)
    if (s.item.get() == item)
      return s.velocity;
  return Point{};
}

void DynamicAnimator::resume() {
  quietSteps_ = 0;
  if (timer_)
    return;
  if (auto d = delegate())
    d->dynamicAnimatorWillResume(*this);
  if (timer_)
    return;  // the delegate changed something that already resumed us
  timer_ = RunLoop::main().scheduleTimer(kFrame, true, [this](Timer&) { step(); });
}

void DynamicAnimator::pause() {
  if (!timer_)
    return;
  timer_->invalidate();
  timer_.reset();
  if (auto d = delegate())
    d->dynamicAnimatorDidPause(*this);
}

DynamicItemState& DynamicAnimator::stateFor(const std::shared_ptr<View>& item) {
  for (auto& s : states_)
    if (s.item == item)
      return s;
  DynamicItemState s;
  s.item = item;
  Size size = item->bounds().size;
  // Density 1: a 100 x 100 item weighs 1.
  s.mass = std::max(size.width * size.height, 1.0) / 10000;
  states_.push_back(std::move(s));
  return states_.back();
}

void DynamicAnimator::step() {
  // A behaviour's action or the delegate may let go of the animator.
  auto keepAlive = weak_from_this().lock();
  auto behaviors = behaviors_;

  // Items no longer under any behaviour leave the animator with their velocity.
  std::vector<std::shared_ptr<View>> items;
  for (auto& b : behaviors)
    for (auto& i : b->items())
      if (i && std::find(items.begin(), items.end(), i) == items.end())
        items.push_back(i);
  std::erase_if(states_, [&](const DynamicItemState& s) {
    return std::find(items.begin(), items.end(), s.item) == items.end();
  });
  for (auto& i : items)
    stateFor(i);

  std::vector<DynamicItemState*> states;
  for (auto& s : states_) {
    // Someone may have moved the view since the last step.
    s.position = s.item->center();
    states.push_back(&s);
  }

  bool quiet = true;
  double dt = kFrame / kSubsteps;
  for (int n = 0; n < kSubsteps; ++n) {
    for (auto* s : states)
      s->force = Point{};
    for (auto& b : behaviors)
      b->applyForces(states, dt);
    for (auto* s : states) {
      s->velocity.x += s->force.x / s->mass * dt;
      s->velocity.y += s->force.y / s->mass * dt;
      s->position.x += s->velocity.x * dt;
      s->position.y += s->velocity.y * dt;
    }
    for (auto& b : behaviors)
      b->constrain(states);
  }
  for (auto* s : states) {
    double accel = norm(s->force) / s->mass;
    if (norm(s->velocity) >= kRestSpeed || accel >= kRestAcceleration)
      quiet = false;
    s->item->setCenter(s->position);
  }
  for (auto& b : behaviors)
    if (b->wantsToRun())
      quiet = false;
  elapsed_ += kFrame;

  for (auto& b : behaviors)
    if (b->action)
      b->action();

  quietSteps_ = quiet ? quietSteps_ + 1 : 0;
  if (quietSteps_ >= kQuietFramesToPause) {
    for (auto& s : states_)
      s.velocity = Point{};
    pause();
  }
}

}  // namespace platform::ui
