/*
 * Keeps one view for each annotation inside the host view, and places, selects and recycles those
 * views. Adding asks the callbacks for a view, falls back to a dot or pin, then places everything;
 * place has to run again whenever coordinates map to other points. Selection goes through select
 * and deselect, which keep the selected list, the view's flag, the callout and the callbacks in
 * step. Removed views wait in a pool, sorted by identifier, until dequeueReusable hands them out
 * again.
 */
#include "platform/maps/map_annotation_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"

namespace platform::maps {

using graphics::Color;

namespace {

// The round view that shows an annotation's title and subtitle.
class CalloutView : public ui::View {
 public:
  CalloutView(std::string title, std::string subtitle)
      : title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setOpaque(false);
    // Fonts and gaps here must match those in drawRect, or the text no longer fits the bounds.
    graphics::TextAttributes t{graphics::Font::boldSystemFontOfSize(15), {}, {}, {}};
    graphics::TextAttributes s{graphics::Font::systemFontOfSize(12), {}, {}, {}};
    Size a = graphics::sizeWithAttributes(title_, t);
    Size b = subtitle_.empty() ? Size{0, 0} : graphics::sizeWithAttributes(subtitle_, s);
    double width = std::min(280.0, std::max(a.width, b.width) + 24);
    // Padding of 8 above and below the text, 2 between the lines and 8 for the pointer: heights of
    // 18 and 15 give 16 + 18 + 17 + 8 = 59, and a title alone gives 42.
    setBounds(Rect(0, 0, width, 16 + a.height + (b.height > 0 ? b.height + 2 : 0) + 8));
  }

  void drawRect(const Rect&) override {
    auto ctx = graphics::currentContext();
    if (!ctx)
      return;
    Rect b = bounds();
    Rect bubble(b.minX(), b.minY(), b.width(), b.height() - 8);
    ctx->setFillColor(Color::white(0, 0.15));
    // A faint copy one point lower, painted first, so it shows only as a shadow under the white
    // bubble.
    ctx->fill(graphics::Path::withRoundedRect(bubble.offsetBy(0, 1), 8));
    ctx->setFillColor(Color::whiteColor());
    ctx->fill(graphics::Path::withRoundedRect(bubble, 8));
    ctx->beginPath();
    // The pointer fills the strip of 8 left under the bubble, its tip in the middle of the bottom
    // edge.
    ctx->moveToPoint({b.midX() - 8, bubble.maxY()});
    ctx->addLineToPoint({b.midX(), b.maxY()});
    ctx->addLineToPoint({b.midX() + 8, bubble.maxY()});
    ctx->closePath();
    ctx->fillPath();
    graphics::TextAttributes t{
        graphics::Font::boldSystemFontOfSize(15), Color::blackColor(), {}, {}};
    Size a = graphics::drawAtPoint(*ctx, title_, {12, 8}, t);
    if (!subtitle_.empty()) {
      graphics::TextAttributes s{graphics::Font::systemFontOfSize(12), Color::white(0.4), {}, {}};
      graphics::drawAtPoint(*ctx, subtitle_, {12, 10 + a.height}, s);
    }
  }

 private:
  std::string title_;
  std::string subtitle_;
};

}  // namespace

MapAnnotationLayer::MapAnnotationLayer(ui::View& host,
                                       AnnotationPtr userLocation,
                                       std::shared_ptr<ui::View> onTop,
                                       Callbacks callbacks)
    : host_(host),
      userLocation_(std::move(userLocation)),
      onTop_(std::move(onTop)),
      callbacks_(std::move(callbacks)) {}

void MapAnnotationLayer::add(const AnnotationPtr& annotation) {
  if (!annotation || contains(annotation))
    return;
  AnnotationViewPtr view = callbacks_.viewFor(annotation);
  if (!view) {
    if (annotation == userLocation_)
      view = std::make_shared<UserLocationView>(annotation);
    else
      view = std::make_shared<PinAnnotationView>(annotation, "pin");
  }
  // A view from the callback may come from the pool and still hold the annotation it showed
  // before.
  view->setAnnotation(annotation);
  view->map_ = &host_;
  views_.push_back({annotation, view});
  // A new subview lands in front of the others, so the calls below restore the order from lowest
  // to highest, each passing the one before.
  host_.addSubview(view);
  // The user's dot lies above the other views, the callout and the notice on top.
  if (auto user = this->view(userLocation_))
    host_.bringSubviewToFront(user.get());
  if (callout_)
    host_.bringSubviewToFront(callout_.get());
  if (onTop_)
    host_.bringSubviewToFront(onTop_.get());
  place();
}

void MapAnnotationLayer::remove(const AnnotationPtr& annotation) {
  auto it =
      std::find_if(views_.begin(), views_.end(), [&](auto& e) { return e.first == annotation; });
  if (it == views_.end())
    return;
  // Has to come before the erase: deselect looks the view up in views_ to clear its flag and
  // report it.
  if (std::find(selected_.begin(), selected_.end(), annotation) != selected_.end())
    deselect(annotation, false);
  auto view = it->second;
  views_.erase(it);
  view->removeFromSuperview();
  view->map_ = nullptr;
  // Views without an identifier could not be asked for again, so they are let go.
  if (!view->reuseIdentifier().empty() && annotation != userLocation_)
    reusable_[view->reuseIdentifier()].push_back(view);
}

std::vector<AnnotationPtr> MapAnnotationLayer::annotations() const {
  std::vector<AnnotationPtr> out;
  for (auto& e : views_)
    out.push_back(e.first);
  return out;
}

AnnotationViewPtr MapAnnotationLayer::view(const AnnotationPtr& annotation) const {
  for (auto& e : views_)
    if (e.first == annotation)
      return e.second;
  return nullptr;
}

// Null when the pool has none under this identifier. The view keeps its old annotation until add
// gives it the new one.
AnnotationViewPtr MapAnnotationLayer::dequeueReusable(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty())
    return nullptr;
  auto view = it->second.back();
  it->second.pop_back();
  view->prepareForReuse();
  return view;
}

void MapAnnotationLayer::place() {
  for (auto& [annotation, view] : views_) {
    Point p = callbacks_.pointFor(annotation->coordinate());
    // Covers the user's position before the first fix, whose coordinate is NaN. A hidden view is
    // also passed over by viewAt.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      view->setHidden(true);
      continue;
    }
    view->setHidden(false);
    view->setCenter({p.x + view->centerOffset().x, p.y + view->centerOffset().y});
  }
  // With a callout already there, showCallout only moves it, so it follows its view.
  if (callout_ && !selected_.empty())
    if (auto view = this->view(selected_.front()))
      showCallout(*view);
}

AnnotationView* MapAnnotationLayer::viewAt(Point point) const {
  // Front to back, as drawn.
  for (auto it = host_.subviews().rbegin(); it != host_.subviews().rend(); ++it) {
    // Subviews of other kinds, such as the callout, are skipped, so a tap on the callout reaches a
    // view beneath it.
    auto* view = dynamic_cast<AnnotationView*>(it->get());
    if (!view || view->isHidden() || !view->isEnabled())
      continue;
    if (view->frame().contains(point))
      return view;
  }
  return nullptr;
}

void MapAnnotationLayer::tapAt(Point point) {
  if (AnnotationView* view = viewAt(point)) {
    // Tapping the selected view again changes nothing and reports nothing.
    if (!view->isSelected())
      select(view->annotation(), true);
    return;
  }
  // Loops over a copy, because deselect erases from selected_.
  for (auto& a : std::vector<AnnotationPtr>(selected_))
    deselect(a, true);
}

void MapAnnotationLayer::select(const AnnotationPtr& annotation, bool animated) {
  auto view = this->view(annotation);
  if (!view)
    return;
  if (!selected_.empty() && selected_.front() == annotation)
    return;
  for (auto& a : std::vector<AnnotationPtr>(selected_))
    deselect(a, animated);
  // Set before didSelect runs, so the callback finds the new selection in place.
  selected_ = {annotation};
  view->setSelected(true, animated);
  // A subtitle alone brings up no callout; the title has to be there and not empty.
  if (view->canShowCallout() && annotation->title() && !annotation->title()->empty())
    showCallout(*view);
  callbacks_.didSelect(*view);
}

void MapAnnotationLayer::deselect(const AnnotationPtr& annotation, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), annotation);
  if (it == selected_.end())
    return;
  // Erased before the callback, so a handler that deselects the same annotation again returns at
  // the check above.
  selected_.erase(it);
  hideCallout();
  if (auto view = this->view(annotation)) {
    view->setSelected(false, animated);
    callbacks_.didDeselect(*view);
  }
}

void MapAnnotationLayer::showCallout(AnnotationView& view) {
  auto annotation = view.annotation();
  if (!annotation)
    return;
  // The text is read only when the callout is made; a title changed while it is up shows the next
  // time it is made.
  if (!callout_) {
    callout_ = std::make_shared<CalloutView>(annotation->title().value_or(""),
                                             annotation->subtitle().value_or(""));
    host_.addSubview(callout_);
    if (onTop_)
      host_.bringSubviewToFront(onTop_.get());
  }
  Rect f = view.frame();
  Size s = callout_->bounds().size;
  // Puts the pointer's tip on the view's top edge: with that edge at 100, a height of 42 and no
  // offset, the centre is at 79 and the bottom at 100.
  callout_->setCenter(
      {f.midX() + view.calloutOffset().x, f.minY() + view.calloutOffset().y - s.height / 2});
}

void MapAnnotationLayer::hideCallout() {
  if (callout_) {
    callout_->removeFromSuperview();
    callout_.reset();
  }
}

}  // namespace platform::maps
