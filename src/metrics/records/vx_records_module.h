#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/metrics/records/vx_records_calculator.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_aware_object.h"

// Feeds every stored location of the running session into the records calculator, closes the
// splits when the session stops, and carries the records to and from the server. Main thread.
class VXRecordsModule : public VXSessionAwareObject, public VXGPSModuleDelegate {
  VX_MODULE(VXRecordsModule, VX_DEPENDENCY(gpsModule))

 public:
  VXRecordsModule();
  ~VXRecordsModule() override;

  std::weak_ptr<VXGPSModule> gpsModule;

  std::vector<std::string> optionalModules() const override { return {"VXGPSModule"}; }
  void frameworkDidFinishStartup() override;
  void shutdownModule() override;

  const std::shared_ptr<VXRecordsCalculator>& recordsCalculator() const {
    return recordsCalculator_;
  }
  const std::shared_ptr<VXDatabaseLocation>& previousLocation() const { return previousLocation_; }

  void sessionWillStart(const platform::Notification& n) override;
  void sessionWillResumeOld(const platform::Notification& n) override;
  void sessionWillStop(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

  void registerRecordsNotifications();
  void unRegisterRecordsNotifications();
  void unRegisterNotifications();

  void newLocationAvailable(const platform::Notification& n);
  void newKmSplitAvailable(const platform::Notification& n);
  void newMiSplitAvailable(const platform::Notification& n);
  void sessionDidStopWillMoveLocationDataToDisk() override;
  void addLastLocationToSplitCalculatorsWithNewLocation(
      const std::shared_ptr<VXDatabaseLocation>& location,
      std::int64_t gpsTraceIndex);

  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& session,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& session) override;
  using VXSessionAwareObject::writeDatabaseObject;

  // The record type of a server name; none for a name outside the table.
  static std::optional<std::uint64_t> recordTypeForName(const std::string& name);

 private:
  std::shared_ptr<VXRecordsCalculator> recordsCalculator_;
  std::shared_ptr<VXDatabaseLocation> previousLocation_;
};
