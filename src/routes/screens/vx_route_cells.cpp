/*
 * Provides the table cells and the hairline of the route screens, coloured and set in type from
 * the shared style sheet. The route cell's view tree is built in code and registered under a nib
 * name; the builder creates the views and connects them to the cell, and awakeFromNib then styles
 * them. The cell holds its outlets weakly, while the content view owns the views, so each use
 * locks the outlet and skips it when it is gone. The other cell and the hairline style themselves
 * in their constructors.
 */
#include "src/routes/screens/vx_route_cells.h"

#include <vector>

#include "platform/ui/nib_registry.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_util.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/readymade/vx_star_rating_view.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

// Builds a new cell with each call, with fixed frames meant for a size of 375 by 75 points. Fonts
// and colours that come from the style sheet are left to styleUI.
platform::ui::NibContents buildRouteCellNib(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXRouteCell>();
  cell->setFrame(Rect(0, 0, 375, 75));
  auto content = cell->contentView();
  auto trace = std::make_shared<ImageView>(Rect(12, 6, 62, 62));
  trace->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  trace->setClipsToBounds(true);
  auto bubbleImage = std::make_shared<ImageView>(Rect(6, 2, 20, 20));
  // Shares the frame of the bubble image, so the text sits centred on it.
  auto bubble = std::make_shared<Label>(Rect(6, 2, 20, 20));
  bubble->setTextAlignment(platform::ui::TextAlignment::Center);
  bubble->setFont(platform::graphics::Font::boldSystemFontOfSize(11));
  bubble->setTextColor(Color::whiteColor());
  auto name = std::make_shared<Label>(Rect(86, 8, 245, 20));
  auto sport = std::make_shared<ImageView>(Rect(338, 8, 25, 25));
  sport->setContentMode(platform::ui::ContentMode::Center);
  auto location = std::make_shared<Label>(Rect(86, 29, 245, 16));
  auto distance = std::make_shared<Label>(Rect(86, 49, 72, 18));
  auto separator = std::make_shared<Label>(Rect(158, 49, 8, 18));
  separator->setText("|");
  auto elevationImage = std::make_shared<ImageView>(Rect(168, 51, 14, 14));
  elevationImage->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto elevation = std::make_shared<Label>(Rect(184, 49, 70, 18));
  auto rating = std::make_shared<VXStarRatingView>(Rect(270, 52, 84, 13));
  // The order is the drawing order: the bubble image must come after the trace it overlaps, and
  // the bubble's text after its image.
  for (const auto& v :
       std::vector<platform::ui::ViewPtr>{trace, bubbleImage, bubble, name, sport, location,
                                          distance, separator, elevationImage, elevation, rating})
    content->addSubview(v);
  platform::ui::NibContents nib;
  nib.view = cell;
  nib.topLevelObjects = {cell};
  // These names and the assignments to the cell below pair the same views, so a new outlet belongs
  // in both lists.
  nib.outlets = {{"traceImageView", trace},
                 {"nameLabel", name},
                 {"locationLabel", location},
                 {"elevationLabel", elevation},
                 {"elevationSeparator", separator},
                 {"distanceLabel", distance},
                 {"sportTypeImageView", sport},
                 {"elevationImageView", elevationImage},
                 {"ratingView", rating},
                 {"bubbleLabel", bubble},
                 {"bubbleImageView", bubbleImage}};
  // The locals end with this function; the views live on because the content view holds them. An
  // outlet left unassigned here would be skipped by the styling without any error.
  cell->traceImageView = trace;
  cell->nameLabel = name;
  cell->locationLabel = location;
  cell->elevationLabel = elevation;
  cell->elevationSeparator = separator;
  cell->distanceLabel = distance;
  cell->sportTypeImageView = sport;
  cell->elevationImageView = elevationImage;
  cell->ratingView = rating;
  cell->bubbleLabel = bubble;
  cell->bubbleImageView = bubbleImage;
  return nib;
}

// Font and colour are independent: an empty one leaves what the label already has, and a missing
// label is no error.
void styleLabel(const std::shared_ptr<Label>& label,
                const std::optional<platform::graphics::Font>& font,
                const std::optional<Color>& color) {
  if (!label)
    return;
  if (font)
    label->setFont(*font);
  if (color)
    label->setTextColor(*color);
}

}  // namespace

void VXRouteCell::registerNib() {
  auto& nibs = platform::ui::NibRegistry::shared();
  // Makes repeated calls harmless: a name already registered keeps its first builder.
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, buildRouteCellNib);
}

void VXRouteCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  // Styling can't move to the constructor, because the builder connects the outlets only after the
  // cell has been constructed.
  styleUI();
}

void VXRouteCell::styleUI() {
  auto sheet = vxRoutesSheet();
  if (auto bg = sheet->tableBgColor())
    setBackgroundColor(*bg);
  // Turns the style sheet's font type into the plain font styleLabel takes, passing a missing font
  // on as missing.
  auto fontOf = [](const std::optional<VXStyleSheetFont>& f) {
    return f ? std::optional<platform::graphics::Font>(f->font()) : std::nullopt;
  };
  styleLabel(nameLabel.lock(), fontOf(sheet->fontH2()), sheet->colorGreyDark());
  styleLabel(locationLabel.lock(), fontOf(sheet->fontSubline()), sheet->colorGrey());
  // Unlike the optional colours above, these two have a fallback, so the fonts made from them
  // below always get a colour.
  const Color grey = vxRoutesColorOr(sheet->fontColorGrey(), Color::grayColor());
  const Color greyDark = vxRoutesColorOr(sheet->fontColorGreyDark());
  if (auto elevation = elevationLabel.lock())
    setStyleSheetFont(*elevation, sheet->fontWithSize(3, 2, grey));
  // Copies the text colour of the elevation label and therefore has to run after that label is
  // styled.
  if (auto separator = elevationSeparator.lock())
    if (auto elevation = elevationLabel.lock())
      separator->setTextColor(elevation->textColor());
  if (auto distance = distanceLabel.lock())
    setStyleSheetFont(*distance, sheet->fontWithSize(3, 3, greyDark));
  if (auto rating = ratingView.lock()) {
    // The stars are squares as high as the rating view, 13 points with the builder's frame. The
    // images are made once here, so a later change of height doesn't resize them.
    const double h = rating->bounds().height();
    rating->setAlignment(VXStarRatingView::Alignment::Left);
    rating->setPadding(1);
    rating->setFullImage(VXRoutesUtil::yellowStarImageWithSize({h, h}));
    rating->setEmptyImage(VXRoutesUtil::greyStarImageWithSize({h, h}));
  }
  if (auto image = elevationImageView.lock())
    image->setImage(
        vxRoutesImage("ic_values_elevation_asc", vxRoutesColorOr(sheet->colorGrey(), grey)));
}

void VXRouteCell::layoutSubviews() {
  // The base class goes first, so that the name's frame is read after its layout. With the
  // builder's frame the left inset becomes 86.
  TableViewCell::layoutSubviews();
  // The separator starts under the route name.
  if (auto name = nameLabel.lock()) {
    const platform::graphics::EdgeInsets inset{0, name->frame().minX(), 0, 0};
    // An unchanged inset is not set again, so a layout pass in which the name hasn't moved leaves
    // the cell alone.
    if (separatorInset() != inset)
      setSeparatorInset(inset);
  }
}

// Needs no nib: it fills the image view and text label of the base cell, which exist once the base
// constructor has run.
VXNoRouteCell::VXNoRouteCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  auto sheet = vxRoutesSheet();
  if (auto bg = sheet->tableBgColor())
    setBackgroundColor(*bg);
  // Turns off only the highlighted look of a selected row; the row can still be tapped.
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  auto icon = vxRoutesImage("ic_music_none", vxRoutesColorOr(sheet->tintColor()));
  // A missing icon clears the image and the cell keeps its text.
  imageView()->setImage(icon ? resizedImageWithSize(*icon, {17, 17}) : nullptr);
  textLabel()->setText(vxRoutesLocalized("Don't follow a route"));
  if (auto font = sheet->tableCellLabelFont())
    setStyleSheetFont(*textLabel(), font);
}

VXRoutesHairline::VXRoutesHairline(const Rect& frame) : VXHairlineView(frame) {
  // The colour is read once, at construction, so an existing hairline doesn't follow a later
  // change of the style sheet.
  setHairlineColor(vxRoutesSheet()->cardBorderColor());
}
