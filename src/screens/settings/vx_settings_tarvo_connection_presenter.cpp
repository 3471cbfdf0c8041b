/*
 * Turns plain facts about phone, user and tracker into what the screen shows. present() uses up
 * the switched-off mark, so a second call with the same facts can give another label.
 */
#include "src/screens/settings/vx_settings_tarvo_connection_presenter.h"

#include "src/screens/settings/vx_settings_common.h"

bool VXSettingsTarvoConnectionPresenter::showsTrackerRows(const Facts& facts) {
  return facts.connectSetting && facts.loggedIn && facts.ownsTracker;
}

VXSettingsTarvoConnectionPresenter::State VXSettingsTarvoConnectionPresenter::present(
    const Facts& facts) {
  State state;
  // Without Bluetooth LE the switch stays off and cannot be turned.
  state.switchOn = facts.bluetoothLE && facts.connectSetting;
  state.switchEnabled = facts.bluetoothLE;
  state.showsTrackerRows = facts.bluetoothLE && showsTrackerRows(facts);
  state.showsCard = !(facts.loggedIn && (facts.connected || facts.ownsTracker));
  if (state.switchOn) {
    state.connectionLabel = facts.connected ? "Tarvo Connected" : "Connection Activated";
  } else if (!facts.connected) {
    // After userSwitchedOff() there is no label while the tracker is still connected; the first
    // call after it drops gives "Tarvo Disconnected", the next "Connection Deactivated".
    state.connectionLabel = wasConnected_ ? "Tarvo Disconnected" : "Connection Deactivated";
    wasConnected_ = false;
  }
  return state;
}

std::string VXSettingsTarvoConnectionPresenter::title() const {
  return searching_
             ? VXSettingsLocalized("Searching ...", "Searching ... -  used for device search")
             : VXSettingsLocalized("Kestravon Tarvo");
}
