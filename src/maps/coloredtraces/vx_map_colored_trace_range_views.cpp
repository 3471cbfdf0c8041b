/*
 * Draws and lays out two forms of the colored-trace legend. One is composed of subviews, with a
 * gradient view and three labels over a blur; the other paints its strip itself and puts three
 * labels and an optional icon below it. Both take their default colours from
 * VXMapColoredTraceLegendColors. Positions are worked out in layoutSubviews from the current
 * bounds and the labels' fitted sizes, so in the second form each setter that affects the layout
 * asks for a new pass.
 */
#include "src/maps/coloredtraces/vx_map_colored_trace_range_views.h"

#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

namespace gfx = platform::graphics;
namespace ui = platform::ui;

namespace {

constexpr double kLegendMargin = 12;
constexpr double kLegendBarHeight = 5;

// The smallest rectangle with whole-point edges around the rect.
gfx::Rect integralRect(const gfx::Rect& r) {
  // Rounds the near edges down and the far edges up, then derives the size from them: x 10.3 with
  // width 20.5 ends at 30.8, so it becomes x 10 with width 21.
  double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
  double x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The gradient runs over the full width from x 0 and the clip alone limits its height. Saving and
// restoring the state keeps that clip from affecting later drawing.
void drawLegendStrip(gfx::Context& ctx, const gfx::Rect& clip, double width) {
  ctx.saveGState();
  ctx.clipToRect(clip);
  ctx.drawLinearGradient(gfx::Gradient{VXMapColoredTraceLegendColors(), {}}, {0, 0}, {width, 0}, 0);
  ctx.restoreGState();
}

std::shared_ptr<ui::Label> legendLabel() {
  auto label = std::make_shared<ui::Label>(gfx::Rect());
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  setStyleSheetFont(*label, VXStyleSheet::globalStyleSheet()->fontSubline());
  return label;
}

}  // namespace

std::vector<gfx::Color> VXMapColoredTraceLegendColors() {
  return {gfx::Color::rgba(0.132, 1.0, 0.262), gfx::Color::rgba(0.900, 0.978, 0.275),
          gfx::Color::rgba(1.0, 0.996, 0.282), gfx::Color::rgba(0.989, 0.403, 0.146),
          gfx::Color::rgba(0.986, 0.0, 0.093)};
}

// Fills the list on first use. Setting an empty list therefore brings the default colours back at
// the next call.
const std::vector<gfx::Color>& VXMapColoredTraceGradientView::colors() {
  if (colors_.empty())
    colors_ = VXMapColoredTraceLegendColors();
  return colors_;
}

void VXMapColoredTraceGradientView::drawRect(const gfx::Rect& rect) {
  auto ctx = gfx::currentContext();
  if (!ctx)
    return;
  // Uses the whole bounds, not the rect passed in, so that a partial redraw doesn't squeeze the
  // gradient into the smaller area.
  gfx::Rect b = bounds();
  ctx->saveGState();
  ctx->clipToRect(b);
  ctx->drawLinearGradient(gfx::Gradient{colors(), {}}, {0, 0}, {b.size.width, 0}, 0);
  ctx->restoreGState();
}

VXMapColoredTraceRangeIndicatorView::VXMapColoredTraceRangeIndicatorView(const gfx::Rect& frame)
    : ui::View(frame) {
  blurView_ = std::make_shared<VXBlurView>(gfx::Rect());
  gradientView_ = std::make_shared<VXMapColoredTraceGradientView>(gfx::Rect());
  leftLabel_ = legendLabel();
  rightLabel_ = legendLabel();
  coloredTraceTypeLabel_ = legendLabel();
  // The blur is added first so that the bar and the labels lie above it. All frames stay empty
  // until layoutSubviews.
  for (const std::shared_ptr<ui::View>& v : std::vector<std::shared_ptr<ui::View>>{
           blurView_, gradientView_, leftLabel_, rightLabel_, coloredTraceTypeLabel_}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(v);
  }
}

void VXMapColoredTraceRangeIndicatorView::layoutSubviews() {
  ui::View::layoutSubviews();
  gfx::Rect b = bounds();
  double w = b.size.width, h = b.size.height;
  blurView_->setFrame(b);
  gradientView_->setFrame(
      {kLegendMargin, kLegendMargin, std::max(0.0, w - 2 * kLegendMargin), kLegendBarHeight});
  // Labels share the top edge of the bar and take all the height below the margin: a view 40 high
  // gives them 28.
  double labelHeight = std::max(0.0, h - kLegendMargin);
  for (const auto& label : {leftLabel_, rightLabel_, coloredTraceTypeLabel_}) {
    // Fitting must come before the frames are read, as only the fitted width is kept. In a view
    // 320 wide, a right label of 40 then starts at 268 and a middle one of 60 at 130.
    label->sizeToFit();
    label->setFrame({0, kLegendMargin, label->frame().size.width, labelHeight});
  }
  leftLabel_->setFrame({kLegendMargin, kLegendMargin, leftLabel_->frame().size.width, labelHeight});
  double rw = rightLabel_->frame().size.width;
  rightLabel_->setFrame({w - kLegendMargin - rw, kLegendMargin, rw, labelHeight});
  double tw = coloredTraceTypeLabel_->frame().size.width;
  coloredTraceTypeLabel_->setFrame({(w - tw) / 2, kLegendMargin, tw, labelHeight});
}

// The height of the given frame is ignored in favour of kHeight.
VXUValueRangeView::VXUValueRangeView(const gfx::Rect& frame)
    : ui::View(gfx::Rect(frame.origin.x, frame.origin.y, frame.size.width, kHeight)) {
  auto make = [this] {
    auto label = std::make_shared<ui::Label>(gfx::Rect());
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(gfx::Font::systemFontOfSize(14));
    addSubview(label);
    return label;
  };
  leftTextLabel_ = make();
  rightTextLabel_ = make();
  centeredTextLabel_ = make();
}

void VXUValueRangeView::setLeftText(const std::string& text) {
  leftTextLabel_->setText(text);
  setNeedsLayout();
}

void VXUValueRangeView::setRightText(const std::string& text) {
  rightTextLabel_->setText(text);
  setNeedsLayout();
}

void VXUValueRangeView::setCenterText(const std::string& text) {
  centeredTextLabel_->setText(text);
  setNeedsLayout();
}

void VXUValueRangeView::setIconImage(std::shared_ptr<const gfx::Image> image) {
  // The previous image view has to leave the hierarchy first, or the old icon would stay visible
  // beside the new one.
  if (iconImageView_)
    iconImageView_->removeFromSuperview();
  iconImageView_ = std::make_shared<ui::ImageView>(std::move(image));
  iconImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  addSubview(iconImageView_);
  setNeedsLayout();
}

void VXUValueRangeView::setAlignColorRangeWithTop(bool align) {
  alignColorRangeWithTop_ = align;
  setNeedsLayout();
}

void VXUValueRangeView::layoutSubviews() {
  ui::View::layoutSubviews();
  gfx::Rect b = bounds();
  // The height taken by the strip in drawRect: 6 at the top, or 8 with its offset of 2. At a
  // height of 30 the texts are centred on y 18 or 19; the two methods must change together.
  double band = alignColorRangeWithTop_ ? 6 : 8;
  gfx::Rect text(b.origin.x + 10, b.origin.y + band, std::max(0.0, b.size.width - 20),
                 std::max(0.0, b.size.height - band));
  double midY = text.origin.y + text.size.height / 2;
  auto place = [&](ui::Label& label, double x) {
    label.sizeToFit();
    gfx::Size s = label.frame().size;
    label.setFrame(integralRect({x, midY - s.height / 2, s.width, s.height}));
  };
  place(*leftTextLabel_, text.origin.x);
  // The width is asked for in advance because place fits the label only after its x is known.
  place(*rightTextLabel_,
        text.origin.x + text.size.width - rightTextLabel_->sizeThatFits({}).width);
  place(*centeredTextLabel_,
        text.origin.x + (text.size.width - centeredTextLabel_->sizeThatFits({}).width) / 2);
  if (iconImageView_) {
    // Needs the middle label's final frame. The icon is a square as high as that label, 4 points
    // to its left: a label at x 130 and 17 high puts it at x 109.
    gfx::Rect c = centeredTextLabel_->frame();
    double side = c.size.height;
    iconImageView_->setFrame(integralRect({c.origin.x - 4 - side, midY - side / 2, side, side}));
  }
}

void VXUValueRangeView::drawRect(const gfx::Rect& rect) {
  auto ctx = gfx::currentContext();
  if (!ctx)
    return;
  double o = alignColorRangeWithTop_ ? 0 : 2;
  double width = bounds().size.width;
  if (o > 0) {
    ctx->setFillColor(gfx::Color::blackColor());
    // Black covers y 0 to 4 and the strip is then painted over y 2 to 8, which leaves a black edge
    // of 2 points above the colours.
    ctx->fillRect({0, 0, width, 2 * o});
  }
  drawLegendStrip(*ctx, {0, o, width, 6}, width);
}
