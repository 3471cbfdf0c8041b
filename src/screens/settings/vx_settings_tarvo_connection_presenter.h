#pragma once

#include <optional>
#include <string>

// What the tracker screen shows of the connection: the title while a search runs, the
// connection switch, whether the tracker's own rows and the promotion card show, and the label
// announced after each change.
class VXSettingsTarvoConnectionPresenter {
 public:
  // What the phone, the settings, the user and the tracker say.
  struct Facts {
    bool bluetoothLE = true;
    bool connectSetting = false;  // the user wants the tracker connected
    bool loggedIn = false;
    bool ownsTracker = false;
    bool connected = false;
  };
  struct State {
    bool switchOn = false;
    bool switchEnabled = false;
    bool showsTrackerRows = false;
    bool showsCard = true;
    // "Tarvo Connected", "Connection Activated", "Tarvo Disconnected" or "Connection
    // Deactivated"; none while the switch is off and a tracker still holds the connection.
    std::optional<std::string> connectionLabel;
  };

  // The state for the facts. The first label after the user switched off says the tracker was
  // disconnected, later ones that the connection is off.
  State present(const Facts& facts);
  // The tracker's rows, whatever the phone can do.
  static bool showsTrackerRows(const Facts& facts);

  void searchStarted() { searching_ = true; }
  void searchEnded() { searching_ = false; }
  bool searching() const { return searching_; }
  void userSwitchedOff() { wasConnected_ = true; }
  // The screen's title: "Searching ..." during a search.
  std::string title() const;

 private:
  bool searching_ = false;
  bool wasConnected_ = false;
};
