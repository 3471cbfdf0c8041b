/*
 * Checks how the user module keeps a user's sport devices in step with the server: the merge of a
 * server list, local adds, updates and removals with their uploads, and the sync that retries what
 * failed. The fixture logs a user in, then registers a delegate that writes its calls into a
 * shared log, and the tests compare that log, the user's stored devices and the requests the fake
 * server received. Replies are scripted before the call that triggers them, and barrier() comes
 * before requests are counted where no callback tells that the work is done.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/src/user/user_module_fixture.h"

namespace kv::test {
namespace {

using platform::Date;
using platform::Value;
using DevicePtr = VXUserModule::DevicePtr;

// Every delegate call as "<call> <udid>", and whether it came on the main thread with a
// device of the main thread's context.
class RecordingDelegate : public VXUserModuleDelegate {
 public:
  // Keeps a reference to the log, so the vector must outlive the delegate.
  explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}
  void userModuleWillAddSportDevice(VXUserModule&, const DevicePtr& d) override {
    note("willAdd", d);
  }
  void userModuleDidAddSportDevice(VXUserModule&, const DevicePtr& d) override {
    note("didAdd", d);
  }
  void userModuleWillUpdateSportDevice(VXUserModule&, const DevicePtr& d) override {
    note("willUpdate", d);
  }
  void userModuleDidUpdateSportDevice(VXUserModule&, const DevicePtr& d) override {
    note("didUpdate", d);
  }
  void userModuleWillRemoveSportDevice(VXUserModule&,
                                       const DevicePtr& d,
                                       const std::string& udid,
                                       std::uint64_t family) override {
    EXPECT_TRUE(d);
    // Udid and family arrive as separate arguments. A removed Tarvo device "gone" is logged as
    // "willRemove gone/1", a Brenlo one ends in "/2".
    log_.push_back("willRemove " + udid + "/" + std::to_string(family));
  }
  void userModuleDidRemoveSportDeviceWithUdid(VXUserModule& module,
                                              const std::string& udid,
                                              std::uint64_t family) override {
    // No device is passed any more at this point, so the entry is built from the udid and family
    // alone.
    log_.push_back("didRemove " + udid + "/" + std::to_string(family));
    // Leaves the module while the module is still in the middle of its delegate calls; the
    // delegates after this one must not be skipped because of it.
    if (leaveOnRemove)
      module.removeDelegate(self.lock());
  }
  bool leaveOnRemove = false;
  // Weak, because a shared pointer to itself would keep the delegate alive for good. Has to be set
  // from outside after make_shared.
  std::weak_ptr<RecordingDelegate> self;

 private:
  void note(const char* what, const DevicePtr& d) {
    EXPECT_TRUE(platform::isMainThread());
    // A fatal assertion returns from note() alone: a null device fails the test and leaves no
    // entry, but the test goes on.
    ASSERT_TRUE(d);
    log_.push_back(std::string(what) + " " + d->udid());
  }
  std::vector<std::string>& log_;
};

class UserDevicesTest : public UserModuleTest {
 protected:
  void SetUp() override {
    UserModuleTest::SetUp();
    user = logIn();
    ASSERT_TRUE(user);
    // Registered after the login, so nothing the login does can show up in the log.
    delegate = std::make_shared<RecordingDelegate>(log);
    delegate->self = delegate;
    module->addDelegate(delegate);
  }

  // A stored device of the user: uploaded at `updated` (seconds) unless 0, marked as deleted
  // unless 0.
  DevicePtr device(const std::string& udid,
                   double updated,
                   double deleted = 0,
                   std::uint64_t family = VXNetworkSportDevice::kFamilyTarvo) {
    // The model differs from the "Tarvo Two" of listed(), which makes an update from the server
    // visible. With `updated` 0 the date stays unset, and the module takes the device as never
    // uploaded.
    auto d = VXDatabaseSportDevice::createObject();
    d->setUdid(udid);
    d->setFamily(family);
    d->setModel("Tarvo One");
    d->setVendor("Kestravon");
    d->setVersion("HW: 1.00, SW: 2.20, FW: 2.22");
    if (updated > 0)
      d->setUpdatedAt(Date(updated));
    if (deleted > 0)
      d->setDeletedAt(Date(deleted));
    user->addSportDevice(d);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(user->save());
    return d;
  }
  std::vector<std::string> udids() {
    std::vector<std::string> out;
    for (const auto& d : user->sportDevices())
      out.push_back(d->udid());
    // Sorted because the user's devices have no fixed order; expected lists must be written in
    // alphabetical order too.
    std::sort(out.begin(), out.end());
    return out;
  }
  static VXNetworkUser listing(std::vector<VXNetworkSportDevice> devices) {
    VXNetworkUser n;
    // An empty vector leaves the field of the network user at its default instead of assigning an
    // empty list.
    if (!devices.empty())
      n.sportDevices = std::move(devices);
    return n;
  }
  static VXNetworkSportDevice listed(const std::string& udid,
                                     double updated,
                                     std::uint64_t family = VXNetworkSportDevice::kFamilyTarvo) {
    VXNetworkSportDevice n;
    n.udid = udid;
    n.family = family;
    // The server's `name` ends up as the model of the stored device, not as its name.
    n.name = "Tarvo Two";
    n.vendor = "Kestravon";
    n.version = "HW: 3, SW: 4, FW: 5";
    n.updatedAt = Date(updated);
    return n;
  }

  VXUserModule::UserPtr user;
  std::vector<std::string> log;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(UserDevicesTest, TheMergeOfTheServersList) {
  // Arguments for device(): 0 in `updated` means never uploaded, 0 in `deleted` means not marked
  // for removal.
  struct Local {
    const char* udid;
    double updated;
    double deleted;
    std::uint64_t family = VXNetworkSportDevice::kFamilyTarvo;
  };
  struct Case {
    const char* name;
    std::vector<Local> local;
    std::vector<VXNetworkSportDevice> server;
    // Sorted udids after the merge. A udid can stay here although its device was replaced: the
    // stored "otherFamily" of family 2 goes and the listed one of family 1 comes in under the same
    // udid.
    std::vector<std::string> kept;
    // Entries may be listed in any order; the will/did pairing is checked separately below.
    std::vector<std::string> calls;
  };
  // In the empty list case, "uploaded" (100, 0) was on the server and is gone there, so it goes
  // here. "markedOnly" (0, 200) never reached the server, so there is nothing left to delete
  // remotely and it goes as well. "pending" (0, 0) still waits for its upload and "both" (100,
  // 200) for its remote removal, so these two stay. Two removals with two calls each give the four
  // expected entries.
  const std::vector<Case> cases = {
      {"nothing on either side", {}, {}, {}, {}},
      {"empty list: gone from the server or never removed there go; pending work stays",
       {{"uploaded", 100, 0}, {"pending", 0, 0}, {"markedOnly", 0, 200}, {"both", 100, 200}},
       {},
       {"both", "pending"},
       {"willRemove markedOnly/1", "didRemove markedOnly/1", "willRemove uploaded/1",
        "didRemove uploaded/1"}},
      {"partner list: uploaded devices without a partner go",
       {{"kept", 100, 0},
        {"gone", 100, 0},
        {"otherFamily", 100, 0, VXNetworkSportDevice::kFamilyBrenlo},
        {"pending", 0, 0}},
       // Same udid, other family: no partner; the listed one is another device.
       {listed("kept", 100), listed("otherFamily", 100)},
       {"kept", "otherFamily", "pending"},
       {"willRemove gone/1", "didRemove gone/1", "willRemove otherFamily/2",
        "didRemove otherFamily/2", "willAdd otherFamily", "didAdd otherFamily"}},
      {"newer server values update, older and equal ones do not",
       {{"newer", 100, 0}, {"older", 100, 0}, {"equal", 100, 0}},
       {listed("newer", 150), listed("older", 50), listed("equal", 100)},
       {"equal", "newer", "older"},
       {"willUpdate newer", "didUpdate newer"}},
      {"an unknown server device is added",
       {},
       {listed("fresh", 100)},
       {"fresh"},
       {"willAdd fresh", "didAdd fresh"}},
      {"family 0 adds nothing, yet the list is not empty",
       {{"uploaded", 100, 0}, {"pending", 0, 0}},
       {listed("familyless", 100, VXNetworkSportDevice::kFamilyUnknown)},
       {"pending"},
       {"willRemove uploaded/1", "didRemove uploaded/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one user, so the devices left by the case before must go first.
    user->removeAllSportDevices();
    ASSERT_TRUE(user->save());
    for (const auto& l : c.local)
      device(l.udid, l.updated, l.deleted, l.family);
    // Cleared after the setup, so that the log holds the calls of the merge alone.
    log.clear();
    module->_updateSportDevicesOfUser(user, listing(c.server), true);
    ASSERT_TRUE(user->save());
    EXPECT_EQ(udids(), c.kept);
    // The user's devices form a set: removals come in no particular order.
    EXPECT_THAT(log, ::testing::UnorderedElementsAreArray(c.calls));
    // Entries are read in pairs: with four entries, indexes 0 and 2 must start with "will", so a
    // did call never comes ahead of its will call. Writing `i + 1 < size` instead of `i < size -
    // 1` matters for an empty log, where the unsigned subtraction would wrap around.
    for (size_t i = 0; i + 1 < log.size(); i += 2)
      EXPECT_EQ(log[i].substr(0, 4), "will") << log[i];
  }
}

// The merge changes the stored object in place, which is why `stored` shows the new values. The
// revision keeps "0.9" although the new version text says "HW: 3"; a device newly added by a merge
// does get its revisions from that text, as the /users/me test shows.
TEST_F(UserDevicesTest, AnUpdateTakesModelVendorAndVersionButNotTheRevisions) {
  auto stored = device("T1", 100);
  stored->setHardwareRevision("0.9");
  module->_updateSportDevicesOfUser(user, listing({listed("T1", 150)}), true);
  EXPECT_EQ(stored->model(), "Tarvo Two");
  EXPECT_EQ(stored->version(), "HW: 3, SW: 4, FW: 5");
  EXPECT_EQ(stored->hardwareRevision(), "0.9");
  EXPECT_EQ(stored->updatedAt(), Date(150));
}

// The flag silences the delegates but not the merge: "uploaded" still goes and "fresh" still comes
// in.
TEST_F(UserDevicesTest, WithoutTheFlagTheMergeCallsNoDelegate) {
  device("uploaded", 100);
  module->_updateSportDevicesOfUser(user, listing({listed("fresh", 100)}), false);
  EXPECT_EQ(udids(), std::vector<std::string>{"fresh"});
  EXPECT_TRUE(log.empty());
}

TEST_F(UserDevicesTest, APendingChangeIsNotOverwrittenAndIsSentAgain) {
  // Uploaded at 100 and then changed locally, so the server already knows the device but not its
  // latest values.
  auto d = device("T1", 100);
  d->setName("My tracker");
  d->setModel("Tarvo Pro");
  server.on("PUT", api("/users/v2/7/sportDevices/T1"), Reply::withStatus(500));
  std::optional<platform::Error> error;
  module->updateSportDevice(d, nullptr, [&](const platform::Error& e) { error = e; });
  ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
  // 14 is the code of a failed update. The old upload date stays, so the device counts as uploaded
  // with a change still outstanding.
  EXPECT_EQ(error->code, 14);
  EXPECT_TRUE(d->isUploadPending());
  EXPECT_EQ(d->updatedAt(), Date(100));

  // Newer server values do not undo the local change.
  log.clear();
  // By date alone 500 beats 100 and the device would be updated, as 150 does in the merge table.
  // The pending change takes precedence, so the model stays and no delegate is called.
  module->_updateSportDevicesOfUser(user, listing({listed("T1", 500)}), true);
  EXPECT_EQ(d->model(), "Tarvo Pro");
  EXPECT_TRUE(log.empty());

  // The next sync sends it again, and its success ends the pending state.
  server.on("PUT", api("/users/v2/7/sportDevices/T1"),
            Reply::json(R"({"updatedAt": "1700000123000"})"));
  // Drops the failed PUT from the record, so that the count of 1 below covers the sync alone.
  server.clearRequests();
  module->_syncSportDevices();
  barrier();
  const auto puts = server.requestsTo(api("/users/v2/7/sportDevices/T1"));
  ASSERT_EQ(puts.size(), 1u);
  // The upload sends the model as "name"; the local name "My tracker" is not what goes there.
  EXPECT_EQ(puts[0].json()["name"], "Tarvo Pro");
  EXPECT_FALSE(d->isUploadPending());
  // The server gives milliseconds as a string: "1700000123000" becomes 1700000123 seconds.
  EXPECT_EQ(d->updatedAt(), Date(1700000123));
}

TEST_F(UserDevicesTest, AddingUploadsAndAFailedFirstUploadIsRetriedBySync) {
  auto d = VXDatabaseSportDevice::createObject();
  d->setUdid("S1");
  d->setFamily(VXNetworkSportDevice::kFamilyBrenlo);
  d->setModel("Scale");
  d->setVendor("Kestravon");
  d->setVersion("1");
  // Scripted to fail first: the device has to be kept locally even though its upload is refused.
  server.on("PUT", api("/users/v2/7/sportDevices/S1"), Reply::withStatus(401));
  std::optional<platform::Error> error;
  module->addSportDevice(d, nullptr, [&](const platform::Error& e) { error = e; });
  ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
  // 17 stands for a 401 reply, for an add as well as for a removal.
  EXPECT_EQ(error->code, 17);
  EXPECT_EQ(udids(), std::vector<std::string>{"S1"});
  EXPECT_FALSE(d->isUploaded());

  server.on("PUT", api("/users/v2/7/sportDevices/S1"),
            Reply::json(R"({"updatedAt": "1700000000000"})"));
  // The sync has no completion block, so the test waits for the state of the device itself.
  module->_syncSportDevices();
  ASSERT_TRUE(waitFor([&] { return d->isUploaded(); }));
  EXPECT_EQ(d->updatedAt(), Date(1700000000));
  // Devices the user adds through the module are not reported to the delegates, neither at the add
  // nor at the later upload.
  EXPECT_TRUE(log.empty());
}

// A subclass that adds nothing, passed where a plain stored device is expected.
class FancyDevice : public VXDatabaseSportDevice {};

TEST_F(UserDevicesTest, RefusalsComeAtOnceAndStoreNothing) {
  // Returns the code the error block received during the call, or nothing if it was not called.
  // There is no waiting here, so a refusal delivered later through the run loop would fail the
  // comparison.
  auto run = [](const std::function<void(VXUserModule::ErrorBlock)>& call) {
    std::optional<std::int64_t> code;
    call([&](const platform::Error& e) { code = e.code; });
    return code;
  };
  EXPECT_EQ(
      run([&](auto e) { module->addSportDevice(std::make_shared<FancyDevice>(), nullptr, e); }),
      13);
  EXPECT_EQ(run([&](auto e) { module->addSportDevice(nullptr, nullptr, e); }), 13);
  auto unknown = VXDatabaseSportDevice::createObject();
  unknown->setUdid("nobody");
  // Has a udid but does not belong to the user. The codes follow the operation: 13 for add, 14 for
  // update, 15 for remove.
  EXPECT_EQ(run([&](auto e) { module->updateSportDevice(unknown, nullptr, e); }), 14);
  EXPECT_EQ(
      run([&](auto e) { module->removeSportDevice(std::make_shared<FancyDevice>(), nullptr, e); }),
      15);
  // Without a current user the three operations give the same code, 16, whatever the device is.
  module->logout();
  auto d = VXDatabaseSportDevice::createObject();
  d->setUdid("late");
  EXPECT_EQ(run([&](auto e) { module->addSportDevice(d, nullptr, e); }), 16);
  EXPECT_EQ(run([&](auto e) { module->updateSportDevice(d, nullptr, e); }), 16);
  EXPECT_EQ(run([&](auto e) { module->removeSportDevice(d, nullptr, e); }), 16);
  // The test still holds the user object after the logout, so its devices can be read.
  EXPECT_TRUE(udids().empty());
  // Gives a request sent by mistake time to arrive before the count of 0 is taken.
  barrier();
  EXPECT_EQ(server.requestsTo(api("/users/v2/7/sportDevices/late")).size(), 0u);
}

TEST_F(UserDevicesTest, RemovingANeverUploadedDeviceIsLocalAndImmediate) {
  auto d = device("local", 0);
  bool completed = false;
  module->removeSportDevice(
      d, [&] { completed = true; }, nullptr);
  // Checked without waiting: with no upload date there is nothing to delete on the server, so the
  // completion block has to run inside the call.
  EXPECT_TRUE(completed);
  EXPECT_TRUE(udids().empty());
  EXPECT_TRUE(log.empty());
  barrier();
  EXPECT_TRUE(server.requestsTo(api("/users/v2/7/sportDevices/local")).empty());
}

TEST_F(UserDevicesTest, RemovalOutcomes) {
  struct Case {
    int status;
    std::optional<std::int64_t> code;  // none: completed
    bool removed;
  };
  // A 404 counts as success, since the device is already gone from the server. The order matters
  // for the end of the test: the last case has to fail, because the checks after the loop work on
  // the R1 it leaves behind.
  for (const Case& c : {Case{200, std::nullopt, true}, Case{404, std::nullopt, true},
                        Case{406, 16, false}, Case{401, 17, false}, Case{500, 15, false}}) {
    SCOPED_TRACE(c.status);
    // Failed cases leave their R1 with the user, so it is cleared before the next one is stored.
    user->removeAllSportDevices();
    auto d = device("R1", 100);
    server.on("DELETE", api("/users/v2/7/sportDevices/R1"),
              c.status == 200 ? Reply::json("{}") : Reply::withStatus(c.status));
    bool completed = false;
    std::optional<platform::Error> error;
    module->removeSportDevice(
        d, [&] { completed = true; }, [&](const platform::Error& e) { error = e; });
    ASSERT_TRUE(waitFor([&] { return completed || error; }));
    EXPECT_EQ(completed, !c.code);
    if (c.code) {
      EXPECT_EQ(error->code, *c.code);
      // The caller can still get at the HTTP status through the error's userInfo, next to the
      // module's own code.
      EXPECT_EQ(error->userInfo["userObject"].asObjectOf<VXNErrorResponse>()->httpStatusCode,
                c.status);
    }
    EXPECT_EQ(udids().empty(), c.removed);
    // A failed removal keeps the device but marks it as deleted; this mark is what lets a later
    // sync try again.
    if (!c.removed) {
      EXPECT_TRUE(d->deletedAt());
    }
  }
  // A removal still pending survives an empty server list and is tried again by the sync.
  module->_updateSportDevicesOfUser(user, listing({}), true);
  // R1 was uploaded at 100 and carries a deletion date, the same state as "both" in the merge
  // table.
  EXPECT_EQ(udids(), std::vector<std::string>{"R1"});
  server.on("DELETE", api("/users/v2/7/sportDevices/R1"), Reply::json("{}"));
  server.clearRequests();
  module->_syncSportDevices();
  ASSERT_TRUE(waitFor([&] { return udids().empty(); }));
  EXPECT_EQ(server.requestsTo(api("/users/v2/7/sportDevices/R1")).size(), 1u);
}

TEST_F(UserDevicesTest, SyncDropsIncompleteDevicesWithoutAsking) {
  // One uploaded and one never uploaded device, each lacking a different field: either gap alone
  // is enough to be dropped, whatever the upload state.
  auto noVendor = device("V1", 100);
  noVendor->setVendor("");
  auto noVersion = device("V2", 0);
  noVersion->setVersion("");
  ASSERT_TRUE(user->save());
  module->_syncSportDevices();
  EXPECT_TRUE(udids().empty());
  barrier();
  // The total must equal the barrier, login and user requests together. Any other request, such as
  // a DELETE for V1 or a PUT for V2, would make the left side larger.
  EXPECT_EQ(server.requestCount(), server.requestsTo(api("/barrier")).size() +
                                       server.requestsTo(api("/auth/login")).size() +
                                       server.requestsTo(api("/users/7")).size());
}

TEST_F(UserDevicesTest, UsersMeMergesTheDevicesAndADelegateMayLeaveDuringItsCall) {
  std::vector<std::string> second;
  auto other = std::make_shared<RecordingDelegate>(second);
  module->addDelegate(other);
  // Only the first delegate leaves; `other` is there to show that the calls to the rest go on.
  delegate->leaveOnRemove = true;
  // Uploaded, but missing from the reply below, so the merge removes it.
  device("G1", 100);
  server.post(api("/users/me"), Reply::json(R"({"userInfo": {"userData": {"sportDevices": [
                  {"udid": "N1", "family": "tarvo", "name": "Tarvo", "vendor": "Kestravon",
                   "version": "HW: 1, SW: 45, FW: 7", "updatedAt": "1700000000000"}]}}})"));
  bool done = false;
  module->requestMeWithCompletion([&] { done = true; }, nullptr);
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(udids(), std::vector<std::string>{"N1"});
  // The first delegate left during its did-remove call; the second still heard everything.
  EXPECT_EQ(log, (std::vector<std::string>{"willRemove G1/1", "didRemove G1/1"}));
  // Here the order is checked: the removal of G1 is reported in full before N1 is added, which is
  // why the first delegate misses both calls for N1.
  EXPECT_EQ(second, (std::vector<std::string>{"willRemove G1/1", "didRemove G1/1", "willAdd N1",
                                              "didAdd N1"}));
  // N1 is the one device left, so front() is certain to be it. Its revisions are cut out of "HW:
  // 1, SW: 45, FW: 7".
  auto n1 = user->sportDevices().front();
  EXPECT_EQ(n1->hardwareRevision(), "1");
  EXPECT_EQ(n1->softwareRevision(), "45");
  EXPECT_EQ(n1->firmwareRevision(), "7");
}

}  // namespace
}  // namespace kv::test
