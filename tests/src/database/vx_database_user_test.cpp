/*
 * Runs the user record against a store on disk and a separate secret store, and checks that a
 * password or token reaches the latter alone while the rest of the profile goes to the former. A
 * secret that is set stays pending in memory until a save, so most of the secret tests turn on the
 * order of setting, saving and looking. The fixture's own store stands behind the plain tests; a
 * second fixture swaps in a file-backed one that can be locked, to provoke failed reads and
 * refused writes. The remaining tests cover values derived from profile fields, child records made
 * on demand, and lookups that must stay within one user's data.
 */
#include "src/database/objects/vx_database_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_user_secrets.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;

// The text is unusual enough that filesHolding cannot hit it by chance in an unrelated file.
constexpr const char* kPassword = "Tr0ub4dor&3-known";

class VXDatabaseUserTest : public DatabaseTest {
 protected:
  // Every file under the app home that holds the text (secret store files excepted: the test's
  // store keeps nothing on disk anyway).
  static std::vector<std::string> filesHolding(const std::string& text) {
    // Paths are returned rather than a flag, so a failing comparison with the empty list prints
    // which files hold the text.
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::appHome())) {
      if (!entry.is_regular_file())
        continue;
      // The search compares raw bytes, so it covers binary files such as the database as well as
      // text ones.
      if (contentsOf(entry.path()).find(text) != std::string::npos)
        out.push_back(entry.path().string());
    }
    return out;
  }
  // The key starts with the owner's object id, which keeps two users' secrets of the same name
  // apart in the one service.
  std::string account(VXDatabaseUser& user, const char* name) {
    return VXUserSecrets::account(user.objectId(), name);
  }
};

TEST_F(VXDatabaseUserTest, SecretsGoToTheSecretStoreWhenSavedAndNeverIntoAStoreFile) {
  auto user = VXDatabaseUser::createObject();
  user->setEmail("runner@example.com");
  user->setPassword(kPassword);
  user->setKestravonAccessToken("kv-token");
  user->setFacebookAccessToken("fb-token");
  user->setRudovoRefreshToken("rd-token");
  // Not written before the save, but the wrapper answers what was set.
  EXPECT_EQ(secrets->size(), 0u);
  // The getter has to answer from the pending value here, since the check above shows that the
  // secret store is still empty.
  EXPECT_EQ(user->password(), kPassword);

  ASSERT_TRUE(user->save());
  const struct {
    const char* name;
    const char* value;
  } expected[] = {{"password", kPassword},
                  {"kestravonAccessToken", "kv-token"},
                  {"facebookAccessToken", "fb-token"},
                  {"rudovoRefreshToken", "rd-token"}};
  // The key is spelled out instead of built with account(), so a change of its form fails here.
  // Secrets that are already stored sit under the old form and would no longer be found.
  for (const auto& e : expected)
    EXPECT_EQ(secrets->stored("com.kestravon.user", user->objectId() + "/" + e.name), e.value)
        << e.name;

  // Another wrapper of the same record reads them from the secret store.
  auto again = found(VXDatabaseUser::findByObjectId(user->objectId()));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->password(), kPassword);
  EXPECT_EQ(again->facebookAccessToken(), "fb-token");

  // The store, its "-wal" and every other file of the app home stay free of it.
  EXPECT_EQ(filesHolding(kPassword), std::vector<std::string>());
  EXPECT_EQ(filesHolding("kv-token"), std::vector<std::string>());
  // Closing a database can fold its write-ahead log into the main file, so the files are searched
  // once more when the stack is gone.
  dropStack();
  EXPECT_EQ(filesHolding(kPassword), std::vector<std::string>());
}

TEST_F(VXDatabaseUserTest, ClearingASecretRemovesItAtTheNextSave) {
  auto user = VXDatabaseUser::createObject();
  user->setPassword(kPassword);
  ASSERT_TRUE(user->save());
  // Clearing is pending just as setting is: the getter answers the new value at once, while the
  // secret store keeps the old one until the save below.
  user->setPassword("");
  EXPECT_EQ(user->password(), "");
  ASSERT_TRUE(secrets->stored("com.kestravon.user", account(*user, "password")));
  ASSERT_TRUE(user->save());
  EXPECT_FALSE(secrets->stored("com.kestravon.user", account(*user, "password")));
}

TEST_F(VXDatabaseUserTest, DeletingTheUserAndResettingTheDatabaseRemoveTheSecrets) {
  auto first = VXDatabaseUser::createObject();
  first->setPassword("one");
  first->setKestravonAccessToken("token-one");
  ASSERT_TRUE(first->save());
  auto second = VXDatabaseUser::createObject();
  second->setPassword("two");
  ASSERT_TRUE(second->save());
  // Two secrets of the first user and one of the second; the counts below are measured against
  // these three.
  ASSERT_EQ(secrets->size(), 3u);

  // No save follows the deletion, so deleteObject itself has to remove both of the first user's
  // secrets. That takes the count from 3 to 1 and must leave the second user's password alone.
  ASSERT_TRUE(first->deleteObject());
  EXPECT_EQ(secrets->size(), 1u);
  EXPECT_TRUE(secrets->stored("com.kestravon.user", account(*second, "password")));

  // The second user was not deleted, so its password goes only because a reset also clears the
  // secrets of users that still exist.
  VXDatabase::reset();
  EXPECT_EQ(secrets->size(), 0u);
}

TEST_F(VXDatabaseUserTest, ATransientUserKeepsItsSecretsInItsProxy) {
  auto user = VXDatabaseUser::createTransientObject();
  user->setPassword(kPassword);
  user->setRudovoRefreshToken("rd");
  EXPECT_EQ(user->password(), kPassword);
  EXPECT_EQ(user->rudovoRefreshToken(), "rd");
  EXPECT_TRUE(user->save());
  // A transient user's save reports success without calling the secret store even once. This check
  // has to come before the stored user below, whose save does call it.
  EXPECT_TRUE(secrets->calls().empty());

  // A transient copy of a stored user carries them too.
  auto stored = VXDatabaseUser::createObject();
  stored->setPassword(kPassword);
  stored->setEmail("a@b.c");
  ASSERT_TRUE(stored->save());
  auto copy = stored->transientCopy();
  ASSERT_TRUE(copy->isTransient());
  EXPECT_EQ(copy->password(), kPassword);
  EXPECT_EQ(copy->email(), "a@b.c");
}

TEST_F(VXDatabaseUserTest, WithoutASecretStoreTheSaveFailsAndNothingIsKeptElsewhere) {
  // The store is switched off before the user is made, so the save is the first moment at which
  // the missing store can show.
  secrets->setUnavailable(true);
  auto user = VXDatabaseUser::createObject();
  user->setEmail("x@example.com");
  user->setPassword(kPassword);
  auto saved = user->save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, platform::secrets::kErrorUnavailable);
  // The profile itself is stored; the password is still pending and goes with a later save.
  EXPECT_EQ(filesHolding(kPassword), std::vector<std::string>());
  secrets->setUnavailable(false);
  // Nothing is set again between the two saves, so the password can reach the store now only if
  // the failed save left it pending.
  ASSERT_TRUE(user->save());
  EXPECT_EQ(secrets->stored("com.kestravon.user", account(*user, "password")), kPassword);
}

// The secrets file in the app home behind a keyring that can be locked: every call then fails
// as a locked keyring's does.
class LockableFileSecretStore : public platform::secrets::SecretStore {
 public:
  LockableFileSecretStore()
      : file_(platform::secrets::FileSecretStore::open(platform::appHome() +
                                                       "/Library/Secrets/secrets.json")) {}

  Status setSecret(std::string_view service,
                   std::string_view account,
                   const Data& secret,
                   std::string_view label) override {
    // The lock is tested before the file is touched, so a refused write leaves the stored secrets
    // as they were. The other three calls follow the same pattern.
    if (locked_)
      return lockedError();
    return file_->setSecret(service, account, secret, label);
  }
  Result<std::optional<Data>> secret(std::string_view service, std::string_view account) override {
    if (locked_)
      return lockedError();
    return file_->secret(service, account);
  }
  Status removeSecret(std::string_view service, std::string_view account) override {
    if (locked_)
      return lockedError();
    return file_->removeSecret(service, account);
  }
  Result<std::vector<std::string>> accounts(std::string_view service) override {
    if (locked_)
      return lockedError();
    return file_->accounts(service);
  }
  // It reports itself as a keyring although a file is behind it, in line with the text of
  // lockedError().
  std::string backendName() const override { return "keyring"; }

  void setLocked(bool locked) { locked_ = locked; }
  // What the file holds, read by a store of its own.
  std::optional<std::string> stored(const std::string& account) {
    // Reading through a newly opened store goes round the lock and shows what has reached the
    // disk, not what file_ may hold in memory.
    auto text = platform::secrets::FileSecretStore::open(file_->path())
                    ->secretString(kVXUserSecretsService, account);
    // The result wraps an optional, so there are two ways to have no text: a failed read and an
    // absent secret both come out as nullopt.
    return text ? *text : std::nullopt;
  }

 private:
  // The code is the same one that the save without a secret store is expected to report, so the
  // user record sees a locked keyring as an unavailable store.
  static Error lockedError() {
    return Error(platform::secrets::kErrorDomain, platform::secrets::kErrorUnavailable,
                 "The keyring is locked");
  }

  std::shared_ptr<platform::secrets::FileSecretStore> file_;
  // Atomic because a save in the background may call the store from another thread than the one
  // that sets the lock.
  std::atomic<bool> locked_{false};
};

class VXDatabaseUserSecretFileTest : public VXDatabaseUserTest {
 protected:
  void SetUp() override {
    // The base set-up comes first and the swap second, so the lockable store is the shared one
    // when the test body starts.
    VXDatabaseUserTest::SetUp();
    platform::secrets::SecretStore::setShared(keyring);
  }
  std::shared_ptr<LockableFileSecretStore> keyring = std::make_shared<LockableFileSecretStore>();
};

// A secret that cannot be read is an error for whoever asks, and the empty text read then is
// never written back over it.
TEST_F(VXDatabaseUserSecretFileTest, ALockedKeyringIsAnErrorAndItsEmptyReadIsNeverWrittenBack) {
  auto user = VXDatabaseUser::createObject();
  // The global id gives the test a second way to look up the record, used for the writer further
  // down.
  user->setGlobalId(7);
  user->setPassword(kPassword);
  user->setKestravonAccessToken("kv-token");
  ASSERT_TRUE(user->save());
  const std::string id = user->objectId();

  // As at the next start, with the keyring still locked.
  VXDatabase::cleanUp();
  // The lock comes after the contexts are dropped and before the lookup, so the reader has no
  // earlier value to fall back on and must ask the keyring.
  keyring->setLocked(true);
  auto reader = found(VXDatabaseUser::findByObjectId(id));
  // secretNamed passes the error on, whereas the plain getters below can return nothing but text
  // and answer the same failed read with an empty one. A caller of the getters cannot tell that
  // from a secret that was never set.
  auto read = reader->secretNamed("password");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, platform::secrets::kErrorUnavailable);
  const std::string seenPassword = reader->password();
  const std::string seenToken = reader->kestravonAccessToken();
  EXPECT_EQ(seenPassword, "");
  EXPECT_EQ(seenToken, "");
  // A reset of the contexts in between does not forget that the reads failed.
  VXDatabase::cleanUp();
  reader = found(VXDatabaseUser::findByObjectId(id));
  // What the reader saw goes to another wrapper of the record, as a copy of a user to the
  // stored one does, and is saved once the keyring is open again.
  auto writer = found(VXDatabaseUser::userWithGlobalId(7));
  // An empty text normally means removal at the next save, as the clearing test shows. Here it
  // comes from a failed read, and obeying it would destroy a password and a token that are still
  // stored.
  writer->setPassword(seenPassword);
  writer->setKestravonAccessToken(seenToken);
  EXPECT_FALSE(writer->save()) << "the keyring is still locked";
  keyring->setLocked(false);
  // The keyring would now carry out a removal, so it is the user record that has to refuse it.
  // Both secrets survive and the save reports the refusal as an error, so the caller learns that
  // its change was not made.
  auto saved = writer->save();
  EXPECT_EQ(keyring->stored(id + "/password"), kPassword);
  EXPECT_EQ(keyring->stored(id + "/kestravonAccessToken"), "kv-token");
  ASSERT_FALSE(saved) << "removing what could not be read is refused";
  EXPECT_NE(saved.error().localizedDescription().find("not removed"), std::string::npos)
      << saved.error().localizedDescription();
  EXPECT_EQ(found(VXDatabaseUser::findByObjectId(id))->password(), kPassword);
  // The refused removals are dropped rather than kept for another try; otherwise this save and
  // those after it would fail in the same way.
  EXPECT_TRUE(writer->save()) << "nothing is left pending";

  // Once it has been read, clearing it removes it.
  ASSERT_EQ(*reader->secretNamed("password"), kPassword);
  reader->setPassword("");
  ASSERT_TRUE(reader->save());
  EXPECT_EQ(keyring->stored(id + "/password"), std::nullopt);
  // The password alone was cleared, so the token stored beside it must stay.
  EXPECT_EQ(keyring->stored(id + "/kestravonAccessToken"), "kv-token");
}

// A secret set on a user is stored by any save that takes the user's context into the store,
// also another record's, and also when its wrapper is gone by then.
TEST_F(VXDatabaseUserSecretFileTest, ASecretIsStoredByAnotherRecordsSave) {
  auto user = VXDatabaseUser::createObject();
  user->setEmail("runner@example.com");
  // The user is stored without a password first, so each case below changes an existing record and
  // its secret comes from that case.
  ASSERT_TRUE(user->save());
  const std::string id = user->objectId();
  // Another record of the user's store.
  auto device = VXDatabaseSportDevice::createObject();
  ASSERT_TRUE(device);
  device->setUdid("tracker-1");
  user->addSportDevice(device);
  ASSERT_TRUE(device->save());

  // The completion writes to two locals by reference, so the helper waits for it by running the
  // main loop before it returns. If the limit runs out first, ok is still false and the check
  // fails.
  auto saveInBackground = [](VXPersistentRecord& record) {
    bool done = false, ok = false;
    record.saveInBackgroundWithCompletion([&](bool success, std::optional<Error>) {
      ok = success;
      done = true;
    });
    platform::RunLoop::main().runUntil([&] { return done; }, 20);
    EXPECT_TRUE(ok);
  };
  struct Case {
    const char* what;
    bool profileToo;  // the user's record changes as well
    // The wrapper is passed by reference so that a case can let go of it before saving, which
    // leaves the pending password without the object it was set through.
    std::function<void(VXDatabaseUser::Ptr& wrapper)> save;
  };
  const Case cases[] = {
      {"another record's save", true,
       [&](VXDatabaseUser::Ptr& wrapper) {
         wrapper.reset();
         // The device was saved above and has not changed since, so what this save has to carry is
         // the user's pending change.
         ASSERT_TRUE(device->save());
       }},
      {"another record's save in the background", true,
       [&](VXDatabaseUser::Ptr& wrapper) {
         wrapper.reset();
         saveInBackground(*device);
       }},
      {"the user's save in the background with nothing else to save", false,
       [&](VXDatabaseUser::Ptr& wrapper) { saveInBackground(*wrapper); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto wrapper = found(VXDatabaseUser::findByObjectId(id));
    // The case's own description serves as the password. It differs from case to case, so a value
    // left over from the one before cannot pass for the new one.
    wrapper->setPassword(c.what);
    // Without this change the password is the sole thing pending, and the save must not be skipped
    // because the record itself has nothing to write.
    if (c.profileToo)
      wrapper->setFirstName(c.what);
    c.save(wrapper);
    EXPECT_EQ(keyring->stored(id + "/password"), c.what);
    auto again = found(VXDatabaseUser::findByObjectId(id));
    EXPECT_EQ(again->password(), c.what);
    if (c.profileToo) {
      EXPECT_EQ(again->firstName(), c.what);
    }
  }
  // The third case stored this text, so it is the value the user must fall back to once the
  // unsaved password is dropped.
  const std::string last = cases[2].what;

  // Only a save of the user's context writes it: a reset drops it with the other changes.
  user->setPassword("never saved");
  // A fresh lookup already answers the pending text, although the keyring still holds the third
  // case's.
  EXPECT_EQ(found(VXDatabaseUser::findByObjectId(id))->password(), "never saved");
  VXDatabase::cleanUp();
  auto fresh = found(VXDatabaseUser::findByObjectId(id));
  EXPECT_EQ(fresh->password(), last);
  // A further save after the reset shows that the dropped password does not come back and
  // overwrite the stored one.
  ASSERT_TRUE(fresh->save());
  EXPECT_EQ(keyring->stored(id + "/password"), last);
}

TEST_F(VXDatabaseUserTest, DescriptionShowsWhetherSecretsAreSetNeverThem) {
  auto user = VXDatabaseUser::createObject();
  user->setGlobalId(42);
  user->setEmail("a@b.c");
  user->setPassword(kPassword);
  user->setKestravonAccessToken("kv-secret-token");
  user->setLoginType(1);
  user->setGenderIsMale(false);
  user->setWeightUnit(1);
  user->setTemperatureUnit(1);
  // The 7 has no liquid unit name, so the description prints "(null)" for it, next to lbs and °F
  // for the two units set to 1.
  user->setLiquidUnit(7);
  const std::string text = user->description();
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find("kv-secret-token"), std::string::npos);
  EXPECT_NE(text.find("User (Id 42): a@b.c // password set"), std::string::npos) << text;
  EXPECT_NE(text.find("LoginType: Email"), std::string::npos) << text;
  // The Facebook token was left unset on purpose of contrast: the description says "none" for it
  // and "set" for the access token, and shows neither value.
  EXPECT_NE(text.find("FBToken: none"), std::string::npos) << text;
  EXPECT_NE(text.find("VXAccessToken: set"), std::string::npos) << text;
  EXPECT_NE(text.find("Female"), std::string::npos) << text;
  EXPECT_NE(text.find("Units: lbs, °F, (null)"), std::string::npos) << text;
}

TEST_F(VXDatabaseUserTest, FlagsAndBodyDefaults) {
  auto user = VXDatabaseUser::createObject();
  // A global id of 0 makes the user local. With a global id, login type 1 is an e-mail user and 2
  // a Facebook user, while 3 is global without being either.
  struct Case {
    std::uint64_t globalId;
    std::uint64_t loginType;
    bool global, email, facebook;
  } cases[] = {{0, 0, false, false, false},
               {7, 1, true, true, false},
               {7, 2, true, false, true},
               {7, 3, true, false, false}};
  // One user goes through all the rows, so the flags have to be worked out from the current fields
  // and not remembered from the row before.
  for (const auto& c : cases) {
    user->setGlobalId(c.globalId);
    user->setLoginType(c.loginType);
    EXPECT_EQ(user->isGlobalUser(), c.global);
    EXPECT_EQ(user->isLocalUser(), !c.global);
    EXPECT_EQ(user->isEmailUser(), c.email);
    EXPECT_EQ(user->isFacebookUser(), c.facebook);
  }

  // Neither weight nor height has been set yet, so both defaults follow the gender: 60 kg and 165
  // cm here, 75 kg and 180 cm after the switch to male. The activity level falls back to 2 for
  // both.
  user->setGenderIsMale(false);
  EXPECT_EQ(user->weightInKgOrDefault(), 60.0f);
  EXPECT_EQ(user->heightInCmOrDefault(), 165.0f);
  EXPECT_EQ(user->activityLevelOrDefault(), 2);
  user->setGenderIsMale(true);
  // A stored zero counts as not set, so the default still applies after this call.
  user->setWeightInKg(0.0f);
  user->setActivityLevel(0);
  EXPECT_FALSE(user->isWeightInKgUserDefined());
  EXPECT_EQ(user->weightInKgOrDefault(), 75.0f);
  EXPECT_EQ(user->heightInCmOrDefault(), 180.0f);
  EXPECT_EQ(user->activityLevelOrDefault(), 2);
  // Half a kilogram is no plausible weight, yet it is returned unchanged: the default replaces a
  // missing value and does not judge the one given.
  user->setWeightInKg(0.5f);
  user->setHeightInCm(171.5f);
  user->setActivityLevel(3);
  EXPECT_EQ(user->weightInKgOrDefault(), 0.5f);
  EXPECT_EQ(user->heightInCmOrDefault(), 171.5f);
  EXPECT_EQ(user->activityLevelOrDefault(), 3);
}

TEST_F(VXDatabaseUserTest, HeartRateChildIsMadeOnDemandAndZonesRoundTrip) {
  auto user = VXDatabaseUser::createObject();
  auto child = user->heartRateInfo();
  ASSERT_TRUE(child);
  // The second call has to give the same child, or zones and rates set through the user could end
  // up on different records.
  EXPECT_EQ(user->heartRateInfo(), child);
  EXPECT_EQ(user->heartRateZones(), VXHeartRateZones{});

  const VXHeartRateZones zones{90, 110, 130, 150, 170, 190};
  user->setHeartRateZones(zones);
  user->setMaxHeartRate(190);
  user->setRestingHeartRate(48);
  EXPECT_EQ(user->heartRateZones(), zones);
  // The rate is set to 48 and then cleared, so that the restart below must bring back "no value"
  // and neither 48 nor 0.
  user->setRestingHeartRate(std::nullopt);
  EXPECT_EQ(user->restingHeartRate(), std::nullopt);
  user->setStepLengthInMeter(0.8f);
  ASSERT_TRUE(user->save());

  // A restart reads what was saved.
  const std::string id = user->objectId();
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto again = found(VXDatabaseUser::findByObjectId(id));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->heartRateZones(), zones);
  EXPECT_EQ(again->maxHeartRate(), 190);
  EXPECT_EQ(again->restingHeartRate(), std::nullopt);
  EXPECT_FLOAT_EQ(again->stepLengthInMeter(), 0.8f);
}

TEST_F(VXDatabaseUserTest, UserWithGlobalIdFindsTheFirstOrNone) {
  auto a = VXDatabaseUser::createObject();
  a->setGlobalId(5);
  ASSERT_TRUE(a->save());
  EXPECT_EQ(found(VXDatabaseUser::userWithGlobalId(6)), nullptr);
  auto hit = found(VXDatabaseUser::userWithGlobalId(5));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->objectId(), a->objectId());
}

TEST_F(VXDatabaseUserTest, RouteLookupsNeverReturnAnotherUsersRoute) {
  auto me = VXDatabaseUser::createObject();
  auto other = VXDatabaseUser::createObject();
  auto mine = VXDatabaseRoute::createObject();
  // Both routes carry the same global id, so the owner is the one thing that can tell them apart
  // in the lookup.
  mine->setGlobalRouteId("r-1");
  mine->setBookmarkedAt(Date(1000));
  me->addRoute(*mine);
  auto theirs = VXDatabaseRoute::createObject();
  theirs->setGlobalRouteId("r-1");
  theirs->setOwnedAt(Date(2000));
  other->addRoute(*theirs);
  ASSERT_TRUE(me->save());
  ASSERT_TRUE(mine->save());
  ASSERT_TRUE(theirs->save());

  auto hit = found(me->routeWithGlobalRouteId("r-1"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->objectId(), mine->objectId());
  EXPECT_EQ(found(me->routeWithGlobalRouteId("r-2")), nullptr);
  EXPECT_EQ(found(me->routes()).size(), 1u);
  // A route's lists follow from the dates it carries: mine has only a bookmark date and theirs
  // only an owned date, so the owned list is empty for me and the used list for the other user.
  EXPECT_EQ(found(me->bookmarkedRoutes()).size(), 1u);
  EXPECT_EQ(found(me->ownedRoutes()).size(), 0u);
  EXPECT_EQ(found(other->ownedRoutes()).size(), 1u);
  EXPECT_EQ(found(other->usedRoutes()).size(), 0u);
}

TEST_F(VXDatabaseUserTest, InfoRecordsAreFoundByOwnerOrCreatedOnce) {
  auto user = VXDatabaseUser::createObject();
  ASSERT_TRUE(user->save());
  auto info = user->routeInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->userObjectId(), user->objectId());
  EXPECT_EQ(user->routeInfo(), info);
  // The date is set on the user but belongs to its route info, so the save of the user has to
  // store that record too.
  user->setLastRouteSyncCompletedAt(Date(12345));
  ASSERT_TRUE(user->save());

  // A second wrapper finds the saved record instead of making another.
  auto again = found(VXDatabaseUser::findByObjectId(user->objectId()));
  EXPECT_EQ(again->lastRouteSyncCompletedAt(), Date(12345));
  EXPECT_EQ(found(VXDatabaseUserRouteInfo::findAll()).size(), 1u);

  auto sessions = user->sessionInfo();
  ASSERT_TRUE(sessions);
  EXPECT_EQ(sessions->userId(), user->objectId());
  // The test has not saved the session info at this point, yet findAll must count it, and count it
  // once.
  EXPECT_EQ(found(VXDatabaseSessionInfo::findAll()).size(), 1u);
  EXPECT_EQ(again->sessionInfo()->objectId(), sessions->objectId());
}

TEST_F(VXDatabaseUserTest, TrainingPlansAreTheUsersOwnOldestFirst) {
  auto me = VXDatabaseUser::createObject();
  auto other = VXDatabaseUser::createObject();
  auto later = VXDatabaseUserTrainingPlan::createObject();
  // The later plan is added first, so the expected order can come only from sorting by begin date.
  later->setBeginDate(Date(2000));
  me->addTrainingPlan(*later);
  auto earlier = VXDatabaseUserTrainingPlan::createObject();
  earlier->setBeginDate(Date(1000));
  me->addTrainingPlan(*earlier);
  auto foreign = VXDatabaseUserTrainingPlan::createObject();
  // The other user's plan has the earliest date and would head the list if the owner were not
  // taken into account.
  foreign->setBeginDate(Date(500));
  other->addTrainingPlan(*foreign);
  ASSERT_TRUE(later->save());
  auto plans = found(me->trainingPlans());
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0]->beginDate(), Date(1000));
  EXPECT_EQ(plans[1]->beginDate(), Date(2000));
}

TEST_F(VXDatabaseUserTest, TrackerCacheFollowsTheDeviceList) {
  auto user = VXDatabaseUser::createObject();
  EXPECT_EQ(user->tarvoDevice(), nullptr);
  auto device = [&](const char* udid, std::uint64_t family, double updated) {
    auto d = VXDatabaseSportDevice::createObject();
    d->setUdid(udid);
    d->setFamily(family);
    // Passing 0 leaves the device without an update date, which stands for one that has never been
    // updated.
    if (updated > 0)
      d->setUpdatedAt(Date(updated));
    user->addSportDevice(d);
    return d;
  };
  auto old = device("T-1", 1, 100);
  auto newest = device("T-2", 1, 300);
  auto unsent = device("T-3", 1, 0);
  // The scale shares its udid with a tracker and has the latest date of the four, so a choice that
  // ignored the family would pick it.
  auto scale = device("T-2", 2, 400);
  // The latest update comes first and a device without a date last: 300, 100, none.
  EXPECT_EQ(user->sportDevicesForFamilyType(1),
            (std::vector<std::shared_ptr<VXDatabaseSportDevice>>{newest, old, unsent}));
  EXPECT_EQ(user->tarvoDevice(), newest);

  // A scale with the tracker's udid leaves the cache; the tracker itself clears it.
  user->removeSportDevice(scale);
  // cachedTarvoDevice shows the cache as it is, while tarvoDevice chooses again when the cached
  // device will not do.
  EXPECT_EQ(user->cachedTarvoDevice(), newest);
  // The tracker stays in the list but is marked as deleted, so the choice passes to the next
  // latest, the one updated at 100.
  newest->setDeletedAt(Date(500));
  EXPECT_EQ(user->tarvoDevice(), old);
  user->removeSportDevice(old);
  EXPECT_EQ(user->cachedTarvoDevice(), nullptr);
  EXPECT_EQ(user->tarvoDevice(), unsent);

  // The lookup by udid still finds the tracker that was marked as deleted above. An empty udid, no
  // user or another user finds nothing.
  EXPECT_EQ(found(VXDatabaseSportDevice::findTarvoByUDID("T-2", user.get())), newest);
  EXPECT_EQ(found(VXDatabaseSportDevice::findTarvoByUDID("", user.get())), nullptr);
  EXPECT_EQ(found(VXDatabaseSportDevice::findTarvoByUDID("T-2", nullptr)), nullptr);
  auto other = VXDatabaseUser::createObject();
  EXPECT_EQ(found(VXDatabaseSportDevice::findTarvoByUDID("T-2", other.get())), nullptr);

  user->removeAllSportDevices();
  EXPECT_TRUE(user->sportDevices().empty());
  EXPECT_EQ(user->tarvoDevice(), nullptr);
  ASSERT_TRUE(user->save());
  // Four devices were made, and none may remain after the save, including the two that were
  // removed singly.
  EXPECT_EQ(found(VXDatabaseSportDevice::findAll()).size(), 0u);
}

}  // namespace
}  // namespace kv::test
