#pragma once

// Notifications of the sensor subsystem. None carries an object; a payload travels under
// "userObject".

// The sensor (user object) changed its status.
inline constexpr const char* kNotifySensorStatusChangedForSensor =
    "kNotifySensorStatusChangedForSensor";
// The sensor (user object) has a new value, also the 0 of a time-out. Main queue.
inline constexpr const char* kNotifyNewDataForSensor = "kNotifyNewDataForSensor";
// Every listened kit sensor went to listening while the ANT+ accessory is attached.
inline constexpr const char* kNotifyDongleConnected = "kNotifyDongleConnected";
// The kit connector's state flags changed; user object the connector.
inline constexpr const char* kNotifyWahooDongleStatusChanged = "kNotifyWahooDongleStatusChanged";
// A receiver pairing ended and its strap code was stored.
inline constexpr const char* kNotifyPairingKestravonSensorsDone =
    "kNotifyPairingKestravonSensorsDone";
inline constexpr const char* kNotifyKestravonDongleSystemVolumeAboveThresholdWarning =
    "kNotifyKestravonDongleSystemVolumeAboveThresholdWarning";
inline constexpr const char* kNotifyKestravonDongleSystemVolumeBelowThreshold =
    "kNotifyKestravonDongleSystemVolumeBelowThreshold";
// Something was plugged into or pulled from the audio jack; the new route names a headset.
inline constexpr const char* kNotifyKestravonDongleOrHeadphonesConnected =
    "kNotifyKestravonDongleOrHeadphonesConnected";
inline constexpr const char* kNotifyKestravonDongleOrHeadphonesDisconnected =
    "kNotifyKestravonDongleOrHeadphonesDisconnected";
