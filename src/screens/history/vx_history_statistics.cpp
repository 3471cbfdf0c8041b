/*
 * Sums a set of sessions and shows the totals on a paged header, one value per page with a shared
 * caption below. Session objects are first turned into identifiers on the calling thread; a worker
 * then runs three fetches in contexts of its own and hands the model back to the main queue. Each
 * update takes a generation number, and a result whose number is no longer the latest is dropped,
 * so slow fetches cannot overwrite newer ones. A failed fetch is kept distinct from an empty
 * result throughout: the first leaves the old texts, the second shows zeros.
 */
#include "src/screens/history/vx_history_statistics.h"

#include <cmath>
#include <cstdio>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/persistent_store_coordinator.h"
#include "platform/coredata/predicate.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/nib_registry.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::coredata::AttributeType;
using platform::coredata::FetchRequest;
using platform::coredata::FetchResultType;
using platform::coredata::ManagedObjectID;
using platform::coredata::Predicate;
using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

constexpr std::int64_t kDayFormFromMilliseconds = 360000000;  // 100 hours

void statisticsLog(const std::string& message) {
  std::fprintf(stderr, "history sums: %s\n", message.c_str());
}

// A dictionary fetch of sums on the entity, in a new context of the class.
template <typename Record>
std::optional<std::vector<Value>> sums(
    const char* entity,
    const std::string& predicateFormat,
    const Value& argument,
    std::vector<platform::coredata::ExpressionDescription> sums) {
  // An empty optional means that the fetch could not be made or failed, while an empty vector is a
  // valid answer. The caller relies on the difference to tell a failure from sums of zero.
  auto context = Record::createNewContext();
  if (!context)
    return std::nullopt;
  auto predicate = Predicate::parse(predicateFormat, {argument});
  if (!predicate) {
    statisticsLog(predicate.error().localizedDescription());
    return std::nullopt;
  }
  auto request = FetchRequest::withEntityName(entity);
  request.predicate = *predicate;
  request.resultType = FetchResultType::Dictionary;
  request.expressionsToFetch = std::move(sums);
  std::optional<std::vector<Value>> out;
  // Runs the block on the context's own queue and waits for it, which is why the locals may be
  // captured by reference.
  context->performBlockAndWait([&] {
    auto rows = context->fetchDictionaries(request);
    if (rows)
      out = std::move(*rows);
    else
      statisticsLog(rows.error().localizedDescription());
  });
  return out;
}

// NaN and both infinities become 0, so one bad stored number cannot reach the formatters.
double finiteOrZero(double v) {
  return std::isfinite(v) ? v : 0;
}

// A fetch of sums answers with a single row, so only the first is read. A missing row or key
// counts as 0, as when no session has a matching record.
double doubleEntry(const std::vector<Value>& rows, const char* key) {
  if (rows.empty() || !rows[0].contains(key))
    return 0;
  return finiteOrZero(rows[0][key].doubleValue());
}

std::int64_t integerEntry(const std::vector<Value>& rows, const char* key) {
  if (rows.empty() || !rows[0].contains(key))
    return 0;
  const double v = rows[0][key].doubleValue();
  // The check comes before the rounding because llround has no defined result for NaN or infinity.
  // A finite 2.6 becomes 3.
  return std::isfinite(v) ? static_cast<std::int64_t>(std::llround(v)) : 0;
}

Color sheetColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

platform::ui::NibContents buildItemView(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<VXHistoryStatisticsItemView>(Rect(0, 0, 375, 120));
  auto value = std::make_shared<platform::ui::Label>();
  value->setTextAlignment(platform::ui::TextAlignment::Center);
  // A long number shrinks to as little as half its font size before it is cut off.
  value->setAdjustsFontSizeToFitWidth(true);
  value->setMinimumScaleFactor(0.5);
  auto info = std::make_shared<platform::ui::Label>();
  info->setTextAlignment(platform::ui::TextAlignment::Center);
  // The item's own caption starts invisible, since the header shows one caption for all pages.
  info->setAlpha(0);
  view->addSubview(value);
  view->addSubview(info);
  // The item refers to its labels weakly; being its subviews is what keeps them alive.
  view->valueLabel = value;
  view->infoLabel = info;
  platform::ui::NibContents contents;
  contents.view = view;
  contents.outlets = {{"valueLabel", value}, {"infoLabel", info}};
  contents.topLevelObjects = {view};
  return contents;
}

}  // namespace

// Gives the worker plain identifiers in place of managed objects, which belong to the context they
// came from. Sessions that are null or have no stored object are skipped in both lists, so the
// lists stay the same length and in the same order.
VXHistorySessionKeys VXHistoryStatisticsHelper::keysForSessions(
    const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions) {
  VXHistorySessionKeys keys;
  keys.ids.reserve(sessions.size());
  keys.objectIds.reserve(sessions.size());
  for (const auto& session : sessions) {
    if (!session || !session->coreDataObject())
      continue;
    // Must come before the next line: read the other way round, the object identifier of an
    // unsaved session could still be temporary, and the sum over sessions leaves those out.
    keys.objectIds.push_back(session->objectId());  // obtains a permanent identifier
    keys.ids.push_back(session->coreDataObject()->objectID());
  }
  return keys;
}

std::optional<std::vector<Value>> VXHistoryStatisticsHelper::sessionStatisticsForSessionObjects(
    const std::vector<ManagedObjectID>& ids) {
  auto context = VXDatabaseSession::createNewContext();
  if (!context)
    return std::nullopt;
  std::optional<std::vector<Value>> out;
  context->performBlockAndWait([&] {
    platform::Array objects;
    objects.reserve(ids.size());
    // Objects are looked up again in the new context, because a predicate must not be given
    // objects of another one. A temporary identifier means nothing outside its own context and is
    // skipped.
    for (const auto& id : ids)
      if (!id.isTemporaryID())
        if (auto object = context->objectWithID(id))
          objects.push_back(Value(object));
    auto predicate = Predicate::parse("self IN %@", {Value(std::move(objects))});
    if (!predicate)
      return;
    auto request = FetchRequest::withEntityName("VXCoreDataSession");
    request.predicate = *predicate;
    request.resultType = FetchResultType::Dictionary;
    request.expressionsToFetch = {{"sumDuration", "sum:", "duration", AttributeType::Int64},
                                  {"sumDistance", "sum:", "distance", AttributeType::Double},
                                  {"sumCalories", "sum:", "calories", AttributeType::Int64}};
    auto rows = context->fetchDictionaries(request);
    if (!rows) {
      statisticsLog(rows.error().localizedDescription());
      return;
    }
    // One session without a number (NaN distance) must not void the whole sum: sum the
    // finite values one by one then.
    if (!rows->empty() && !std::isfinite((*rows)[0]["sumDistance"].doubleValue())) {
      // The copy keeps entity, predicate and result type and asks for the plain distances instead
      // of sums. Distances of 1000, NaN and 2000 give 3000; duration and calories keep the sums
      // already fetched.
      FetchRequest each = request;
      each.expressionsToFetch.clear();
      each.propertiesToFetch = {"distance"};
      double total = 0;
      if (auto distances = context->fetchDictionaries(each))
        for (const auto& row : *distances)
          total += finiteOrZero(row["distance"].doubleValue());
      (*rows)[0].set("sumDistance", Value(total));
    }
    out = std::move(*rows);
  });
  return out;
}

std::optional<std::vector<Value>>
VXHistoryStatisticsHelper::sessionStatisticsLocationInfoForSessionObjectIds(
    const std::vector<std::string>& objectIds) {
  // These records are matched by the session's string identifier, not by object, so they need no
  // lookup in the new context. A session without such a record simply adds nothing.
  platform::Array ids(objectIds.begin(), objectIds.end());
  return sums<VXDatabaseLocationInfo>(
      "VXCoreDataLocationInfo", "sessionObjectId IN %@", Value(std::move(ids)),
      {{"sumElevationGain", "sum:", "elevationGain", AttributeType::Double},
       {"sumElevationLoss", "sum:", "elevationLoss", AttributeType::Double}});
}

std::optional<std::vector<Value>>
VXHistoryStatisticsHelper::sessionStatisticsLiveTrackingForSessionObjectIds(
    const std::vector<std::string>& objectIds) {
  platform::Array ids(objectIds.begin(), objectIds.end());
  return sums<VXDatabaseLiveTrackingInfo>(
      "VXCoreDataLiveTrackingInfo", "sessionObjectId IN %@", Value(std::move(ids)),
      {{"sumNumberOfCheers", "sum:", "numberOfCheers", AttributeType::Int64}});
}

// Takes identifiers only, so it can run on a worker thread. It blocks until its three fetches are
// done.
std::optional<VXHistoryStatisticsModel>
VXHistoryStatisticsHelper::calculateStatisticsForSessionKeys(const VXHistorySessionKeys& keys) {
  VXHistoryStatisticsModel model;
  model.numberOfSessions = keys.ids.size();
  // No keys means a model of zeros without touching the database.
  if (keys.ids.empty())
    return model;
  auto sessions = sessionStatisticsForSessionObjects(keys.ids);
  auto locations = sessionStatisticsLocationInfoForSessionObjectIds(keys.objectIds);
  auto live = sessionStatisticsLiveTrackingForSessionObjectIds(keys.objectIds);
  // One failed fetch voids the whole result, so real totals are not mixed with zeros that only
  // stand for a failure.
  if (!sessions || !locations || !live)
    return std::nullopt;
  model.duration = integerEntry(*sessions, "sumDuration");
  model.distance = doubleEntry(*sessions, "sumDistance");
  model.calories = doubleEntry(*sessions, "sumCalories");
  model.elevationGain = doubleEntry(*locations, "sumElevationGain");
  model.elevationLoss = doubleEntry(*locations, "sumElevationLoss");
  model.numberOfCheers = integerEntry(*live, "sumNumberOfCheers");
  return model;
}

// The direct form, which fetches on the caller's thread. A failure cannot be told from zero sums
// here, although the number of sessions is still filled in.
VXHistoryStatisticsModel VXHistoryStatisticsHelper::calculateStatisticsForSessions(
    const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions) {
  auto keys = keysForSessions(sessions);
  if (auto model = calculateStatisticsForSessionKeys(keys))
    return *model;
  VXHistoryStatisticsModel empty;
  empty.numberOfSessions = keys.ids.size();
  return empty;
}

// Splits whole seconds into days, hours and minutes and drops the rest: 446730 gives 5 days, 4
// hours and 5 minutes, with 30 seconds left out. Negative input counts as 0.
std::string VXHistoryStatisticsHelper::durationStringFromSeconds(std::int64_t s) {
  if (s < 0)
    s = 0;
  const std::int64_t days = s / 86400;
  const std::int64_t hours = (s - days * 86400) / 3600;
  const std::int64_t minutes = (s - days * 86400 - hours * 3600) / 60;
  return historyFormat("%d%@ %02d%@ %02d%@",
                       {std::to_string(days), historyLocalized("short_days"), std::to_string(hours),
                        historyLocalized("short_hours"), std::to_string(minutes),
                        historyLocalized("short_minutes")});
}

std::string VXHistoryStatisticsHelper::durationText(std::int64_t wholeSeconds,
                                                    VXDurationFormatter& formatter) {
  // The limit is in milliseconds, the argument in seconds. 359999 seconds still go to the
  // formatter, while 360000 already read as 4 days, 4 hours and 0 minutes.
  if (wholeSeconds * 1000 < kDayFormFromMilliseconds)
    return formatter.stringForObjectValue(Value(static_cast<long long>(wholeSeconds))).value_or("");
  return durationStringFromSeconds(wholeSeconds);
}

// Item view.

VXHistoryStatisticsItemView::VXHistoryStatisticsItemView(const Rect& frame) : View(frame) {}

// Registers the nib on first use and keeps one that is already registered under the name. The
// result is null when the nib cannot be loaded or its last top-level object is of another type, so
// callers need a fallback.
std::shared_ptr<VXHistoryStatisticsItemView> VXHistoryStatisticsItemView::create() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildItemView);
  auto contents = registry.loadNib(kNibName);
  if (!contents || contents->topLevelObjects.empty())
    return nullptr;
  auto view =
      std::dynamic_pointer_cast<VXHistoryStatisticsItemView>(contents->topLevelObjects.back());
  if (view)
    view->styleUI();
  return view;
}

void VXHistoryStatisticsItemView::styleUI() {
  setBackgroundColor(Color::clearColor());
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  if (auto info = infoLabel.lock())
    setStyleSheetFont(*info, sheet->fontSubline());
  if (auto value = valueLabel.lock())
    setStyleSheetFont(
        *value, sheet->fontWithCustomSize(55, VXFontWeightRegular,
                                          sheetColor(sheet->tintColor(), Color::blueColor())));
}

void VXHistoryStatisticsItemView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  // The value sits clear above the header's caption, whose bottom is 53 points above ours.
  const double captionTop = b.height() - 53 - 18;
  const Rect value(10, captionTop - 62, b.width() - 20, 64);
  if (auto label = valueLabel.lock(); label && label->frame() != value)
    label->setFrame(value);
  // The same strip as the header's shared caption: at height 131 both start at 60 and are 18 high.
  // The two layouts have to change together.
  const Rect info(10, captionTop, b.width() - 20, 18);
  if (auto label = infoLabel.lock(); label && label->frame() != info)
    label->setFrame(info);
}

// Header.

VXHistoryStatisticsView::VXHistoryStatisticsView(const Rect& frame) : View(frame) {}

VXHistoryStatisticsView::~VXHistoryStatisticsView() = default;

void VXHistoryStatisticsView::initialize() {
  // The scroll view doubles as the mark that setup is done, so a second call does nothing. The
  // first call needs the view to be owned by a shared pointer already, as sharedAs is used below.
  if (scrollView_)
    return;
  setBackgroundColor(Color::clearColor());
  scrollView_ = std::make_shared<platform::ui::ScrollView>(bounds());
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setBackgroundColor(Color::clearColor());
  // Leaves the scroll-to-top gesture to other scroll views on the screen; this one only moves
  // sideways.
  scrollView_->setScrollsToTop(false);
  scrollView_->setDelegate(sharedAs<VXHistoryStatisticsView>());
  addSubview(scrollView_);
  for (int i = 0; i < kPageCount; ++i) {
    // If the nib fails, a bare item without labels takes the page. Later code reaches labels
    // through weak pointers and skips missing ones, but applyModel indexes pages 0 to 5 directly,
    // so the vector must hold at least six items.
    auto item = VXHistoryStatisticsItemView::create();
    if (!item)
      item = std::make_shared<VXHistoryStatisticsItemView>();
    itemViews_.push_back(item);
    scrollView_->addSubview(item);
  }
  auto sheet = VXStyleSheet::globalStyleSheet();
  pageControl_ = std::make_shared<platform::ui::PageControl>();
  pageControl_->setNumberOfPages(kPageCount);
  pageControl_->setCurrentPage(0);
  if (sheet) {
    pageControl_->setCurrentPageIndicatorTintColor(sheet->tintColor());
    pageControl_->setPageIndicatorTintColor(sheet->colorGrey());
  }
  // The page control belongs to this view, so a strong pointer in its handler would form a cycle
  // and keep both alive.
  std::weak_ptr<VXHistoryStatisticsView> weak = sharedAs<VXHistoryStatisticsView>();
  pageControl_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->changePage();
      },
      platform::ui::kControlEventValueChanged);
  addSubview(pageControl_);
  infoLabel_ = std::make_shared<platform::ui::Label>();
  infoLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
  if (sheet)
    setStyleSheetFont(*infoLabel_, sheet->fontSubline());
  addSubview(infoLabel_);
  updateFormatters();
  // Comes last because it writes to the labels, page control and formatters made above. Without
  // sessions or animation it finishes within this call, so the header starts out with zeros.
  updateStatisticsWithSessions({}, false);
}

void VXHistoryStatisticsView::layoutSubviews() {
  View::layoutSubviews();
  if (!scrollView_)
    return;
  const Rect b = bounds();
  // Read before the new frame is set, since the width check below compares the two.
  const Rect old = scrollView_->frame();
  scrollView_->setFrame(Rect(0, 0, b.width(), b.height()));
  for (size_t i = 0; i < itemViews_.size(); ++i)
    itemViews_[i]->setFrame(Rect(b.width() * static_cast<double>(i), 0, b.width(), b.height()));
  const platform::graphics::Size content{b.width() * kPageCount, b.height()};
  if (scrollView_->contentSize() != content)
    scrollView_->setContentSize(content);
  // Keeps the same page in view when the width changes: page 2 moves from offset 750 at width 375
  // to 828 at width 414. With an unchanged width the offset is left alone, so a layout pass does
  // not disturb a scroll under way.
  if (old.width() != b.width() && b.width() > 0)
    scrollView_->setContentOffset({b.width() * pageControl_->currentPage(), 0});
  pageControl_->setFrame(Rect(0, b.height() - 21 - 10, b.width(), 10));
  infoLabel_->setFrame(Rect(0, b.height() - 53 - 18, b.width(), 18));
}

// Only swaps the formatters. Values and captions on show keep the old units until the next model
// is applied.
void VXHistoryStatisticsView::updateFormatters() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(1, metric, false);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  durationFormatter_ = std::make_shared<VXDurationFormatter>(1, metric);
  caloriesFormatter_ = std::make_shared<VXCaloriesFormatter>(1, metric, false);
  elevationFormatter_ = std::make_shared<VXElevationFormatter>(1, metric, false);
}

std::string VXHistoryStatisticsView::infoTextForIndex(long index) const {
  switch (index) {
    case 0: {
      // The stored caption carries the unit of the distance on show. Before the first model there
      // is none, and the unit for 0 stands in.
      if (distanceInfoString_)
        return *distanceInfoString_;
      const std::string unit =
          distanceFormatter_ ? distanceFormatter_->unit(Value(0.0)).value_or("") : "";
      return historyFormat("%@ (%@)", {historyLocalized("Distance"), unit});
    }
    case 1:
      return historyLocalized("Duration");
    case 2:
      return historyLocalized("Calories");
    case 3:
      return historyLocalized("Cheers");
    case 4:
      return elevationGainInfoString_;
    case 5:
      return elevationLossInfoString_;
    // Pulling past either end can give a page such as -1, which gets an empty caption.
    default:
      return "";
  }
}

std::string VXHistoryStatisticsView::valueTextForIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(itemViews_.size()))
    return "";
  auto label = itemViews_[index]->valueLabel.lock();
  return label ? label->text() : "";
}

void VXHistoryStatisticsView::updateStatisticsWithSessions(
    const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions,
    bool animated) {
  // Taking a new number makes every earlier update stale, wherever it is: in its fade, in its
  // fetch or on its way back to the main queue.
  const std::uint64_t generation = ++pendingGeneration_;
  // Keys are taken now, on the main thread: the worker never sees this context's objects.
  VXHistorySessionKeys keys = VXHistoryStatisticsHelper::keysForSessions(sessions);
  const bool empty = keys.ids.empty();
  // Without animation the old values stay visible until the new sums arrive; with it they fade out
  // first and the fetch starts after the fade.
  if (!animated) {
    continueStatisticUpdate(generation, keys, empty, false);
    return;
  }
  std::weak_ptr<VXHistoryStatisticsView> weak = sharedAs<VXHistoryStatisticsView>();
  auto items = itemViews_;
  View::animateWithDuration(
      0.25,
      [items] {
        for (const auto& item : items)
          if (auto l = item->valueLabel.lock())
            l->setAlpha(0);
      },
      [weak, generation, keys, empty](bool finished) {
        auto self = weak.lock();
        if (!self)
          return;
        // An interrupted fade of an older update is dropped here, and a finished one is dropped by
        // the generation check in continueStatisticUpdate.
        if (finished) {
          self->continueStatisticUpdate(generation, keys, empty, true);
        } else if (generation == self->pendingGeneration_) {
          // The latest update's fade was cut short: it still has to show its values.
          self->continueStatisticUpdate(generation, keys, empty, false);
        }
      });
}

void VXHistoryStatisticsView::continueStatisticUpdate(std::uint64_t generation,
                                                      const VXHistorySessionKeys& keys,
                                                      bool empty,
                                                      bool animated) {
  if (generation != pendingGeneration_)
    return;
  // Nothing to sum, so zeros are applied at once without going through the worker.
  if (empty) {
    appliedGeneration_ = generation;
    applyModel(VXHistoryStatisticsModel{}, animated);
    return;
  }
  std::weak_ptr<VXHistoryStatisticsView> weak = sharedAs<VXHistoryStatisticsView>();
  // Copied on the main thread so that the worker does not read the view's members. When set, it
  // replaces the database sums.
  Summer summer = summer_;
  platform::DispatchQueue::global()->async([weak, generation, keys, animated, summer] {
    auto model =
        summer ? summer(keys) : VXHistoryStatisticsHelper::calculateStatisticsForSessionKeys(keys);
    // The view's state and labels are touched only back on the main queue. The generation is
    // compared again there because another update may have begun during the fetch.
    platform::DispatchQueue::main()->async([weak, generation, model, animated] {
      auto self = weak.lock();
      if (!self || generation != self->pendingGeneration_)
        return;  // a later update owns the header now
      // Set for a failed fetch as well: it marks the update as dealt with, not as successful.
      self->appliedGeneration_ = generation;
      if (!model) {
        // The fetch failed: the texts shown stay, they only come back into view.
        self->fadeValuesIn(animated);
        return;
      }
      self->applyModel(*model, animated);
    });
  });
}

// Brings back the values that an animated update faded out. It is also harmless without a fade
// before it, as the alpha is then already 1.
void VXHistoryStatisticsView::fadeValuesIn(bool animated) {
  auto items = itemViews_;
  auto show = [items] {
    for (const auto& item : items)
      if (auto l = item->valueLabel.lock())
        l->setAlpha(1);
  };
  if (animated)
    View::animateWithDuration(0.25, show);
  else
    show();
}

void VXHistoryStatisticsView::rebuildCaptions(double distance, double elevation) {
  distanceInfoString_ = historyFormat(
      "%@ (%@)",
      {historyLocalized("Distance"), distanceFormatter_->unit(Value(distance)).value_or("")});
  // Gain and loss share one unit, taken from the elevation passed in, which applyModel fills with
  // the gain.
  const std::string elevationUnit = elevationFormatter_->unit(Value(elevation)).value_or("");
  elevationGainInfoString_ =
      historyFormat("%@ (%@)", {historyLocalized("Elevation Gain"), elevationUnit});
  elevationLossInfoString_ =
      historyFormat("%@ (%@)", {historyLocalized("Elevation Loss"), elevationUnit});
}

void VXHistoryStatisticsView::applyModel(const VXHistoryStatisticsModel& model, bool animated) {
  // Covers a model applied before any formatter was made, as the lines below use all of them
  // unchecked.
  if (!distanceFormatter_)
    updateFormatters();
  fadeValuesIn(animated);
  auto set = [this](int index, const std::string& text) {
    if (auto l = itemViews_[index]->valueLabel.lock())
      l->setText(text);
  };
  set(0, distanceFormatter_->stringForObjectValue(Value(model.distance)).value_or(""));
  set(1, VXHistoryStatisticsHelper::durationText(model.duration / 1000, *durationFormatter_));
  set(2, caloriesFormatter_->stringForObjectValue(Value(model.calories)).value_or(""));
  set(3, std::to_string(model.numberOfCheers));
  set(4, elevationFormatter_->stringForObjectValue(Value(model.elevationGain)).value_or(""));
  set(5, elevationFormatter_->stringForObjectValue(Value(model.elevationLoss)).value_or(""));
  // Has to precede the next line, which reads the captions stored here for the distance and
  // elevation pages.
  rebuildCaptions(model.distance, model.elevationGain);
  infoLabel_->setText(infoTextForIndex(pageControl_->currentPage()));
}

void VXHistoryStatisticsView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // While the page control turns the page, the offset passes through the pages in between;
  // following it would set the control back to them.
  if (pageBeingTurned_)
    return;
  // A view that has not been laid out has no width, and the division below needs one.
  const double width = scrollView.frame().width();
  if (width <= 0)
    return;
  // Picks the page that covers the middle of the view. At width 375 an offset of 187 is still page
  // 0 and 188 is page 1.
  const int page =
      static_cast<int>(std::floor((scrollView.contentOffset().x - width * 0.5) / width) + 1);
  // The notification goes out once per change of page, not for every scroll step.
  if (page != pageControl_->currentPage()) {
    pageControl_->setCurrentPage(page);
    notifications::postNotificationName(kNotifyHistoryStatisticsIndexDidChange,
                                        sharedAs<VXHistoryStatisticsView>(),
                                        Value(static_cast<long long>(page)));
  }
  infoLabel_->setText(infoTextForIndex(page));
}

// The page control already holds the new page when this runs, so the scroll view and the caption
// only follow it.
void VXHistoryStatisticsView::changePage() {
  const Rect b = scrollView_->bounds();
  scrollView_->scrollRectToVisible(
      Rect(b.width() * pageControl_->currentPage(), 0, b.width(), b.height()), true);
  // Stays set after the scroll has ended, until the user next drags the pages; both drag callbacks
  // clear it.
  pageBeingTurned_ = true;
  infoLabel_->setText(infoTextForIndex(pageControl_->currentPage()));
}

void VXHistoryStatisticsView::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
  // From here the finger decides the page, so scrollViewDidScroll has to follow the offset again.
  pageBeingTurned_ = false;
  // Hides the own caption of the cheers page before it moves. The size check allows for a drag
  // reported before the items exist.
  if (itemViews_.size() > 3)
    if (auto l = itemViews_[3]->infoLabel.lock())
      l->setAlpha(0);
}

void VXHistoryStatisticsView::scrollViewDidEndDragging(platform::ui::ScrollView&, bool) {
  pageBeingTurned_ = false;
}
