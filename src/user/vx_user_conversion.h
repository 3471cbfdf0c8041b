#pragma once

#include <memory>

#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_user.h"
#include "src/network/objects/sport_device.h"
#include "src/network/objects/user.h"

// The user and its sport devices as records and as server objects. None of these saves.

// Everything the server may know of the user; body values only where the user entered them,
// devices only when there are any.
VXNetworkUser networkObject(const VXDatabaseUser& user);
// The profile part of an answer, taking only what the answer holds: names, birthday, gender,
// units, image, registration, carrier fields, body values unless flagged as defaults, and the
// analytics account label. Login data, tokens and devices stay as they are.
void updateBasicPropertiesFromNetworkObject(VXDatabaseUser& user, const VXNetworkUser& networkUser);
// A new stored user with the answer's login data and profile; nullptr when the store is not set
// up.
std::shared_ptr<VXDatabaseUser> databaseObject(const VXNetworkUser& networkUser);

// The device as the server keeps it: the model travels as the server's name; the local name,
// the removal mark and the master token stay behind.
VXNetworkSportDevice networkObject(const VXDatabaseSportDevice& device);
// A new stored device (not bound to a user); its revisions come from the version text
// "HW: …, SW: …, FW: …". nullptr when the store is not set up.
std::shared_ptr<VXDatabaseSportDevice> databaseObject(const VXNetworkSportDevice& device);

// The hardware, software and firmware revisions of a version text; each empty when the text
// does not give it.
struct VXSportDeviceRevisions {
  std::string hardware;
  std::string software;
  std::string firmware;
};
VXSportDeviceRevisions sportDeviceRevisionsFromVersion(const std::string& version);
