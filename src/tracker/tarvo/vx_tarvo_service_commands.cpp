/*
 * Sends requests to a connected tracker and keeps the service's copies of its data and
 * configuration in step with the answers. Most commands go through runGet or runSet, which check
 * readiness, hold the busy count while the request is out, then run the command's bookkeeping and
 * last the caller's completion. Because bookkeeping comes first, a completion already sees the
 * updated configuration_ or tarvoData_, and the chain of retries in setViewerData depends on that.
 * The battery level goes through handler_ with its own copy of these steps.
 */
#include "platform/foundation/run_loop.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/value.h"
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_error.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"

using platform::Error;
using OptionalError = std::optional<platform::Error>;

// Wraps one read request: send starts it on the client, bookkeeping stores the result and may be
// null, completion reports to the caller and may be empty. Result and error arrive side by side,
// so bookkeeping has to check both.
template <typename T>
void VXTarvoService::runGet(
    std::function<void(VXTarvoClient&, GetCompletion<T>)> send,
    std::function<void(VXTarvoService&, const std::optional<T>&, const OptionalError&)> bookkeeping,
    GetCompletion<T> completion) {
  // A refused request never touches the busy count, so there is nothing to undo. The completion
  // then runs inside this call, before runGet returns.
  if (!internalIsTarvoReady() || !client_) {
    cancelAllQueuedOperations();
    if (completion)
      completion(std::nullopt, createTarvoNotReadyError());
    return;
  }
  setBusy(true);
  auto epoch = busyEpoch_;
  // The callback waits with the request and must not prolong the service's life. If the service is
  // gone by then, the bookkeeping is skipped and the caller still gets the answer.
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  send(*client_, [weak, epoch, bookkeeping = std::move(bookkeeping),
                  completion = std::move(completion)](const std::optional<T>& result,
                                                      const OptionalError& error) {
    if (auto self = weak.lock()) {
      // A request cancelled with the busy count reset no longer counts.
      if (epoch == self->busyEpoch_)
        self->setBusy(false);
      if (bookkeeping)
        bookkeeping(*self, result, error);
    }
    if (completion)
      completion(result, error);
  });
}

// Write counterpart of runGet, answered by just an error or none. setUser, setDisplayMessage and
// setMasterToken pass personal as true, which adds the mayReceivePersonalData check; a refusal
// there gives the same not-ready error as a missing connection, so the caller cannot tell the two
// apart.
void VXTarvoService::runSet(
    std::function<void(VXTarvoClient&, ErrorCompletion)> send,
    std::function<void(VXTarvoService&, const OptionalError&)> bookkeeping,
    ErrorCompletion completion,
    bool personal) {
  if (!internalIsTarvoReady() || !client_ || (personal && !mayReceivePersonalData())) {
    cancelAllQueuedOperations();
    if (completion)
      completion(createTarvoNotReadyError());
    return;
  }
  setBusy(true);
  auto epoch = busyEpoch_;
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  send(*client_, [weak, epoch, bookkeeping = std::move(bookkeeping),
                  completion = std::move(completion)](const OptionalError& error) {
    if (auto self = weak.lock()) {
      if (epoch == self->busyEpoch_)
        self->setBusy(false);
      if (bookkeeping)
        bookkeeping(*self, error);
    }
    if (completion)
      completion(error);
  });
}

// Returns an error if the connected tracker's software is too old for master tokens, and nullopt
// if the command may go ahead. It dereferences the connected device, so its callers run the ready
// check first.
std::optional<Error> VXTarvoService::masterTokenGateError() const {
  std::string revision;
  if (auto& info = currentlyConnectedDevice()->deviceInfo(); info && info->softwareRevision)
    revision = *info->softwareRevision;
  // The revision is compared as one decimal number, not part by part: 2.3 ranks above 2.21, and
  // 2.10 reads as 2.1 and ranks below it. It goes through float before the comparison in double,
  // so 2.21 is compared as about 2.21000004.
  auto number = static_cast<float>(platform::parseLeadingDouble(revision));
  if (static_cast<double>(number) >= kMasterTokenRevision)
    return std::nullopt;
  return VXTarvoError::errorWithType(
      kVXTarvoErrorSoftwareTooOld,
      "Tarvo software revision too low (" + (revision.empty() ? "(null)" : revision) +
          "): 2.21 needed");
}

// Follows the steps of runGet, but asks handler_ and gets a bare level with no error. A refused
// read reports 0, so 0 alone does not tell the caller that a level was read.
void VXTarvoService::readBatteryLevel(std::function<void(int)> completion) {
  if (!internalIsTarvoReady() || !handler_) {
    cancelAllQueuedOperations();
    if (completion)
      completion(0);
    return;
  }
  setBusy(true);
  auto epoch = busyEpoch_;
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  handler_->readBatteryLevel([weak, epoch, completion = std::move(completion)](std::uint8_t level) {
    if (auto self = weak.lock(); self && epoch == self->busyEpoch_)
      self->setBusy(false);
    if (completion)
      completion(level);
  });
}

void VXTarvoService::getDate(GetCompletion<std::shared_ptr<VXTarvoDate>> completion) {
  runGet<std::shared_ptr<VXTarvoDate>>(
      [](VXTarvoClient& c, auto done) { c.getDate(std::move(done)); }, nullptr,
      std::move(completion));
}

void VXTarvoService::setDate(platform::Date date, ErrorCompletion completion) {
  // The offset is taken for the date being set, not for now. In a zone one hour ahead of GMT with
  // daylight saving, a winter date gives 3600 seconds and a summer date 7200, whatever the season
  // of the call.
  auto tarvoDate =
      VXTarvoDate::dateWithUTCDate(date, platform::TimeZone::system().secondsFromGMT(date));
  runSet([tarvoDate](VXTarvoClient& c, auto done) { c.setDate(tarvoDate, std::move(done)); },
         nullptr, std::move(completion));
}

void VXTarvoService::setUser(const VXTarvoUser& user, ErrorCompletion completion) {
  runSet([user](VXTarvoClient& c, auto done) { c.setUserData(user, std::move(done)); }, nullptr,
         std::move(completion), true);
}

void VXTarvoService::getUser(GetCompletion<VXTarvoUser> completion) {
  runGet<VXTarvoUser>([](VXTarvoClient& c, auto done) { c.getUserData(std::move(done)); },
                      nullptr, std::move(completion));
}

void VXTarvoService::getCoreConfiguration(GetCompletion<VXTarvoCoreConfiguration> completion) {
  runGet<VXTarvoCoreConfiguration>(
      [](VXTarvoClient& c, auto done) { c.getCoreConfiguration(std::move(done)); },
      [](VXTarvoService& s, const std::optional<VXTarvoCoreConfiguration>& result,
         const OptionalError& error) {
        // A failed or empty answer leaves the last known configuration in place, so setMode and
        // setViewerData can go on using it.
        if (!error && result)
          s.configuration_.core = *result;
      },
      std::move(completion));
}

// The bookkeeping holds its own copy of the configuration, because the answer may come after the
// caller's reference is gone. It is stored once the tracker has accepted it, so a refused setting
// does not reach configuration_.core.
void VXTarvoService::setCoreConfiguration(const VXTarvoCoreConfiguration& configuration,
                                          ErrorCompletion completion) {
  runSet([configuration](VXTarvoClient& c,
                         auto done) { c.setCoreConfiguration(configuration, std::move(done)); },
         [configuration](VXTarvoService& s, const OptionalError& error) {
           if (!error)
             s.configuration_.core = configuration;
         },
         std::move(completion));
}

void VXTarvoService::setAlarm(const VXTarvoAlarmSet& alarms, ErrorCompletion completion) {
  runSet([alarms](VXTarvoClient& c, auto done) { c.setAlarm(alarms, std::move(done)); }, nullptr,
         std::move(completion));
}

void VXTarvoService::getAlarm(GetCompletion<VXTarvoAlarmSet> completion) {
  runGet<VXTarvoAlarmSet>([](VXTarvoClient& c, auto done) { c.getAlarm(std::move(done)); },
                          nullptr, std::move(completion));
}

void VXTarvoService::setDisplayMessage(const std::string& text,
                                       const std::optional<VXTarvoBuffer::Bytes>& icon,
                                       bool shouldShowIcon,
                                       ErrorCompletion completion) {
  runSet(
      [text, icon, shouldShowIcon](VXTarvoClient& c, auto done) {
        c.setDisplayMessage(text, icon, shouldShowIcon, std::move(done));
      },
      nullptr, std::move(completion), true);
}

// A successful read replaces the summary as a whole and does not merge it with the days already
// held. A failed read keeps the older days.
void VXTarvoService::getActivitySummaryData(
    GetCompletion<std::vector<VXTarvoActivitySummaryDay>> completion) {
  runGet<std::vector<VXTarvoActivitySummaryDay>>(
      [](VXTarvoClient& c, auto done) { c.getActivitySummaryData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastGetActivitySummaryDuration = 0.0;
        if (!error && result)
          s.tarvoData_.activitySummary = *result;
      },
      std::move(completion));
}

void VXTarvoService::getSleepSummaryData(GetCompletion<std::vector<VXTarvoSleep>> completion) {
  runGet<std::vector<VXTarvoSleep>>(
      [](VXTarvoClient& c, auto done) { c.getSleepSummaryData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastGetSleepSummaryDataDuration = 0.0;
        if (!error && result)
          s.tarvoData_.sleepSummary = *result;
      },
      std::move(completion));
}

void VXTarvoService::getHappyTrackingData(GetCompletion<std::vector<platform::Date>> completion) {
  runGet<std::vector<platform::Date>>(
      [](VXTarvoClient& c, auto done) { c.getHappyTrackingData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastGetHappyTrackingDataDuration = 0.0;
        if (!error && result)
          s.tarvoData_.happyTrackingData = *result;
      },
      std::move(completion));
}

// Ambient, temperature and step values share the type VXTarvoValueSet, so the compiler does not
// catch a result stored in the wrong member. Keep each request paired with its own field.
void VXTarvoService::getAmbientData(GetCompletion<VXTarvoValueSet> completion) {
  runGet<VXTarvoValueSet>(
      [](VXTarvoClient& c, auto done) { c.getAmbientData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastGetAmbientDataDuration = 0.0;
        if (!error && result)
          s.tarvoData_.ambientData = *result;
      },
      std::move(completion));
}

void VXTarvoService::getTemperatureData(GetCompletion<VXTarvoValueSet> completion) {
  runGet<VXTarvoValueSet>(
      [](VXTarvoClient& c, auto done) { c.getTemperatureData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastGetTemperatureDuration = 0.0;
        if (!error && result)
          s.tarvoData_.temperatureData = *result;
      },
      std::move(completion));
}

void VXTarvoService::getStepData(GetCompletion<VXTarvoValueSet> completion) {
  runGet<VXTarvoValueSet>(
      [](VXTarvoClient& c, auto done) { c.getStepData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastGetStepDataDuration = 0.0;
        if (!error && result)
          s.tarvoData_.stepData = *result;
      },
      std::move(completion));
}

// This read and setParameterOffsetData refresh the same copy in tarvoData_. clearTarvoDataInMemory
// leaves that copy alone, so it outlives a clearing of the recorded data.
void VXTarvoService::getParameterOffsetData(GetCompletion<VXTarvoOffsetData> completion) {
  runGet<VXTarvoOffsetData>(
      [](VXTarvoClient& c, auto done) { c.getParameterOffsetData(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        s.lastParameterOffsetDataDuration = 0.0;
        if (!error && result)
          s.tarvoData_.offsetData = *result;
      },
      std::move(completion));
}

void VXTarvoService::setParameterOffsetData(const VXTarvoOffsetData& offsets,
                                            ErrorCompletion completion) {
  runSet([offsets](VXTarvoClient& c,
                   auto done) { c.setParameterOffsetData(offsets, std::move(done)); },
         [offsets](VXTarvoService& s, const OptionalError& error) {
           if (!error)
             s.tarvoData_.offsetData = offsets;
         },
         std::move(completion));
}

// Drops the service's copies named in a clear request, without contacting the tracker.
// keepRecentMinutes is not looked at and the activity summary goes with today's entry included, so
// what the tracker was asked to keep has to be read again.
void VXTarvoService::clearTarvoDataInMemory(const VXTarvoClearData& what) {
  if (what.clearActivityData || what.clearActivityDataWithoutToday)
    tarvoData_.activitySummary.reset();
  if (what.clearSleepData)
    tarvoData_.sleepSummary.reset();
  if (what.clearHappyData)
    tarvoData_.happyTrackingData.reset();
  if (what.clearStepData)
    tarvoData_.stepData.reset();
  if (what.clearTemperatureData)
    tarvoData_.temperatureData.reset();
  if (what.clearAmbientData)
    tarvoData_.ambientData.reset();
}

// The tracker is cleared first and the copies in memory after it reports success. The other order
// would lose the copies when a request fails.
void VXTarvoService::clearData(const VXTarvoClearData& what, ErrorCompletion completion) {
  runSet([what](VXTarvoClient& c, auto done) { c.clearData(what, std::move(done)); },
         [what](VXTarvoService& s, const OptionalError& error) {
           if (!error)
             s.clearTarvoDataInMemory(what);
         },
         std::move(completion));
}

// Builds one clear request and hands it to clearData, whose runSet repeats the ready check and
// also needs client_. An absent minutes value is passed on as absent, not turned into 0.
void VXTarvoService::clearAllDataUntilMinutesAgo(std::optional<std::int64_t> minutes,
                                                 bool keepTodaysActivity,
                                                 ErrorCompletion completion) {
  if (!internalIsTarvoReady()) {
    cancelAllQueuedOperations();
    if (completion)
      completion(createTarvoNotReadyError());
    return;
  }
  VXTarvoClearData what;
  what.keepRecentMinutes = minutes;
  // With keepTodaysActivity true the request has clearActivityData false and
  // clearActivityDataWithoutToday true; with false both are true. clearActivityData alone tells
  // the two cases apart.
  what.clearActivityData = !keepTodaysActivity;
  what.clearActivityDataWithoutToday = true;
  what.clearSleepData = true;
  what.clearHappyData = true;
  what.clearStepData = true;
  what.clearTemperatureData = true;
  what.clearAmbientData = true;
  clearData(what, std::move(completion));
}

void VXTarvoService::clearAllDataWithCompletion(ErrorCompletion completion) {
  clearAllDataUntilMinutesAgo(0, false, std::move(completion));
}

void VXTarvoService::getAccelerometerData(GetCompletion<VXTarvoAccelerationData> completion) {
  runGet<VXTarvoAccelerationData>(
      [](VXTarvoClient& c, auto done) { c.getAccelerometerData(std::move(done)); }, nullptr,
      std::move(completion));
}

void VXTarvoService::vibrate(const VXTarvoVibration& vibration, ErrorCompletion completion) {
  runSet([vibration](VXTarvoClient& c, auto done) { c.vibrate(vibration, std::move(done)); },
         nullptr, std::move(completion));
}

void VXTarvoService::beginUpdateFirmware(ErrorCompletion completion) {
  runSet([](VXTarvoClient& c, auto done) { c.beginUpdateFirmwareWithCompletion(std::move(done)); },
         nullptr, std::move(completion));
}

// Sends nothing if the tracker is already known to be in the mode. That path makes no ready check.
void VXTarvoService::setMode(std::uint64_t mode, ErrorCompletion completion) {
  // With no configuration read yet the mode counts as 0, so asking for 0 then sends nothing, while
  // asking for 2 goes out.
  std::uint64_t current = configuration_.core ? configuration_.core->tarvoMode : 0;
  if (mode == current) {
    // Posted to the main run loop so that the completion runs after setMode has returned and not
    // in the middle of the caller's code.
    if (completion)
      platform::RunLoop::main().post([completion] { completion(std::nullopt); });
    return;
  }
  runSet([mode](VXTarvoClient& c, auto done) { c.setMode(mode, std::move(done)); },
         [mode](VXTarvoService& s, const OptionalError& error) {
           if (error)
             return;
           // The mode may be set before the configuration was read. An entry with default values
           // is then created to hold it, so the other fields of core say nothing about the tracker
           // until core is read or written as a whole.
           if (!s.configuration_.core)
             s.configuration_.core.emplace();
           s.configuration_.core->tarvoMode = mode;
         },
         std::move(completion));
}

void VXTarvoService::setViewerModeConfiguration(const VXTarvoViewerModeConfiguraton& configuration,
                                                ErrorCompletion completion) {
  runSet(
      [configuration](VXTarvoClient& c, auto done) {
        c.setViewerModeConfiguration(configuration, std::move(done));
      },
      [configuration](VXTarvoService& s, const OptionalError& error) {
        if (!error)
          s.configuration_.viewerMode = configuration;
      },
      std::move(completion));
}

void VXTarvoService::getViewerModeConfiguration(
    GetCompletion<VXTarvoViewerModeConfiguraton> completion) {
  runGet<VXTarvoViewerModeConfiguraton>(
      [](VXTarvoClient& c, auto done) { c.getViewerModeConfiguration(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        if (!error && result)
          s.configuration_.viewerMode = *result;
      },
      std::move(completion));
}

void VXTarvoService::setIdleNotificationConfiguration(
    const VXTarvoIdleNotificationConfiguration& configuration,
    ErrorCompletion completion) {
  runSet(
      [configuration](VXTarvoClient& c, auto done) {
        c.setIdleNotificationConfiguration(configuration, std::move(done));
      },
      [configuration](VXTarvoService& s, const OptionalError& error) {
        if (!error)
          s.configuration_.idleNotification = configuration;
      },
      std::move(completion));
}

void VXTarvoService::getIdleNotificationConfiguration(
    GetCompletion<VXTarvoIdleNotificationConfiguration> completion) {
  runGet<VXTarvoIdleNotificationConfiguration>(
      [](VXTarvoClient& c, auto done) { c.getIdleNotificationConfiguration(std::move(done)); },
      [](VXTarvoService& s, const auto& result, const OptionalError& error) {
        if (!error && result)
          s.configuration_.idleNotification = *result;
      },
      std::move(completion));
}

// Readiness is tested first because the revision check reads the connected device. Software that
// is too old gives an error but leaves the queue alone, whereas a failed ready check empties it.
void VXTarvoService::setMasterToken(std::uint32_t token, ErrorCompletion completion) {
  if (!internalIsTarvoReady() || !client_ || !mayReceivePersonalData()) {
    cancelAllQueuedOperations();
    if (completion)
      completion(createTarvoNotReadyError());
    return;
  }
  if (auto error = masterTokenGateError()) {
    if (completion)
      completion(*error);
    return;
  }
  // After success the token is kept on the device object and not in configuration_, so it goes
  // with that tracker.
  runSet([token](VXTarvoClient& c, auto done) { c.setMasterToken(token, std::move(done)); },
         [token](VXTarvoService& s, const OptionalError& error) {
           if (!error)
             s.currentlyConnectedDevice()->setMasterToken(token);
         },
         std::move(completion), true);
}

void VXTarvoService::getMasterToken(GetCompletion<std::uint32_t> completion) {
  if (!internalIsTarvoReady() || !client_) {
    cancelAllQueuedOperations();
    if (completion)
      completion(std::nullopt, createTarvoNotReadyError());
    return;
  }
  if (auto error = masterTokenGateError()) {
    if (completion)
      completion(std::nullopt, *error);
    return;
  }
  runGet<std::uint32_t>(
      [](VXTarvoClient& c, auto done) { c.getMasterToken(std::move(done)); },
      [](VXTarvoService& s, const std::optional<std::uint32_t>& token, const OptionalError& error) {
        // The optional is passed on as it came: a success without a token also reaches the device,
        // whereas the cached data is left alone in that case.
        if (!error)
          s.currentlyConnectedDevice()->setMasterToken(token);
      },
      std::move(completion));
}

// Sends one set of live values after bringing the service to the state they need. Starting from
// nothing, the first pass reads the layout, the second reads core, the third sets mode 2 and the
// fourth sends. Later calls fall straight through to the sending.
void VXTarvoService::setViewerData(VXTarvoViewerData data, ErrorCompletion completion) {
  if (!internalIsTarvoReady() || !client_ || !mayReceivePersonalData()) {
    cancelAllQueuedOperations();
    if (completion)
      completion(createTarvoNotReadyError());
    return;
  }
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  // Continues the chain by calling setViewerData again with the same data. An error from a step
  // ends it and goes to the caller. completion is copied, not moved, because a later step may need
  // it again.
  auto again = [weak, data, completion](const OptionalError& error) {
    if (error) {
      if (completion)
        completion(error);
      return;
    }
    if (auto self = weak.lock())
      self->setViewerData(data, completion);
  };
  // Each of these branches starts one request and returns, since going on would read an optional
  // that is still empty.
  if (!configuration_.viewerMode) {
    getViewerModeConfiguration(
        [again](const std::optional<VXTarvoViewerModeConfiguraton>&, const OptionalError& error) {
          again(error);
        });
    return;
  }
  if (!configuration_.core) {
    getCoreConfiguration(
        [again](const std::optional<VXTarvoCoreConfiguration>&, const OptionalError& error) {
          again(error);
        });
    return;
  }
  // core is known to be set here, so its mode can be read. On success setMode stores 2 before it
  // calls again, and the next pass gets by this test instead of asking for the mode once more.
  if (configuration_.core->tarvoMode != 2) {
    setMode(2, again);
    return;
  }
  // data is this call's own copy, so removing values does not affect the caller. A parameter whose
  // position in the layout is 0 is left out.
  const auto& layout = *configuration_.viewerMode;
  if (layout.viewerPositionDynamicParameter1 == 0)
    data.dynamicParameter1.reset();
  if (layout.viewerPositionDynamicParameter2 == 0)
    data.dynamicParameter2.reset();
  if (layout.viewerPositionDynamicParameter3 == 0)
    data.dynamicParameter3.reset();
  // Sent every second during a session: not counted busy.
  client_->setViewerData(data, std::move(completion));
}
