/*
 * Declares an event counter that decides through a caller's function when to ask for a rating. An
 * object is made by the factory, given a condition and perhaps a rate address, and then told of
 * events; it opens the dialog through its presenter and hears the answer as that presenter's
 * delegate. Since its state lies in the user defaults, two objects with the same identifier share
 * counts and answers. The key names at the end form the stored format.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/rating/vx_rate_view_presenter.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

// Counts events of one kind and asks its owner's condition whether to show the rating dialog;
// dates, versions and answers live in the standard user defaults under keys ending in the
// identifier.
class VXAppirater : public platform::Object, public VXRateViewPresenterDelegate {
 public:
  using DateOrNull = std::optional<double>;  // seconds since 1970
  using ConditionCheckBlock = std::function<bool(DateOrNull firstEvent,
                                                 DateOrNull currentVersionFirstEvent,
                                                 DateOrNull lastReminder,
                                                 bool cancelled,
                                                 bool remindMeLater,
                                                 bool rated,
                                                 std::int64_t eventsCount)>;

  // An empty identifier is refused: its keys would be the global ones.
  static platform::Result<std::shared_ptr<VXAppirater>> appiraterWithIdentifier(
      const std::string& identifier,
      const std::shared_ptr<VXRateViewPresenter>& presenter);
  // Takes the dictionary that localVersionNumber reads, so a caller can supply a version other
  // than the main bundle's.
  static platform::Result<std::shared_ptr<VXAppirater>> appiraterWithIdentifier(
      const std::string& identifier,
      const std::shared_ptr<VXRateViewPresenter>& presenter,
      platform::Value bundleInfoDictionary);

  const std::string& identifier() const { return identifier_; }
  // Replaces the earlier condition; an empty function stops eventHappended from opening the
  // dialog.
  void setConditionCheckBlock(ConditionCheckBlock block) { condition_ = std::move(block); }
  const std::shared_ptr<VXRateViewPresenter>& rateViewPresenter() const { return presenter_; }
  const std::optional<std::string>& rateURLString() const { return rateURLString_; }
  // Opened after a rate answer. Without an address the answer is still stored, but nothing opens.
  void setRateURLString(std::optional<std::string> url) { rateURLString_ = std::move(url); }
  // These switches choose what performActionsAfterAppUpdate clears at a version change. They live
  // in the object and not in the defaults, so the owner sets them again after each creation,
  // before the first event.
  bool resetRateOnUpdate = false;
  bool resetCancelOnUpdate = false;
  bool resetRemindMeLaterOnUpdate = false;
  // On by default: the count then means events since the last update, while the answers outlive
  // it.
  bool resetEventCountOnUpdate = true;

  void eventHappended();
  // Opens the dialog without asking the condition, and moves the last reminder date as well.
  void presentRateDialog();
  void performActionsAfterAppUpdate();
  bool didVersionChange() const;
  std::optional<std::string> localVersionNumber() const;
  // Adds to the count alone; dates, version and condition are left to eventHappended.
  void incrementEventsCount();

  DateOrNull firstEventHappendedDate() const;
  // Passing nullopt here, or to the other date setters, deletes the stored value.
  void setFirstEventHappendedDate(DateOrNull date);
  DateOrNull currentVersionFirstEventHappendedDate() const;
  void setCurrentVersionFirstEventHappendedDate(DateOrNull date);
  DateOrNull lastReminderDate() const;
  void setLastReminderDate(DateOrNull date);
  std::int64_t eventsCount() const;
  void setEventsCount(std::int64_t count);
  std::optional<std::string> lastVersionNumber() const;
  void setLastVersionNumber(const std::optional<std::string>& version);
  bool userClickedCancel() const;
  bool userClickedRemindMeLater() const;
  bool userClickedRate() const;

  void reset();
  void rateViewPresenterDidDismissWithButton(VXRateViewPresenter& presenter,
                                             std::int32_t button) override;

  // Thanks a user who comes back within the timeout after choosing to rate; once per
  // installation. Answers whether it showed.
  static bool presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(double timeout);

  // The key of a base for this identifier.
  std::string key(const char* base) const { return base + identifier_; }

 private:
  // Private, so objects come from the factory, which checks the identifier and registers with the
  // presenter.
  VXAppirater() = default;
  DateOrNull date(const char* base) const;
  void setDate(const char* base, DateOrNull date);
  void setFlag(const char* base, bool on);

  std::string identifier_;
  ConditionCheckBlock condition_;
  // May be null; presentRateDialog tests it.
  std::shared_ptr<VXRateViewPresenter> presenter_;
  platform::Value bundleInfoDictionary_;
  std::optional<std::string> rateURLString_;
};

// The strings are the names under which values are stored on the device. Changing one makes the
// values saved under the old name unreachable.
inline constexpr const char* kVXAppiraterFirstEventDate = "kVXAppiraterFirstEventDate";
inline constexpr const char* kVXAppiraterCurrentVersionFirstEventDate =
    "kVXAppiraterCurrentVersionFirstEventDate";
inline constexpr const char* kVXAppiraterLastReminder = "kVXAppiraterLastReminder";
inline constexpr const char* kVXAppiraterNumberOfEvents = "kVXAppiraterNumberOfEvents";
inline constexpr const char* kVXAppiraterVersionNumberKey = "kVXAppiraterVersionNumberKey";
inline constexpr const char* kVXAppiraterUserClickedCancel = "kVXAppiraterUserClickedCancel";
inline constexpr const char* kVXAppiraterUserClickedRemindMeLater =
    "kVXAppiraterUserClickedRemindMeLater";
// Used in two ways: with the identifier for the single object's answer, and bare for the thank-you
// check.
inline constexpr const char* kVXAppiraterUserClickedRate = "kVXAppiraterUserClickedRate";
// This key and the next are used bare, so all identifiers share one rate date and one thank-you
// flag.
inline constexpr const char* kVXAppiraterDateUserClickedRateKey =
    "kVXAppiraterDateUserClickedRateKey";
inline constexpr const char* kVXAppiraterPresentedThankYouForRatingView =
    "kVXAppiraterPresentedThankYouForRatingView";
