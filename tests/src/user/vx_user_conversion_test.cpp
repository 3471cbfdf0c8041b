/*
 * Checks the conversion between stored users and sport devices and the objects exchanged with the
 * server. networkObject makes the outgoing form and databaseObject the incoming one, while
 * sportDeviceRevisionsFromVersion splits the version text a server device carries. The conversions
 * work on stored objects, so the fixture opens the database and installs an in-memory secret store
 * before each test and takes both down afterwards.
 */
#include "src/user/vx_user_conversion.h"

#include <gtest/gtest.h>

#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "tests/support/recording_secret_store.h"

namespace kv::test {
namespace {

using platform::Date;

class UserConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The secret store goes in before the database opens and is removed after the database is
    // reset, so stored objects find this store for as long as the database exists.
    platform::secrets::SecretStore::setShared(secrets);
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  }
  void TearDown() override {
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
  }
  std::shared_ptr<RecordingSecretStore> secrets = std::make_shared<RecordingSecretStore>();
};

TEST_F(UserConversionTest, AUserTravelsWithItsLoginDataAndOnlyTheBodyValuesItEntered) {
  auto user = VXDatabaseUser::createObject();
  user->setGlobalId(7);
  user->setFirstName("Anna");
  user->setLastName("Berg");
  user->setEmail("anna@example.com");
  user->setPassword("pw-123456");
  user->setKestravonAccessToken("tok");
  user->setFacebookAccessToken("fb");
  user->setRudovoId("carrier-1");
  user->setRudovoRefreshToken("refresh");
  user->setRudovoContractStatus(3);
  user->setBirthday(Date(315532800));
  user->setWeightUnit(2);
  user->setTemperatureUnit(1);
  user->setLiquidUnit(1);
  user->setMyFitnessPalConnected(true);
  user->setLoginType(4);
  user->setWeightInKg(0.0f);
  user->setHeightInCm(172.0f);
  auto n = networkObject(*user);
  EXPECT_EQ(n.globalId, 7u);
  EXPECT_EQ(n.firstname, "Anna");
  EXPECT_EQ(n.lastname, "Berg");
  EXPECT_EQ(n.email, "anna@example.com");
  EXPECT_EQ(n.password, "pw-123456");
  EXPECT_EQ(n.kestravonAccessToken, "tok");
  EXPECT_EQ(n.facebookAccessToken, "fb");
  EXPECT_EQ(n.rudovoId, "carrier-1");
  EXPECT_EQ(n.rudovoRefreshToken, "refresh");
  EXPECT_EQ(n.rudovoContractStatus, 3);
  EXPECT_EQ(n.birthday, Date(315532800));
  EXPECT_EQ(n.weightUnit, 2u);
  EXPECT_EQ(n.temperatureUnit, 1u);
  EXPECT_EQ(n.liquidUnit, 1u);
  EXPECT_EQ(n.myFitnessPalConnected, true);
  EXPECT_EQ(n.loginType, 4u);
  // Weight 0 is "never entered": the gender's default never travels.
  EXPECT_FALSE(n.weightInKg);
  EXPECT_EQ(n.heightInCm, 172.0f);
  // No activity level was set on the user, so the field is absent rather than zero.
  EXPECT_FALSE(n.activityLevel);
  // No devices: no list at all, not an empty one.
  EXPECT_FALSE(n.sportDevices);

  user->setWeightInKg(70.0f);
  auto device = VXDatabaseSportDevice::createObject();
  device->setUdid("T1");
  device->setName("My tracker");
  device->setModel("Tarvo One");
  device->setFamily(1);
  device->setMasterToken(42);
  // A deletion date does not keep a device at home: the list below still holds this one.
  device->setDeletedAt(Date(5));
  user->addSportDevice(device);
  n = networkObject(*user);
  EXPECT_EQ(n.weightInKg, 70.0f);
  ASSERT_TRUE(n.sportDevices);
  ASSERT_EQ(n.sportDevices->size(), 1u);
  // The model travels as the server's name; the local name stays home.
  EXPECT_EQ((*n.sportDevices)[0].name, "Tarvo One");
  EXPECT_EQ((*n.sportDevices)[0].udid, "T1");
  // The device has no update time of its own, and the conversion does not make one up.
  EXPECT_FALSE((*n.sportDevices)[0].updatedAt);
}

TEST_F(UserConversionTest, AServerUserBecomesANewStoredUser) {
  // The profile comes from a server dictionary and the account fields are set by hand. Only the
  // height is flagged as a default, so 1.8 is dropped while the weight of 80 is taken over as
  // kilograms.
  VXNetworkUser n(platform::Value::dictionary({{"firstName", "Kenji"},
                                               {"gender", "M"},
                                               {"height", 1.8},
                                               {"isDefaultHeight", true},
                                               {"weight", 80}}),
                  platform::Value());
  n.globalId = 9;
  n.email = "kenji@example.com";
  n.loginType = 2;
  auto user = databaseObject(n);
  ASSERT_TRUE(user);
  EXPECT_FALSE(user->isTransient());
  EXPECT_EQ(user->globalId(), 9u);
  EXPECT_EQ(user->email(), "kenji@example.com");
  EXPECT_EQ(user->loginType(), 2u);
  EXPECT_EQ(user->firstName(), "Kenji");
  EXPECT_TRUE(user->genderIsMale());
  EXPECT_EQ(user->weightInKg(), 80.0f);
  // The server's default height is not the user's.
  EXPECT_FALSE(user->heightInCm());
}

TEST_F(UserConversionTest, RevisionsComeFromTheVersionText) {
  struct Case {
    const char* version;
    const char* hardware;
    const char* software;
    const char* firmware;
  };
  // The text must have exactly three labelled parts separated by commas, or all revisions stay
  // empty: "HW: 1, SW: 45" has two parts and the row with "XX: 9" has four. A blank value inside a
  // well-formed text empties only its own revision, as in "HW: , SW: 45, FW: 7", which still gives
  // 45 and 7.
  const Case cases[] = {
      {"HW: 1.00, SW: 2.20, FW: 2.22", "1.00", "2.20", "2.22"},
      {"HW: 1, SW: 45, FW: 7", "1", "45", "7"},
      {"HW: , SW: 45, FW: 7", "", "45", "7"},
      {"HW: 1, SW: 45", "", "", ""},
      {"HW: 1; SW: 45; FW: 7", "", "", ""},
      {"HW: 1, SW: 45, FW: 7, XX: 9", "", "", ""},
      {"", "", "", ""},
      {", , ", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto r = sportDeviceRevisionsFromVersion(c.version);
    EXPECT_EQ(r.hardware, c.hardware) << c.version;
    EXPECT_EQ(r.software, c.software) << c.version;
    EXPECT_EQ(r.firmware, c.firmware) << c.version;
  }
}

TEST_F(UserConversionTest, AServerDeviceBecomesAStoredDeviceAndBack) {
  VXNetworkSportDevice n;
  n.udid = "T1";
  n.name = "Tarvo One";
  n.vendor = "Kestravon";
  n.version = "HW: 1, SW: 45, FW: 7";
  n.family = 1;
  // The revisions are read from the version text, so this separate field must have no effect on
  // the stored device.
  n.hardwareVersion = "ignored";
  n.updatedAt = Date(1700000000);
  auto device = databaseObject(n);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->model(), "Tarvo One");
  // The server's name went into the model. The local name stays empty, because the server has no
  // say in it.
  EXPECT_EQ(device->name(), "");
  EXPECT_EQ(device->hardwareRevision(), "1");
  EXPECT_EQ(device->softwareRevision(), "45");
  EXPECT_EQ(device->firmwareRevision(), "7");
  EXPECT_EQ(device->updatedAt(), Date(1700000000));
  EXPECT_FALSE(device->deletedAt());

  // On the way back the version text is put together again from the three stored revisions, and
  // hardwareVersion now carries the parsed "1" instead of the text the server object came with.
  auto back = networkObject(*device);
  EXPECT_EQ(back.udid, "T1");
  EXPECT_EQ(back.name, "Tarvo One");
  EXPECT_EQ(back.vendor, "Kestravon");
  EXPECT_EQ(back.version, "HW: 1, SW: 45, FW: 7");
  EXPECT_EQ(back.hardwareVersion, "1");
  EXPECT_EQ(back.family, 1u);
  EXPECT_EQ(back.updatedAt, Date(1700000000));
}

}  // namespace
}  // namespace kv::test
