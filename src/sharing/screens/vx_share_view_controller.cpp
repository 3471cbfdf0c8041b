#include "src/sharing/screens/vx_share_view_controller.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/text.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/social/vxs_text.h"
#include "src/sharing/vx_social_login.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/uikit/views/vx_text_view.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::LayoutAttribute;
using platform::ui::View;

std::string VXShareViewController::facebookPageAddress = "https://www.facebook.com/kestravon";

namespace {

constexpr int kFeelingRowTag = 0;
constexpr int kExternalStripTag = 1;
constexpr double kFeelingRowHeight = 50;
constexpr double kFeelingOptionWidth = 60;
constexpr double kRowHeight = 62;

struct FeelingEntry {
  std::int32_t value;
  const char* name;
};
// Display order differs from the stored values.
constexpr FeelingEntry kFeelings[] = {{1, "Awesome"},
                                      {5, "Good"},
                                      {2, "SoSo"},
                                      {3, "Sluggish"},
                                      {4, "Injured"}};

std::shared_ptr<VXStyleSheet> shareSheet() {
  return VXStyleSheet::globalStyleSheet();
}

// Spaces and tabs only: a line break the server put at an end stays.
std::string trimmedOfBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The first character (a whole UTF-8 sequence) upper-cased where it is ASCII.
std::string capitalisedFirstCharacter(const std::string& text) {
  if (text.empty())
    return text;
  std::string out = text;
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

template <typename V>
std::shared_ptr<V> shareConstrained(std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  return view;
}

using Constraint = std::shared_ptr<platform::ui::LayoutConstraint>;

// The hairline along the top (or bottom) edge of a view, full width of the root.
std::shared_ptr<VXHairlineView> hairline(View& root,
                                         View& along,
                                         bool bottom,
                                         std::vector<Constraint>& constraints) {
  auto line = shareConstrained(std::make_shared<VXHairlineView>(Rect(0, 0, 375, 1)));
  root.addSubview(line);
  constraints.push_back(
      vxPin(line.get(), LayoutAttribute::Leading, &root, LayoutAttribute::Leading));
  constraints.push_back(
      vxPin(line.get(), LayoutAttribute::Trailing, &root, LayoutAttribute::Trailing));
  constraints.push_back(vxFixed(line.get(), LayoutAttribute::Height, 1));
  constraints.push_back(
      bottom ? vxPin(line.get(), LayoutAttribute::Bottom, &along, LayoutAttribute::Bottom)
             : vxPin(line.get(), LayoutAttribute::Top, &along, LayoutAttribute::Top));
  return line;
}

// The screen's interface: the card (picture, server text, dashed line, message), the feeling
// row, the two network rows, the external strip and the like container, stacked.
platform::ui::NibContents shareScreenNib(const std::shared_ptr<platform::Object>&) {
  auto root = std::make_shared<View>(Rect(0, 0, 375, 603));
  std::vector<Constraint> c;
  auto card = shareConstrained(std::make_shared<View>());
  auto image = shareConstrained(std::make_shared<platform::ui::ImageView>());
  image->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  image->setClipsToBounds(true);
  auto button = shareConstrained(std::make_shared<platform::ui::Button>());
  auto label = shareConstrained(std::make_shared<platform::ui::Label>());
  label->setNumberOfLines(0);
  auto indicator = shareConstrained(std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray));
  auto dashed = shareConstrained(std::make_shared<VXDashedLine>());
  auto message = shareConstrained(std::make_shared<VXTextView>());
  for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
           image, button, label, indicator, dashed, message})
    card->addSubview(v);
  root->addSubview(card);

  auto feelingLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  feelingLayout->setMinimumInteritemSpacing(0);
  feelingLayout->setMinimumLineSpacing(0);
  auto feelings =
      shareConstrained(std::make_shared<CollectionView>(Rect(0, 0, 375, 50), feelingLayout));
  auto table = shareConstrained(std::make_shared<platform::ui::TableView>(Rect(0, 0, 375, 124)));
  table->setScrollEnabled(false);
  auto stripLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  stripLayout->setMinimumInteritemSpacing(0);
  stripLayout->setMinimumLineSpacing(0);
  auto strip = shareConstrained(std::make_shared<CollectionView>(Rect(0, 0, 375, 60), stripLayout));
  strip->setScrollEnabled(false);
  auto like = shareConstrained(std::make_shared<View>());
  auto likeLabel = shareConstrained(std::make_shared<platform::ui::Label>());
  auto likeSlot = shareConstrained(std::make_shared<View>());
  like->addSubview(likeLabel);
  like->addSubview(likeSlot);
  like->setHidden(true);
  for (const std::shared_ptr<View>& v :
       std::initializer_list<std::shared_ptr<View>>{feelings, table, strip, like})
    root->addSubview(v);

  auto* r = root.get();
  auto full = [&](View* v) {
    c.push_back(vxPin(v, LayoutAttribute::Leading, r, LayoutAttribute::Leading));
    c.push_back(vxPin(v, LayoutAttribute::Trailing, r, LayoutAttribute::Trailing));
  };
  // Card.
  full(card.get());
  c.push_back(vxPin(card.get(), LayoutAttribute::Top, r, LayoutAttribute::Top, 0));
  auto cardHeight = vxFixed(card.get(), LayoutAttribute::Height, 93);
  // A long message may grow the card past the height the code sets.
  cardHeight->setPriority(platform::ui::kLayoutPriorityDefaultHigh);
  c.push_back(cardHeight);
  c.push_back(platform::ui::LayoutConstraint::constraintWithItem(
      card.get(), LayoutAttribute::Bottom, platform::ui::LayoutRelation::GreaterThanOrEqual,
      message.get(), LayoutAttribute::Bottom, 1, 12));
  c.push_back(platform::ui::LayoutConstraint::constraintWithItem(
      card.get(), LayoutAttribute::Bottom, platform::ui::LayoutRelation::GreaterThanOrEqual,
      image.get(), LayoutAttribute::Bottom, 1, 12));
  c.push_back(
      vxPin(image.get(), LayoutAttribute::Leading, card.get(), LayoutAttribute::Leading, 12));
  c.push_back(vxPin(image.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Top, 12));
  auto imageWidth = vxFixed(image.get(), LayoutAttribute::Width, 60);
  c.push_back(imageWidth);
  c.push_back(vxFixed(image.get(), LayoutAttribute::Height, 60));
  for (auto a : {LayoutAttribute::Leading, LayoutAttribute::Trailing, LayoutAttribute::Top,
                 LayoutAttribute::Bottom})
    c.push_back(vxPin(button.get(), a, image.get(), a));
  c.push_back(
      vxPin(label.get(), LayoutAttribute::Leading, image.get(), LayoutAttribute::Trailing, 12));
  c.push_back(
      vxPin(card.get(), LayoutAttribute::Trailing, label.get(), LayoutAttribute::Trailing, 12));
  c.push_back(vxPin(label.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Top, 12));
  auto labelHeight = vxFixed(label.get(), LayoutAttribute::Height, 20);
  c.push_back(labelHeight);
  c.push_back(
      vxPin(indicator.get(), LayoutAttribute::CenterX, label.get(), LayoutAttribute::CenterX));
  c.push_back(
      vxPin(indicator.get(), LayoutAttribute::CenterY, label.get(), LayoutAttribute::CenterY));
  c.push_back(vxPin(dashed.get(), LayoutAttribute::Leading, label.get(), LayoutAttribute::Leading));
  c.push_back(
      vxPin(dashed.get(), LayoutAttribute::Trailing, card.get(), LayoutAttribute::Trailing));
  c.push_back(vxPin(dashed.get(), LayoutAttribute::Top, label.get(), LayoutAttribute::Bottom, 8));
  c.push_back(vxFixed(dashed.get(), LayoutAttribute::Height, 1));
  auto messageLeading =
      vxPin(message.get(), LayoutAttribute::Leading, card.get(), LayoutAttribute::Leading, 84);
  c.push_back(messageLeading);
  c.push_back(
      vxPin(card.get(), LayoutAttribute::Trailing, message.get(), LayoutAttribute::Trailing, 12));
  c.push_back(vxPin(message.get(), LayoutAttribute::Top, dashed.get(), LayoutAttribute::Bottom, 4));
  auto messageHeight = vxFixed(message.get(), LayoutAttribute::Height, 36);
  c.push_back(messageHeight);
  // Feeling row under the card.
  full(feelings.get());
  c.push_back(vxPin(feelings.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Bottom, 0));
  auto feelingHeight = vxFixed(feelings.get(), LayoutAttribute::Height, 0);
  c.push_back(feelingHeight);
  // Network rows.
  full(table.get());
  c.push_back(
      vxPin(table.get(), LayoutAttribute::Top, feelings.get(), LayoutAttribute::Bottom, 16));
  auto tableHeight = vxFixed(table.get(), LayoutAttribute::Height, 2 * kRowHeight);
  c.push_back(tableHeight);
  // External strip.
  full(strip.get());
  c.push_back(vxPin(strip.get(), LayoutAttribute::Top, table.get(), LayoutAttribute::Bottom, 16));
  c.push_back(vxFixed(strip.get(), LayoutAttribute::Height, 60));
  // Like container.
  full(like.get());
  c.push_back(vxPin(like.get(), LayoutAttribute::Top, strip.get(), LayoutAttribute::Bottom, 16));
  c.push_back(vxFixed(like.get(), LayoutAttribute::Height, 44));
  c.push_back(
      vxPin(likeLabel.get(), LayoutAttribute::Leading, like.get(), LayoutAttribute::Leading, 15));
  c.push_back(
      vxPin(likeLabel.get(), LayoutAttribute::CenterY, like.get(), LayoutAttribute::CenterY));
  c.push_back(
      vxPin(like.get(), LayoutAttribute::Trailing, likeSlot.get(), LayoutAttribute::Trailing, 15));
  c.push_back(
      vxPin(likeSlot.get(), LayoutAttribute::CenterY, like.get(), LayoutAttribute::CenterY));
  c.push_back(vxFixed(likeSlot.get(), LayoutAttribute::Height, 28));
  auto likeWidth = vxFixed(likeSlot.get(), LayoutAttribute::Width, 0);
  c.push_back(likeWidth);

  std::vector<std::shared_ptr<VXHairlineView>> lines = {
      hairline(*root, *card, false, c),     hairline(*root, *card, true, c),
      hairline(*root, *feelings, false, c), hairline(*root, *table, false, c),
      hairline(*root, *table, true, c),     hairline(*root, *strip, false, c),
      hairline(*root, *strip, true, c),     hairline(*root, *like, false, c),
      hairline(*root, *like, true, c)};
  lines[7]->setHidden(true);
  lines[8]->setHidden(true);
  platform::ui::addConstraints(*root, c);

  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"mainInputView", card},
                      {"imageButton", button},
                      {"imageView", image},
                      {"serverMessageLabel", label},
                      {"userMessageTextView", message},
                      {"loadIndicator", indicator},
                      {"socialMediaTableView", table},
                      {"socialMediaExternalCollectionView", strip},
                      {"additionalOptionsCollectionView", feelings},
                      {"additionalOptionsCollectionViewFlowLayout", feelingLayout},
                      {"fbLikeUsLabel", likeLabel},
                      {"fbLikeContainerView", like},
                      {"fbLikeControlContainerView", likeSlot},
                      {"dashedSeparatorView", dashed},
                      {"imageWidthConstraint", imageWidth},
                      {"userMessageLeadingConstraint", messageLeading},
                      {"serverMessageLabelHeightConstraint", labelHeight},
                      {"userMessageTextViewHeightConstraint", messageHeight},
                      {"additionalCollectionViewHeightConstraint", feelingHeight},
                      {"tableViewHeightConstraint", tableHeight},
                      {"mainInputViewHeightConstraint", cardHeight},
                      {"fbLikeContainerViewWidthConstraint", likeWidth}};
  for (size_t i = 0; i < lines.size(); ++i)
    contents.outlets["separatorHairlineView" + std::to_string(i + 1)] = lines[i];
  return contents;
}

double constantOf(const std::weak_ptr<platform::ui::LayoutConstraint>& c) {
  auto s = c.lock();
  return s ? s->constant() : 0;
}

}  // namespace

// --- Feeling table -----------------------------------------------------------------------

std::int32_t VXShareViewController::feelingForIndex(long index) {
  if (index < 0 || index > 4)
    return 0;
  return kFeelings[index].value;
}

long VXShareViewController::indexForFeeling(std::int32_t feeling) {
  for (long i = 0; i < 5; ++i)
    if (kFeelings[i].value == feeling)
      return i;
  return -1;
}

std::optional<std::string> VXShareViewController::feelingNameForIndex(std::int32_t feeling) {
  if (feeling == 0)
    return std::string();
  const long index = indexForFeeling(feeling);
  if (index < 0)
    return std::nullopt;
  return vxsLocalized(kFeelings[index].name);
}

std::string VXShareViewController::shownServerText(const std::string& serverText,
                                                   bool userLoggedIn,
                                                   const std::string& firstName,
                                                   bool withPrefix) {
  if (userLoggedIn || !firstName.empty())
    return trimmedOfBlanks((withPrefix ? firstName : std::string()) + " " + serverText);
  return capitalisedFirstCharacter(serverText);
}

// --- Construction ------------------------------------------------------------------------

std::shared_ptr<VXShareViewController> VXShareViewController::initWithShareController(
    const std::shared_ptr<VXShareControllerBase>& controller,
    std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> externalChannels) {
  auto screen = std::make_shared<VXShareViewController>();
  screen->shareController_ = controller;
  screen->externalChannels_ = std::move(externalChannels);
  return screen;
}

VXShareViewController::VXShareViewController() : VXViewController(kNibName) {}

VXShareViewController::~VXShareViewController() {
  // A collapse cut short by the screen's end must not leave the whole app without animations.
  if (animationsSwitchedOff_)
    View::setAnimationsEnabled(true);
  if (connectHintBubble_)
    connectHintBubble_->hideHintBubble();
}

std::shared_ptr<platform::ui::ViewController> VXShareViewController::viewController() {
  return sharedAs<VXShareViewController>();
}

void VXShareViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, shareScreenNib);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  mainInputView = contents->outlet<View>("mainInputView");
  imageButton = contents->outlet<platform::ui::Button>("imageButton");
  // Shows only the shared picture: it says what it is.
  if (auto button = imageButton.lock())
    button->setAccessibilityLabel(vxsLocalized("Picture"));
  imageView = contents->outlet<platform::ui::ImageView>("imageView");
  serverMessageLabel = contents->outlet<platform::ui::Label>("serverMessageLabel");
  userMessageTextView = contents->outlet<VXTextView>("userMessageTextView");
  loadIndicator = contents->outlet<platform::ui::ActivityIndicatorView>("loadIndicator");
  socialMediaTableView = contents->outlet<platform::ui::TableView>("socialMediaTableView");
  socialMediaExternalCollectionView =
      contents->outlet<CollectionView>("socialMediaExternalCollectionView");
  additionalOptionsCollectionView =
      contents->outlet<CollectionView>("additionalOptionsCollectionView");
  additionalOptionsCollectionViewFlowLayout =
      contents->outlet<platform::ui::CollectionViewFlowLayout>(
          "additionalOptionsCollectionViewFlowLayout");
  fbLikeUsLabel = contents->outlet<platform::ui::Label>("fbLikeUsLabel");
  fbLikeContainerView = contents->outlet<View>("fbLikeContainerView");
  fbLikeControlContainerView = contents->outlet<View>("fbLikeControlContainerView");
  dashedSeparatorView = contents->outlet<VXDashedLine>("dashedSeparatorView");
  separatorHairlineViews.clear();
  for (int i = 1; i <= 9; ++i)
    separatorHairlineViews.push_back(
        contents->outlet<VXHairlineView>("separatorHairlineView" + std::to_string(i)));
  using platform::ui::LayoutConstraint;
  imageWidthConstraint = contents->outlet<LayoutConstraint>("imageWidthConstraint");
  userMessageLeadingConstraint = contents->outlet<LayoutConstraint>("userMessageLeadingConstraint");
  serverMessageLabelHeightConstraint =
      contents->outlet<LayoutConstraint>("serverMessageLabelHeightConstraint");
  userMessageTextViewHeightConstraint =
      contents->outlet<LayoutConstraint>("userMessageTextViewHeightConstraint");
  additionalCollectionViewHeightConstraint =
      contents->outlet<LayoutConstraint>("additionalCollectionViewHeightConstraint");
  tableViewHeightConstraint = contents->outlet<LayoutConstraint>("tableViewHeightConstraint");
  mainInputViewHeightConstraint =
      contents->outlet<LayoutConstraint>("mainInputViewHeightConstraint");
  fbLikeContainerViewWidthConstraint =
      contents->outlet<LayoutConstraint>("fbLikeContainerViewWidthConstraint");
}

void VXShareViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Share"));
  VXRegisterShareCellNibs();
  if (auto feelings = additionalOptionsCollectionView.lock()) {
    feelings->registerClassForCellWithReuseIdentifier<VXExpandCollectionViewCell>(
        "VXExpandCollectionViewCell");
    feelings->registerNibForCellWithReuseIdentifier(VXFeelingCollectionViewCell::kNibName,
                                                    "VXFeelingCollectionViewCell");
  }
  if (auto table = socialMediaTableView.lock())
    table->registerNibForCellReuseIdentifier(VXSocialMediaTableViewCell::kNibName,
                                             VXSocialMediaTableViewCell::kReuseIdentifier);
  if (auto strip = socialMediaExternalCollectionView.lock())
    strip->registerNibForCellWithReuseIdentifier(VXSocialMediaExternalCollectionViewCell::kNibName,
                                                 "VXSocialMediaExternalCollectionViewCell");
  setupCollectionView();
  socialMediaOptionsCount_ = 2;
  if (auto table = socialMediaTableView.lock()) {
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(strong()));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(strong()));
  }
  requestTwitterUsername();
  requestFacebookUsername();
  setupSharePermissions();
  setupUI();
  styleUI();
  setupRulez();
  if (auto feelings = additionalOptionsCollectionView.lock())
    feelings->reloadData();
  if (auto strip = socialMediaExternalCollectionView.lock())
    strip->reloadData();
  updateSharingPermissions();
  registerNotifications();
}

void VXShareViewController::setupCollectionView() {
  auto feelings = additionalOptionsCollectionView.lock();
  auto strip = socialMediaExternalCollectionView.lock();
  if (!feelings || !strip)
    return;
  feelings->setTag(kFeelingRowTag);
  strip->setTag(kExternalStripTag);
  visualOptionViewIsVisible_ = false;
  feelings->setDataSource(
      std::static_pointer_cast<platform::ui::CollectionViewDataSource>(strong()));
  feelings->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(
      std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(strong())));
  feelings->setScrollEnabled(true);
  feelings->setUserInteractionEnabled(true);
  feelings->setContentInset({0, 0, 0, 0});
  strip->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(strong()));
  strip->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(
      std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(strong())));
  feelingImages_.clear();
  for (const auto& entry : kFeelings) {
    const std::string name = "ic_feeling_" + std::to_string(entry.value);
    VXExpandCollectionViewCell::ImagePair pair;
    for (const std::string& n : {name, name + "_multi"}) {
      auto image = platform::graphics::Image::imageNamed(n);
      pair.push_back(image ? resizedImageWithSize(*image, Size{35, 35}) : nullptr);
    }
    feelingImages_.push_back(pair);
  }
  auto controller = shareController();
  const auto feeling = controller ? controller->shareParameter()->feeling : 0;
  collectionViewCells_ = {FeelingItem{true, {}},
                          FeelingItem{false, feelingNameForIndex(feeling).value_or("")}};
}

void VXShareViewController::setupSharePermissions() {
  auto controller = shareController();
  if (!controller)
    return;
  // The picture cannot be changed here, whatever the content allows.
  if (auto button = imageButton.lock())
    button->setEnabled(false);
  if (!controller->userMessageVisible()) {
    vxSetConstant(userMessageTextViewHeightConstraint, 0);
    if (auto dashed = dashedSeparatorView.lock())
      dashed->setAlpha(0);
    view()->layoutIfNeeded();
  }
  if (auto field = userMessageTextView.lock())
    field->setEditable(controller->userMessageEditable());
  if (auto label = serverMessageLabel.lock())
    label->setHidden(!controller->predefinedTextVisible());
  if (auto feelings = additionalOptionsCollectionView.lock())
    feelings->setHidden(!controller->feelingVisible());
}

void VXShareViewController::setupUI() {
  setupFBLikeControl();
  if (auto table = socialMediaTableView.lock()) {
    table->setRowHeight(kRowHeight);
    table->setTableFooterView(std::make_shared<View>(Rect(0, 0, 0, 0)));
  }
  std::weak_ptr<VXShareViewController> weak = strong();
  shareButtonItem_ = std::make_shared<platform::ui::BarButtonItem>(
      vxsLocalized("Share"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->share();
      });
  navigationItem()->setRightBarButtonItem(shareButtonItem_);
  navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      vxsLocalized("Close"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->cancelShareView();
      }));
  auto controller = shareController();
  if (!controller)
    return;
  if (auto picture = imageView.lock()) {
    auto placeholder = controller->placeholderImage();
    if (placeholder)
      picture->setImage(placeholder);
    else if (auto s = shareSheet())
      picture->setImage(
          imageNamed("ic_camera", s->colorGrey().value_or(platform::graphics::Color::grayColor())));
  }
  if (auto predefined = controller->predefinedUserMessage()) {
    if (auto field = userMessageTextView.lock()) {
      field->setText(*predefined);
      controller->shareParameter()->userMessage = *predefined;
      textViewDidChange(*field);
    }
  }
  controller->shareParameter()->feeling = controller->selectedFeeling();
  if (!externalChannels_.empty()) {
    externalCellWidth_ = platform::ui::Screen::mainScreen().bounds().width() /
                         static_cast<double>(externalChannels_.size());
    currentExternalShareIndex_ = -1;
    isSharingToExternalChannel_ = false;
  } else {
    if (auto strip = socialMediaExternalCollectionView.lock())
      strip->setHidden(true);
    for (size_t i : {5u, 6u})
      if (auto line = separatorHairlineViews[i].lock())
        line->setHidden(true);
  }
}

void VXShareViewController::styleUI() {
  auto s = shareSheet();
  if (!s)
    return;
  const auto fallback = platform::graphics::Color::blackColor();
  view()->setOpaque(true);
  view()->setBackgroundColor(s->bgColorMain());
  for (auto v : {mainInputView.lock(),
                 std::static_pointer_cast<View>(additionalOptionsCollectionView.lock()),
                 std::static_pointer_cast<View>(socialMediaExternalCollectionView.lock())})
    if (v) {
      v->setOpaque(true);
      v->setBackgroundColor(s->cardBgColor());
    }
  const auto separator = s->tableCellSeparatorColor();
  if (auto table = socialMediaTableView.lock()) {
    table->setSeparatorColor(separator.value_or(fallback));
    table->setBackgroundColor(s->cardBgColor());
  }
  if (auto dashed = dashedSeparatorView.lock()) {
    dashed->setLineColor(separator);
    dashed->setDashPattern({2, 3});
  }
  for (size_t i = 0; i < 7 && i < separatorHairlineViews.size(); ++i)
    if (auto line = separatorHairlineViews[i].lock())
      line->setBackgroundColor(separator);
  if (auto indicator = loadIndicator.lock()) {
    indicator->setColor(s->tintColor());
    indicator->startAnimating();
  }
  if (auto nav = navigationController()) {
    auto bar = nav->navigationBar();
    bar->setTranslucent(false);
    bar->setBarTintColor(s->tintColor());
    bar->setTintColor(s->fontColorWhite());
    if (auto font = s->navBarFont()) {
      platform::graphics::TextAttributes title;
      title.font = font->font();
      title.foregroundColor = s->fontColorWhite();
      bar->setTitleTextAttributes(title);
    }
  }
  auto controller = shareController();
  auto field = userMessageTextView.lock();
  const auto body = s->fontBodyText();
  if (field && controller) {
    if (auto placeholder = controller->placeholderUserMessage()) {
      field->setPlaceholderText(*placeholder, s->fontColorGrey(),
                                body ? std::optional(body->font()) : std::nullopt);
      if (auto pencil = platform::graphics::Image::imageNamed("ic_pencil"))
        field->setPlaceholderImage(*pencil, s->colorGrey().value_or(fallback), Size{15, 15});
      field->setPaddingBetweenPlaceholderImageAndText(4);
    }
    std::weak_ptr<platform::ui::TextViewDelegate> me =
        std::static_pointer_cast<platform::ui::TextViewDelegate>(strong());
    field->setDelegate(me);
    field->setScrollEnabled(false);
    if (body)
      field->setFont(body->font());
    field->setBackgroundColor(platform::graphics::Color::clearColor());
    if (controller->predefinedUserMessage() && body)
      field->setTextColor(body->fontColor());
  }
  if (auto label = serverMessageLabel.lock())
    setStyleSheetFont(*label, body);
}

void VXShareViewController::setupFBLikeControl() {
  auto handler = VXShareHandler::sharedInstance();
  if (!handler || !handler->isFBLikeControlEnabled())
    return;
  auto s = shareSheet();
  if (auto label = fbLikeUsLabel.lock()) {
    label->setText(vxsLocalized("Like Kestravon on Facebook"));
    if (s)
      setStyleSheetFont(*label, s->fontH2());
  }
  // The kit's plain like button, liking the maker's page.
  fbLikeControl_ = std::make_shared<platform::ui::Button>(Rect(0, 0, 72, 28));
  fbLikeControl_->setTitle(std::string("Like"), platform::ui::kControlStateNormal);
  fbLikeControl_->setTitleColor(platform::graphics::Color::whiteColor(),
                                platform::ui::kControlStateNormal);
  fbLikeControl_->setBackgroundColor(platform::graphics::Color::fromRgbHex(0x4267B2));
  fbLikeControl_->layer()->setCornerRadius(3);
  std::weak_ptr<VXShareViewController> weak = strong();
  fbLikeControl_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->fbLikeControlTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  if (auto slot = fbLikeControlContainerView.lock())
    slot->addSubview(fbLikeControl_);
  vxSetConstant(fbLikeContainerViewWidthConstraint, fbLikeControl_->frame().width());
  if (auto container = fbLikeContainerView.lock()) {
    if (s)
      container->setBackgroundColor(s->cardBgColor());
    container->setHidden(false);
  }
  for (size_t i : {7u, 8u})
    if (auto line = separatorHairlineViews[i].lock()) {
      if (s)
        line->setBackgroundColor(s->tableCellSeparatorColor());
      line->setHidden(false);
    }
}

void VXShareViewController::fbLikeControlTapped() {
  if (auto handler = VXShareHandler::sharedInstance())
    handler->sendFbLikeControlDelegate();
}

void VXShareViewController::registerNotifications() {
  std::weak_ptr<VXShareViewController> weak = strong();
  foregroundObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->applicationWillEnterForeground();
      });
}

// --- Connect hint ------------------------------------------------------------------------

void VXShareViewController::setupRulez() {
  std::weak_ptr<VXShareViewController> weak = strong();
  auto rule = VXHitRule::hitRuleWithName(
      kConnectHintRuleName,
      "Shows the user how to connect to a social media channel if he see's this screen the first "
      "time.",
      VXRuleEngine::eventIdentifierForScreen(kAppearanceEvent), 2,
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto self = weak.lock();
        auto controller = self ? self->shareController() : nullptr;
        auto settings = VXSettings::settings();
        return controller && !settings->get(settings::facebookReadPermissionGranted) &&
               !settings->get(settings::twitterPermissionGranted) &&
               controller->onboardingBubbleAllowed();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showConnectHintBubble();
      });
  VXRuleEngine::defaultEngine()->addRule(rule);
}

void VXShareViewController::showConnectHintBubble() {
  auto table = socialMediaTableView.lock();
  auto row = table ? std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
                         table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)))
                   : nullptr;
  if (!row || !view()->window())
    return;
  const Rect rect =
      row->connectButton->superview()->convertRectToView(row->connectButton->frame(), nullptr);
  connectHintBubble_ = VXHintBubble::initWithRectInWindow(
      rect, vxsLocalized("Share your success"),
      vxsLocalized("Show friends what you've accomplished, boost motivation & gain support!"), true,
      false);
  connectHintBubble_->showHintBubble();
}

void VXShareViewController::hideConnectHint() {
  if (connectHintBubble_)
    connectHintBubble_->hideHintBubble();
}

// --- Server text and picture -------------------------------------------------------------

void VXShareViewController::shareControllerFetchedPredefinedText(
    const std::optional<std::string>& text) {
  if (!isViewLoaded())
    loadViewIfNeeded();
  if (auto indicator = loadIndicator.lock()) {
    indicator->stopAnimating();
    indicator->setHidden(true);
  }
  auto handler = VXShareHandler::sharedInstance();
  auto d = handler ? handler->delegate() : nullptr;
  const bool loggedIn = d && d->isCurrentUserLoggedIn();
  const std::string firstName = d ? d->firstNameForCurrentUser() : std::string();
  auto controller = shareController();
  const std::string shown = shownServerText(text.value_or(""), loggedIn, firstName,
                                            controller && controller->generalShareMessagePrefix());
  auto label = serverMessageLabel.lock();
  if (!label)
    return;
  label->setText(shown);
  if (auto s = shareSheet())
    if (auto grey = s->fontColorGreyDark())
      label->setTextColor(*grey);
  platform::graphics::TextAttributes attributes;
  attributes.font = label->font();
  const double width = label->bounds().width();
  const double height =
      std::ceil(platform::graphics::boundingRectWithSize(
                    shown, Size{width, 1e9},
                    platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes)
                    .height());
  const double difference = height - constantOf(serverMessageLabelHeightConstraint);
  vxSetConstant(mainInputViewHeightConstraint,
                constantOf(mainInputViewHeightConstraint) + difference);
  vxSetConstant(serverMessageLabelHeightConstraint, height);
  std::weak_ptr<VXShareViewController> weak = strong();
  View::animateWithDuration(0.3, [weak, difference] {
    auto self = weak.lock();
    if (!self)
      return;
    if (self->connectHintBubble_) {
      auto centre = self->connectHintBubble_->center();
      centre.y += difference;
      self->connectHintBubble_->setCenter(centre);
    }
    self->view()->layoutIfNeeded();
    self->updateSharingPermissions();
  });
  layoutTextViewIfNeeded();
}

void VXShareViewController::shareControllerFetchedPlaceholderImage(
    const VXShareParameter::Image& image) {
  if (auto picture = imageView.lock())
    picture->setImage(image);
}

// --- Message field -----------------------------------------------------------------------

bool VXShareViewController::textViewShouldBeginEditing(platform::ui::TextView&) {
  hideConnectHint();
  return true;
}

void VXShareViewController::textViewDidBeginEditing(platform::ui::TextView&) {
  std::weak_ptr<VXShareViewController> weak = strong();
  platform::RunLoop::main().postAfter(0.01, [weak] {
    if (auto self = weak.lock())
      self->moveCursorToEnd();
  });
}

void VXShareViewController::moveCursorToEnd() {
  if (auto field = userMessageTextView.lock())
    field->setSelectedRange({field->text().size(), 0});
}

bool VXShareViewController::textViewShouldChangeTextInRange(platform::ui::TextView& field,
                                                            platform::ui::TextRange,
                                                            const std::string& text) {
  if (text == "\n") {
    field.resignFirstResponder();
    return false;
  }
  return true;
}

void VXShareViewController::textViewDidChange(platform::ui::TextView& field) {
  if (auto controller = shareController())
    controller->shareParameter()->userMessage = field.text();
  layoutTextViewIfNeeded();
}

void VXShareViewController::layoutTextViewIfNeeded() {
  auto field = userMessageTextView.lock();
  auto controller = shareController();
  if (!field || (controller && !controller->userMessageVisible()))
    return;
  const double height = std::ceil(field->sizeThatFits(Size{field->bounds().width(), 1e9}).height);
  if (height == constantOf(userMessageTextViewHeightConstraint))
    return;
  vxSetConstant(userMessageTextViewHeightConstraint, height);
  std::weak_ptr<VXShareViewController> weak = strong();
  View::animateWithDuration(0.3, [weak] {
    if (auto self = weak.lock())
      self->view()->layoutIfNeeded();
  });
}

// --- Share and Close ---------------------------------------------------------------------

void VXShareViewController::share() {
  auto controller = shareController();
  if (auto handler = VXShareHandler::sharedInstance(); handler && controller)
    handler->sendSharingNotificationWithShareController(*controller, false);
  if (auto d = delegate())
    d->shareViewControllerWantsToDismiss(*this);
  hideConnectHint();
  if (auto field = userMessageTextView.lock())
    field->resignFirstResponder();
}

void VXShareViewController::cancelShareView() {
  auto controller = shareController();
  if (auto handler = VXShareHandler::sharedInstance(); handler && controller)
    handler->sendSharingNotificationWithShareController(*controller, true);
  if (auto d = delegate())
    d->shareViewControllerWantsToCancel(*this);
  hideConnectHint();
  if (auto field = userMessageTextView.lock())
    field->resignFirstResponder();
}

// --- Lifecycle ---------------------------------------------------------------------------

void VXShareViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  VXRuleEngine::defaultEngine()->reportScreen(kAppearanceEvent);
}

void VXShareViewController::viewWillDisappear(bool animated) {
  VXViewController::viewWillDisappear(animated);
  hideConnectHint();
  endExternalShare();
  // The row comes back to life on every way out of a collapse.
  if (animationsSwitchedOff_) {
    animationsSwitchedOff_ = false;
    View::setAnimationsEnabled(true);
  }
}

void VXShareViewController::viewDidDisappear(bool animated) {
  VXViewController::viewDidDisappear(animated);
  hideConnectHint();
}

void VXShareViewController::applicationWillEnterForeground() {
  if (!isViewLoaded())
    return;
  std::weak_ptr<VXShareViewController> weak = strong();
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      self->endExternalShare();
  });
}

void VXShareViewController::endExternalShare() {
  if (!isSharingToExternalChannel_)
    return;
  currentExternalShareIndex_ = -1;
  isSharingToExternalChannel_ = false;
  if (auto strip = socialMediaExternalCollectionView.lock())
    strip->reloadData();
  auto label = serverMessageLabel.lock();
  if (label && label->text().empty())
    if (auto handler = VXShareHandler::sharedInstance())
      handler->fetchPredefinedText();
}

// --- Collections -------------------------------------------------------------------------

int VXShareViewController::collectionViewNumberOfItemsInSection(CollectionView& view, int) {
  if (view.tag() == kFeelingRowTag)
    return static_cast<int>(collectionViewCells_.size());
  if (view.tag() == kExternalStripTag)
    return static_cast<int>(externalChannels_.size());
  return 0;
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXShareViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                            const IndexPath& path) {
  auto s = shareSheet();
  auto controller = shareController();
  const auto feeling = controller ? controller->shareParameter()->feeling : 0;
  if (view.tag() == kFeelingRowTag) {
    const size_t item = static_cast<size_t>(path.item());
    if (item < collectionViewCells_.size() && collectionViewCells_[item].images) {
      auto cell = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
          view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXExpandCollectionViewCell",
                                                                  path));
      if (!cell)
        return nullptr;
      cell->setDelegate(std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(strong()));
      cell->setSeperatorColor(std::nullopt);
      cell->setImages(feelingImages_, indexForFeeling(feeling));
      return cell;
    }
    auto cell = std::dynamic_pointer_cast<VXFeelingCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXFeelingCollectionViewCell",
                                                                path));
    if (!cell)
      return nullptr;
    cell->titleLabel->setTextAlignment(platform::graphics::TextAlignment::Left);
    cell->titleLabel->setText(vxsLocalized("Feeling"));
    cell->valueLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
    cell->valueLabel->setText(item < collectionViewCells_.size() ? collectionViewCells_[item].name
                                                                 : std::string());
    if (s) {
      setStyleSheetFont(*cell->titleLabel, s->fontH2());
      setStyleSheetFont(*cell->valueLabel, s->fontH2());
      if (auto grey = s->fontColorGrey())
        cell->valueLabel->setTextColor(*grey);
    }
    cell->contentView()->setFrame(cell->bounds());
    return cell;
  }
  if (view.tag() == kExternalStripTag) {
    auto cell = std::dynamic_pointer_cast<VXSocialMediaExternalCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            "VXSocialMediaExternalCollectionViewCell", path));
    if (!cell)
      return nullptr;
    const size_t item = static_cast<size_t>(path.item());
    if (item < externalChannels_.size()) {
      cell->setIconImage(externalChannels_[item]->icon());
      // The cell shows only the channel's picture.
      cell->setAccessibilityLabel(externalChannels_[item]->title());
    }
    cell->setLoadingIndicatorVisible(isSharingToExternalChannel_ &&
                                     currentExternalShareIndex_ == path.item());
    cell->contentView()->setFrame(Rect(0, 0, externalCellWidth_, cell->bounds().height()));
    return cell;
  }
  return nullptr;
}

std::optional<Size> VXShareViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  if (view.tag() == kFeelingRowTag) {
    const double width = view.bounds().width();
    if (visualOptionViewIsVisible_)
      return Size{width, kFeelingRowHeight};
    return path.item() == 0 ? Size{kFeelingOptionWidth, kFeelingRowHeight}
                            : Size{std::max(0.0, width - kFeelingOptionWidth), kFeelingRowHeight};
  }
  if (view.tag() == kExternalStripTag)
    return Size{externalCellWidth_, view.frame().height()};
  return Size{0, 0};
}

void VXShareViewController::collectionViewDidSelectItemAtIndexPath(CollectionView& view,
                                                                   const IndexPath& path) {
  if (view.tag() == kFeelingRowTag) {
    if (!visualOptionViewIsVisible_)
      expandFeelingRow();
    return;
  }
  if (view.tag() != kExternalStripTag)
    return;
  const size_t item = static_cast<size_t>(path.item());
  if (item >= externalChannels_.size())
    return;
  currentExternalShareIndex_ = path.item();
  isSharingToExternalChannel_ = true;
  view.reloadData();
  auto controller = shareController();
  if (auto handler = VXShareHandler::sharedInstance())
    handler->shareToExternalChannel(
        externalChannels_[item],
        controller ? controller->shareParameter()->userMessage.value_or("") : std::string());
}

void VXShareViewController::expandFeelingRow() {
  auto feelings = additionalOptionsCollectionView.lock();
  if (!feelings || collectionViewCells_.size() < 2)
    return;
  visualOptionViewIsVisible_ = true;
  (void)feelings->performBatchUpdates(
      [&] {
        hiddenCollectionViewCells_ = {{1, collectionViewCells_[1]}};
        collectionViewCells_.erase(collectionViewCells_.begin() + 1);
        (void)feelings->deleteItemsAtIndexPaths({IndexPath::forItem(1, 0)});
      },
      nullptr);
}

void VXShareViewController::collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell,
                                                                long position) {
  auto controller = shareController();
  auto feelings = additionalOptionsCollectionView.lock();
  if (!visualOptionViewIsVisible_) {
    // The collapsed option cell forwards a tap on its one picture: the row opens.
    expandFeelingRow();
    return;
  }
  (void)cell;
  if (!controller || !feelings)
    return;
  controller->shareParameter()->feeling = feelingForIndex(position);
  View::setAnimationsEnabled(false);
  animationsSwitchedOff_ = true;
  feelings->setUserInteractionEnabled(false);
  visualOptionViewIsVisible_ = false;
  std::weak_ptr<VXShareViewController> weak = strong();
  const auto name = feelingNameForIndex(controller->shareParameter()->feeling).value_or("");
  (void)feelings->performBatchUpdates(
      [&] {
        std::vector<IndexPath> inserted;
        for (const auto& [index, item] : hiddenCollectionViewCells_) {
          const auto at = std::min<size_t>(static_cast<size_t>(index), collectionViewCells_.size());
          collectionViewCells_.insert(collectionViewCells_.begin() + static_cast<long>(at), item);
          inserted.push_back(IndexPath::forItem(static_cast<int>(at), 0));
        }
        if (collectionViewCells_.size() > 1)
          collectionViewCells_[1].name = name;
        (void)feelings->insertItemsAtIndexPaths(inserted);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        self->hiddenCollectionViewCells_.clear();
        if (self->animationsSwitchedOff_) {
          self->animationsSwitchedOff_ = false;
          View::setAnimationsEnabled(true);
        }
        if (auto row = self->additionalOptionsCollectionView.lock()) {
          row->setUserInteractionEnabled(true);
          // The name item shows the new feeling.
          row->reloadData();
        }
      });
}

// --- Table -------------------------------------------------------------------------------

int VXShareViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return socialMediaOptionsCount_;
}

std::shared_ptr<platform::ui::TableViewCell> VXShareViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXSocialMediaTableViewCell::kReuseIdentifier, path));
  if (!cell)
    return nullptr;
  const bool facebook = path.row == 0;
  cell->setTag(path.row);
  auto s = shareSheet();
  cell->socialMediaTitleLabel->setText(facebook ? "Facebook" : "Twitter");
  if (s)
    cell->setSocialMediaImageBackgroundColor(facebook ? s->socialNetworkFacebookColor()
                                                      : s->socialNetworkTwitterColor());
  cell->setSocialMediaImage(
      imageNamed(facebook ? "ic_facebook" : "ic_twitter",
                 s ? s->colorWhite().value_or(platform::graphics::Color::whiteColor())
                   : platform::graphics::Color::whiteColor()));
  cell->setSocialMediaUsername(facebook ? facebookUsername_ : twitterUsername_);
  cell->setDelegate(std::static_pointer_cast<VXSocialMediaTableViewCellDelegate>(strong()));
  return cell;
}

void VXShareViewController::tableViewCellRequestConnect(VXSocialMediaTableViewCell& cell, bool) {
  requestingCell_ = cell.sharedAs<VXSocialMediaTableViewCell>();
  if (cell.tag() == 0)
    connectToFacebook();
  else if (cell.tag() == 1)
    connectToTwitter();
}

void VXShareViewController::tableViewCellChangedSharePermission(VXSocialMediaTableViewCell& cell,
                                                                bool enabled) {
  updateSharingPermissions();
  auto settings = VXSettings::settings();
  if (cell.tag() == 1)
    settings->set(settings::twitterShareEnabled, enabled);
  else if (cell.tag() == 0)
    settings->set(settings::facebookShareEnabled, enabled);
}

void VXShareViewController::requestTwitterUsername() {
  if (VXSettings::settings()->get(settings::twitterPermissionGranted))
    connectToTwitter();
  else
    updateSharingPermissions();
}

void VXShareViewController::requestFacebookUsername() {
  if (VXSettings::settings()->get(settings::facebookReadPermissionGranted))
    connectToFacebook();
  else
    updateSharingPermissions();
}

std::shared_ptr<VXSocialLogin> VXShareViewController::makeLogin(int type) const {
  if (auto provider = VXSocialLoginProvider::sharedProvider())
    return provider->loginToSocialCommunityWithType(type);
  return VXSLogin::loginToSocialCommunityWithType(type);
}

void VXShareViewController::connectToFacebook() {
  hideConnectHint();
  auto login = makeLogin(VXSSocialCommunityTypeFacebook);
  if (!login)
    return;
  logins_.push_back(login);
  std::weak_ptr<VXShareViewController> weak = strong();
  std::weak_ptr<VXSocialLogin> weakLogin = login;
  login->loginWithCompletionHandler([weak, weakLogin](int status, const std::optional<VXSAccount>&,
                                                      const std::optional<platform::Error>&) {
    platform::RunLoop::main().post([weak, weakLogin, status] {
      auto self = weak.lock();
      if (!self)
        return;
      std::erase_if(self->logins_, [&](const auto& l) { return l == weakLogin.lock(); });
      if (status == VXSLoginStatusSucceeded) {
        auto kit = VXSFacebookKit::shared();
        if (!kit)
          return;
        kit->startGraphRequest(
            "me", platform::Value::dictionary({}), "GET",
            [weak](const platform::Value& result, const std::optional<platform::Error>& error) {
              auto screen = weak.lock();
              if (!screen)
                return;
              const auto& name = result["name"];
              screen->facebookUsername_ =
                  !error && name.isString() ? std::optional(name.asString()) : std::nullopt;
              platform::RunLoop::main().post([weak] {
                auto again = weak.lock();
                if (!again)
                  return;
                if (auto table = again->socialMediaTableView.lock())
                  table->reloadData();
                again->updateSharingPermissions();
              });
            });
      } else if (status >= 1 && status <= 3) {
        self->facebookUsername_.reset();
      }
    });
  });
}

void VXShareViewController::connectToTwitter() {
  auto login = makeLogin(VXSSocialCommunityTypeTwitter);
  if (!login)
    return;
  logins_.push_back(login);
  std::weak_ptr<VXShareViewController> weak = strong();
  std::weak_ptr<VXSocialLogin> weakLogin = login;
  login->loginWithCompletionHandler([weak, weakLogin](int status,
                                                      const std::optional<VXSAccount>& account,
                                                      const std::optional<platform::Error>&) {
    // The account store answers on its own queue: the interface waits for the main one.
    std::optional<std::string> username;
    if (account)
      username = "@" + account->username;
    platform::RunLoop::main().post([weak, weakLogin, status, username] {
      auto self = weak.lock();
      if (!self)
        return;
      std::erase_if(self->logins_, [&](const auto& l) { return l == weakLogin.lock(); });
      if (status == VXSLoginStatusSucceeded) {
        self->twitterUsername_ = username;
        if (auto table = self->socialMediaTableView.lock())
          table->reloadData();
        self->updateSharingPermissions();
      } else if (status >= 1 && status <= 3) {
        self->twitterUsername_.reset();
      }
    });
  });
}

void VXShareViewController::updateSharingPermissions() {
  auto controller = shareController();
  if (!controller)
    return;
  auto table = socialMediaTableView.lock();
  auto rowOf = [&](int row) -> std::shared_ptr<VXSocialMediaTableViewCell> {
    if (!table)
      return nullptr;
    // Only rows the table has made and shows count; nothing is made here.
    for (const auto& cell : table->visibleCells())
      if (auto social = std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(cell))
        if (auto path = table->indexPathForCell(social.get()); path && path->row == row)
          return social;
    return nullptr;
  };
  auto facebookRow = rowOf(0);
  auto twitterRow = rowOf(1);
  auto settings = VXSettings::settings();
  auto& parameter = *controller->shareParameter();
  // A network gets the post only while its row shows it connected with the switch on: a
  // hidden switch (the account name could not be learnt) must not post.
  parameter.twitterSharingEnabled = twitterRow && twitterRow->connected() &&
                                    twitterRow->shareEnabled() &&
                                    settings->get(settings::twitterPermissionGranted);
  parameter.facebookSharingEnabled = facebookRow && facebookRow->connected() &&
                                     facebookRow->shareEnabled() &&
                                     settings->get(settings::facebookReadPermissionGranted);
  const bool wasEnabled = shareButtonItem_ && shareButtonItem_->enabled;
  if (parameter.facebookSharingEnabled) {
    if (shareButtonItem_)
      shareButtonItem_->enabled = true;
    vxSetConstant(additionalCollectionViewHeightConstraint,
                  controller->feelingVisible() ? kFeelingRowHeight : 0);
  } else {
    if (shareButtonItem_)
      shareButtonItem_->enabled = parameter.twitterSharingEnabled;
    vxSetConstant(additionalCollectionViewHeightConstraint, 0);
  }
  // The bar draws its items' state: a Share that turned on or off must be drawn again.
  if (auto nav = navigationController();
      nav && shareButtonItem_ && shareButtonItem_->enabled != wasEnabled)
    nav->navigationBar()->setNeedsDisplay();
  std::weak_ptr<VXShareViewController> weak = strong();
  View::animateWithDuration(0.35, [weak] {
    if (auto self = weak.lock())
      if (self->isViewLoaded())
        self->view()->layoutIfNeeded();
  });
}

// --- Registration ------------------------------------------------------------------------

void VXRegisterShareScreen() {
  VXRegisterShareCellNibs();
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXShareViewController::kNibName))
    registry.registerNib(VXShareViewController::kNibName, shareScreenNib);
  VXShareHandler::setShareScreenFactory(
      [](const std::shared_ptr<VXShareControllerBase>& controller,
         const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& channels)
          -> std::shared_ptr<VXShareScreen> {
        return VXShareViewController::initWithShareController(controller, channels);
      });
}
