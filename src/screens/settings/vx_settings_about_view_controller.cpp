/*
 * Builds its view tree in code, then styles, fills and lays it out in separate steps. loadView
 * creates an upper and a lower panel with their labels and buttons and keeps weak pointers to
 * them. viewDidLoad then sets logo, colours, fonts and texts, and viewDidLayoutSubviews computes
 * the frames from the current width. These later steps lock a pointer before use and pass over a
 * view that is gone. The support button starts a segue, while the website button opens an external
 * link with campaign parameters.
 */
#include "src/screens/settings/vx_settings_about_view_controller.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/helpers/url_helper.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

#include <algorithm>
#include <cmath>

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Without a main bundle the result is an empty string, so the greeting is still built, just
// without the value.
std::string infoString(const char* key) {
  auto bundle = platform::Bundle::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey(key).stringValue() : std::string();
}

template <typename T>
std::shared_ptr<T> addTo(platform::ui::View& parent) {
  auto v = std::make_shared<T>();
  parent.addSubview(v);
  return v;
}

// Places the label at y within the width and returns the y below it.
double placeLabel(platform::ui::Label& label, double x, double y, double width) {
  // The huge height leaves the text free to wrap at the given width. Rounding up keeps a fraction
  // from cutting the last line: a fitted height of 33.2 at y = 100 makes the label 34 high and
  // returns 134.
  const auto fitted = label.sizeThatFits(Size{width, 1e9});
  label.setFrame(Rect(x, y, width, std::ceil(fitted.height)));
  return y + std::ceil(fitted.height);
}

}  // namespace

void VXSettingsAboutViewController::loadView() {
  // A provisional size; the panels and their contents get real frames in viewDidLayoutSubviews.
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 480));
  auto upper = addTo<platform::ui::View>(*root);
  auto lower = addTo<platform::ui::View>(*root);
  kestravonLogoImageView = addTo<platform::ui::ImageView>(*upper);
  auto title = addTo<platform::ui::Label>(*upper);
  auto credits = addTo<platform::ui::Label>(*upper);
  auto support = addTo<platform::ui::Label>(*upper);
  auto supportUrl = addTo<platform::ui::Label>(*upper);
  supportUrl->setHidden(true);
  auto supportBtn = addTo<platform::ui::Button>(*upper);
  auto description = addTo<platform::ui::Label>(*lower);
  auto website = addTo<platform::ui::Button>(*lower);
  for (auto* label : {title.get(), credits.get(), support.get(), description.get()}) {
    // Zero lifts the line limit, so long translations wrap instead of being cut; placeLabel then
    // measures the wrapped height.
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
  }
  upperBackgroundView = upper;
  lowerBackgroundView = lower;
  titleTextLabel = title;
  conceptLabel = credits;
  supportTextLabel = support;
  supportUrlLabel = supportUrl;
  descriptionTextLabel = description;
  supportButton = supportBtn;
  kestravonComButton = website;
  // The buttons belong to this controller's view, so a strong pointer in their handlers would form
  // a cycle and keep the controller alive.
  std::weak_ptr<VXSettingsAboutViewController> weak = sharedAs<VXSettingsAboutViewController>();
  supportBtn->addTarget(
      [weak](auto&, auto*) {
        if (auto self = weak.lock())
          self->supportUrlTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  website->addTarget(
      [weak](auto&, auto*) {
        if (auto self = weak.lock())
          self->kestravonComButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  // Until this call the local root pointer is what holds the tree, as the members above are weak.
  setView(root);
}

void VXSettingsAboutViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_about"));
  initializeUI();
  styleUI();
  localizeUI();
}

void VXSettingsAboutViewController::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto logo = kestravonLogoImageView.lock()) {
    // The mark tinted one colour: the logo, whose K is cut out of its tile, keeps its K; the
    // two-colour mark would turn into an empty tile.
    logo->setImage(
        imageNamed("ic_kestravon_logo", sheet->colorBlue().value_or(Color::blueColor())));
    logo->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  }
}

void VXSettingsAboutViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(sheet->bgColorMain());
  auto upper = upperBackgroundView.lock();
  auto lower = lowerBackgroundView.lock();
  const Color separator = sheet->tableCellSeparatorColor().value_or(Color::lightGrayColor());
  if (upper && lower) {
    upper->setBackgroundColor(sheet->tableBgColor());
    lower->setBackgroundColor(upper->backgroundColor());
    // The side edges of this border are kept out of sight by the panel frames set in
    // viewDidLayoutSubviews.
    upper->layer()->setBorderWidth(0.5);
    upper->layer()->setBorderColor(separator);
    lower->layer()->setBorderWidth(0.5);
    lower->layer()->setBorderColor(separator);
  }
  const Color grey = sheet->colorGrey().value_or(Color::grayColor());
  if (auto title = titleTextLabel.lock())
    setStyleSheetFont(
        *title, sheet->fontWithSize(5, 2, sheet->colorGreyDark().value_or(Color::darkGrayColor())));
  for (const auto& weak : {conceptLabel, supportTextLabel, descriptionTextLabel})
    if (auto label = weak.lock())
      setStyleSheetFont(*label, sheet->fontWithSize(3, 2, grey));
  const Color blue = sheet->colorBlue().value_or(Color::blueColor());
  for (const auto& weak : {supportButton, kestravonComButton})
    if (auto button = weak.lock()) {
      setStyleSheetFont(*button, sheet->fontWithSize(3, 2, grey));
      button->setTintColor(blue);
      // Set after the font, whose style is built with grey, so that the title ends up blue.
      button->setTitleColor(blue, platform::ui::kControlStateNormal);
    }
}

void VXSettingsAboutViewController::localizeUI() {
  const auto& links = VXSettingsLinks::current();
  setTitle(VXSettingsLocalized("About"));
  if (auto title = titleTextLabel.lock())
    title->setText(
        VXSettingsFormat(VXSettingsLocalized("We hope you enjoy using %@ %@!"),
                         {infoString("CFBundleDisplayName"), infoString("CFBundleVersion")}));
  if (auto credits = conceptLabel.lock())
    credits->setText(VXSettingsLocalized("settings.about.credits"));
  if (auto support = supportTextLabel.lock())
    support->setText(VXSettingsLocalized("Support and Feedback:"));
  if (auto button = supportButton.lock())
    button->setTitle(links.supportURLString, platform::ui::kControlStateNormal);
  if (auto description = descriptionTextLabel.lock())
    description->setText(VXSettingsLocalized(
        "Kestravon is an innovative suite of apps, products and services that track and manage "
        "health and fitness data to motivate individuals to get in shape, stay healthy and "
        "improve overall fitness."));
  if (auto button = kestravonComButton.lock())
    button->setTitle(
        VXSettingsFormat(VXSettingsLocalized("settings.about.visit"), {links.websiteName}),
        platform::ui::kControlStateNormal);
}

// Stacks the views from top to bottom, carrying y through the upper panel and ly through the lower
// one. With a padding of 12 and a width of 320 the inner width is 296, the logo sits at x = 130, y
// = 12, and the title starts at 12 + 60 + 12 = 84.
void VXSettingsAboutViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  auto upper = upperBackgroundView.lock();
  auto lower = lowerBackgroundView.lock();
  if (!upper || !lower)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double padding = sheet->minimumPadding().value_or(12);
  const double top = sheet->minimumTopMargin().value_or(15);
  const double width = view()->bounds().size.width;
  // Clamped because a very narrow view would give a negative width: 20 - 24 = -4 becomes 0.
  const double inner = std::max(0.0, width - 2 * padding);
  double y = padding;
  if (auto logo = kestravonLogoImageView.lock())
    logo->setFrame(Rect((width - 60) / 2, y, 60, 60));
  // The logo's space is reserved even when the logo itself is gone.
  y += 60 + padding;
  if (auto title = titleTextLabel.lock())
    y = placeLabel(*title, padding, y, inner) + padding;
  if (auto credits = conceptLabel.lock())
    y = placeLabel(*credits, padding, y, inner) + padding;
  if (auto support = supportTextLabel.lock())
    y = placeLabel(*support, padding, y, inner);
  if (auto button = supportButton.lock()) {
    button->setFrame(Rect(padding, y, inner, 30));
    y += 30;
  }
  // Reaches one point past the view on both sides, which hides the left and right borders and
  // leaves lines at top and bottom. The height is known only now that the contents are placed.
  upper->setFrame(Rect(-1, top, width + 2, y + padding));
  double ly = padding;
  if (auto description = descriptionTextLabel.lock())
    ly = placeLabel(*description, padding, ly, inner) + padding / 2;
  if (auto button = kestravonComButton.lock()) {
    button->setFrame(Rect(padding, ly, inner, 30));
    ly += 30;
  }
  // Depends on the upper frame set above: with a margin of 15 and an upper height of 300 the lower
  // panel starts at 15 + 300 + 15 = 330.
  lower->setFrame(Rect(-1, upper->frame().maxY() + top, width + 2, ly + padding));
}

void VXSettingsAboutViewController::supportUrlTapped() {
  VXPerformSettingsSegue(*this, kVXSettingsKestravonStoryboardName, "OpenSupportFromAbout",
                         sharedAs<platform::Object>());
}

// Uses no instance state, so the link can be built and checked without creating the screen.
std::string VXSettingsAboutViewController::kestravonComURLString() {
  platform::Dictionary parameters;
  parameters[VXSourceUTMParameterName] = platform::Value(Tools::systemAppName());
  parameters[VXMediumUTMParameterName] = platform::Value("ios");
  parameters[VXCampaignUTMParameterName] = platform::Value("portal.landingpage");
  parameters[VXContentUTMParameterName] = platform::Value("settings.about");
  return VXURLHelper::stringForURLString(VXSettingsLinks::current().websiteURLString, parameters);
}

void VXSettingsAboutViewController::kestravonComButtonTapped() {
  VXOpenExternalLink(sharedAs<platform::Object>(), VXSettingsLinks::current().websiteName,
                     kestravonComURLString());
}
