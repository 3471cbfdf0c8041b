#include "src/screens/history/vx_manual_activity_view_controller.h"

#include <cmath>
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
#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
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

// The rows' titles by tag; the start time's wheels are labelled the same.
constexpr const char* kTitles[] = {"Duration", "Distance", "Calories", "Start time"};

constexpr const char* kValueCellIdentifier = "Cell";
constexpr const char* kDatePickerCellIdentifier = "datePickerCell";

void manualLog(const std::string& message) {
  std::fprintf(stderr, "manual entry: %s\n", message.c_str());
}

std::int64_t nowSecondsFloor() {
  return static_cast<std::int64_t>(std::floor(platform::Date::now().timeIntervalSince1970()));
}

Color manualSheetColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

platform::ui::NibContents buildManualActivityScreen(const std::shared_ptr<platform::Object>&) {
  platform::ui::NibContents contents;
  contents.view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 603));
  return contents;
}

}  // namespace

std::shared_ptr<VXManualActivityViewController> VXManualActivityViewController::create() {
  auto screen = std::make_shared<VXManualActivityViewController>();
  if (!screen->setUpSession())
    manualLog("the entry has no session: the store is not set up");
  return screen;
}

VXManualActivityViewController::VXManualActivityViewController() = default;

VXManualActivityViewController::~VXManualActivityViewController() {
  // An entry that was neither handed on nor cancelled (the screen went with the app) leaves
  // nothing behind: its context is simply dropped.
  if (context_ && !handedOn_)
    context_->performBlockAndWait([&] { context_->rollback(); });
}

bool VXManualActivityViewController::setUpSession() {
  auto main = VXDatabaseSession::contextForCurrentThread();
  if (!main)
    return false;
  context_ = platform::coredata::ManagedObjectContext::create(
      platform::coredata::ConcurrencyType::MainQueue);
  context_->setParentContext(main);
  session_ = VXDatabaseSession::createObjectInContext(context_);
  if (!session_)
    return false;
  const std::int64_t sportType = VXSettings::settings()->get(settings::currentManualSportType);
  session_->setSportType(sportType);
  distanceIrrelevant = VXSportTypesHelper::isDistanceIrrelevantSportType(sportType);
  session_->setDistance(0);
  session_->setManuallyEntered(true);
  startTimeChanged = false;
  caloriesManuallyEntered = false;
  session_->setDuration(kInitialDuration);
  calcCalories();
  initialDate = platform::Date::now();
  const std::int64_t start =
      (static_cast<std::int64_t>(std::floor(initialDate.timeIntervalSince1970())) -
       kInitialDuration / 1000) *
      1000;
  session_->setStartUnixTimestamp(start);
  session_->setEndUnixTimestamp(start + kInitialDuration);
  shownPickerTag = kTagDuration;
  pickerIndexPath = IndexPath::forRow(1, 0);
  // The entry joins the user's list inside its own context, so the list shows it once stored.
  auto users = VXUserModule::sharedModule();
  if (auto user = users ? users->currentUser() : nullptr)
    if (auto info = user->sessionInfo(); info && info->coreDataObject()) {
      auto list = context_->objectWithID(info->coreDataObject()->objectID());
      if (list && session_->coreDataObject())
        if (auto st = list->addObject("sessions", session_->coreDataObject()); !st)
          manualLog(st.error().localizedDescription());
    }
  return true;
}

void VXManualActivityViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildManualActivityScreen);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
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
  view()->addSubview(table_);
  view()->addSubview(sportTypeView_);
}

void VXManualActivityViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
  setScreenName(std::string("activity_manual"));
  setLocalyticsScreenName(std::string("Manual Entry"));
  values_ = std::make_unique<VXManualActivityValues>();

  table_->setDataSource(sharedAs<VXManualActivityViewController>());
  table_->setDelegate(sharedAs<VXManualActivityViewController>());
  table_->registerClassForCellReuseIdentifier<TableViewCell>(kValueCellIdentifier);
  table_->setBounces(false);
  std::weak_ptr<VXManualActivityViewController> weak = sharedAs<VXManualActivityViewController>();
  sportTypeTap_ = std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->sportTypeViewClicked();
      });
  sportTypeView_->addGestureRecognizer(sportTypeTap_);

  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, false);
  nextButtonItem_ = std::make_shared<platform::ui::BarButtonItem>(
      historyLocalized("Next"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->showAfterSessionScreen();
      });
  navigationItem()->setRightBarButtonItem(nextButtonItem_);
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

void VXManualActivityViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  auto place = [](platform::ui::View& v, Rect r) {
    if (v.frame() != r)
      v.setFrame(r);
  };
  place(*sportTypeView_, Rect(0, 0, b.width(), sportTypeHeight_));
  place(*table_, Rect(0, sportTypeHeight_ + sportTypeGap_, b.width(),
                      std::max(0.0, b.height() - sportTypeHeight_ - sportTypeGap_)));
  const double scale = 2;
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

void VXManualActivityViewController::updateSportTypeView() {
  if (!session_ || !sportTypeLabel_)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint =
      manualSheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor());
  sportTypeImage_->setImage(activitySportTypeImage(session_->sportType(), tint));
  sportTypeLabel_->setText(VXSportTypesHelper::stringForSportType(session_->sportType()));
}

std::optional<int> VXManualActivityViewController::pickerRow() const {
  return pickerIndexPath ? std::optional<int>(pickerIndexPath->row) : std::nullopt;
}

long VXManualActivityViewController::tagForRow(int row) const {
  return VXManualActivityValues::tagForRow(row, distanceIrrelevant, pickerRow());
}

int VXManualActivityViewController::rowForTag(long tag) const {
  return VXManualActivityValues::rowForTag(tag, distanceIrrelevant, pickerRow());
}

std::string VXManualActivityViewController::valueTextForTag(long tag) {
  if (!session_ || !values_)
    return "";
  return values_->textForTag(tag, {session_->duration(), static_cast<double>(session_->distance()),
                                   session_->calories(), session_->startUnixTimestamp()});
}

int VXManualActivityViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  return VXManualActivityValues::numberOfRows(distanceIrrelevant, pickerIndexPath.has_value());
}

std::optional<double> VXManualActivityViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& p) {
  return pickerIndexPath && p.row == pickerIndexPath->row ? kPickerRowHeight : kValueRowHeight;
}

std::shared_ptr<TableViewCell> VXManualActivityViewController::pickerCell(TableView& table,
                                                                          long tag) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color background =
      manualSheetColor(sheet ? sheet->tableBgColor() : std::nullopt, Color::whiteColor());
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  std::weak_ptr<VXManualActivityViewController> weak = sharedAs<VXManualActivityViewController>();
  if (tag == kTagStart) {
    auto cell = std::make_shared<VXManualActivityDatePickerCell>(
        platform::ui::TableViewCellStyle::Default, kDatePickerCellIdentifier);
    auto picker = std::make_shared<platform::ui::DatePicker>(
        Rect(0, 0, table.bounds().width(), kPickerRowHeight));
    picker->setDatePickerMode(platform::ui::DatePickerMode::DateAndTime);
    picker->setDate(platform::Date(static_cast<double>(session_->startUnixTimestamp() / 1000)));
    picker->setMaximumDate(platform::Date::now());
    picker->setBackgroundColor(Color::clearColor());
    picker->setTag(static_cast<int>(tag));
    picker->addTarget(
        [weak](platform::ui::Control& sender, const platform::ui::Event*) {
          // Only the open row's wheels speak for the entry.
          if (auto self = weak.lock(); self && self->openDatePicker_.get() == &sender)
            self->startTimeChangedTo(static_cast<platform::ui::DatePicker&>(sender).date());
        },
        platform::ui::kControlEventValueChanged);
    picker->setClipsToBounds(true);
    picker->setAccessibilityLabel(historyLocalized(kTitles[kTagStart]));
    cell->setClipsToBounds(true);
    cell->contentView()->addSubview(picker);
    cell->datePickerView = picker;
    cell->setBackgroundColor(background);
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    cell->setTag(static_cast<int>(tag));
    openDatePicker_ = picker;
    openPicker_.reset();
    return cell;
  }
  auto cell = std::make_shared<VXManualActivityValuePickerCell>(
      platform::ui::TableViewCellStyle::Default,
      tag == kTagDuration   ? "durationPickerCellIdentifier"
      : tag == kTagDistance ? "distancePickerCellIdentifier"
                            : "caloriesPickerCellIdentifier");
  const Rect frame(0, 0, table.bounds().width(), kPickerRowHeight);
  std::shared_ptr<VXBasePickerView> picker;
  if (tag == kTagDuration) {
    auto duration = std::make_shared<VXDurationPickerView>(frame);
    duration->setType(1);
    duration->setSecondsStepSize(1);
    duration->setMinValue(0);
    duration->setIsMetric(metric);
    duration->setCurrentValue(session_->duration());
    picker = duration;
  } else if (tag == kTagDistance) {
    auto distance = std::make_shared<VXDistancePickerView>(frame);
    distance->setIsMetric(metric);
    distance->setCurrentValue(session_->distance());
    picker = distance;
  } else {
    auto calories = std::make_shared<VXCaloriesPickerView>(frame);
    calories->setMaxValue(99999);
    calories->setIsMetric(metric);
    calories->setCurrentValue(session_->calories());
    picker = calories;
  }
  picker->setTag(static_cast<int>(tag));
  picker->setDelegate(weak);
  picker->setClipsToBounds(true);
  cell->setClipsToBounds(true);
  cell->picker = picker;
  cell->contentView()->addSubview(picker);
  cell->setBackgroundColor(background);
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  cell->setTag(static_cast<int>(tag));
  openPicker_ = picker;
  openDatePicker_.reset();
  return cell;
}

std::shared_ptr<TableViewCell> VXManualActivityViewController::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& path) {
  if (pickerIndexPath && path.row == pickerIndexPath->row)
    return pickerCell(table, shownPickerTag);
  const long tag = tagForRow(path.row);
  auto cell = table.dequeueReusableCellWithIdentifier(kValueCellIdentifier);
  if (!cell || cell->textLabel() == nullptr)
    cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Value1,
                                           kValueCellIdentifier);
  // The value style: title left, value right.
  if (!cell->detailTextLabel())
    cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Value1,
                                           kValueCellIdentifier);
  cell->setTag(static_cast<int>(tag));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint =
      manualSheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor());
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  static constexpr const char* kIcons[] = {"ic_values_duration", "ic_values_distance",
                                           "ic_values_calories", "ic_values_time"};
  if (tag >= 0 && tag < 4) {
    if (auto icon = imageNamed(kIcons[tag], tint))
      cell->imageView()->setImage(
          resizedImageWithSize(*icon, kestravon ? kestravon->manualActivityIconSize()
                                                : platform::graphics::Size{20, 20}));
    cell->textLabel()->setText(historyLocalized(kTitles[tag]));
  }
  if (sheet) {
    setStyleSheetFont(*cell->textLabel(), sheet->fontH2());
    if (auto h2 = sheet->fontH2())
      cell->detailTextLabel()->setFont(h2->font());
  }
  cell->detailTextLabel()->setTextColor(
      shownPickerTag == tag
          ? tint
          : manualSheetColor(sheet ? sheet->colorGrey() : std::nullopt, Color::grayColor()));
  cell->detailTextLabel()->setText(valueTextForTag(tag));
  cell->setBackgroundColor(
      manualSheetColor(sheet ? sheet->tableBgColor() : std::nullopt, Color::whiteColor()));
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::Blue);
  return cell;
}

void VXManualActivityViewController::savePickerValues(long tag) {
  if (!session_)
    return;
  switch (tag) {
    case kTagDuration:
      if (openPicker_) {
        session_->setDuration(static_cast<std::int32_t>(openPicker_->currentValue()));
        session_->setEndUnixTimestamp(session_->startUnixTimestamp() + session_->duration());
      }
      break;
    case kTagDistance:
      if (openPicker_)
        session_->setDistance(static_cast<float>(openPicker_->currentValue()));
      break;
    case kTagCalories:
      if (openPicker_)
        session_->setCalories(static_cast<std::int32_t>(openPicker_->currentValue()));
      break;
    case kTagStart:
      if (openDatePicker_) {
        session_->setStartUnixTimestamp(
            static_cast<std::int64_t>(std::floor(openDatePicker_->date().timeIntervalSince1970())) *
            1000);
        session_->setEndUnixTimestamp(session_->startUnixTimestamp() + session_->duration());
      }
      break;
    default:
      break;
  }
}

void VXManualActivityViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                                      const IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.row > 0)
    table.deselectRowAtIndexPath(IndexPath::forRow(path.row - 1, 0), true);
  if (pickerIndexPath && path.row == pickerIndexPath->row)
    return;
  const long tag = tagForRow(path.row);
  const auto oldPicker = pickerIndexPath;
  const bool pickerAbove = oldPicker && oldPicker->row < path.row;
  if (oldPicker) {
    table.beginUpdates();
    savePickerValues(shownPickerTag);
    const int editedRow = oldPicker->row - 1;
    shownPickerTag = kTagNone;
    pickerIndexPath.reset();
    forgetOpenPicker();
    (void)table.deleteRowsAtIndexPaths({*oldPicker}, platform::ui::TableViewRowAnimation::Fade);
    (void)table.endUpdates();
    (void)table.reloadRowsAtIndexPaths({IndexPath::forRow(editedRow, 0)},
                                       platform::ui::TableViewRowAnimation::Automatic);
  }
  if (oldPicker && path.row + 1 == oldPicker->row)
    return;  // a tap on the edited row only closes its picker
  const int tappedRow = pickerAbove ? path.row - 1 : path.row;
  shownPickerTag = tag;
  pickerIndexPath = IndexPath::forRow(tappedRow + 1, 0);
  table.beginUpdates();
  (void)table.insertRowsAtIndexPaths({*pickerIndexPath}, platform::ui::TableViewRowAnimation::Fade);
  (void)table.endUpdates();
  (void)table.reloadRowsAtIndexPaths({IndexPath::forRow(tappedRow, 0)},
                                     platform::ui::TableViewRowAnimation::Automatic);
  table.scrollToRowAtIndexPath(*pickerIndexPath, platform::ui::TableViewScrollPosition::Middle,
                               true);
}

// A closed row's wheels may still be turning: from now on they speak to no one.
void VXManualActivityViewController::forgetOpenPicker() {
  if (openPicker_)
    openPicker_->setDelegate({});
  openPicker_.reset();
  openDatePicker_.reset();
}

void VXManualActivityViewController::reloadRowWithTag(long tag) {
  if (!table_ || !isViewLoaded())
    return;
  if (tag == kTagDistance && distanceIrrelevant)
    return;
  const int row = rowForTag(tag);
  if (row < table_->numberOfRowsInSection(0))
    (void)table_->reloadRowsAtIndexPaths({IndexPath::forRow(row, 0)},
                                         platform::ui::TableViewRowAnimation::Automatic);
}

void VXManualActivityViewController::calcCalories() {
  if (caloriesManuallyEntered || !session_)
    return;
  if (session_->duration() == 0) {
    session_->setCalories(0);
  } else {
    const std::int32_t seconds = session_->duration() / 1000;
    const float speed = seconds > 0 ? session_->distance() / static_cast<float>(seconds) : 0.0f;
    float weight = 75.0f;
    bool male = true;
    auto users = VXUserModule::sharedModule();
    if (auto user = users ? users->currentUser() : nullptr) {
      weight = user->weightInKgOrDefault();
      male = user->genderIsMale();
    }
    const float kcal = VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(
        speed, static_cast<float>(seconds), weight, session_->sportType(), male);
    session_->setCalories(std::isfinite(kcal) ? static_cast<std::int32_t>(kcal) : 0);
  }
  reloadRowWithTag(kTagCalories);
}

void VXManualActivityViewController::calcStartTime() {
  if (startTimeChanged || !session_)
    return;
  const std::int64_t start = nowSecondsFloor() * 1000 - session_->duration();
  session_->setStartUnixTimestamp(start);
  session_->setEndUnixTimestamp(start + session_->duration());
  reloadRowWithTag(kTagStart);
}

void VXManualActivityViewController::startTimeChangedTo(platform::Date date) {
  if (!session_)
    return;
  startTimeChanged = true;
  session_->setStartUnixTimestamp(
      static_cast<std::int64_t>(std::floor(date.timeIntervalSince1970())) * 1000);
  session_->setEndUnixTimestamp(session_->startUnixTimestamp() + session_->duration());
  reloadRowWithTag(kTagStart);
}

void VXManualActivityViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                     double value,
                                                                     int) {
  if (!session_)
    return;
  switch (picker.tag()) {
    case kTagDuration:
      session_->setDuration(static_cast<std::int32_t>(value));
      calcCalories();
      calcStartTime();
      session_->setEndUnixTimestamp(session_->startUnixTimestamp() + session_->duration());
      break;
    case kTagDistance:
      session_->setDistance(static_cast<float>(value));
      calcCalories();
      break;
    case kTagCalories:
      session_->setCalories(static_cast<std::int32_t>(value));
      caloriesManuallyEntered = true;
      break;
    default:
      return;
  }
  if (pickerIndexPath && pickerIndexPath->row > 0 && table_)
    (void)table_->reloadRowsAtIndexPaths({IndexPath::forRow(pickerIndexPath->row - 1, 0)},
                                         platform::ui::TableViewRowAnimation::Automatic);
}

void VXManualActivityViewController::showAfterSessionScreen() {
  if (!session_)
    return;
  // An activity entered by hand has happened: it cannot end after now (a start picked at the
  // latest moment, then a longer duration). It stays on the screen to be put right.
  if (session_->duration() != 0 && session_->endUnixTimestamp() > platform::Date::now().millis()) {
    platform::ui::AlertView::create(
        "",
        historyLocalized("Your activity cannot end in the future. Please choose an earlier "
                         "start time or a shorter duration."),
        {}, historyLocalized("Okay"))
        ->show();
    return;
  }
  if (session_->duration() != 0) {
    handedOn_ = true;
    if (auto d = delegate.lock())
      d->manualActivityChooserDidFinishWithSession(*this, session_);
    // Counted once the entry really goes on: a blocked Next adds nothing.
    notifications::postNotificationName(kNotifyHistoryManualSessionAdded);
    return;
  }
  platform::ui::AlertView::create("", historyLocalized("Please enter a duration for your activity"),
                                  {}, historyLocalized("Okay"))
      ->show();
}

void VXManualActivityViewController::cancelManualActivityCreation() {
  if (cancelled_)
    return;
  cancelled_ = true;
  notifications::postNotificationName(kNotifyManualActivityCreationCancelled, nullptr,
                                      Value(session_));
  // Records of the other stores that readers of the entry made for it (the after-session screen,
  // the cancellation's observers) go with it; the entry itself never left its context, so
  // dropping the context's changes deletes it.
  if (session_)
    if (auto st = session_->deleteObject(); !st)
      manualLog("the entry's records could not be deleted: " + st.error().localizedDescription());
  if (context_)
    context_->performBlockAndWait([&] { context_->rollback(); });
}

void VXManualActivityViewController::sportTypeViewClicked() {
  if (sportTypeChooser_)
    return;
  if (pickerIndexPath && table_)
    tableViewDidSelectRowAtIndexPath(*table_, IndexPath::forRow(pickerIndexPath->row - 1, 0));
  VXAnalyticsTracking::tagScreen("Choose Activity Type");
  sportTypeChooser_ = std::make_shared<VXSportTypeChooserViewController>();
  sportTypeChooser_->setUsedForManualActivity(true);
  sportTypeChooser_->setDelegate(sharedAs<VXManualActivityViewController>());
  addChildViewController(sportTypeChooser_);
  sportTypeChooser_->view()->setFrame(sportTypeView_->bounds());
  sportTypeChooser_->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                                 platform::ui::kAutoresizingFlexibleHeight);
  sportTypeView_->addSubview(sportTypeChooser_->view());
  sportTypeChooser_->didMoveToParentViewController(this);
  sportTypeTap_->setEnabled(false);
  setTitle(historyLocalized("Choose Activity Type"));
  navigationItem()->setLeftBarButtonItem(nullptr);
  navigationItem()->setRightBarButtonItem(nullptr);
  refreshNavigationBar();
  sportTypeGap_ = 0;
  sportTypeHeight_ = view()->bounds().height();
  auto root = view();
  platform::ui::View::animateWithDuration(0.4, [root] {
    root->setNeedsLayout();
    root->layoutIfNeeded();
  });
}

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
  hideSportTypeChooserViewController();
  if (!session_)
    return;
  session_->setSportType(sportType);
  VXSettings::settings()->set(settings::currentManualSportType, sportType);
  distanceIrrelevant = VXSportTypesHelper::isDistanceIrrelevantSportType(sportType);
  if (distanceIrrelevant)
    session_->setDistance(0);
  updateSportTypeView();
  pickerIndexPath.reset();
  shownPickerTag = kTagNone;
  forgetOpenPicker();
  table_->reloadData();
  tableViewDidSelectRowAtIndexPath(*table_, IndexPath::forRow(0, 0));
  calcCalories();
}
