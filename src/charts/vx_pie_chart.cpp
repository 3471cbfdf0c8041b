/*
 * Draws an animated pie or ring and turns it so that a chosen slice comes to rest at a set angle.
 * A reload reads the data source, matches slices to layers and starts angle animations on them;
 * one shared timer then rebuilds slice paths and label positions from the on-screen values. When
 * the running animations have all stopped for the first time, the opening selection is made, which
 * reloads again; after later turns the selected slice is pushed out. Slice indexes are positions
 * among the slice layers, so sublayer order carries meaning.
 */
#include "src/charts/vx_pie_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"
#include "platform/ui/screen.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Path;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Animation;
using platform::ui::BasicAnimation;
using platform::ui::Transaction;

namespace {

constexpr double kPi = std::numbers::pi;

// Animations hold their delegate; this one reaches the chart only while it lives.
class PieAnimationDelegate : public platform::ui::AnimationDelegate {
 public:
  explicit PieAnimationDelegate(std::weak_ptr<VXPieChart> chart) : chart_(std::move(chart)) {}
  void animationDidStart(Animation& a) override {
    // The locked pointer keeps the chart alive until the call returns, even if its other owners
    // let go meanwhile.
    if (auto c = chart_.lock())
      c->animationDidStart(a);
  }
  void animationDidStop(Animation& a, bool finished) override {
    if (auto c = chart_.lock())
      c->animationDidStop(a, finished);
  }

 private:
  std::weak_ptr<VXPieChart> chart_;
};

// Rounds to a whole number for a label, so 33.4 gives "33". Output beyond the buffer is cut rather
// than overrun.
std::string formatWhole(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0.0f", v);
  return buf;
}

}  // namespace

// --- slice layer ---

double VXSliceLayer::number(const char* key) const {
  return platform::ui::valueOr<double>(valueForKey(key), 0);
}

// Tells a missing number from a real 0, which presentedNumber cannot do because it answers 0 for
// both.
bool VXSliceLayer::hasPresentedNumber(const char* key) const {
  return std::holds_alternative<double>(presentationValueForKey(key));
}

double VXSliceLayer::presentedNumber(const char* key) const {
  return platform::ui::valueOr<double>(presentationValueForKey(key), 0);
}

void VXSliceLayer::createArcAnimationForKey(
    const char* key,
    double from,
    double to,
    std::shared_ptr<platform::ui::AnimationDelegate> delegate,
    double duration) {
  auto a = BasicAnimation::animationWithKeyPath(key);
  // Starting from the on-screen value lets a new animation take over mid-turn without a jump: a
  // slice showing 1.2 on its way to 2 goes on from 1.2, and `from` is ignored.
  a->setFromValue(hasPresentedNumber(key) ? presentedNumber(key) : from);
  a->setToValue(to);
  a->setDelegate(std::move(delegate));
  a->setTimingFunction(platform::ui::TimingFunction::named(platform::ui::kTimingDefault));
  a->setDuration(duration);
  addAnimation(a, key);
  // The stored value must equal the end of the animation, or the slice would fall back to its old
  // angle once the animation is over.
  setValueForKey(key, to);
  // The frame timer runs from the moment an animation is added: the platform
  // reports the start only when it next steps its animations.
  if (auto d = a->delegate())
    d->animationDidStart(*a);
}

// --- chart ---

std::shared_ptr<VXPieChart> VXPieChart::pieChartWithFrame(const Rect& frame) {
  return std::make_shared<VXPieChart>(frame);
}

VXPieChart::VXPieChart(const Rect& frame) : View(frame) {
  const double w = frame.width(), h = frame.height();
  pieView_ = std::make_shared<View>(frame);
  pieView_->setBackgroundColor(Color::clearColor());
  addSubview(pieView_);
  // Leaves a margin of 10 around the pie on the shorter side: a 200 by 120 frame gives min(100,
  // 60) - 10 = 50.
  pieRadius_ = std::min(w / 2, h / 2) - 10;
  // Needs pieView_ to exist. It also moves that view from the chart's own frame position to the
  // middle of the chart's area.
  setPieCenter({w / 2, h / 2});
  int whole = static_cast<int>(pieRadius_);
  // The font grows with the pie but never drops below 5: a radius of 49 gives 5, and 120 gives 12.
  labelFont_ = Font::boldSystemFontOfSize(whole < 50 ? 5 : whole / 10);
  labelColor_ = Color::whiteColor();
  labelRadius_ = pieRadius_ - 2 * platform::graphics::sizeWithFont("", labelFont_).height;
}

VXPieChart::~VXPieChart() {
  // The timer's callback holds the chart weakly, so a running timer does not delay this
  // destructor, which has to stop it.
  if (animationTimer_)
    animationTimer_->invalidate();
}

// Created on first use and then shared by the arc and offset animations. The chart owns it and it
// points back weakly, so the two do not keep each other alive.
std::shared_ptr<platform::ui::AnimationDelegate> VXPieChart::animationDelegate() {
  if (!animationDelegate_)
    animationDelegate_ = std::make_shared<PieAnimationDelegate>(sharedAs<VXPieChart>());
  return animationDelegate_;
}

// Returns the slice layers in sublayer order, which is the order slice indexes refer to. The cast
// skips sublayers of other kinds. The vector is a copy, so callers may add or remove layers while
// walking it.
std::vector<std::shared_ptr<VXSliceLayer>> VXPieChart::sliceLayers() const {
  std::vector<std::shared_ptr<VXSliceLayer>> out;
  for (const auto& l : pieView_->layer()->sublayers())
    if (auto s = std::dynamic_pointer_cast<VXSliceLayer>(l))
      out.push_back(s);
  return out;
}

// Moves the slice view so that its middle is at p. pieCenter_ is kept in that view's own
// coordinates, as half its size, because the slice paths and label positions are built there.
void VXPieChart::setPieCenter(Point p) {
  pieView_->setCenter(p);
  Rect f = pieView_->frame();
  pieCenter_ = {f.width() / 2, f.height() / 2};
}

// Takes radians. Until the opening animation is done the angle is only stored, so setting it early
// does not start a reload; the next reload picks it up.
void VXPieChart::setStartPieAngle(double a) {
  startPieAngle_ = a;
  if (initAnimationDone_ && enableAutoRefreshing_)
    reloadData();
}

void VXPieChart::setShowPercentage(bool s) {
  showPercentage_ = s;
  // Relabels the existing layers from the values and shares they already hold, without asking the
  // data source or starting a reload.
  for (auto& layer : sliceLayers()) {
    if (!layer->label())
      continue;
    layer->label()->setHidden(!showLabel_);
    if (!showLabel_)
      continue;
    std::string text = showPercentage_          ? formatWhole(layer->percentage() * 100)
                       : !layer->text().empty() ? layer->text()
                                                : formatWhole(layer->value());
    Size size = platform::graphics::sizeWithFont(text, labelFont_);
    // Length of the slice's arc at the label's distance from the centre. With a label radius of 80
    // and a share of 0.05 it is about 25, so a text 30 wide is blanked rather than spilling over
    // its neighbours.
    double arc = labelRadius_ * 2 * kPi * layer->percentage();
    if (arc < std::max(size.width, size.height)) {
      layer->label()->setString("");
    } else {
      layer->label()->setString(text);
      layer->label()->setBounds(Rect(0, 0, size.width, size.height));
    }
  }
}

// Reads the layer's percentage, so that must be set before the call. The value is passed
// separately: a reload that collapses the pie passes 0 to blank the label while the layer still
// holds its old value.
void VXPieChart::updateLabelForLayer(VXSliceLayer& layer, double value) {
  auto label = layer.label();
  if (!label)
    return;
  Transaction::begin();
  Transaction::setDisableActions(true);
  label->setHidden(!showLabel_);
  if (showLabel_) {
    // The percentage wins over the slice's own text, which wins over the plain value. A share of
    // 0.25 shows as "25".
    std::string text = showPercentage_         ? formatWhole(layer.percentage() * 100)
                       : !layer.text().empty() ? layer.text()
                                               : formatWhole(value);
    Size size = platform::graphics::sizeWithFont(text, labelFont_);
    double arc = labelRadius_ * 2 * kPi * layer.percentage();
    // A value of zero or less gets no text, whatever share the layer still holds.
    if (arc < std::max(size.width, size.height) || value <= 0) {
      label->setString("");
    } else {
      label->setString(text);
      label->setBounds(Rect(0, 0, size.width, size.height));
    }
  }
  Transaction::commit();
}

// Builds a layer with its label but does not add it to the pie; the caller chooses the position,
// since that decides the slice's index. Font, colour and shadow are taken from the chart's
// settings at this moment.
std::shared_ptr<VXSliceLayer> VXPieChart::createVXSliceLayer() {
  auto layer = std::make_shared<VXSliceLayer>();
  layer->setZPosition(0);
  layer->setStrokeColor(std::nullopt);
  auto label = platform::ui::TextLayer::layer();
  label->setContentsScale(platform::ui::Screen::mainScreen().scale());
  label->setFont(labelFont_);
  label->setFontSize(labelFont_.pointSize());
  label->setAnchorPoint({0.5, 0.5});
  label->setAlignmentMode(platform::graphics::TextAlignment::Center);
  label->setBackgroundColor(Color::clearColor());
  label->setForegroundColor(labelColor_);
  if (labelShadowColor_) {
    label->setShadowColor(*labelShadowColor_);
    label->setShadowOffset({0, 0});
    label->setShadowOpacity(1);
    label->setShadowRadius(2);
  }
  Transaction::begin();
  Transaction::setDisableActions(true);
  Size zero = platform::graphics::sizeWithFont("0", labelFont_);
  label->setFrame(Rect(0, 0, zero.width, zero.height));
  // Angle 0 is only a starting place; updateTimerFired moves the label to the middle of its slice.
  label->setPosition({pieCenter_.x + labelRadius_, pieCenter_.y});
  Transaction::commit();
  layer->setLabel(label);
  layer->addSublayer(label);
  return layer;
}

// Brings the layers in line with the data source and animates them to their new angles. Without a
// data source nothing changes.
void VXPieChart::reloadData() {
  auto ds = dataSource();
  if (!ds)
    return;
  auto parent = pieView_->layer();
  auto existing = sliceLayers();
  const std::uint64_t n = ds->numberOfSlicesInPieChart(*this);
  // The values are read up front because each angle depends on the total.
  std::vector<double> values(n);
  double sum = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    values[i] = ds->pieChartValueForSliceAtIndex(*this, i);
    sum += values[i];
  }
  std::vector<double> angles(n, 0);
  if (sum != 0)
    for (std::uint64_t i = 0; i < n; ++i)
      angles[i] = values[i] / sum * 2 * kPi;

  Transaction::begin();
  Transaction::setAnimationDuration(animationSpeed_);
  pieView_->setUserInteractionEnabled(false);
  const bool onStart = existing.empty() && n > 0;
  // Starts as every existing layer; keep() takes out those that go on serving a slice, and what is
  // left is removed at the end.
  auto toRemove = existing;
  auto keep = [&](const std::shared_ptr<VXSliceLayer>& l) { std::erase(toRemove, l); };
  long diff = static_cast<long>(n) - static_cast<long>(existing.size());

  if (!existing.empty() && (n == 0 || sum <= 0)) {
    // Collapse every slice into the start angle.
    for (auto& layer : existing) {
      updateLabelForLayer(*layer, 0);
      layer->createArcAnimationForKey(VXSliceLayer::kStartAngle, startPieAngle_, startPieAngle_,
                                      animationDelegate(), animationSpeed_);
      layer->createArcAnimationForKey(VXSliceLayer::kEndAngle, startPieAngle_, startPieAngle_,
                                      animationDelegate(), animationSpeed_);
    }
    // This path leaves early, so it has to close the outer transaction itself. The collapsed
    // layers stay in the pie, and a later reload finds them as existing ones.
    Transaction::commit();
    // The next reload must be able to select again.
    pieView_->setUserInteractionEnabled(true);
    return;
  }

  // Which layer serves which slice. With fewer slices than layers the layers of
  // equal value are kept first, then the earliest others; the rest fade out.
  std::vector<std::shared_ptr<VXSliceLayer>> serving(n);
  if (diff < 0) {
    // Marks layers already taken, so two slices of equal value do not end up sharing one layer.
    std::vector<bool> used(existing.size(), false);
    // With layers of 5, 3, 2 and new values 2, 3, slice 0 takes the third layer, slice 1 the
    // second, and the layer of 5 is left to go.
    for (std::uint64_t i = 0; i < n; ++i)
      for (size_t k = 0; k < existing.size(); ++k)
        if (!used[k] && existing[k]->value() == values[i]) {
          serving[i] = existing[k];
          used[k] = true;
          break;
        }
    // Slices without an equal value take the first free layer. There are more layers than slices
    // here, so each slice gets one and `serving` holds no null afterwards.
    for (std::uint64_t i = 0; i < n; ++i)
      for (size_t k = 0; !serving[i] && k < existing.size(); ++k)
        if (!used[k]) {
          serving[i] = existing[k];
          used[k] = true;
        }
    for (auto& l : serving)
      keep(l);
    Transaction::begin();
    Transaction::setDisableActions(true);
    // Taking the layers out and adding them back in slice order makes sublayer positions match
    // slice indexes again; the surplus layers go last.
    for (auto& l : existing)
      l->removeFromSuperlayer();
    for (auto& l : serving)
      parent->addSublayer(l);
    for (auto& l : toRemove)
      parent->addSublayer(l);
    Transaction::commit();
  }

  double startTo = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    double endTo = startTo + angles[i];
    double startFrom = startPieAngle_ + startTo;
    double endFrom = startPieAngle_ + endTo;
    std::shared_ptr<VXSliceLayer> layer;
    if (diff < 0) {
      layer = serving[i];
    } else if (i >= existing.size()) {
      layer = createVXSliceLayer();
      // In a first load both edges begin at the start angle, so the slices fan out from it. A
      // layer added here later begins at its final place instead.
      if (onStart)
        startFrom = endFrom = startPieAngle_;
      parent->addSublayer(layer);
      --diff;
    } else {
      auto one = existing[i];
      if (diff == 0 || one->value() == values[i]) {
        layer = one;
        keep(one);
      } else {
        layer = createVXSliceLayer();
        parent->insertSublayer(layer, static_cast<size_t>(i));
        --diff;
      }
    }
    layer->setValue(values[i]);
    // Set before updateLabelForLayer, which reads the share for both the text and the fit test.
    layer->setPercentage(sum != 0 ? values[i] / sum : 0);
    std::optional<Color> color = ds->pieChartColorForSliceAtIndex(*this, i);
    if (!color) {
      // Eight saturations, 0.3 to 1.0, are used per hue before the hue moves on by 0.05: slice 7
      // has hue 0.02 and saturation 1.0, slice 8 hue 0.07 and saturation 0.3. The colours repeat
      // after 160 slices.
      float hue = static_cast<float>((i / 8) % 20) / 20.f + 0.02f;
      float saturation = static_cast<float>((i % 8) + 3) / 10.f;
      color = Color::hsba(hue, saturation, 0.91, 1);
    }
    layer->setFillColor(color);
    if (auto text = ds->pieChartTextForSliceAtIndex(*this, i))
      layer->setText(*text);
    updateLabelForLayer(*layer, values[i]);
    // A layer already on screen goes on from the angle it shows; startFrom matters only for one
    // that has no angle yet. The end angle works the same way.
    layer->createArcAnimationForKey(VXSliceLayer::kStartAngle, startFrom, startTo + startPieAngle_,
                                    animationDelegate(), animationSpeed_);
    layer->createArcAnimationForKey(VXSliceLayer::kEndAngle, endFrom, endTo + startPieAngle_,
                                    animationDelegate(), animationSpeed_);
    startTo = endTo;
  }

  Transaction::begin();
  Transaction::setDisableActions(true);
  for (auto& layer : toRemove) {
    layer->setFillColor(backgroundColor());
    layer->setZPosition(0);
    if (layer->label())
      layer->label()->setHidden(true);
    layer->removeFromSuperlayer();
  }
  for (auto& layer : parent->sublayers())
    layer->setZPosition(100);
  pieView_->setUserInteractionEnabled(true);
  Transaction::commit();
  // Closes the outer transaction, opened before the layers were matched; the commit before it
  // closed only the inner one.
  Transaction::commit();
  updateMask();
}

// Runs at the end of a full reload, so a changed stroke width or radius reaches the mask then.
void VXPieChart::updateMask() {
  // A ring cuts its hole out of everything the chart draws; a full pie has none.
  if (strokeWidth_ == 0) {
    if (layer()->mask())
      layer()->setMask(nullptr);
    return;
  }
  Size size = frame().size;
  auto mask = platform::ui::ShapeLayer::layer();
  Path path;
  path.moveTo({0, 0});
  path.lineTo({0, size.height});
  path.lineTo({size.width, size.height});
  path.lineTo({size.width, 0});
  path.lineTo({0, 0});
  path.closeSubpath();
  Point c{size.width / 2, size.height / 2};
  // With a radius of 90 and a stroke width of 30 the hole has a radius of 60, leaving a ring 30
  // thick.
  double hole = pieRadius_ - strokeWidth_;
  path.moveTo({c.x + hole, c.y});
  path.addArc(c, hole, 0, 2 * kPi, false);
  path.closeSubpath();
  mask->setFrame(Rect(0, 0, size.width, size.height));
  mask->setPath(path);
  // Even-odd filling is what makes the hole: points in the circle lie inside both outlines and
  // stay unfilled, while the rest of the rectangle is filled.
  mask->setFillRule(platform::graphics::FillRule::EvenOdd);
  mask->setFillColor(Color::orangeColor());
  layer()->setMask(mask);
}

// Draws one frame from the on-screen angles, not the stored ones, which already hold the final
// values while an animation runs.
void VXPieChart::updateTimerFired() {
  for (auto& layer : sliceLayers()) {
    double start = layer->presentedNumber(VXSliceLayer::kStartAngle);
    double end = layer->presentedNumber(VXSliceLayer::kEndAngle);
    double offset = layer->presentedNumber(VXSliceLayer::kRadiusOffset);
    Path path;
    path.moveTo(pieCenter_);
    // The offset lengthens the radius and leaves the centre alone, so a selected slice grows
    // outward instead of moving away from the middle.
    path.addArc(pieCenter_, pieRadius_ + offset, start, end, false);
    path.closeSubpath();
    layer->setPath(path);
    if (auto label = layer->label()) {
      Transaction::begin();
      Transaction::setDisableActions(true);
      // For a slice from 0 to a quarter turn the middle is an eighth of a turn, which puts the
      // label about 0.71 label radii from the centre on both axes.
      double mid = (start + end) / 2;
      label->setPosition({pieCenter_.x + labelRadius_ * std::cos(mid),
                          pieCenter_.y + labelRadius_ * std::sin(mid)});
      Transaction::commit();
    }
  }
}

// Starts the frame timer with the first animation and records this one. It can be called twice for
// the same animation, directly when it is added and again by the platform, so an entry already in
// the list is not added again.
void VXPieChart::animationDidStart(Animation& animation) {
  if (!animationTimer_) {
    // A weak pointer in the callback keeps the repeating timer from holding the chart alive.
    std::weak_ptr<VXPieChart> weak = sharedAs<VXPieChart>();
    animationTimer_ = platform::RunLoop::main().scheduleTimer(static_cast<double>(1.f / 60.f), true,
                                                              [weak](platform::Timer&) {
                                                                if (auto c = weak.lock())
                                                                  c->updateTimerFired();
                                                              });
  }
  for (auto& w : animations_)
    if (w.lock().get() == &animation)
      return;
  if (auto shared = animation.sharedAs<Animation>())
    animations_.push_back(shared);
}

// Clears out animations that no longer exist and stops the timer if none remain. Unlike
// animationDidStop, it draws no final frame and touches no selection.
void VXPieChart::dropStoppedAnimations() {
  std::erase_if(animations_, [](const std::weak_ptr<Animation>& w) { return w.expired(); });
  if (animations_.empty() && animationTimer_) {
    animationTimer_->invalidate();
    animationTimer_.reset();
  }
}

// Acts only when the last recorded animation has stopped. `finished` is not consulted, so an
// interrupted animation counts as stopped too.
void VXPieChart::animationDidStop(Animation& animation, bool finished) {
  std::erase_if(animations_, [&](const std::weak_ptr<Animation>& w) {
    auto a = w.lock();
    return !a || a.get() == &animation;
  });
  if (!animations_.empty())
    return;
  if (animationTimer_) {
    animationTimer_->invalidate();
    animationTimer_.reset();
  }
  // The last frame shows where the slices came to rest.
  updateTimerFired();
  if (initAnimationDone_) {
    auto* basic = dynamic_cast<BasicAnimation*>(&animation);
    // An arc animation ending means the pie has stopped turning, so the selected slice is pushed
    // out. The end of the offset animation is left out, or each push would start the next one
    // without end.
    if (basic && basic->keyPath() != VXSliceLayer::kRadiusOffset)
      animateSlice(true, selectedSliceIndex_);
    return;
  }
  if (selectedSliceIndex_ == -1) {
    // With nothing chosen ahead, the last slice is selected. An empty pie gives -1, which
    // selectSliceAtIndex turns down.
    selectSliceAtIndex(static_cast<std::int64_t>(sliceLayers().size()) - 1);
  } else {
    std::int64_t k = selectedSliceIndex_;
    // Cleared first, because selectSliceAtIndex ignores an index that is already selected.
    selectedSliceIndex_ = -1;
    selectSliceAtIndex(k);
  }
  // Set after the selection, so setStartPieAngle does not reload on its own during it;
  // selectSliceAtIndex already does.
  initAnimationDone_ = true;
}

// Gives a slice of zeros for an index outside the pie. The angles are the stored ones, where the
// slice will rest, even while it is still turning.
VXPieSlice VXPieChart::sliceDataAtIndex(std::int64_t index) const {
  auto layers = sliceLayers();
  if (index < 0 || static_cast<size_t>(index) >= layers.size())
    return {};
  const auto& l = layers[static_cast<size_t>(index)];
  return {l->value(), l->percentage(), l->startAngle(), l->endAngle()};
}

// Clears the index and flags only; a slice that is pushed out stays out until animateSlice pulls
// it back.
void VXPieChart::deselectAll() {
  selectedSliceIndex_ = -1;
  for (auto& l : sliceLayers())
    l->setIsSelected(false);
}

void VXPieChart::selectSliceAtIndex(std::int64_t index) {
  if (index == selectedSliceIndex_)
    return;
  auto layers = sliceLayers();
  // Indexes that name no slice are refused once slices exist; before the first
  // reload any slice may be chosen ahead.
  if (index < 0 || (!layers.empty() && static_cast<size_t>(index) >= layers.size()))
    return;
  // Must come before deselectAll, which forgets the index of the slice to pull back in.
  animateSlice(false, selectedSliceIndex_);
  deselectAll();
  selectedSliceIndex_ = index;
  if (static_cast<size_t>(index) < layers.size())
    layers[static_cast<size_t>(index)]->setIsSelected(true);
  if (auto d = delegate())
    d->pieChartDidSelectSliceAtIndex(*this, static_cast<std::uint64_t>(index));
  setStartAngleForSelectedIndex(index);
  // Needed for the turn whenever setStartPieAngle only stores the angle, as it does with auto
  // refreshing off or during the opening selection.
  reloadData();
}

void VXPieChart::setStartAngleForSelectedIndex(std::int64_t index) {
  // Shares of the whole, so the middle of the slice rests at the angle
  // whatever the values add up to.
  double d = selectedSliceAngle_ - 360 * sliceDataAtIndex(index).percentage / 2 - 90;
  for (std::int64_t j = index - 1; j >= 0; --j)
    d -= 360 * sliceDataAtIndex(j).percentage;
  double theta = d * kPi / 180;
  prepareStartAngleForAnimationFromAngle(startPieAngle_, theta);
  setStartPieAngle(theta);
}

// Moves the stored angles by a full turn, which looks the same, so that the pie turns the shorter
// way. Going from 0 to -225 degrees, everything shifts to -360 first and the turn is 135 forward
// instead of 225 back.
void VXPieChart::prepareStartAngleForAnimationFromAngle(double from, double to) {
  double delta = to - from;
  double c = delta < -kPi ? -2 * kPi : delta > kPi ? 2 * kPi : 0;
  if (c == 0)
    return;
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (auto& l : sliceLayers()) {
    l->setStartAngle(l->startAngle() + c);
    l->setEndAngle(l->endAngle() + c);
  }
  Transaction::commit();
  // Written directly, since setStartPieAngle could start a reload in the middle of the shift.
  startPieAngle_ += c;
}

// Pushes a slice out or pulls it back. Does nothing for an index outside the pie, including the -1
// of no selection, or when the offset radius is 0.
void VXPieChart::animateSlice(bool selected, std::int64_t index) {
  auto layers = sliceLayers();
  if (index < 0 || static_cast<size_t>(index) >= layers.size() || selectedOffsetRadius_ == 0)
    return;
  auto& layer = layers[static_cast<size_t>(index)];
  double target = selected ? selectedOffsetRadius_ : 0;
  auto a = BasicAnimation::animationWithKeyPath(VXSliceLayer::kRadiusOffset);
  a->setFromValue(layer->radiusOffset());
  a->setToValue(target);
  a->setDelegate(animationDelegate());
  a->setTimingFunction(platform::ui::TimingFunction::named(platform::ui::kTimingDefault));
  // Takes the current transaction's duration, not animationSpeed_.
  a->setDuration(Transaction::animationDuration());
  layer->addAnimation(a, VXSliceLayer::kRadiusOffset);
  layer->setRadiusOffset(target);
  // Starts the frame timer at once, as createArcAnimationForKey does for the angles.
  animationDidStart(*a);
}

// Expects a point in pieView's coordinates and gives -1 when it hits no slice. The search does not
// stop at the first hit, so where slices overlap the later one wins.
std::int64_t VXPieChart::getCurrentSelectedOnTouch(Point point) const {
  std::int64_t result = -1;
  auto layers = sliceLayers();
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& path = layers[i]->path();
    if (!path || !path->containsPoint(point))
      continue;
    if (strokeWidth_ == 0) {
      result = static_cast<std::int64_t>(i);
      continue;
    }
    double dx = point.x - pieCenter_.x, dy = point.y - pieCenter_.y;
    // In a ring the wedge paths still reach the centre, so the hole is ruled out by distance: with
    // radius 90 and stroke width 30, a point 50 from the centre hits nothing.
    if (std::hypot(dx, dy) > pieRadius_ - strokeWidth_)
      result = static_cast<std::int64_t>(i);
  }
  return result;
}

// Makes the selection itself; the delegate hears of it through selectSliceAtIndex. A touch outside
// the slices keeps the current selection.
void VXPieChart::notifyDelegateOfSelectionChangeFrom(std::int64_t from, std::int64_t to) {
  if (to != -1 && to != from)
    selectSliceAtIndex(to);
}

void VXPieChart::touchesBegan(const platform::ui::TouchSet& touches,
                              const platform::ui::Event* event) {
  View::touchesMoved(touches, event);
}

void VXPieChart::touchesEnded(const platform::ui::TouchSet& touches,
                              const platform::ui::Event* event) {
  if (touches.empty())
    return;
  // The slice paths live in pieView's coordinates, so the touch has to be converted to them before
  // the hit test.
  Point p = (*touches.begin())->locationInView(pieView_.get());
  notifyDelegateOfSelectionChangeFrom(selectedSliceIndex_, getCurrentSelectedOnTouch(p));
}
