/*
 * Runs a cell that unfolds into a row of picture buttons and folds back to the chosen one.
 * setImages() records the collapsed frame and builds the buttons, of which only the chosen one is
 * in the view tree. A tap while collapsed goes to the collection view's delegate; when the cell
 * then gets another size, layoutSubviews() slides the chosen button to its slot and
 * animateOptions(false) springs the others out. A tap in the open row runs animateOptions(true),
 * which folds the row and reports. animationMode_ stays set from the widening to the end of the
 * fold, so layout passes in between start nothing.
 */
#include "src/uikit/views/vx_expand_collection_view_cell.h"

#include <cmath>
#include <cstdlib>

#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::View;

namespace {

// The phone's value, kept in single precision as it is there.
constexpr double kMoveDuration = double(0.35f);
constexpr double kAttachmentDamping = double(0.55f);
constexpr double kAttachmentFrequency = 2;

platform::ui::CollectionView* collectionViewOf(View& cell) {
  for (View* v = cell.superview(); v; v = v->superview())
    if (auto* cv = dynamic_cast<platform::ui::CollectionView*>(v))
      return cv;
  return nullptr;
}

}  // namespace

VXExpandCollectionViewCell::VXExpandCollectionViewCell(const Rect& frame)
    : CollectionViewCell(frame) {}

std::weak_ptr<VXExpandCollectionViewCell> VXExpandCollectionViewCell::weakSelf() {
  return sharedAs<VXExpandCollectionViewCell>();
}

// Only takes the buttons out of the view tree; options_ keeps them until the next fill.
void VXExpandCollectionViewCell::removeOptions() {
  for (auto& b : options_)
    b->removeFromSuperview();
}

void VXExpandCollectionViewCell::setImages(const std::vector<ImagePair>& images,
                                           long position,
                                           const std::vector<std::string>& labels) {
  // A fill replaces the pictures of an earlier fill.
  removeOptions();
  if (animator_)
    animator_->removeAllBehaviors();
  const long n = long(images.size());
  // The collapsed size that layoutSubviews() compares with, so the cell must have its folded frame
  // when it is filled.
  initRect_ = frame();
  initialSelectionIsEmpty_ = position < 0 || position >= n;
  // Without a choice, 5 pictures give position 2. With no pictures it is 0, which is outside
  // options_, so users of the position check the range.
  if (initialSelectionIsEmpty_)
    position = n / 2;
  // Set before the buttons are made, because createOptionButton() compares each tag with it.
  selectedPosition_ = position;
  options_.clear();
  coordinates_.clear();
  options_.reserve(images.size());
  coordinates_.reserve(images.size());
  expanded_ = false;
  animationMode_ = false;
  // Each fill resets this, so setDeselectable(false) has to follow setImages().
  deselectable_ = true;
  normalImages_.clear();
  for (long i = 0; i < n; ++i) {
    // An empty pair still adds a null entry, which keeps the indexes in step with options_.
    normalImages_.push_back(images[size_t(i)].empty() ? nullptr : images[size_t(i)][0]);
    options_.push_back(createOptionButton(int(i), images[size_t(i)], frame().size));
    if (size_t(i) < labels.size())
      options_.back()->setAccessibilityLabel(labels[size_t(i)]);
  }
}

std::shared_ptr<Button> VXExpandCollectionViewCell::createOptionButton(int tag,
                                                                       const ImagePair& images,
                                                                       Size size) {
  auto button = std::make_shared<Button>(Rect(0, 0, size.width, size.height));
  button->setTag(tag);
  button->setCenter(Point{size.width / 2, size.height / 2});
  button->setContentMode(platform::ui::ContentMode::Center);
  button->setBackgroundColor(Color::clearColor());
  auto normal = images.empty() ? nullptr : images[0];
  auto selected = images.size() > 1 ? images[1] : normal;
  button->setImage(normal, platform::ui::kControlStateNormal);
  button->setImage(selected, platform::ui::kControlStateSelected);
  button->setImage(selected, platform::ui::kControlStateHighlighted);
  // Weak, because the cell owns the button through options_ and a strong capture would keep both
  // alive.
  auto weak = weakSelf();
  button->addTarget(
      [weak](platform::ui::Control& sender, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->optionSelected(static_cast<Button&>(sender));
      },
      platform::ui::kControlEventTouchUpInside);
  if (tag == selectedPosition_) {
    button->setSelected(!initialSelectionIsEmpty_);
    if (initialSelectionIsEmpty_ && unsetImage_)
      button->setImage(unsetImage_, platform::ui::kControlStateNormal);
    initCenter_ = button->center();
    // The x is in the parent's coordinates and the y in the cell's: a 50 x 50 cell at x = 100
    // gives (125, 25), while initCenter_ is (25, 25). In a widened cell that starts at the
    // parent's left edge, the button thus appears where it was.
    deltaCenter_ = Point{std::ceil(float(initRect_.minX() + initRect_.width() / 2)),
                         std::ceil(float(initRect_.height() / 2))};
    addSubview(button);
  }
  return button;
}

Size VXExpandCollectionViewCell::sizeOfOption() const {
  Size s = frame().size;
  return Size{options_.empty() ? 0 : s.width / double(options_.size()), s.height};
}

void VXExpandCollectionViewCell::updateOptionButtonSize() {
  Size s = sizeOfOption();
  for (auto& b : options_) {
    Rect f = b->frame();
    b->setFrame(Rect(f.minX(), f.minY(), s.width, s.height));
  }
}

// Slot centres of an evenly divided row: 5 options in a width of 300 are 60 wide, with centres at
// 30, 90, 150, 210 and 270.
void VXExpandCollectionViewCell::setupCoordinates() {
  Size s = sizeOfOption();
  coordinates_.clear();
  for (size_t i = 0; i < options_.size(); ++i)
    coordinates_.push_back(Point{s.width / 2 + s.width * double(i), s.height / 2});
}

void VXExpandCollectionViewCell::layoutSubviews() {
  Size size = frame().size;
  bool resized = size.width != initRect_.width() || size.height != initRect_.height();
  if (!animationMode_ && !expanded_ && resized && selectedPosition_ >= 0 &&
      size_t(selectedPosition_) < options_.size()) {
    updateOptionButtonSize();
    setupCoordinates();
    auto chosen = options_[size_t(selectedPosition_)];
    Point slot = coordinates_[size_t(selectedPosition_)];
    chosen->setCenter(deltaCenter_);
    // Widened, the middle option shows its own picture again.
    if (initialSelectionIsEmpty_ && unsetImage_)
      chosen->setImage(normalImages_[size_t(selectedPosition_)], platform::ui::kControlStateNormal);
    // Layout passes during the move change nothing.
    animationMode_ = true;
    // With the button already in its slot there is no move to wait for, so the others spring out
    // at once.
    if (!(slot == deltaCenter_)) {
      auto weak = weakSelf();
      View::animateWithDuration(
          kMoveDuration,
          [&] {
            chosen->setCenter(slot);
            showOrHideSeperator(false);
          },
          [weak](bool) {
            if (auto self = weak.lock())
              self->animateOptions(false);
          });
    } else {
      chosen->setCenter(slot);
      animateOptions(false);
    }
  }
  CollectionViewCell::layoutSubviews();
}

void VXExpandCollectionViewCell::animateOptions(bool reverse) {
  if (selectedPosition_ < 0 || size_t(selectedPosition_) >= options_.size())
    return;
  auto chosen = options_[size_t(selectedPosition_)];
  animationMode_ = true;
  if (!reverse) {
    animator_ = std::make_shared<platform::ui::DynamicAnimator>(sharedView());
    std::vector<std::shared_ptr<platform::ui::PushBehavior>> pushes;
    for (auto& b : options_) {
      if (b == chosen)
        continue;
      long i = b->tag();
      // The others start stacked on the chosen button, fully visible again after an earlier fold
      // faded them to 0.
      b->setCenter(chosen->center());
      b->setAlpha(1);
      addSubview(b);
      auto attachment = std::make_shared<platform::ui::AttachmentBehavior>(b, chosen->center());
      attachment->setDamping(kAttachmentDamping);
      attachment->setFrequency(kAttachmentFrequency);
      // The spring's rest length is the distance to the option's slot: chosen 2, option 4 and
      // width 60 give 120.
      attachment->setLength(chosen->frame().width() * double(std::labs(selectedPosition_ - i)));
      auto push = std::make_shared<platform::ui::PushBehavior>(
          std::vector<std::shared_ptr<View>>{b}, platform::ui::PushBehaviorMode::Instantaneous);
      // The spring fixes only the distance; the sign of the push picks the side. For chosen 2,
      // option 4 is pushed right by 2 and option 1 left by 1.
      push->setPushDirection(platform::ui::Vector{double(i - selectedPosition_), 0});
      push->setActive(false);
      animator_->addBehavior(attachment);
      animator_->addBehavior(push);
      pushes.push_back(push);
    }
    // Activated only after all behaviours are added, so the options leave together.
    for (auto& p : pushes)
      p->setActive(true);
    expanded_ = true;
    return;
  }
  // Springs still attached would pull the buttons against the fold.
  if (animator_)
    animator_->removeAllBehaviors();
  bringSubviewToFront(chosen.get());
  auto weak = weakSelf();
  Point target = chosen->center();
  // The completions hold their own list, so the buttons of this fold are still removed if a new
  // fill replaces options_ meanwhile.
  auto others = options_;
  std::erase(others, chosen);
  View::animateWithDuration(
      kMoveDuration,
      [&] {
        for (auto& b : others) {
          b->setCenter(target);
          b->setAlpha(0);
        }
      },
      [weak, others, chosen](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        self->expanded_ = false;
        for (auto& b : others)
          b->removeFromSuperview();
        View::animateWithDuration(
            kMoveDuration, [&] { chosen->setCenter(self->deltaCenter_); },
            [weak, chosen](bool) {
              auto self = weak.lock();
              if (!self)
                return;
              // A deselected button keeps selectedPosition_ as it was, so the missing choice is
              // read from the button and reported as -1.
              long reported = chosen->isSelected() ? self->selectedPosition_ : -1;
              if (auto d = self->delegate())
                d->collectionViewCellDidSelectPosition(*self, reported);
              self->showOrHideSeperator(true);
              chosen->setCenter(self->initCenter_);
              // Cleared after the report, so layout passes the delegate causes during the call do
              // not unfold the row. A cell that still differs from initRect_ at a later layout
              // unfolds again.
              self->animationMode_ = false;
            });
      });
}

// Has three outcomes: a tap on the selected option of an open row deselects it if allowed, a tap
// on a collapsed cell is passed on to the collection view's delegate, and another tap in an open
// row selects that option. With deselection off, tapping the selected one folds the row and
// reports the same position.
void VXExpandCollectionViewCell::optionSelected(Button& button) {
  long old = selectedPosition_;
  long now = button.tag();
  if (now < 0 || size_t(now) >= options_.size())
    return;
  selectedPosition_ = now;
  if (old == now && deselectable_ && expanded_ && button.isSelected()) {
    button.setSelected(false);
    animateOptions(true);
    return;
  }
  if (!expanded_) {
    // A tap on the collapsed cell selects the whole cell; the screen widens it.
    auto* cv = collectionViewOf(*this);
    if (!cv)
      return;
    auto index = cv->indexPathForCell(this);
    auto d = cv->collectionDelegate();
    if (index && d)
      d->collectionViewDidSelectItemAtIndexPath(*cv, *index);
    return;
  }
  // The old option is cleared before the new one is set, so the button ends up selected when both
  // are the same.
  if (old >= 0 && size_t(old) < options_.size())
    options_[size_t(old)]->setSelected(false);
  button.setSelected(true);
  animateOptions(true);
}

void VXExpandCollectionViewCell::setSeperatorColor(std::optional<Color> color) {
  seperatorColor_ = color;
  showOrHideSeperator(color.has_value());
}

void VXExpandCollectionViewCell::showOrHideSeperator(bool show) {
  if (seperatorView_) {
    seperatorView_->removeFromSuperview();
    seperatorView_.reset();
  }
  // Without a colour there is nothing to see.
  if (!show || !seperatorColor_)
    return;
  Rect b = bounds();
  // A line one point wide at the right edge, 10 short at top and bottom: a 50 x 50 cell gives x
  // 49, y 10, height 30. It is built anew on each show and so fits the current bounds.
  seperatorView_ = std::make_shared<VXHairlineView>(Rect(b.width() - 1, 10, 1, b.height() - 20));
  seperatorView_->setBackgroundColor(seperatorColor_);
  addSubview(seperatorView_);
  bringSubviewToFront(seperatorView_.get());
}

bool VXExpandCollectionViewCell::isPositionSelected(long position) const {
  if (position < 0 || size_t(position) >= options_.size())
    return false;
  return options_[size_t(position)]->isSelected();
}

bool VXExpandCollectionViewCell::isDeselected() const {
  return options_.empty() || !options_.front()->isSelected();
}

void VXExpandCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // Selection and buttons stay in the fields, but nothing is shown until setImages() fills the
  // cell again.
  removeOptions();
}
