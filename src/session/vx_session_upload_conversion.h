#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/network/objects/session.h"
#include "src/network/objects/sync_results.h"

// The basic fields a stored session carries to and from the server, the plausibility of a
// finished outdoor session and the sync's queries over a user's sessions.

// A new upload object with the basic fields, a new additional info and extended data.
std::shared_ptr<VXNetworkSession> networkObject(VXDatabaseSession& session);
// Writes the server's basic fields into the stored session (not saved). Extended-data values
// are written only when present; the additional-info fields always.
void updateBasicPropertiesFromNetworkObject(VXDatabaseSession& session,
                                            const VXNetworkSession& network);
// A new stored session with the basic fields, neither attached to a user nor saved; nullptr
// when the store is not set up.
std::shared_ptr<VXDatabaseSession> databaseObject(const VXNetworkSession& network);

// At least 5 minutes and 1000 whole metres.
bool isPlausibleOutdoorSession(const VXDatabaseSession& session);

// Finished, never uploaded.
std::vector<std::shared_ptr<VXDatabaseSession>> localFinishedSessions(VXDatabaseUser& user);
// Uploaded and changed locally since.
std::vector<std::shared_ptr<VXDatabaseSession>> alreadyUploadedButUpdatedSessions(
    VXDatabaseUser& user);
// Uploaded, deleted locally, the deletion not yet confirmed by the server.
std::vector<std::shared_ptr<VXDatabaseSession>> localDeletedFinishedSessions(VXDatabaseUser& user);
std::vector<VXNSessionSyncDelete> localDeletedNetworkSessions(VXDatabaseUser& user);
// The last of the user's sessions with the server id, or nullptr.
std::shared_ptr<VXDatabaseSession> sessionWithGlobalId(VXDatabaseUser& user, std::int64_t globalId);
