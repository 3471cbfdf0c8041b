#pragma once

// --simulate-sensors: the simulated heart-rate strap and bike sensor join the app's sessions as
// a user's own would, in the window as headless.

// Before the modules start: Bluetooth LE and its heart rate on, as app defaults, so the user's
// own settings stay as they are.
void VXEnableSimulatedSensorSettings();
// Once the modules run: the kit listener listens for the bike sensor's speed and cadence too,
// which no screen asks for at start-up.
void VXListenToSimulatedBikeSensor();
