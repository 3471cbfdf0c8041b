/*
 * Runs the screen where a past activity is entered by hand. create() makes a session in a child
 * context and wraps it in a form; the table shows the form's values. A picker opened below a row
 * writes back through pickerViewDidChangeCurrentValue(), or through the callback from create() for
 * the start time. The strip at the top opens the sport type chooser, which grows over the whole
 * view and resets the rows when it closes. Next checks the form and hands the session to the
 * delegate, while cancelling deletes the entry's records and rolls the context back.
 */
#include "src/screens/history/vx_manual_activity_view_controller.h"

#include <cstdio>

#include "platform/foundation/locale.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

namespace {

// The rows' titles by tag; the start time's wheels are labelled the same (the picker rows).
constexpr const char* kTitles[] = {"Duration", "Distance", "Calories", "Start time"};

constexpr const char* kValueCellIdentifier = "Cell";

// Callers carry on after logging, so a failed step is reported on stderr but does not stop the
// screen.
void manualLog(const std::string& message) {
  std::fprintf(stderr, "manual entry: %s\n", message.c_str());
}

// Both the style sheet and its single colours may be missing; callers pass nullopt for a missing
// sheet, so one fallback covers both cases.
Color manualSheetColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

// Makes a bare root view and ignores the owner passed in; loadView() adds the subviews in code.
// The size is a starting one, since viewDidLayoutSubviews() places everything from the current
// bounds.
platform::ui::NibContents buildManualActivityScreen(const std::shared_ptr<platform::Object>&) {
  platform::ui::NibContents contents;
  contents.view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 603));
  return contents;
}

}  // namespace

// Screens have to come from here rather than from the constructor, which leaves pickerRows_ null
// although the table methods use it.
std::shared_ptr<VXManualActivityViewController> VXManualActivityViewController::create() {
  auto screen = std::make_shared<VXManualActivityViewController>();
  // The screen owns the picker rows, so they and their callback get a weak reference. A shared one
  // would close a cycle, and the destructor with its rollback would not run.
  std::weak_ptr<VXManualActivityViewController> weak = screen;
  screen->pickerRows_ =
      std::make_shared<VXManualActivityPickerRows>(weak, [weak](platform::Date date) {
        // The start time arrives as a date, so it takes this way and not
        // pickerViewDidChangeCurrentValue(), which carries a double.
        if (auto self = weak.lock(); self && self->form_)
          self->form_->setStart(date);
      });
  // Comes after pickerRows_ is set, because the setup uses the rows. On failure the screen is
  // still returned, without a form: actSession() gives nullptr and Next does nothing.
  if (!screen->setUpSession())
    manualLog("the entry has no session: the store is not set up");
  return screen;
}

VXManualActivityViewController::VXManualActivityViewController() = default;

// Cancelling does not set handedOn_, so a cancelled entry passes through this rollback as well.
VXManualActivityViewController::~VXManualActivityViewController() {
  // An entry that was neither handed on nor cancelled (the screen went with the app) leaves
  // nothing behind: its context is simply dropped.
  if (context_ && !handedOn_)
    context_->performBlockAndWait([&] { context_->rollback(); });
}

// Builds from the inside out: child context, session, form, then the rows' starting state. Returns
// false with form_ still null when there is no context for this thread or no session can be made.
// Failing to join the user's list is only logged and still counts as set up.
bool VXManualActivityViewController::setUpSession() {
  auto main = VXDatabaseSession::contextForCurrentThread();
  if (!main)
    return false;
  context_ = platform::coredata::ManagedObjectContext::create(
      platform::coredata::ConcurrencyType::MainQueue);
  // Set before the session is created, so that saving this context passes the entry to the main
  // context and not straight to a store.
  context_->setParentContext(main);
  auto session = VXDatabaseSession::createObjectInContext(context_);
  if (!session)
    return false;
  // The sport type setting is written when the chooser closes, so a new entry starts with the type
  // picked last.
  form_ = std::make_unique<VXManualActivityForm>(
      session, VXSettings::settings()->get(settings::currentManualSportType),
      platform::Date::now());
  // A bare this is enough here: the screen owns the form, and the callback goes with it. A call
  // before the view is loaded is ignored by reloadRowWithTag().
  form_->setDerivedValueChanged([this](Tag tag) { reloadRowWithTag(tag); });
  pickerRows_->setDistanceIrrelevant(form_->distanceIrrelevant());
  // The duration picker starts out open. No table exists yet, so nothing has to be reloaded for
  // it.
  pickerRows_->openUnder(kTagDuration);
  // The entry joins the user's list inside its own context, so the list shows it once stored.
  auto users = VXUserModule::sharedModule();
  // With no user, session info or stored object, the entry stays out of the list and the setup
  // still succeeds.
  if (auto user = users ? users->currentUser() : nullptr)
    if (auto info = user->sessionInfo(); info && info->coreDataObject()) {
      // A managed object belongs to one context, so the user's record is looked up again by its ID
      // in the child context. Linking the original to the new session would mix two contexts.
      auto list = context_->objectWithID(info->coreDataObject()->objectID());
      if (list && session->coreDataObject())
        if (auto st = list->addObject("sessions", session->coreDataObject()); !st)
          manualLog(st.error().localizedDescription());
    }
  return true;
}

std::shared_ptr<VXDatabaseSession> VXManualActivityViewController::actSession() const {
  return form_ ? form_->session() : nullptr;
}

void VXManualActivityViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The registry is shared, so the builder is registered on the first load and found there by
  // later screens.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildManualActivityScreen);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  // With the 375 by 603 root built above, the strip takes 125 points and the table starts at 125 +
  // 12 = 137, which leaves it 603 - 137 = 466.
  const Rect b = view()->bounds();
  sportTypeView_ =
      std::make_shared<platform::ui::View>(Rect(0, 0, b.width(), kSportTypeViewHeight));
  sportTypeImage_ = std::make_shared<platform::ui::ImageView>();
  sportTypeImage_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  sportTypeLabel_ = std::make_shared<platform::ui::Label>();
  sportTypeLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
  sportTypeBorder_ = std::make_shared<platform::ui::View>();
  sportTypeView_->addSubview(sportTypeImage_);
  sportTypeView_->addSubview(sportTypeLabel_);
  sportTypeView_->addSubview(sportTypeBorder_);
  table_ = std::make_shared<TableView>(Rect(0, kSportTypeViewHeight + kSportTypeViewGap, b.width(),
                                            b.height() - kSportTypeViewHeight - kSportTypeViewGap));
  // The strip goes in after the table and so lies above it, as it must when it grows over the
  // whole view for the chooser.
  view()->addSubview(table_);
  view()->addSubview(sportTypeView_);
}

void VXManualActivityViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
  setScreenName(std::string("activity_manual"));
  setLocalyticsScreenName(std::string("Manual Entry"));
  // Needed before the table asks for cells: without it valueTextForTag() returns an empty text.
  values_ = std::make_unique<VXManualActivityValues>();

  table_->setDataSource(sharedAs<VXManualActivityViewController>());
  table_->setDelegate(sharedAs<VXManualActivityViewController>());
  table_->registerClassForCellReuseIdentifier<TableViewCell>(kValueCellIdentifier);
  table_->setBounces(false);
  // The screen holds the recognizer and the button, and they hold these closures, so the closures
  // keep it weakly to avoid a cycle.
  std::weak_ptr<VXManualActivityViewController> weak = sharedAs<VXManualActivityViewController>();
  sportTypeTap_ = std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->sportTypeViewClicked();
      });
  sportTypeView_->addGestureRecognizer(sportTypeTap_);

  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, false);
  // Kept in a field because the chooser takes the button off the bar and
  // hideSportTypeChooserViewController() puts the same one back.
  nextButtonItem_ = std::make_shared<platform::ui::BarButtonItem>(
      historyLocalized("Next"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->showAfterSessionScreen();
      });
  navigationItem()->setRightBarButtonItem(nextButtonItem_);
  // Remembers whatever left button is set by now, for the same return after the chooser. A left
  // button set later would not be restored.
  dismissViewControllerButtonItem_ = navigationItem()->leftBarButtonItem();
  setTitle(historyLocalized("Manual Entry"));

  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color separator = manualSheetColor(sheet ? sheet->tableCellSeparatorColor() : std::nullopt,
                                           Color::lightGrayColor());
  table_->setSeparatorColor(separator);
  table_->setSeparatorInset(platform::ui::EdgeInsets{0, 60, 0, 0});
  const Color background =
      manualSheetColor(sheet ? sheet->tableBgColor() : std::nullopt, Color::whiteColor());
  table_->setBackgroundColor(background);
  sportTypeView_->setBackgroundColor(background);
  view()->setBackgroundColor(
      manualSheetColor(sheet ? sheet->bgColorMain() : std::nullopt, Color::whiteColor()));
  sportTypeBorder_->setBackgroundColor(separator);
  if (sheet)
    setStyleSheetFont(*sportTypeLabel_, sheet->fontH2());
  table_->setTableHeaderView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0.01)));
  table_->setTableFooterView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0.01)));
  table_->setSectionHeaderHeight(0);
  updateSportTypeView();
}

// All positions follow from the bounds, sportTypeHeight_ and sportTypeGap_. Opening or closing the
// chooser therefore changes the two fields and forces a layout, and moves no view itself.
void VXManualActivityViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  // Setting a frame can ask for another layout pass, so unchanged frames are left alone.
  auto place = [](platform::ui::View& v, Rect r) {
    if (v.frame() != r)
      v.setFrame(r);
  };
  // In a view 603 high the table gets 466 points at rest. With the chooser open the strip is 603
  // and the gap 0, so the table shrinks to 0; max() keeps the height from going negative.
  place(*sportTypeView_, Rect(0, 0, b.width(), sportTypeHeight_));
  place(*table_, Rect(0, sportTypeHeight_ + sportTypeGap_, b.width(),
                      std::max(0.0, b.height() - sportTypeHeight_ - sportTypeGap_)));
  const double scale = 2;
  // Half a point thick and inside the strip's lower edge: at height 125 it runs from 124.5 to 125.
  place(*sportTypeBorder_, Rect(0, sportTypeHeight_ - 1 / scale, b.width(), 1 / scale));
  place(*sportTypeImage_, Rect(b.width() / 2 - 30, 20, 60, 60));
  place(*sportTypeLabel_, Rect(10, 86, b.width() - 20, 24));
}

void VXManualActivityViewController::refreshNavigationBar() {
  // The bar draws its top item's title and buttons: it learns of changes to them here.
  if (auto nav = navigationController()) {
    nav->navigationBar()->setNeedsLayout();
    nav->navigationBar()->setNeedsDisplay();
  }
}

// Does nothing without a session or before loadView() has made the label. It has to be called
// again after the session's type changes, as nothing here watches it.
void VXManualActivityViewController::updateSportTypeView() {
  auto session = actSession();
  if (!session || !sportTypeLabel_)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint =
      manualSheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor());
  sportTypeImage_->setImage(activitySportTypeImage(session->sportType(), tint));
  sportTypeLabel_->setText(VXSportTypesHelper::stringForSportType(session->sportType()));
}

std::string VXManualActivityViewController::valueTextForTag(long tag) {
  return form_ && values_ ? values_->textForTag(tag, form_->entry()) : "";
}

int VXManualActivityViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  return pickerRows_ ? pickerRows_->numberOfRows() : 0;
}

std::shared_ptr<TableViewCell> VXManualActivityViewController::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& path) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // An open picker takes a row of its own among the values, so row numbers and tags differ;
  // tagForRow() translates the remaining rows.
  if (pickerRows_->isPickerRow(path.row))
    return pickerRows_->pickerCell(
        table, form_ ? form_->entry() : VXManualActivityValues::Entry{},
        manualSheetColor(sheet ? sheet->tableBgColor() : std::nullopt, Color::whiteColor()));
  const long tag = pickerRows_->tagForRow(path.row);
  auto cell = table.dequeueReusableCellWithIdentifier(kValueCellIdentifier);
  // The class registered for this identifier need not give a cell with both labels. A cell lacking
  // either one is replaced by a Value1 cell, which has them.
  if (!cell || cell->textLabel() == nullptr)
    cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Value1,
                                           kValueCellIdentifier);
  // The value style: title left, value right.
  if (!cell->detailTextLabel())
    cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Value1,
                                           kValueCellIdentifier);
  cell->setTag(static_cast<int>(tag));
  const Color tint =
      manualSheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor());
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  // Indexed by tag like kTitles, so the order of both arrays has to match the tag values.
  static constexpr const char* kIcons[] = {"ic_values_duration", "ic_values_distance",
                                           "ic_values_calories", "ic_values_time"};
  // Guards the two arrays of four; a cell with another tag keeps its icon and title as they were.
  if (tag >= 0 && tag < 4) {
    if (auto icon = imageNamed(kIcons[tag], tint))
      cell->imageView()->setImage(
          resizedImageWithSize(*icon, kestravon ? kestravon->manualActivityIconSize()
                                                : platform::graphics::Size{20, 20}));
    cell->textLabel()->setText(historyLocalized(kTitles[tag]));
  }
  if (sheet) {
    setStyleSheetFont(*cell->textLabel(), sheet->fontH2());
    // Just the font is taken from the sheet here, because the value's colour depends on the open
    // picker and is set next.
    if (auto h2 = sheet->fontH2())
      cell->detailTextLabel()->setFont(h2->font());
  }
  // The value whose picker is open is drawn in the tint colour, the others in grey.
  cell->detailTextLabel()->setTextColor(
      pickerRows_->shownPickerTag() == tag
          ? tint
          : manualSheetColor(sheet ? sheet->colorGrey() : std::nullopt, Color::grayColor()));
  cell->detailTextLabel()->setText(valueTextForTag(tag));
  cell->setBackgroundColor(
      manualSheetColor(sheet ? sheet->tableBgColor() : std::nullopt, Color::whiteColor()));
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::Blue);
  return cell;
}

// Opening and closing pickers is left to the picker rows. The callback passes a tag and a value
// back, which the form keeps if there is one. Other methods call this too, to act like a tap on a
// row.
void VXManualActivityViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                                      const IndexPath& path) {
  pickerRows_->selectRow(table, path.row, [this](Tag tag, double value) {
    if (form_)
      form_->keepShownValue(tag, value);
  });
}

// Redraws one value row after the form has changed it on its own. It returns before the view is
// loaded and for a distance that does not count, and a row past the end of the table is skipped.
void VXManualActivityViewController::reloadRowWithTag(long tag) {
  if (!table_ || !isViewLoaded())
    return;
  if (tag == kTagDistance && form_ && form_->distanceIrrelevant())
    return;
  const int row = pickerRows_->rowForTag(tag);
  if (row < table_->numberOfRowsInSection(0))
    (void)table_->reloadRowsAtIndexPaths({IndexPath::forRow(row, 0)},
                                         platform::ui::TableViewRowAnimation::Automatic);
}

void VXManualActivityViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                     double value,
                                                                     int) {
  if (!form_)
    return;
  // The picker's tag tells which value was turned. The casts to whole numbers drop any fraction,
  // so 90.7 is stored as 90. Other tags return without a reload.
  switch (picker.tag()) {
    case kTagDuration:
      form_->setDuration(static_cast<std::int32_t>(value));
      break;
    case kTagDistance:
      form_->setDistance(static_cast<float>(value));
      break;
    case kTagCalories:
      form_->setCalories(static_cast<std::int32_t>(value));
      break;
    default:
      return;
  }
  // The value row sits directly above its picker: with the picker at row 1, row 0 is reloaded. The
  // picker row is left out, so the wheel in use is not rebuilt.
  const auto& open = pickerRows_->pickerIndexPath();
  if (open && open->row > 0 && table_)
    (void)table_->reloadRowsAtIndexPaths({IndexPath::forRow(open->row - 1, 0)},
                                         platform::ui::TableViewRowAnimation::Automatic);
}

void VXManualActivityViewController::showAfterSessionScreen() {
  if (!form_)
    return;
  // A refused entry stays on the screen to be put right.
  if (auto problem = form_->problem(platform::Date::now().millis())) {
    platform::ui::AlertView::create("", *problem, {}, historyLocalized("Okay"))->show();
    return;
  }
  // Set before the delegate is called, so that the destructor leaves the entry alone even if the
  // delegate lets go of the screen.
  handedOn_ = true;
  if (auto d = delegate.lock())
    d->manualActivityChooserDidFinishWithSession(*this, form_->session());
  // Counted once the entry really goes on: a blocked Next adds nothing.
  notifications::postNotificationName(kNotifyHistoryManualSessionAdded);
}

// Does its work once; later calls return at the flag. handedOn_ is not looked at, so an entry can
// still be cancelled after Next.
void VXManualActivityViewController::cancelManualActivityCreation() {
  if (cancelled_)
    return;
  cancelled_ = true;
  // Goes out first, while observers can still read the session. The value is null if the screen
  // has no form.
  notifications::postNotificationName(kNotifyManualActivityCreationCancelled, nullptr,
                                      Value(actSession()));
  // Records of the other stores that readers of the entry made for it (the after-session screen,
  // the cancellation's observers) go with it; the entry itself never left its context, so
  // dropping the context's changes deletes it.
  if (form_)
    if (auto st = form_->session()->deleteObject(); !st)
      manualLog("the entry's records could not be deleted: " + st.error().localizedDescription());
  if (context_)
    context_->performBlockAndWait([&] { context_->rollback(); });
}

// sportTypeChooser_ stays set until its closing fade has ended, so a tap during the animation does
// not open a second one.
void VXManualActivityViewController::sportTypeViewClicked() {
  if (sportTypeChooser_)
    return;
  // Acts as a tap on the value row above the open picker, before the table is squeezed away.
  if (const auto& open = pickerRows_->pickerIndexPath(); open && table_)
    tableViewDidSelectRowAtIndexPath(*table_, IndexPath::forRow(open->row - 1, 0));
  VXAnalyticsTracking::tagScreen("Choose Activity Type");
  sportTypeChooser_ = std::make_shared<VXSportTypeChooserViewController>();
  sportTypeChooser_->setUsedForManualActivity(true);
  sportTypeChooser_->setDelegate(sharedAs<VXManualActivityViewController>());
  addChildViewController(sportTypeChooser_);
  // The chooser fills the strip as it is now, 125 points high, and the flexible mask lets it grow
  // along with the strip.
  sportTypeChooser_->view()->setFrame(sportTypeView_->bounds());
  sportTypeChooser_->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                                 platform::ui::kAutoresizingFlexibleHeight);
  sportTypeView_->addSubview(sportTypeChooser_->view());
  sportTypeChooser_->didMoveToParentViewController(this);
  // The chooser lies inside the strip, so taps meant for it would reach this recognizer too.
  sportTypeTap_->setEnabled(false);
  setTitle(historyLocalized("Choose Activity Type"));
  // With both buttons gone, the entry can be neither finished nor cancelled from the bar while a
  // type is being chosen.
  navigationItem()->setLeftBarButtonItem(nullptr);
  navigationItem()->setRightBarButtonItem(nullptr);
  refreshNavigationBar();
  // The new sizes take effect when the layout is forced inside the animation block, which is what
  // makes the frames move gradually.
  sportTypeGap_ = 0;
  sportTypeHeight_ = view()->bounds().height();
  auto root = view();
  platform::ui::View::animateWithDuration(0.4, [root] {
    root->setNeedsLayout();
    root->layoutIfNeeded();
  });
}

// Works in three steps: the strip shrinks back in 0.4 seconds, the chooser fades in 0.5, then it
// is removed and the bar restored. The steps run in completion blocks, so the method returns long
// before the chooser is gone.
void VXManualActivityViewController::hideSportTypeChooserViewController() {
  sportTypeHeight_ = kSportTypeViewHeight;
  sportTypeGap_ = kSportTypeViewGap;
  auto root = view();
  std::weak_ptr<VXManualActivityViewController> weak = sharedAs<VXManualActivityViewController>();
  platform::ui::View::animateWithDuration(
      0.4,
      [root] {
        root->setNeedsLayout();
        root->layoutIfNeeded();
      },
      [weak](bool) {
        auto self = weak.lock();
        // The screen may have gone during the animation, or another call may have removed the
        // chooser already; the second block checks again for the same reason.
        if (!self || !self->sportTypeChooser_)
          return;
        auto chooserView = self->sportTypeChooser_->view();
        platform::ui::View::animateWithDuration(
            0.5, [chooserView] { chooserView->setAlpha(0); },
            [weak](bool) {
              auto self = weak.lock();
              if (!self || !self->sportTypeChooser_)
                return;
              self->sportTypeTap_->setEnabled(true);
              self->sportTypeChooser_->willMoveToParentViewController(nullptr);
              self->sportTypeChooser_->view()->removeFromSuperview();
              self->sportTypeChooser_->removeFromParentViewController();
              // Cleared after the removal calls that need it; from here sportTypeViewClicked() can
              // open a new chooser.
              self->sportTypeChooser_.reset();
              self->setTitle(historyLocalized("Manual Entry"));
              self->navigationItem()->setRightBarButtonItem(self->nextButtonItem_);
              self->navigationItem()->setLeftBarButtonItem(self->dismissViewControllerButtonItem_);
              self->refreshNavigationBar();
            });
      });
}

void VXManualActivityViewController::sportTypeChooserViewControllerDidCloseWithSelectedSportType(
    VXSportTypeChooserViewController&,
    std::int64_t sportType) {
  // Comes before the form check, so the chooser closes even when there is no entry to change.
  hideSportTypeChooserViewController();
  if (!form_)
    return;
  form_->setSportType(sportType);
  VXSettings::settings()->set(settings::currentManualSportType, sportType);
  updateSportTypeView();
  // The rows learn whether distance counts before the table is reloaded, because the reload reads
  // its row count from them.
  pickerRows_->setDistanceIrrelevant(form_->distanceIrrelevant());
  pickerRows_->close();
  table_->reloadData();
  // Goes the same way as a tap on the first row, now that no picker is open.
  tableViewDidSelectRowAtIndexPath(*table_, IndexPath::forRow(0, 0));
  // Left to the end, so that a value reported back by the form reloads a row in the rebuilt table.
  form_->estimateCalories();
}
