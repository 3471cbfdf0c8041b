/*
 * Builds two route views in code, a full-width message with a button and a small route card,
 * through builder functions stored in the shared nib registry. Each factory registers its builder,
 * loads the nib, copies the outlets into the view's weak pointers and then calls awakeFromNib to
 * style them. The message view is then given its kind, and updateUI turns that into texts,
 * pictures and visibility. A tap on its button travels through a weak reference to the stored
 * handler.
 */
#include "src/routes/screens/vx_route_information_view.h"

#include <cmath>
#include <limits>

#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/app_configuration.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_util.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/readymade/vx_star_rating_view.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::LayoutAttribute;
using platform::ui::NibContents;

namespace {

// Used for the side constraints and for the wrap width of the texts alike; if the two differed,
// the labels would be measured at another width than they are shown at.
constexpr double kInfoSideMargin = 20;

void activateAll(const std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    c->setActive(true);
}

// The result holds its views and constraints by shared pointers. Once it is gone, the subviews
// live on through the root view, while the two exported constraints need the owners that the
// factory sets.
NibContents buildRouteInformationNib(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<VXRouteInformationView>();
  view->setFrame(Rect(0, 0, 320, 320));
  auto image = std::make_shared<ImageView>();
  auto head = std::make_shared<Label>();
  auto description = std::make_shared<Label>();
  auto button = std::make_shared<Button>(Rect(0, 0, 280, 44));
  for (const auto& v : std::vector<platform::ui::ViewPtr>{image, head, description, button}) {
    // Otherwise the frame would be turned into constraints of its own, which would compete with
    // the ones activated below.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(v);
  }
  head->setNumberOfLines(0);
  head->setTextAlignment(platform::ui::TextAlignment::Center);
  description->setNumberOfLines(0);
  description->setTextAlignment(platform::ui::TextAlignment::Center);
  // A first wrap width of 320 - 2 * 20 = 280, fitting the initial frame; layoutSubviews replaces
  // it when the view gets another width.
  head->setPreferredMaxLayoutWidth(320 - 2 * kInfoSideMargin);
  description->setPreferredMaxLayoutWidth(320 - 2 * kInfoSideMargin);
  platform::ui::View* root = view.get();
  // This gap and the bottom one are named because they also leave as outlets: awakeFromNib shrinks
  // them on small screens.
  auto between =
      vxPin(button.get(), LayoutAttribute::Top, description.get(), LayoutAttribute::Bottom, 20);
  // An inequality, so the view may be taller than its content: the space below the button is at
  // least 20 but can grow without stretching the column.
  auto bottom = platform::ui::LayoutConstraint::constraintWithItem(
      root, LayoutAttribute::Bottom, platform::ui::LayoutRelation::GreaterThanOrEqual, button.get(),
      LayoutAttribute::Bottom, 1, 20);
  // One vertical chain runs from picture to head, description and button, so a longer text pushes
  // everything under it down. Right-hand offsets are negative because the subview's edge has to
  // lie to the left of the root's.
  activateAll({
      vxPin(image.get(), LayoutAttribute::Top, root, LayoutAttribute::Top, 24),
      vxPin(image.get(), LayoutAttribute::CenterX, root, LayoutAttribute::CenterX),
      vxPin(head.get(), LayoutAttribute::Top, image.get(), LayoutAttribute::Bottom, 12),
      vxPin(head.get(), LayoutAttribute::Left, root, LayoutAttribute::Left, kInfoSideMargin),
      vxPin(head.get(), LayoutAttribute::Right, root, LayoutAttribute::Right, -kInfoSideMargin),
      vxPin(description.get(), LayoutAttribute::Top, head.get(), LayoutAttribute::Bottom, 8),
      vxPin(description.get(), LayoutAttribute::Left, root, LayoutAttribute::Left, kInfoSideMargin),
      vxPin(description.get(), LayoutAttribute::Right, root, LayoutAttribute::Right,
            -kInfoSideMargin),
      between,
      vxPin(button.get(), LayoutAttribute::Left, root, LayoutAttribute::Left, kInfoSideMargin),
      vxPin(button.get(), LayoutAttribute::Right, root, LayoutAttribute::Right, -kInfoSideMargin),
      vxFixed(button.get(), LayoutAttribute::Height, 44),
      bottom,
  });
  NibContents nib;
  nib.view = view;
  nib.topLevelObjects = {view};
  // The names are plain string keys that routeInformationViewWithType looks up again; a rename has
  // to be made in both places.
  nib.outlets = {{"routeInfoImageView", image},
                 {"routeInfoDescriptionLabel", description},
                 {"routeInfoHeadLabel", head},
                 {"routeInfoButton", button},
                 {"verticalConstraintBetweenLabelAndButton", between},
                 {"verticalButtonBottomConstraint", bottom}};
  return nib;
}

NibContents buildRouteSmallInfoNib(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<VXRouteSmallInfoView>();
  // The card is laid out with fixed frames, not constraints. Its lower row runs from 46 to 116 for
  // the distance, to 126 for the separator, to 140 for the icon, then 142 to 202 for the elevation
  // and 204 to 288 for the rating, which leaves 12 of the 300 points free at the right.
  view->setFrame(Rect(0, 0, 300, 64));
  auto sport = std::make_shared<ImageView>(Rect(12, 12, 25, 25));
  sport->setContentMode(platform::ui::ContentMode::Center);
  auto name = std::make_shared<Label>(Rect(46, 8, 240, 22));
  auto distance = std::make_shared<Label>(Rect(46, 34, 70, 18));
  auto separator = std::make_shared<Label>(Rect(116, 34, 10, 18));
  separator->setText("|");
  auto elevationImage = std::make_shared<ImageView>(Rect(126, 36, 14, 14));
  elevationImage->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto elevation = std::make_shared<Label>(Rect(142, 34, 60, 18));
  auto rating = std::make_shared<VXStarRatingView>(Rect(204, 37, 84, 14));
  for (const auto& v : std::vector<platform::ui::ViewPtr>{sport, name, distance, separator,
                                                          elevationImage, elevation, rating})
    view->addSubview(v);
  NibContents nib;
  nib.view = view;
  nib.topLevelObjects = {view};
  // Keys for loadFromNib, which has to ask for exactly these names.
  nib.outlets = {{"nameLabel", name},
                 {"elevationLabel", elevation},
                 {"separatorBetweenElevationAndDistance", separator},
                 {"distanceLabel", distance},
                 {"sportTypeImageView", sport},
                 {"elevationImageView", elevationImage},
                 {"ratingView", rating}};
  return nib;
}

// The portal's landing page for creating routes, from a setting the server may change: only
// web addresses are opened.
void openRoutePortal() {
  auto settings = VXSettings::settings();
  // Without settings or a stored address nothing is opened, and the user gets no message.
  auto base = settings ? settings->get(settings::kestravonWebsiteURLString) : std::nullopt;
  if (!base)
    return;
  platform::Dictionary parameters;
  auto config = VXAppConfiguration::sharedInstance();
  parameters["utm_source"] = (config ? config->utmSource() : std::nullopt).value_or("");
  parameters["utm_medium"] = "ios";
  parameters["utm_campaign"] = "portal.landingpage";
  parameters["utm_content"] = "routes";
  auto url = VXURLHelper::urlForURLString(*base, parameters);
  // The scheme is checked on the finished URL, the same one that is opened, and not on the text of
  // the setting.
  if (!url || (url->scheme() != "http" && url->scheme() != "https"))
    return;
  platform::ui::Application::shared().openURL(url->absoluteString());
}

std::shared_ptr<platform::graphics::Image> searchButtonIcon() {
  // Drawn in the sheet's white, or plain white if the sheet has none. A missing picture gives
  // null, which leaves the button with its title alone.
  auto icon = vxRoutesImage("ic_search",
                            vxRoutesColorOr(vxRoutesSheet()->colorWhite(), Color::whiteColor()));
  return icon ? resizedImageWithSize(*icon, {18, 18}) : nullptr;
}

}  // namespace

void VXRouteInformationView::registerNib() {
  auto& nibs = platform::ui::NibRegistry::shared();
  // Makes repeated calls harmless: a builder already registered under the name stays in force.
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, buildRouteInformationNib);
}

VXRouteInformationView::VXRouteInformationView() = default;

std::shared_ptr<VXRouteInformationView> VXRouteInformationView::routeInformationViewWithType(
    unsigned type) {
  // Registering here lets callers load the view without any setup of their own.
  registerNib();
  auto nib = platform::ui::NibRegistry::shared().loadNib(kNibName);
  if (!nib || nib->topLevelObjects.empty())
    return nullptr;
  // Relies on the builder placing the root view first among the top-level objects; an object of
  // another type there gives null.
  auto view = std::dynamic_pointer_cast<VXRouteInformationView>(nib->topLevelObjects.front());
  if (!view)
    return nullptr;
  view->routeInfoImageView = nib->outlet<ImageView>("routeInfoImageView");
  view->routeInfoDescriptionLabel = nib->outlet<Label>("routeInfoDescriptionLabel");
  view->routeInfoHeadLabel = nib->outlet<Label>("routeInfoHeadLabel");
  view->routeInfoButton = nib->outlet<Button>("routeInfoButton");
  // The strong members are filled first and the public weak ones from them, since no superview is
  // holding these constraints on the view's behalf as it does for the labels.
  view->betweenConstraint_ =
      nib->outlet<platform::ui::LayoutConstraint>("verticalConstraintBetweenLabelAndButton");
  view->bottomConstraint_ =
      nib->outlet<platform::ui::LayoutConstraint>("verticalButtonBottomConstraint");
  view->verticalConstraintBetweenLabelAndButton = view->betweenConstraint_;
  view->verticalButtonBottomConstraint = view->bottomConstraint_;
  if (auto button = view->routeInfoButton.lock()) {
    // The view owns the button and the button owns this closure, so a shared pointer here would
    // form a cycle and the view would never be freed. The cast below holds because the target is
    // added to a Button only.
    std::weak_ptr<VXRouteInformationView> weak = view;
    button->addTarget(
        [weak](platform::ui::Control& sender, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->onRouteInfoButtonTapped(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
  }
  // Both calls work through the outlets and skip what is not set, so they have to follow the
  // assignments above.
  view->awakeFromNib();
  view->setType(type);
  return view;
}

bool VXRouteInformationView::isRetina3dot5InchIPhoneSize() {
  const double height = platform::ui::Screen::mainScreen().bounds().height();
  // The tolerance is smaller than the step between neighbouring doubles near 480, so in effect
  // only exactly 480 matches.
  return std::fabs(height - 480) <= std::numeric_limits<double>::epsilon();
}

void VXRouteInformationView::awakeFromNib() {
  auto sheet = vxRoutesSheet();
  if (auto head = routeInfoHeadLabel.lock())
    setStyleSheetFont(*head, sheet->fontWithSize(4, 2, vxRoutesColorOr(sheet->tintColor())));
  if (auto description = routeInfoDescriptionLabel.lock())
    setStyleSheetFont(*description, sheet->fontSubline());
  if (auto button = routeInfoButton.lock()) {
    sheet->styleBigButton(*button, true);
    // Set after the big-button style so that this green has the last word over the background.
    button->setBackgroundColor(VXStyleColorGreenDark());
  }
  // Both gaps drop from 20 to 7 here, which saves 26 points of height.
  if (isRetina3dot5InchIPhoneSize()) {
    vxSetConstant(verticalConstraintBetweenLabelAndButton, 7);
    vxSetConstant(verticalButtonBottomConstraint, 7);
  }
}

void VXRouteInformationView::layoutSubviews() {
  // The texts wrap at the view's width.
  const double width = bounds().width() - 2 * kInfoSideMargin;
  // A view 375 points wide wraps its texts at 335. The comparison matters: asking for layout
  // without a change would request a new pass from within every pass.
  for (const auto& label : {routeInfoHeadLabel.lock(), routeInfoDescriptionLabel.lock()})
    if (label && label->preferredMaxLayoutWidth() != width) {
      // Another wrap width can change the number of lines and thus the heights, so one more pass
      // is requested; that pass finds the widths equal and settles.
      label->setPreferredMaxLayoutWidth(width);
      setNeedsLayout();
    }
  View::layoutSubviews();
}

void VXRouteInformationView::setType(unsigned type) {
  // Stored first because updateUI reads it. An unknown value is kept too, although the display
  // then stays as it was.
  type_ = type;
  updateUI();
}

void VXRouteInformationView::updateUI() {
  auto image = routeInfoImageView.lock();
  auto head = routeInfoHeadLabel.lock();
  auto description = routeInfoDescriptionLabel.lock();
  auto button = routeInfoButton.lock();
  // All four parts are needed; if one is gone, nothing is changed rather than only half of the
  // message.
  if (!image || !head || !description || !button)
    return;
  // Only visibility changes. A hidden description keeps its text and its constraints, so it still
  // stands between head and button in the layout.
  auto show = [&](bool descriptionShown, bool buttonShown) {
    description->setHidden(!descriptionShown);
    button->setHidden(!buttonShown);
  };
  // Shared by the kinds that lead to the search. It sets no handler, so the tap does what the
  // view's user has installed.
  auto searchButton = [&] {
    button->setImage(searchButtonIcon(), platform::ui::kControlStateNormal);
    button->setImageEdgeInsets({0, 0, 0, 30});
    button->setTitle(vxRoutesLocalized("Explore Routes"), platform::ui::kControlStateNormal);
  };
  switch (type_) {
    case VXRouteInformationViewTypeFlagged:
      show(true, true);
      image->setImage(platform::graphics::Image::imageNamed("img_routes_flagged"));
      head->setText(vxRoutesLocalized("No flagged routes"));
      description->setText(
          vxRoutesLocalized("Use Search to find and flag routes you like for later use."));
      searchButton();
      break;
    case VXRouteInformationViewTypeCompleted:
      // A head text alone: there is nothing to press, and the description and button keep their
      // previous content unseen.
      show(false, false);
      image->setImage(platform::graphics::Image::imageNamed("img_routes_completed"));
      head->setText(vxRoutesLocalized("You've yet to complete a route.\nGet started today!",
                                      "You've yet to complete a route. Get started today!"));
      break;
    case VXRouteInformationViewTypeCreated:
      show(true, true);
      image->setImage(platform::graphics::Image::imageNamed("img_routes_created"));
      head->setText(vxRoutesLocalized("No Routes?"));
      description->setText(
          vxRoutesLocalized("Visit our web portal to create your own routes and find them here."));
      button->setTitle(vxRoutesLocalized("Create a Route now"), platform::ui::kControlStateNormal);
      // Removes the search icon that an earlier kind may have left on the button.
      button->setImage(nullptr, platform::ui::kControlStateNormal);
      button->setTag(kCreateRouteButtonTag);
      // Replaces whatever handler was set before. A user who wants another action for this kind
      // has to install it after setType, and again after each further updateUI.
      setRouteInformationButtonActionHandler([](Button&) { openRoutePortal(); });
      break;
    case VXRouteInformationViewTypeRouteChooser:
      show(false, true);
      image->setImage(platform::graphics::Image::imageNamed("img_error_routes"));
      head->setText(vxRoutesLocalized("Got no routes?\nSearch and flag routes now!",
                                      "Got no routes? Search and flag routes now!"));
      searchButton();
      break;
    // This kind and the next set no picture, so the image view keeps what it had, which is nothing
    // on a newly loaded view.
    case VXRouteInformationViewTypeSearchNoResults:
      show(true, false);
      head->setText(vxRoutesLocalized("No routes found"));
      description->setText(vxRoutesLocalized("Try another area or different parameters."));
      break;
    case VXRouteInformationViewTypeNoInternet:
      show(false, false);
      head->setText(vxRoutesLocalized("Internet not reachable"));
      break;
    case VXRouteInformationViewTypeNotLoggedIn:
      image->setImage(platform::graphics::Image::imageNamed("img_routes_notloggedin"));
      head->setText(vxRoutesLocalized("Log in to access routes"));
      description->setText(vxRoutesLocalized(
          "To access, flag & use Routes, please log in to your personal account."));
      button->setTitle(vxRoutesLocalized("Log In Now"), platform::ui::kControlStateNormal);
      break;
    // Leaves before the layout request, as nothing has changed.
    default:
      return;
  }
  setNeedsLayout();
}

void VXRouteInformationView::onRouteInfoButtonTapped(Button& button) {
  // Without a handler the tap ends here, and no notification is posted either.
  if (!handler_)
    return;
  // The handler may replace itself.
  auto handler = handler_;
  handler(button);
  // Posted after the handler has returned, with this view as the sender, so observers hear of the
  // tap once the portal has been dealt with. The tag is read at that point, not before the call.
  if (button.tag() == kCreateRouteButtonTag)
    platform::NotificationCenter::defaultCenter().post(kNotifyRouteCreateButtonTapped,
                                                       sharedAs<VXRouteInformationView>());
}

// The small card -------------------------------------------------------------------------

void VXRouteSmallInfoView::registerNib() {
  auto& nibs = platform::ui::NibRegistry::shared();
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, buildRouteSmallInfoNib);
}

VXRouteSmallInfoView::VXRouteSmallInfoView() = default;

std::shared_ptr<VXRouteSmallInfoView> VXRouteSmallInfoView::loadFromNib() {
  // Same sequence as for the message view: register, load, connect, style. The card comes back
  // with empty name, distance and elevation texts for its user to fill.
  registerNib();
  auto nib = platform::ui::NibRegistry::shared().loadNib(kNibName);
  if (!nib || nib->topLevelObjects.empty())
    return nullptr;
  auto view = std::dynamic_pointer_cast<VXRouteSmallInfoView>(nib->topLevelObjects.front());
  if (!view)
    return nullptr;
  view->nameLabel = nib->outlet<Label>("nameLabel");
  view->elevationLabel = nib->outlet<Label>("elevationLabel");
  view->separatorBetweenElevationAndDistance =
      nib->outlet<Label>("separatorBetweenElevationAndDistance");
  view->distanceLabel = nib->outlet<Label>("distanceLabel");
  view->sportTypeImageView = nib->outlet<ImageView>("sportTypeImageView");
  view->elevationImageView = nib->outlet<ImageView>("elevationImageView");
  view->ratingView = nib->outlet<VXStarRatingView>("ratingView");
  view->awakeFromNib();
  return view;
}

void VXRouteSmallInfoView::awakeFromNib() {
  auto sheet = vxRoutesSheet();
  const Color grey = vxRoutesColorOr(sheet->colorGrey(), Color::grayColor());
  if (auto image = elevationImageView.lock())
    image->setImage(vxRoutesImage("ic_values_elevation_asc", grey));
  // Font and colour are applied independently; where the sheet lacks one, the label keeps its own.
  auto styled = [](const std::shared_ptr<Label>& label, const std::optional<VXStyleSheetFont>& f,
                   const std::optional<Color>& c) {
    if (!label)
      return;
    if (f)
      label->setFont(f->font());
    if (c)
      label->setTextColor(*c);
  };
  styled(nameLabel.lock(), sheet->fontH2(), sheet->fontColorGreyDark());
  styled(distanceLabel.lock(), sheet->fontSubline(), sheet->fontColorGreyDark());
  styled(elevationLabel.lock(), sheet->fontSubline(), sheet->fontColorGrey());
  // Copies the colour the elevation label ended up with, so this has to come after that label is
  // styled.
  if (auto separator = separatorBetweenElevationAndDistance.lock())
    if (auto elevation = elevationLabel.lock())
      separator->setTextColor(elevation->textColor());
  if (auto rating = ratingView.lock()) {
    // The stars are square and take their side from the view's height, 14 points with the
    // builder's frame.
    const double h = rating->bounds().height();
    rating->setPadding(1);
    rating->setFullImage(VXRoutesUtil::yellowStarImageWithSize({h, h}));
    rating->setEmptyImage(VXRoutesUtil::greyStarImageWithSize({h, h}));
    rating->setAlignment(VXStarRatingView::Alignment::Right);
    // The card only displays the rating; touches must not change it.
    rating->setEditable(false);
  }
}
