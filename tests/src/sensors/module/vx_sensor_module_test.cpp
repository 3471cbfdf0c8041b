/*
 * Checks a sensor module that answers for two sources at once, the kit listener and the receiver
 * listener. The fixture gives each test a fresh module with both listeners attached, the receiver
 * being a fake that counts its starts. The tests change settings or the status of the listeners'
 * sensors behind the module's back and then read its answers, so the module has to look at the
 * current state. The brand checks are static and need nothing but a sensor.
 */
#include <gtest/gtest.h>

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "tests/src/sensors/fake_receiver_listener.h"
#include "tests/src/sensors/sensors_fixture.h"

namespace kv::test {
namespace {

class SensorModuleTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    sensors = std::make_shared<VXSensorModule>();
    sensors->setWahooListener(listener);
    // The fake is created by its member initializer, so it already exists when this runs. A test
    // can detach it again by passing nullptr.
    sensors->setKestravonListener(receiver);
  }
  std::shared_ptr<VXSensor> sensorNamed(std::uint64_t technology,
                                        std::optional<std::string> name) {
    auto sensor = std::make_shared<VXSensor>();
    sensor->setSensorTechnology(technology);
    // With no name given, no hardware info is set on the sensor at all, so those rows also check
    // that the brand checks cope with a sensor they know only by its technology.
    if (name) {
      sensor->setHardwareInfo(std::make_shared<VXSensorHardwareInfo>());
      sensor->hardwareInfo()->setName(name);
    }
    return sensor;
  }
  std::shared_ptr<FakeReceiverListener> receiver = std::make_shared<FakeReceiverListener>();
  std::shared_ptr<VXSensorModule> sensors;
};

TEST_F(SensorModuleTest, WritesTheBuiltInDefaultsOfTheSixKeys) {
  auto s = store();
  EXPECT_EQ(s->get(settings::hrmDongleNoiseThreshold), 10000);
  EXPECT_EQ(s->get(settings::pairedKestravonSensorCode), 0);
  EXPECT_FALSE(s->get(settings::kestravonDongleEnabled));
  EXPECT_FALSE(s->get(settings::wahooBTLEEnabled));
  EXPECT_FALSE(s->get(settings::btleHeartRateEnabled));
  EXPECT_FALSE(s->get(settings::wahooDisplayEnabled));
  // A user's value wins over the built-in one.
  s->set(settings::hrmDongleNoiseThreshold, 12000);
  EXPECT_EQ(s->get(settings::hrmDongleNoiseThreshold), 12000);
}

TEST_F(SensorModuleTest, KnowsTheMakersOwnAndTheHitoeSensors) {
  struct Case {
    std::uint64_t technology;
    std::optional<std::string> name;
    bool kestravon, hitoe;
  };
  // The audio jack alone makes a sensor the maker's own, whatever its name. Over BTLE the whole
  // name has to match with its case: "Heart rate" counts, "heart rate" and "VX-HRM 2" do not. The
  // same "Heart rate" over ANT+ does not count either.
  const Case cases[] = {
      {VXSensorTechnologyAudioJack, std::nullopt, true, false},
      {VXSensorTechnologyAudioJack, "Garmin", true, false},
      {VXSensorTechnologyBTLE, "VX-HRM", true, false},
      {VXSensorTechnologyBTLE, "Zazaruda VED V1.0", true, false},
      {VXSensorTechnologyBTLE, "Heart rate", true, false},
      {VXSensorTechnologyBTLE, "BLE HRM", true, false},
      {VXSensorTechnologyBTLE, "Zazaruda VED", true, false},
      {VXSensorTechnologyBTLE, "heart rate", false, false},
      {VXSensorTechnologyBTLE, "VX-HRM 2", false, false},
      {VXSensorTechnologyANTPlus, "Heart rate", false, false},
      {VXSensorTechnologyBTLE, "hitoe T01", false, true},
      {VXSensorTechnologyBTLE, "WearableSensor", false, true},
      {VXSensorTechnologyBTLE, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    auto sensor = sensorNamed(c.technology, c.name);
    EXPECT_EQ(VXSensorModule::isKestravonSensor(sensor), c.kestravon) << c.name.value_or("-");
    EXPECT_EQ(VXSensorModule::isHitoeSensor(sensor), c.hitoe) << c.name.value_or("-");
  }
  EXPECT_FALSE(VXSensorModule::isKestravonSensor(nullptr));
}

TEST_F(SensorModuleTest, AnswersForEitherSourcesHeartRateSensor) {
  listener->activateHeartrateSensor();
  // An activated sensor that has not connected yet is not enough.
  EXPECT_FALSE(sensors->isHeartRateSensorConnected());
  // The kit's sensor is only listening here, so a true answer can come from the receiver alone.
  // Further down the roles are swapped.
  listener->heartrateSensor()->setSensorStatus(VXSensorStatusListening);
  receiver->sensor->setSensorStatus(VXSensorStatusConnected);
  EXPECT_TRUE(sensors->isHeartRateSensorConnected());
  EXPECT_EQ(sensors->kestravonListenerHeartrateSensor(), receiver->sensor);
  EXPECT_EQ(sensors->wahooListenerHeartrateSensor(), listener->heartrateSensor());
  receiver->sensor->setSensorStatus(VXSensorStatusNotConnected);
  listener->heartrateSensor()->setSensorStatus(VXSensorStatusConnected);
  EXPECT_TRUE(sensors->isHeartRateSensorConnected());
  // Without a receiver in the build the module still answers for the kit.
  sensors->setKestravonListener(nullptr);
  EXPECT_TRUE(sensors->isHeartRateSensorConnected());
  EXPECT_EQ(sensors->kestravonListenerHeartrateSensor(), nullptr);
}

TEST_F(SensorModuleTest, StartsTheKitListenerOnceAndTheReceiver) {
  // Both settings are written before startListening, which is expected to pass them on to the
  // connector.
  store()->set(settings::btleHeartRateEnabled, true);
  store()->set(settings::wahooBTLEEnabled, true);
  sensors->startListening();
  EXPECT_EQ(connector->delegate(), listener);
  EXPECT_TRUE(connector->isBTLEEnabled());
  EXPECT_EQ(connector->sampleRate(), 2.0);
  EXPECT_EQ(receiver->starts, 1);
  EXPECT_TRUE(sensors->deviceSupportsBTLE());
}

}  // namespace
}  // namespace kv::test
