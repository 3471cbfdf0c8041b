/*
 * Lays out a text field and an optional Cancel button in a bar and turns what happens in them into
 * calls on one search delegate. Editing questions, editing reports and the return key pass through
 * an adapter set as the field's delegate, while text changes and Cancel taps arrive through
 * control targets. Without a live delegate, editing questions are answered with yes and reports
 * are dropped.
 */
#include "platform/ui/controls/search_bar.h"

#include <cmath>

#include "platform/graphics/font.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"

namespace platform::ui {

namespace {

constexpr double kInsetX = 8;
// An upper limit: in a lower bar the field shrinks to the bar's height.
constexpr double kFieldHeight = 28;
constexpr double kCancelGap = 8;

}  // namespace

// Turns the search field's delegate calls into the bar's.
class SearchBar::FieldDelegate : public TextFieldDelegate {
 public:
  // Holds a plain reference to the bar, so the bar's destructor takes this object off the field,
  // which others may still hold through searchField().
  explicit FieldDelegate(SearchBar& bar) : bar_(bar) {}
  bool textFieldShouldBeginEditing(TextField&) override {
    auto d = bar_.delegate();
    return !d || d->searchBarShouldBeginEditing(bar_);
  }
  void textFieldDidBeginEditing(TextField&) override {
    if (auto d = bar_.delegate())
      d->searchBarTextDidBeginEditing(bar_);
  }
  bool textFieldShouldEndEditing(TextField&) override {
    auto d = bar_.delegate();
    return !d || d->searchBarShouldEndEditing(bar_);
  }
  void textFieldDidEndEditing(TextField&) override {
    if (auto d = bar_.delegate())
      d->searchBarTextDidEndEditing(bar_);
  }
  bool textFieldShouldChangeCharactersInRange(TextField&,
                                              TextRange range,
                                              const std::string& replacement) override {
    auto d = bar_.delegate();
    return !d || d->searchBarShouldChangeTextInRange(bar_, range, replacement);
  }
  bool textFieldShouldReturn(TextField&) override {
    // The return key is the search button; it does not end editing by itself.
    if (auto d = bar_.delegate())
      d->searchBarSearchButtonClicked(bar_);
    return false;
  }

 private:
  SearchBar& bar_;
};

SearchBar::SearchBar() : SearchBar(Rect(0, 0, 320, 44)) {}

SearchBar::SearchBar(const Rect& frame) : View(frame) {
  setUp();
}

SearchBar::~SearchBar() {
  field_->setDelegate({});
}

void SearchBar::setUp() {
  field_ = std::make_shared<TextField>();
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  field_->setBackgroundColor(Color::whiteColor());
  field_->setFont(graphics::Font::systemFontOfSize(14));
  field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field_->setReturnKeyType(ReturnKeyType::Search);
  fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
  field_->setDelegate(fieldDelegate_);
  // Typing and the clear button both end here; setText sends nothing.
  field_->addTarget(
      [this](Control&, const Event*) {
        if (auto d = delegate())
          d->searchBarTextDidChange(*this, text());
      },
      kControlEventEditingChanged);
  addSubview(field_);

  cancel_ = Button::buttonWithType(ButtonType::System);
  cancel_->setTitle("Cancel", kControlStateNormal);
  cancel_->setHidden(true);
  cancel_->addTarget(
      [this](Control&, const Event*) {
        if (auto d = delegate())
          d->searchBarCancelButtonClicked(*this);
      },
      kControlEventTouchUpInside);
  addSubview(cancel_);
}

void SearchBar::setText(std::string text) {
  field_->setText(std::move(text));
}

void SearchBar::setPlaceholder(std::string p) {
  field_->setPlaceholder(std::move(p));
}

// The button appears or disappears at once; only the change of frames is animated. The flag is set
// before layout because layoutSubviews reads it to divide the width.
void SearchBar::setShowsCancelButton(bool shows, bool animated) {
  if (shows == showsCancel_)
    return;
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  setNeedsLayout();
  // Running the pending layout inside the block makes the new frames part of the animation.
  if (animated && window())
    View::animateWithDuration(0.25, [this] { layoutIfNeeded(); });
}

// An empty colour brings back the default grey in drawRect.
void SearchBar::setBarTintColor(std::optional<Color> c) {
  if (barTint_ == c)
    return;
  barTint_ = c;
  setNeedsDisplay();
}

// Works inwards from the right edge. In a 320 by 44 bar without the button, right is 312 and the
// field gets x 8, y 8, width 304 and height 28. A button 50 points wide would take 262 to 312 and
// leave the field 254 - 8 = 246.
void SearchBar::layoutSubviews() {
  View::layoutSubviews();
  Rect b = bounds();
  double right = b.maxX() - kInsetX;
  if (showsCancel_) {
    double w =
        std::ceil(graphics::sizeWithFont("Cancel", graphics::Font::systemFontOfSize(15)).width);
    cancel_->setFrame(Rect(right - w, b.minY(), w, b.height()));
    right -= w + kCancelGap;
  }
  double fieldHeight = std::min(kFieldHeight, b.height());
  // A bar too narrow for the button and margins gives the field zero width instead of a negative
  // one.
  field_->setFrame(Rect(b.minX() + kInsetX, b.midY() - fieldHeight / 2,
                        std::max(0.0, right - b.minX() - kInsetX), fieldHeight));
}

void SearchBar::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  ctx->setFillColor(barTint_.value_or(Color::white(0.79)));
  ctx->fillRect(bounds());
}

}  // namespace platform::ui
