/*
 * Pairs each annotation with a view and keeps those views at their coordinates on screen. Adding
 * takes a view from the delegate or builds a default one, then restores the stacking order and
 * places all views again; removing puts a view that has a reuse identifier into a pool for later
 * dequeuing. Selecting first deselects whatever was selected, and the callout follows: built on
 * selection, moved on each placement, dropped on deselection.
 */
#include "platform/maps/map_view.h"

// The map view's annotations: their views placed on the map, reuse, selection and the callout.

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/label.h"

namespace platform::maps {

using graphics::Color;

namespace {

// The round view that shows an annotation's title and subtitle.
class CalloutView : public ui::View {
 public:
  CalloutView(std::string title, std::string subtitle)
      : title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setOpaque(false);
    graphics::TextAttributes t{graphics::Font::boldSystemFontOfSize(15), {}, {}, {}};
    graphics::TextAttributes s{graphics::Font::systemFontOfSize(12), {}, {}, {}};
    Size a = graphics::sizeWithAttributes(title_, t);
    Size b = subtitle_.empty() ? Size{0, 0} : graphics::sizeWithAttributes(subtitle_, s);
    // The wider text plus 12 points on either side, at most 280: texts 100 and 60 wide give 124.
    double width = std::min(280.0, std::max(a.width, b.width) + 24);
    // Padding of 8 above and below the text, 2 between the lines and 8 for the tail. Texts 18 and
    // 14 high give 16 + 18 + 16 + 8 = 58; without a subtitle it is 42. drawRect relies on the same
    // numbers.
    setBounds(Rect(0, 0, width, 16 + a.height + (b.height > 0 ? b.height + 2 : 0) + 8));
  }

  void drawRect(const Rect&) override {
    auto ctx = graphics::currentContext();
    if (!ctx)
      return;
    Rect b = bounds();
    // The lowest 8 points are left out of the bubble, for the tail that points down from its
    // middle.
    Rect bubble(b.minX(), b.minY(), b.width(), b.height() - 8);
    ctx->setFillColor(Color::white(0, 0.15));
    ctx->fill(graphics::Path::withRoundedRect(bubble.offsetBy(0, 1), 8));
    ctx->setFillColor(Color::whiteColor());
    ctx->fill(graphics::Path::withRoundedRect(bubble, 8));
    ctx->beginPath();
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

// Annotations.

AnnotationViewPtr MapView::makeAnnotationView(const AnnotationPtr& annotation) {
  AnnotationViewPtr view;
  if (auto d = delegate())
    view = d->mapViewViewForAnnotation(*this, annotation);
  if (!view) {
    if (annotation == userLocation_)
      view = std::make_shared<UserLocationView>(annotation);
    else
      view = std::make_shared<PinAnnotationView>(annotation, "pin");
  }
  // Set for delegate views too, since a dequeued one may still carry the annotation it showed
  // before.
  view->setAnnotation(annotation);
  view->map_ = this;
  return view;
}

void MapView::addAnnotation(const AnnotationPtr& annotation) {
  if (!annotation)
    return;
  // An annotation has one entry at most; adding it again changes nothing and asks for no new view.
  for (auto& e : annotations_)
    if (e.first == annotation)
      return;
  auto view = makeAnnotationView(annotation);
  annotations_.push_back({annotation, view});
  addSubview(view);
  // The user's dot lies above the other views, the callout and the notice on top.
  if (auto user = viewForAnnotation(userLocation_))
    bringSubviewToFront(user.get());
  if (callout_)
    bringSubviewToFront(callout_.get());
  bringSubviewToFront(attribution_.get());
  placeAnnotationViews();
}

void MapView::addAnnotations(const std::vector<AnnotationPtr>& annotations) {
  for (auto& a : annotations)
    addAnnotation(a);
}

void MapView::removeAnnotation(const AnnotationPtr& annotation) {
  auto it = std::find_if(annotations_.begin(), annotations_.end(),
                         [&](auto& e) { return e.first == annotation; });
  if (it == annotations_.end())
    return;
  // Deselect while the entry is still listed: deselectAnnotation finds the view through it, to
  // reset its look and tell the delegate.
  if (std::find(selected_.begin(), selected_.end(), annotation) != selected_.end())
    deselectAnnotation(annotation, false);
  // This copy keeps the view alive once its entry is erased.
  auto view = it->second;
  annotations_.erase(it);
  view->removeFromSuperview();
  view->map_ = nullptr;
  // Only views with an identifier can be asked for again; the user's dot is never pooled.
  if (!view->reuseIdentifier().empty() && annotation != userLocation_)
    reusable_[view->reuseIdentifier()].push_back(view);
}

void MapView::removeAnnotations(const std::vector<AnnotationPtr>& annotations) {
  for (auto& a : annotations)
    removeAnnotation(a);
}

std::vector<AnnotationPtr> MapView::annotations() const {
  std::vector<AnnotationPtr> out;
  for (auto& e : annotations_)
    out.push_back(e.first);
  return out;
}

AnnotationViewPtr MapView::viewForAnnotation(const AnnotationPtr& annotation) const {
  for (auto& e : annotations_)
    if (e.first == annotation)
      return e.second;
  return nullptr;
}

AnnotationViewPtr MapView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty())
    return nullptr;
  // The view pooled last is handed out first, and leaves the pool so that it cannot serve two
  // annotations.
  auto view = it->second.back();
  it->second.pop_back();
  view->prepareForReuse();
  return view;
}

void MapView::placeAnnotationViews() {
  for (auto& [annotation, view] : annotations_) {
    Point p = convertCoordinateToPointToView(annotation->coordinate(), this);
    // A coordinate without a finite place on screen hides its view until a later placement finds
    // one.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      view->setHidden(true);
      continue;
    }
    view->setHidden(false);
    // With a point of (100, 200) and an offset of (0, -16), the view is centred on (100, 184).
    view->setCenter({p.x + view->centerOffset().x, p.y + view->centerOffset().y});
  }
  // The callout exists already, so showCallout only moves it along with its view.
  if (callout_ && !selected_.empty())
    if (auto view = viewForAnnotation(selected_.front()))
      showCallout(*view);
}

AnnotationView* MapView::annotationViewAt(Point point) const {
  // Front to back, as drawn.
  for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
    // Subviews of other kinds, such as the callout, fail the cast and are passed over.
    auto* view = dynamic_cast<AnnotationView*>(it->get());
    if (!view || view->isHidden() || !view->isEnabled())
      continue;
    if (view->frame().contains(point))
      return view;
  }
  return nullptr;
}

void MapView::selectAnnotation(const AnnotationPtr& annotation, bool animated) {
  auto view = viewForAnnotation(annotation);
  if (!view)
    return;
  // Selecting the selected annotation again neither rebuilds the callout nor calls the delegate.
  if (!selected_.empty() && selected_.front() == annotation)
    return;
  // selectedAnnotations returns a copy, so deselectAnnotation may erase from selected_ during the
  // loop.
  for (auto& a : selectedAnnotations())
    deselectAnnotation(a, animated);
  selected_ = {annotation};
  view->setSelected(true, animated);
  if (view->canShowCallout() && annotation->title() && !annotation->title()->empty())
    showCallout(*view);
  if (auto d = delegate())
    d->mapViewDidSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const AnnotationPtr& annotation, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), annotation);
  if (it == selected_.end())
    return;
  selected_.erase(it);
  // The callout goes before the delegate hears of the change, even if the annotation no longer has
  // a view.
  hideCallout();
  if (auto view = viewForAnnotation(annotation)) {
    view->setSelected(false, animated);
    if (auto d = delegate())
      d->mapViewDidDeselectAnnotationView(*this, *view);
  }
}

std::vector<AnnotationPtr> MapView::selectedAnnotations() const {
  return selected_;
}

void MapView::showCallout(AnnotationView& view) {
  auto annotation = view.annotation();
  if (!annotation)
    return;
  // The texts are read only when the callout is built; a later call just moves it. Another
  // annotation's texts therefore need hideCallout first, which selectAnnotation gets by
  // deselecting.
  if (!callout_) {
    callout_ = std::make_shared<CalloutView>(annotation->title().value_or(""),
                                             annotation->subtitle().value_or(""));
    addSubview(callout_);
    bringSubviewToFront(attribution_.get());
  }
  Rect f = view.frame();
  Size s = callout_->bounds().size;
  // The tail's tip touches the view's top edge: for a top at 200, a callout 58 high and no offset,
  // the centre is at 171 and the callout spans 142 to 200.
  callout_->setCenter(
      {f.midX() + view.calloutOffset().x, f.minY() + view.calloutOffset().y - s.height / 2});
}

void MapView::hideCallout() {
  if (callout_) {
    callout_->removeFromSuperview();
    callout_.reset();
  }
}

}  // namespace platform::maps
