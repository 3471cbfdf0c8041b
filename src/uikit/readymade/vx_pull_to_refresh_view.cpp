/*
 * Puts a refresh control just above a scroll view's content and drives it from two observers on
 * that scroll view. Offset changes during a drag move it between Stopped and Triggered, and a drag
 * that ends past kHeight moves it to Loading and runs the handler. State changes go through
 * setState(), which keeps spinner, arrow and texts in step; only detach() sets the state directly.
 * Loading widens the top inset by kHeight over the value remembered in attach(), and
 * stopAnimating() or detach() puts that value back.
 */
#include "src/uikit/readymade/vx_pull_to_refresh_view.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

// The key is itself the English text, so it can be shown as it stands when there is no shared
// localization.
std::string pullText(const std::string& key) {
  auto l = VXLocalization::sharedLocalization();
  return l ? l->localizedStringWithKey(key, key) : key;
}

// A down arrow that turns up once a release would refresh.
class PullArrow : public platform::ui::View {
 public:
  PullArrow() : View(Rect(0, 0, 16, 24)) {
    setBackgroundColor(Color::clearColor());
    setOpaque(false);
  }
  // In the 16 by 24 bounds the shaft runs from (8, 2) to (8, 22) and the head from (2, 16) through
  // the tip to (14, 16). The margin of 2 keeps the round line ends inside the view.
  void drawRect(const Rect&) override {
    auto ctx = platform::graphics::currentContext();
    if (!ctx)
      return;
    Rect b = bounds();
    ctx->setStrokeColor(tintColor());
    ctx->setLineWidth(2);
    ctx->setLineCap(platform::graphics::LineCap::Round);
    ctx->setLineJoin(platform::graphics::LineJoin::Round);
    ctx->beginPath();
    ctx->moveToPoint({b.midX(), b.minY() + 2});
    ctx->addLineToPoint({b.midX(), b.maxY() - 2});
    ctx->moveToPoint({b.minX() + 2, b.maxY() - 8});
    ctx->addLineToPoint({b.midX(), b.maxY() - 2});
    ctx->addLineToPoint({b.maxX() - 2, b.maxY() - 8});
    ctx->strokePath();
  }
};

}  // namespace

std::shared_ptr<VXPullToRefreshView> VXPullToRefreshView::attachToScrollView(
    const std::shared_ptr<platform::ui::ScrollView>& scrollView,
    std::function<void()> handler) {
  if (!scrollView)
    return nullptr;
  // The constructor is private, so make_shared cannot be used. attach() needs shared pointers to
  // the view itself and so must wait until one owns it.
  std::shared_ptr<VXPullToRefreshView> view(new VXPullToRefreshView(std::move(handler)));
  view->attach(scrollView);
  return view;
}

// The width of 320 is provisional: attach() and layoutSubviews() replace it with the scroll view's
// own.
VXPullToRefreshView::VXPullToRefreshView(std::function<void()> handler)
    : View(Rect(0, -kHeight, 320, kHeight)), handler_(std::move(handler)) {
  setBackgroundColor(Color::clearColor());
  auto sheet = VXStyleSheet::globalStyleSheet();
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
  titleLabel_->setBackgroundColor(Color::clearColor());
  setStyleSheetFont(*titleLabel_, sheet->pullToRefreshHeadlineFont());
  addSubview(titleLabel_);
  subtitleLabel_ = std::make_shared<platform::ui::Label>();
  subtitleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
  subtitleLabel_->setBackgroundColor(Color::clearColor());
  setStyleSheetFont(*subtitleLabel_, sheet->pullToRefreshSublineFont());
  addSubview(subtitleLabel_);
  spinner_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  spinner_->setHidesWhenStopped(true);
  addSubview(spinner_);
  arrow_ = std::make_shared<PullArrow>();
  if (auto tint = sheet->tintColor())
    arrow_->setTintColor(*tint);
  addSubview(arrow_);
  updateTexts();
}

VXPullToRefreshView::~VXPullToRefreshView() = default;

void VXPullToRefreshView::attach(const std::shared_ptr<platform::ui::ScrollView>& scrollView) {
  scrollView_ = scrollView;
  // Read once, here. The pull distance and the insets set when loading starts and ends are all
  // worked out from this value, not from the current inset.
  originalTopInset_ = scrollView->contentInset().top;
  setFrame(Rect(0, -kHeight, scrollView->bounds().width(), kHeight));
  scrollView->addSubview(sharedView());
  // Shown only while pulled into view or loading: at rest it sits under a translucent bar
  // above the content, where its texts would show through blurred.
  setHidden(pulled(*scrollView) <= 0);
  // The observers hold the control weakly, so listening to the scroll view does not keep the
  // control or its handler alive.
  std::weak_ptr<VXPullToRefreshView> weak = sharedAs<VXPullToRefreshView>();
  offsetToken_ = scrollView->addContentOffsetObserver(
      [weak](platform::ui::ScrollView& sv, Point, Point offset) {
        if (auto self = weak.lock())
          self->offsetChanged(sv, offset);
      });
  dragToken_ = scrollView->addDraggingObserver(nullptr, [weak](platform::ui::ScrollView& sv, bool) {
    if (auto self = weak.lock())
      self->dragEnded(sv);
  });
}

void VXPullToRefreshView::detach() {
  // The observers go first, so the inset change below cannot call back into a control that is
  // being taken off.
  offsetToken_.reset();
  dragToken_.reset();
  auto scrollView = scrollView_.lock();
  // The inset is widened only while loading; in the other states there is nothing to put back.
  if (scrollView && state_ == State::Loading) {
    EdgeInsets inset = scrollView->contentInset();
    inset.top = originalTopInset_;
    scrollView->setContentInset(inset);
  }
  spinner_->stopAnimating();
  state_ = State::Stopped;
  scrollView_.reset();
  removeFromSuperview();
}

// How far the content is pulled below its resting place. With a top inset of 64, an offset of -64
// gives 0 and -134 gives 70; content scrolled up gives a negative number.
double VXPullToRefreshView::pulled(const platform::ui::ScrollView& scrollView) const {
  return -(scrollView.contentOffset().y + originalTopInset_);
}

void VXPullToRefreshView::offsetChanged(platform::ui::ScrollView& scrollView, Point) {
  const bool hidden = state_ != State::Loading && pulled(scrollView) <= 0;
  if (isHidden() != hidden)
    setHidden(hidden);
  // Only a finger can arm the control: the glide back after a release leaves the state alone.
  // Dragging back to kHeight or less before letting go disarms it.
  if (state_ == State::Loading || !scrollView.isDragging())
    return;
  setState(pulled(scrollView) > kHeight ? State::Triggered : State::Stopped);
}

// Decides by the distance at release, with the same limit as offsetChanged(): exactly 60 does not
// refresh. Loading begins before the handler runs, so a handler that finishes at once can call
// stopAnimating() and have it take effect.
void VXPullToRefreshView::dragEnded(platform::ui::ScrollView& scrollView) {
  if (state_ == State::Loading)
    return;
  if (pulled(scrollView) <= kHeight) {
    setState(State::Stopped);
    return;
  }
  // The wider inset keeps the control in view: the scroll view glides to it.
  startAnimating();
  auto self = sharedAs<VXPullToRefreshView>();  // the handler may detach and drop the control
  if (handler_)
    handler_();
}

void VXPullToRefreshView::startAnimating() {
  auto scrollView = scrollView_.lock();
  if (!scrollView || state_ == State::Loading)
    return;
  // The state changes before the inset, so offset changes that follow find Loading and neither
  // hide the control nor change its state.
  setState(State::Loading);
  EdgeInsets inset = scrollView->contentInset();
  // Built on the original inset so that repeated loads do not add up: 64 becomes 124 each time.
  // Below, an offset above -124 and up to -64 glides to -124, while content scrolled further stays
  // where it is.
  inset.top = originalTopInset_ + kHeight;
  scrollView->setContentInset(inset);
  // Keep the control in view when the content sits at its top.
  if (!scrollView->isDragging() && scrollView->contentOffset().y > -inset.top &&
      scrollView->contentOffset().y <= -originalTopInset_)
    scrollView->setContentOffset({scrollView->contentOffset().x, -inset.top}, true);
}

void VXPullToRefreshView::stopAnimating() {
  auto scrollView = scrollView_.lock();
  if (!scrollView || state_ != State::Loading)
    return;
  // Leaving Loading first lets offsetChanged() hide the control again once the content is back at
  // rest.
  setState(State::Stopped);
  EdgeInsets inset = scrollView->contentInset();
  inset.top = originalTopInset_;
  scrollView->setContentInset(inset);
  // Content still pulled past its old resting place glides back, unless a finger holds it.
  if (!scrollView->isDragging() && scrollView->contentOffset().y < -originalTopInset_)
    scrollView->setContentOffset({scrollView->contentOffset().x, -originalTopInset_}, true);
}

void VXPullToRefreshView::setState(State state) {
  // Offset changes arrive in numbers during a drag; without this check each would restart the
  // spinner calls and rebuild the texts.
  if (state == state_)
    return;
  state_ = state;
  if (state_ == State::Loading) {
    // Code can start loading while the control is hidden at rest. Hiding it again is left to
    // offsetChanged().
    setHidden(false);
    spinner_->startAnimating();
  } else {
    spinner_->stopAnimating();
  }
  arrow_->setHidden(state_ == State::Loading);
  arrow_->setTransform(state_ == State::Triggered
                           ? platform::graphics::AffineTransform::makeRotation(std::numbers::pi)
                           : platform::graphics::AffineTransform());
  updateTexts();
}

void VXPullToRefreshView::setLastUpdatedDate(std::optional<platform::Date> date) {
  lastUpdatedDate_ = date;
  updateTexts();
}

void VXPullToRefreshView::setDateFormatter(std::shared_ptr<platform::DateFormatter> f) {
  dateFormatter_ = std::move(f);
  updateTexts();
}

void VXPullToRefreshView::updateTexts() {
  switch (state_) {
    case State::Stopped:
      titleLabel_->setText(pullText("Pull to refresh..."));
      break;
    case State::Triggered:
      titleLabel_->setText(pullText("Release to refresh..."));
      break;
    case State::Loading:
      titleLabel_->setText(pullText("Loading..."));
      break;
  }
  std::string subtitle;
  if (lastUpdatedDate_) {
    std::string when = dateFormatter_
                           ? dateFormatter_->stringFromDate(*lastUpdatedDate_)
                           : platform::DateFormatter::localizedStringFromDate(
                                 *lastUpdatedDate_, platform::DateFormatter::Style::Short,
                                 platform::DateFormatter::Style::Short);
    // A translation may place the time anywhere through %@; one without the mark gets the time
    // appended after a space.
    std::string format = pullText("Last Updated: %@");
    auto at = format.find("%@");
    subtitle = at == std::string::npos ? format + " " + when : format.replace(at, 2, when);
  }
  subtitleLabel_->setText(subtitle);
  setNeedsLayout();
}

void VXPullToRefreshView::layoutSubviews() {
  View::layoutSubviews();
  if (auto scrollView = scrollView_.lock()) {
    // Follows the scroll view when its width changes. The comparison avoids setting the same frame
    // on each layout pass.
    Rect wanted(0, -kHeight, scrollView->bounds().width(), kHeight);
    if (frame() != wanted)
      setFrame(wanted);
  }
  Rect b = bounds();
  bool hasSubtitle = !subtitleLabel_->text().empty();
  double titleH = titleLabel_->intrinsicContentSize().height;
  double subH = hasSubtitle ? subtitleLabel_->intrinsicContentSize().height : 0;
  // Centres the texts as one block. With heights 20 and 16 in a height of 60 the title starts at
  // 12 and the subtitle at 32; without a subtitle the title starts at 20.
  double top = b.midY() - (titleH + subH) / 2;
  titleLabel_->setFrame(Rect(0, top, b.width(), titleH));
  subtitleLabel_->setFrame(Rect(0, top + titleH, b.width(), subH));
  // The spinner's centre is also at x 40, so it takes the arrow's place when loading starts.
  spinner_->setFrame(Rect(30, b.midY() - 10, 20, 20));
  arrow_->setCenter({40, b.midY()});
}
