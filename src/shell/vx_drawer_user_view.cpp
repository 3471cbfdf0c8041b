/*
 * Builds and fills the drawer's header, which shows the current user's name, picture and activity
 * totals, or an invitation to log in. Creation loads the view tree from a nib built in code and
 * then styles it, in that order, because styling works on the outlets the nib sets. Name and
 * picture are refreshed by one call and the totals by another. The totals are computed on a worker
 * queue and applied on the main queue, where two flags keep it to one fetch at a time. Pictures
 * arrive asynchronously too, and the remembered address decides whether a late one is still
 * wanted.
 */
#include "src/shell/vx_drawer_user_view.h"

#include <optional>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/predicate.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/ui/nib_registry.h"
#include "src/database/core/vx_managed_object_context.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

constexpr double kHeaderAvatarSize = 56;
constexpr double kHeaderAvatarLeft = 16;
// Avatar left plus avatar size plus a gap of 12: 16 + 56 + 12 = 84. Change it together with those
// two, or the labels run into the picture.
constexpr double kHeaderTextLeft = 84;
constexpr double kHeaderTextRight = 12;

// The keys are the English texts themselves, so with no localization object the key can be shown
// as it is.
std::string headerLocalized(const char* key) {
  auto l10n = VXLocalization::sharedLocalization();
  return l10n ? l10n->localizedStringWithKey(key, key) : key;
}

// Fixes only the horizontal place; the caller must add a vertical constraint. In a content view
// 270 wide the label gets 270 - 84 - 12 = 174, and longer text shrinks to no less than 70 percent
// of its font size.
std::shared_ptr<platform::ui::Label> addHeaderLabel(View& content) {
  auto label = std::make_shared<platform::ui::Label>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.7);
  content.addSubview(label);
  LayoutConstraint::activateConstraints(
      {LayoutConstraint::constraintWithItem(label.get(), LayoutAttribute::Leading,
                                            LayoutRelation::Equal, &content,
                                            LayoutAttribute::Leading, 1, kHeaderTextLeft),
       LayoutConstraint::constraintWithItem(label.get(), LayoutAttribute::Trailing,
                                            LayoutRelation::Equal, &content,
                                            LayoutAttribute::Trailing, 1, -kHeaderTextRight)});
  return label;
}

// The labels form a chain through this: the bottom line hangs from the top line and that one from
// the name, so changing the name's top constraint moves all three.
platform::ui::LayoutConstraintPtr placeBelow(View& label, View& above, double gap) {
  auto c = LayoutConstraint::constraintWithItem(&label, LayoutAttribute::Top, LayoutRelation::Equal,
                                                &above, LayoutAttribute::Bottom, 1, gap);
  LayoutConstraint::activateConstraints({c});
  return c;
}

// The header's nib: the blur over the whole header, the avatar at the left with its loading
// indicator, the name and the two totals lines right of it.
platform::ui::NibContents buildDrawerUserViewNib(const std::shared_ptr<platform::Object>& owner) {
  platform::ui::NibContents nib;
  auto header = std::dynamic_pointer_cast<VXDrawerUserView>(owner);
  // The fallback size serves an owner that is not this header. At a height of 118 the avatar
  // starts at (118 - 56) / 2 = 31.
  const Rect bounds = header ? header->bounds() : Rect(0, 0, 270, 118);
  auto content = std::make_shared<View>(bounds);
  content->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  content->setBackgroundColor(Color::clearColor());
  nib.view = content;

  // The order of adding is the stacking order: blur, shade, then avatar and labels, so the shade
  // darkens the picture behind but not the avatar. The background picture goes in later at index
  // 0, under them all.
  auto blur = std::make_shared<VXDynamicBlurView>(content->bounds());
  blur->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  content->addSubview(blur);
  // A shade over the blurred picture: the white name and totals stay readable over a light one.
  auto shade = std::make_shared<View>(content->bounds());
  shade->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  shade->setBackgroundColor(Color::white(0, 0.4));
  shade->setUserInteractionEnabled(false);
  content->addSubview(shade);

  auto avatar = std::make_shared<platform::ui::ImageView>(
      Rect(kHeaderAvatarLeft, (bounds.height() - kHeaderAvatarSize) / 2, kHeaderAvatarSize,
           kHeaderAvatarSize));
  avatar->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  content->addSubview(avatar);

  auto indicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::White);
  indicator->setCenter(avatar->center());
  content->addSubview(indicator);

  auto name = addHeaderLabel(*content);
  auto top = LayoutConstraint::constraintWithItem(
      name.get(), LayoutAttribute::Top, LayoutRelation::Equal, content.get(), LayoutAttribute::Top,
      1, VXDrawerUserView::kLoggedInNameTop);
  LayoutConstraint::activateConstraints({top});
  auto topStats = addHeaderLabel(*content);
  placeBelow(*topStats, *name, 2);
  auto bottomStats = addHeaderLabel(*content);
  placeBelow(*bottomStats, *topStats, 1);

  nib.outlets = {{"blurView", blur},
                 {"avatarImageView", avatar},
                 {"usernameLabel", name},
                 {"topUserStatsLabel", topStats},
                 {"bottomUserStatsLabel", bottomStats},
                 {"usernameTopConstraint", top},
                 {"avatarImageLoadingIndicator", indicator}};
  // The header's outlets are weak, so it is the view tree under content that keeps these views
  // alive, not the header's fields.
  if (header) {
    header->blurView = blur;
    header->avatarImageView = avatar;
    header->usernameLabel = name;
    header->topUserStatsLabel = topStats;
    header->bottomUserStatsLabel = bottomStats;
    header->usernameTopConstraint = top;
    header->avatarImageLoadingIndicator = indicator;
  }
  return nib;
}

}  // namespace

VXDrawerUserView::VXDrawerUserView(const Rect& frame) : View(frame) {}

// Create headers here rather than through the constructor: both setup steps call sharedAs, which
// needs a shared pointer to own the object already, and that is not so while the constructor runs.
std::shared_ptr<VXDrawerUserView> VXDrawerUserView::create(const Rect& frame) {
  auto header = std::make_shared<VXDrawerUserView>(frame);
  header->initializeUI();
  header->styleUI();
  return header;
}

// Unregisters by raw pointer, since a shared pointer to the object can no longer be obtained
// during destruction.
VXDrawerUserView::~VXDrawerUserView() {
  if (auto settings = VXSettings::settings())
    settings->removeObserverWithTarget(this);
}

// Registers the builder the first time only, then passes this view as the owner so that the
// builder can set its outlets. If no nib view results, a plain view stands in and the outlets stay
// empty, which is why the other methods lock and test each one.
void VXDrawerUserView::initializeUI() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildDrawerUserViewNib);
  if (auto nib = registry.loadNib(kNibName, sharedAs<VXDrawerUserView>()))
    contentView = nib->view;
  if (!contentView)
    contentView = std::make_shared<View>(bounds());
  contentView->setFrame(bounds());
  addSubview(contentView);
}

void VXDrawerUserView::styleUI() {
  setBackgroundColor(Color::clearColor());
  setClipsToBounds(true);
  if (auto blur = blurView.lock()) {
    // With dynamic updates off, setBackgroundImage asks for a redraw itself after each change of
    // picture.
    blur->setDynamic(false);
    blur->setBlurRadius(70.0);
    blur->setBlurTintColor(Color::clearColor());
  }
  for (const auto& label : {topUserStatsLabel.lock(), bottomUserStatsLabel.lock()})
    if (label)
      label->setText("");
  auto settings = VXSettings::settings();
  // Must exist before any totals are applied, because applySessionStats uses the formatter without
  // testing it. It starts with the stored unit setting, and metricChanged keeps it current from
  // then on.
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(0, settings->get(settings::isMetric),
                                                             platform::Locale::current(), true);
  settings->addObserverForSetting(settings::isMetric, sharedAs<VXDrawerUserView>(),
                                  &VXDrawerUserView::metricChanged);
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  if (auto l = usernameLabel.lock())
    setStyleSheetFont(*l, sheet->fontWithSize(4, 2, white));
  for (const auto& label : {topUserStatsLabel.lock(), bottomUserStatsLabel.lock()})
    if (label)
      setStyleSheetFont(*label, sheet->fontWithSize(1, 0, white));
}

void VXDrawerUserView::updateSelectionLabel() {
  if (!selectionButton)
    return;
  // The whole header is one control that shows no title of its own: it is called by what it
  // does, the profile for a logged-in user, else the login its text offers.
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn() && users->currentUser();
  selectionButton->setAccessibilityLabel(
      headerLocalized(loggedIn ? "Profile" : "Tap to log in to Kestravon"));
}

// Sets the name, picture and layout, but for a logged-in user leaves the text of both totals lines
// to updateSessionStatsForCurrentUser. Being logged in takes both the module's flag and a user
// object; if either is lacking, the login texts appear.
void VXDrawerUserView::updateUserDataForCurrentUser() {
  updateSelectionLabel();
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  auto top = usernameTopConstraint.lock();
  if (users && users->isCurrentUserLoggedIn() && user) {
    if (top && top->constant() != kLoggedInNameTop)
      top->setConstant(kLoggedInNameTop);
    if (auto l = bottomUserStatsLabel.lock())
      l->setHidden(false);
    if (auto l = usernameLabel.lock())
      l->setText(user->firstName());
    const std::string url = user->imageURLString();
    if (!url.empty())
      loadAndSetUserImageWithURLString(url);
    else
      setDefaultImageForGenderIsMale(user->genderIsMale());
    return;
  }
  // The name gets its own top offset here because the bottom line is hidden and only two lines
  // remain.
  if (top && top->constant() != kLoggedOutNameTop)
    top->setConstant(kLoggedOutNameTop);
  if (auto l = bottomUserStatsLabel.lock())
    l->setHidden(true);
  setDefaultImageForGenderIsMale(true);
  if (auto l = usernameLabel.lock())
    l->setText(headerLocalized("Not logged in"));
  if (auto l = topUserStatsLabel.lock())
    l->setText(headerLocalized("Tap to log in to Kestravon"));
}

// Runs one fetch at a time and merges requests made meanwhile. If three calls come in a row, the
// first starts a fetch, the other two just set shouldUpdateAfter_, and applySessionStats then
// starts a single further one. Both flags are touched on the main thread only, so they need no
// lock.
void VXDrawerUserView::updateSessionStatsForCurrentUser() {
  auto users = VXUserModule::sharedModule();
  auto user = users && users->isCurrentUserLoggedIn() ? users->currentUser() : nullptr;
  if (!user || isUpdatingSessionStats_) {
    if (isUpdatingSessionStats_)
      shouldUpdateAfter_ = true;
    return;
  }
  isUpdatingSessionStats_ = true;
  shouldUpdateAfter_ = false;
  // Objects stay in the main thread's context: the worker gets the session list's ID and counts
  // and sums its sessions in the store, so the main thread reads nothing of them.
  std::optional<platform::coredata::ManagedObjectID> listID;
  if (auto info = user->sessionInfo(); info && info->coreDataObject())
    listID = info->coreDataObject()->objectID();
  // The id is copied as a string so that the result can be matched to its user later without the
  // worker touching the user object.
  const std::string userId = user->objectId();
  // Held weakly so that a running fetch does not keep the header alive; it is locked on the main
  // queue only.
  std::weak_ptr<VXDrawerUserView> weak = sharedAs<VXDrawerUserView>();
  platform::DispatchQueue::global()->async([weak, listID, userId] {
    const SessionTotals totals = listID ? sessionTotalsOfList(*listID) : SessionTotals{};
    platform::DispatchQueue::main()->async([weak, totals, userId] {
      if (auto self = weak.lock())
        self->applySessionStats(totals, userId);
    });
  });
}

// Blocks its caller until the store has answered, so it belongs on a worker queue. Whatever cannot
// be found or fetched leaves the matching total at its default.
VXDrawerUserView::SessionTotals VXDrawerUserView::sessionTotalsOfList(
    const platform::coredata::ManagedObjectID& listID) {
  SessionTotals totals;
  auto context = VXDatabaseSession::createNewContext();
  // A temporary ID belongs to an object not yet saved, which a separate context could not find in
  // the store.
  if (!context || listID.isTemporaryID())
    return totals;
  // On the context's own queue: the main context's saves are merged into it there.
  context->performBlockAndWait([&] {
    auto list = context->objectWithID(listID);
    if (!list)
      return;
    auto predicate =
        platform::coredata::Predicate::parse("sessionInfo == %@", {platform::Value(list)});
    if (!predicate)
      return;
    auto request = platform::coredata::FetchRequest::withEntityName("VXCoreDataSession");
    request.predicate = *predicate;
    if (auto count = context->countForFetchRequest(request))
      totals.count = *count;
    // The same request is reused, so the count has to come first, before the result type turns to
    // dictionaries. The sum then comes back as a single row: distances of 3.0 and 4.5 give one row
    // with 7.5 under "sumDistance", the name that the read below must match.
    request.resultType = platform::coredata::FetchResultType::Dictionary;
    request.expressionsToFetch = {
        {"sumDistance", "sum:", "distance", platform::coredata::AttributeType::Float}};
    if (auto rows = context->fetchDictionaries(request); rows && !rows->empty())
      totals.distance = (*rows)[0]["sumDistance"].floatValue();
  });
  return totals;
}

void VXDrawerUserView::applySessionStats(SessionTotals totals, const std::string& userId) {
  // Cleared before the possible rerun below; otherwise that call would find a fetch still marked
  // as running and only set shouldUpdateAfter_ again.
  isUpdatingSessionStats_ = false;
  // Counts every fetch that reports back, including those whose totals are then dropped.
  ++finishedUpdates_;
  // A fetch that ends after a logout or a change of user must not show the old user's totals.
  auto users = VXUserModule::sharedModule();
  auto user = users && users->isCurrentUserLoggedIn() ? users->currentUser() : nullptr;
  if (user && user->objectId() == userId) {
    if (auto l = topUserStatsLabel.lock())
      l->setText(std::to_string(totals.count) + " " +
                 headerLocalized(totals.count == 1 ? "Activity" : "Activities"));
    if (auto l = bottomUserStatsLabel.lock())
      l->setText(
          distanceFormatter_->stringForObjectValue(platform::Value(totals.distance)).value_or(""));
  }
  // Also covers a change of user during a fetch: the first user's totals fail the id check above,
  // and this rerun fetches those of the new one. With nobody logged in, the call returns at once.
  if (shouldUpdateAfter_)
    updateSessionStatsForCurrentUser();
}

// The unit goes into the formatter first, so even a fetch already under way is shown in the new
// unit, as its distance is formatted only when applied.
void VXDrawerUserView::metricChanged(bool metric) {
  if (distanceFormatter_)
    distanceFormatter_->setMetric(metric);
  updateSessionStatsForCurrentUser();
}

// The first call lays a clear button over the whole header, in front of the content, so that it
// gets the taps. Later calls keep the button and replace its action. An empty action leaves the
// button in place with nothing to run.
void VXDrawerUserView::setTargetForSelection(std::function<void()> action) {
  if (!selectionButton) {
    selectionButton = std::make_shared<platform::ui::Button>(bounds());
    selectionButton->setBackgroundColor(Color::clearColor());
    updateSelectionLabel();
    selectionButton->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                         platform::ui::kAutoresizingFlexibleHeight);
    addSubview(selectionButton);
    bringSubviewToFront(selectionButton.get());
  } else {
    selectionButton->removeAllTargets();
  }
  if (action)
    selectionToken_ = selectionButton->addTarget(
        [action = std::move(action)](platform::ui::Control&, const platform::ui::Event*) {
          action();
        },
        platform::ui::kControlEventTouchUpInside);
}

void VXDrawerUserView::startAvatarImageLoadingAnimation() {
  if (auto i = avatarImageLoadingIndicator.lock())
    i->startAnimating();
}

void VXDrawerUserView::stopAvatarImageLoadingAnimation() {
  if (auto i = avatarImageLoadingIndicator.lock())
    i->stopAnimating();
}

void VXDrawerUserView::loadAndSetUserImageWithURLString(const std::string& urlString) {
  // Set before the load starts, so the callback can compare against it however early it runs. If A
  // is requested and then B, the picture for A finds B here and is dropped.
  imageURLString_ = urlString;
  imageLoader_ = VXURLImageLoader::withRelativeCachePath("userImage");
  // The view owns the loader, so a strong capture in the callback could make the two keep each
  // other alive.
  std::weak_ptr<VXDrawerUserView> weak = sharedAs<VXDrawerUserView>();
  imageLoader_->loadImageWithURLString(
      urlString, [weak, urlString](std::shared_ptr<platform::graphics::Image> image) {
        auto self = weak.lock();
        if (!self || self->imageURLString_ != urlString)
          return;
        // A picture that does not load would leave avatar and background empty.
        if (!image) {
          auto users = VXUserModule::sharedModule();
          auto user = users ? users->currentUser() : nullptr;
          self->setDefaultImageForGenderIsMale(user ? user->genderIsMale() : true);
          return;
        }
        self->setUserImage(image);
      });
}

// Uses one picture twice: unrounded as the background behind the blur, and scaled to the avatar's
// size, then rounded, as the avatar. The blur is shown again because the default picture hides it.
void VXDrawerUserView::setUserImage(std::shared_ptr<const platform::graphics::Image> image) {
  setBackgroundImage(image);
  if (auto blur = blurView.lock())
    blur->setHidden(false);
  auto avatar = avatarImageView.lock();
  if (!avatar || !image)
    return;
  auto resized = resizedImageWithSize(*image, avatar->bounds().size);
  avatar->setImage(resized ? roundedImage(*resized) : nullptr);
}

void VXDrawerUserView::setBackgroundImage(std::shared_ptr<const platform::graphics::Image> image) {
  const Rect frame(0, 0, bounds().width(), bounds().height());
  if (!backgroundImageView) {
    backgroundImageView = std::make_shared<platform::ui::ImageView>(frame);
    backgroundImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    // Index 0 puts the picture beneath the blur and the shade. The blur is tied to the image view
    // rather than to one image, so this is done once and later calls only swap the image.
    contentView->insertSubviewAtIndex(backgroundImageView, 0);
    if (auto blur = blurView.lock())
      blur->setBlurredView(backgroundImageView);
  } else if (backgroundImageView->frame() != frame) {
    backgroundImageView->setFrame(frame);
  }
  backgroundImageView->setImage(std::move(image));
  const Point middle{bounds().width() / 2, bounds().height() / 2};
  if (backgroundImageView->center() != middle)
    backgroundImageView->setCenter(middle);
  if (auto blur = blurView.lock())
    blur->setNeedsDisplay();
}

void VXDrawerUserView::setDefaultImageForGenderIsMale(bool male) {
  // Forgetting the address makes a load still under way fail its comparison, so a former user's
  // picture cannot replace the default after a logout.
  imageURLString_.clear();
  if (auto avatar = avatarImageView.lock())
    avatar->setImage(platform::graphics::Image::imageNamed(male ? "img_default_user_male"
                                                                : "img_default_user_female"));
  setBackgroundImage(platform::graphics::Image::imageNamed("img_valley_blurred"));
  // The default background is shown directly, without the blur; setUserImage turns the blur on
  // again.
  if (auto blur = blurView.lock())
    blur->setHidden(true);
}
