// The user's sport devices: add, update, remove, pending sync, the merge of the server's list
// and the delegate calls.
#include <typeinfo>
#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "src/user/vx_user_conversion.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_internal.h"

using platform::Value;
using user_module::logError;
using user_module::saveOrLog;
using user_module::statusOf;

namespace {

// Compares exact dynamic types, so an instance of a class derived from VXDatabaseSportDevice does
// not pass. The null test has to come first because typeid dereferences the pointer.
bool isPlainDevice(const VXUserModule::DevicePtr& device) {
  return device && typeid(*device) == typeid(VXDatabaseSportDevice);
}

// A missing date reads as 0, the start of 1970. In the merge this makes an undated record older
// than one dated after that.
double secondsOf(const std::optional<platform::Date>& date) {
  return date ? date->timeIntervalSince1970() : 0;
}

// Hands the module's error of that code to the caller's block, when there is one.
void report(const VXUserModule::ErrorBlock& error, std::int64_t code, Value userObject = {}) {
  if (error)
    error(VXUserModule::errorForErrorCode(code, std::move(userObject)));
}

// A device call the server refused: an ended session (406) and a refused token (401) say so,
// anything else is the call's own failure.
void reportRefusal(const VXUserModule::ErrorBlock& error,
                   const std::shared_ptr<VXNErrorResponse>& response,
                   std::int64_t code) {
  // Without a response the status is 0, which matches neither case, so the caller's own code is
  // reported.
  const std::int64_t status = statusOf(response);
  if (status == 406)
    code = VXUserModuleErrorNotLoggedIn;
  else if (status == 401)
    code = VXUserModuleErrorUnauthorized;
  // The response travels along as the error's user object, so the caller can still read the
  // server's answer behind the module's code.
  report(error, code, response ? Value(response) : Value());
}

// Refuses a call on the device through the error block while nobody is logged in (or the device
// is not a plain sport device: `refusal`); true when refused.
bool refused(bool loggedIn,
             const VXUserModule::DevicePtr& device,
             std::int64_t refusal,
             const VXUserModule::ErrorBlock& error) {
  // The login test comes first: a logged-out caller with a null device gets the not-logged-in
  // error, not `refusal`. Callers may use the user and the device without further null checks once
  // this returns false.
  if (!loggedIn) {
    report(error, VXUserModuleErrorNotLoggedIn);
    return true;
  }
  if (!isPlainDevice(device)) {
    report(error, refusal);
    return true;
  }
  return false;
}

// The stored device with that record id as this thread's context reads it; nullptr without an
// id or when it is gone.
VXUserModule::DevicePtr storedDevice(const std::string& objectId) {
  if (objectId.empty())
    return nullptr;
  // A failed lookup and a record that no longer exists both end as nullptr; the lookup's error is
  // not passed on.
  auto found = VXDatabaseSportDevice::findByObjectId(objectId);
  return found ? *found : nullptr;
}

// The user's device with that record id, when it is still stored.
VXUserModule::DevicePtr storedDeviceOfUser(VXDatabaseUser& user, const std::string& objectId) {
  // Searches only the devices the user holds now, by record id. The answer handlers use it to find
  // a record again, since it may have gone while the request was running.
  for (auto& device : user.sportDevices()) {
    if (device->objectId() == objectId)
      return device;
  }
  return nullptr;
}

}  // namespace

// Null is dropped here because informDelegates dereferences every entry. A delegate added twice is
// called twice per event.
void VXUserModule::addDelegate(const std::shared_ptr<VXUserModuleDelegate>& delegate) {
  if (delegate)
    delegates_.push_back(delegate);
}

// Erases every entry equal to the delegate, so one call also undoes a double registration.
void VXUserModule::removeDelegate(const std::shared_ptr<VXUserModuleDelegate>& delegate) {
  std::erase(delegates_, delegate);
}

// The device is stored locally before the server hears of it. When the upload fails the error
// block runs, but the device stays with the user and a later sync sends it again.
void VXUserModule::addSportDevice(const DevicePtr& device,
                                  CompletionBlock completion,
                                  ErrorBlock error) {
  auto user = currentUser();
  if (refused(isCurrentUserLoggedIn(), device, VXUserModuleErrorDeviceAdd, error))
    return;
  // A device without this date counts as never taken by the server, which is what makes
  // _syncSportDevices upload it. It is cleared before the save so that the state outlasts a failed
  // request.
  device->setUpdatedAt(std::nullopt);
  user->addSportDevice(device);
  saveOrLog(*user);
  _uploadSportDevice(device, std::move(completion), std::move(error));
}

// Works on the user's stored record, found by UDID and family, and not on the object passed in. A
// device of another type, a failed lookup and an unknown device all end in the same update error.
void VXUserModule::updateSportDevice(const DevicePtr& device,
                                     CompletionBlock completion,
                                     ErrorBlock error) {
  auto user = currentUser();
  if (!isCurrentUserLoggedIn()) {
    report(error, VXUserModuleErrorNotLoggedIn);
    return;
  }
  DevicePtr stored;
  if (isPlainDevice(device)) {
    auto found =
        VXDatabaseSportDevice::findDeviceByUDID(device->udid(), device->family(), user.get());
    if (found)
      stored = *found;
  }
  if (!stored) {
    report(error, VXUserModuleErrorDeviceUpdate);
    return;
  }
  // When the caller passes the stored record itself, its edits are already in place. Otherwise the
  // descriptive fields are copied over; UDID and family need no copy, as the record was found by
  // them.
  if (stored != device) {
    stored->setName(device->name());
    stored->setModel(device->model());
    stored->setVendor(device->vendor());
    stored->setVersion(device->version());
    stored->setHardwareRevision(device->hardwareRevision());
    stored->setSoftwareRevision(device->softwareRevision());
    stored->setFirmwareRevision(device->firmwareRevision());
  }
  // Pending until the server took the change, so a failed upload is sent again.
  stored->setUploadPending(true);
  // Saved before the request starts, so the pending mark is on record whatever becomes of the
  // upload.
  saveOrLog(*stored);
  _uploadSportDevice(stored, std::move(completion), std::move(error));
}

// The common upload for add, update and sync. Everything needed is converted up front, and each
// early exit reports through the error block without touching the record. On success the record
// gets the server's date and loses its pending mark; on failure it is left as it was, which is
// what lets the next sync pick it up.
void VXUserModule::_uploadSportDevice(const DevicePtr& device,
                                      CompletionBlock completion,
                                      ErrorBlock error) {
  auto network = networkSportDeviceForDatabaseSportDevice(device);
  if (!network) {
    report(error, VXUserModuleErrorDeviceUpdate);
    return;
  }
  // This conversion also runs the registered transformers over the user, so the owner sent with
  // the device carries their data too.
  auto owner = networkUserForDatabaseUser(currentUser());
  auto e = engine();
  if (!owner || !e) {
    report(error, VXUserModuleErrorNotLoggedIn);
    return;
  }
  // The handler keeps the record id, not the device, and looks the record up again when the answer
  // comes. The weak reference keeps a running request from prolonging the module's life.
  const std::string id = device->objectId();
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  e->addOrUpdateSportDevice(
      *network, *owner,
      [weakSelf, id, completion](const std::shared_ptr<VXNSportDeviceSuccessResponse>& response) {
        auto self = weakSelf.lock();
        auto user = self ? self->currentUser() : nullptr;
        // If the user changed or the device was removed meanwhile, nothing is written.
        if (auto stored = user ? storedDeviceOfUser(*user, id) : nullptr) {
          // A thin answer keeps the date the device had.
          if (response && response->updatedAt)
            stored->setUpdatedAt(response->updatedAt);
          stored->setUploadPending(false);
          saveOrLog(*stored);
        }
        // Runs even when no record was updated: the server accepted the upload, and the caller is
        // waiting for that.
        if (completion)
          completion();
      },
      [error](const std::shared_ptr<VXNErrorResponse>& response) {
        reportRefusal(error, response, VXUserModuleErrorDeviceUpdate);
      });
}

// A device the server never had is removed at once. For others the record is first marked with a
// deletion date, and it goes only when the server confirms or answers 404. After any other failure
// the marked record stays, and _syncSportDevices asks for the removal again.
void VXUserModule::removeSportDevice(const DevicePtr& device,
                                     CompletionBlock completion,
                                     ErrorBlock error) {
  auto user = currentUser();
  if (refused(isCurrentUserLoggedIn(), device, VXUserModuleErrorDeviceRemove, error))
    return;
  if (!device->isUploaded()) {
    user->removeSportDevice(device);
    saveOrLog(*user);
    if (completion)
      completion();
    return;
  }
  auto network = networkSportDeviceForDatabaseSportDevice(device);
  auto owner = networkUserForDatabaseUser(user);
  auto e = engine();
  if (!network || !e) {
    report(error, VXUserModuleErrorDeviceRemove);
    return;
  }
  // The mark is saved before the request, so an unanswered removal is not forgotten. It also keeps
  // the device in the merge when the server's list is empty, since both dates are then set.
  device->setDeletedAt(platform::Date::now());
  saveOrLog(*device);
  const std::string id = device->objectId();
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  // Shared by the success handler and the 404 case. The device is searched again by id in the
  // current user's list, so a second run finds nothing and does no harm.
  auto removeLocally = [weakSelf, id] {
    auto self = weakSelf.lock();
    auto user = self ? self->currentUser() : nullptr;
    if (!user)
      return;
    if (auto stored = storedDeviceOfUser(*user, id)) {
      user->removeSportDevice(stored);
      saveOrLog(*user);
    }
  };
  e->removeSportDevice(
      *network, *owner,
      [removeLocally, completion](const std::shared_ptr<VXNSuccessResponse>&) {
        removeLocally();
        if (completion)
          completion();
      },
      [removeLocally, completion, error](const std::shared_ptr<VXNErrorResponse>& response) {
        // The server has no such device: the removal is done.
        if (statusOf(response) == 404) {
          removeLocally();
          if (completion)
            completion();
          return;
        }
        // The deletion date is left on the record here, which keeps the removal pending.
        reportRefusal(error, response, VXUserModuleErrorDeviceRemove);
      });
}

// Runs after each users/me answer to a logged-in user, once the profile has been merged. It first
// drops incomplete devices, then repeats the uploads and removals that are still open according to
// the records' dates and pending marks.
void VXUserModule::_syncSportDevices() {
  if (!isCurrentUserLoggedIn())
    return;
  auto user = currentUser();
  std::vector<DevicePtr> complete;
  bool dropped = false;
  for (auto& device : user->sportDevices()) {
    // One empty field among these four is enough to drop the device. This is a local removal only:
    // no server call is made and no delegate is told.
    if (device->udid().empty() || device->model().empty() || device->version().empty() ||
        device->vendor().empty()) {
      user->removeSportDevice(device);
      dropped = true;
    } else {
      complete.push_back(device);
    }
  }
  if (dropped)
    saveOrLog(*user);
  // The devices are sorted into two lists before any request starts, because removeSportDevice may
  // take a record off the user immediately.
  std::vector<DevicePtr> toUpload;
  std::vector<DevicePtr> toRemove;
  for (auto& device : complete) {
    // A deletion date outweighs everything else: a device that is both marked deleted and pending
    // upload is only removed, never sent first.
    if (device->deletedAt())
      toRemove.push_back(device);
    else if (!device->updatedAt() || device->isUploadPending())
      toUpload.push_back(device);
  }
  // No blocks are passed, so failures here reach nobody. The unchanged records are what carries
  // the work over to the next sync.
  for (auto& device : toUpload)
    _uploadSportDevice(device, nullptr, nullptr);
  for (auto& device : toRemove)
    removeSportDevice(device, nullptr, nullptr);
}

// Brings the user's devices in line with the server's list. An empty list is handled by the two
// dates alone. Otherwise uploaded devices missing from the list are removed first, then each
// listed device updates its stored record or is added. Removals are not saved here; applyProfile
// saves the user afterwards.
void VXUserModule::_updateSportDevicesOfUser(const UserPtr& user,
                                             const VXNetworkUser& networkUser,
                                             bool informDelegates) {
  if (!user)
    return;
  // `listed` refers either to the server's vector or to this empty one without copying, so `none`
  // has to live as long as `listed`.
  const std::vector<VXNetworkSportDevice> none;
  const auto& listed = networkUser.sportDevices ? *networkUser.sportDevices : none;
  // A copy, because `remove` changes the user's devices while the loops below walk through them.
  const auto snapshot = user->sportDevices();
  if (snapshot.empty() && listed.empty())
    return;

  auto remove = [&](const DevicePtr& device) {
    // Taken before the removal, since the second delegate call comes when the record is already
    // gone and can name the device only by these two values.
    const std::string udid = device->udid();
    const std::uint64_t family = device->family();
    if (informDelegates)
      informDelegatesWillRemoveSportDevice(device, udid, family);
    user->removeSportDevice(device);
    if (informDelegates)
      informDelegatesDidRemoveSportDevice(udid, family);
  };

  if (listed.empty()) {
    // Gone from the server, or a removal that never reached it. A removal still pending on the
    // server and an upload still pending stay.
    for (const auto& device : snapshot) {
      // True when exactly one date is set. Only updatedAt: the server knew the device and lists it
      // no longer. Only deletedAt: it was deleted without ever having a server date. With both or
      // neither the device stays.
      if (device->deletedAt().has_value() != device->updatedAt().has_value())
        remove(device);
    }
    return;
  }

  for (const auto& device : snapshot) {
    // A device that was not uploaded cannot be expected in the list, so its absence there proves
    // nothing.
    if (!device->isUploaded())
      continue;
    const std::string udid = device->udid();
    const std::uint64_t family = device->family();
    // Both UDID and family must match. A stored device of family 2 is removed when the list has
    // the same UDID under family 3, and the loop below then adds the listed one as new.
    const bool partnered = std::any_of(listed.begin(), listed.end(), [&](const auto& n) {
      return n.udid.value_or("") == udid && n.family == family;
    });
    if (!partnered)
      remove(device);
  }

  for (const auto& listedDevice : listed) {
    const std::string udid = listedDevice.udid.value_or("");
    // Nothing to keep a device by.
    if (listedDevice.family == VXNetworkSportDevice::kFamilyUnknown || udid.empty())
      continue;
    auto found = VXDatabaseSportDevice::findDeviceByUDID(udid, listedDevice.family, user.get());
    if (!found) {
      logError("Cannot look up a sport device: " + found.error().localizedDescription());
      continue;
    }
    if (const DevicePtr& stored = *found) {
      // A local change the server has not taken yet wins; the next sync sends it.
      if (stored->isUploadPending())
        continue;
      // Only a strictly newer entry is taken. With stored date 100, listed 100 is skipped and 101
      // is applied; an entry without a date counts as 0 and does not replace a record dated after
      // 1970.
      if (secondsOf(listedDevice.updatedAt) <= secondsOf(stored->updatedAt()))
        continue;
      // Called before the setters, so delegates are told while the record still has its old
      // values; the second call follows the save.
      if (informDelegates)
        informDelegatesWillUpdateSportDevice(stored);
      stored->setModel(listedDevice.name.value_or(""));
      stored->setVendor(listedDevice.vendor.value_or(""));
      stored->setFamily(listedDevice.family);
      stored->setVersion(listedDevice.version.value_or(""));
      stored->setUpdatedAt(listedDevice.updatedAt);
      saveOrLog(*stored);
      if (informDelegates)
        informDelegatesDidUpdateSportDevice(stored);
    } else {
      auto added = databaseSportDeviceForNetworkSportDevice(&listedDevice);
      if (!added)
        continue;
      if (informDelegates)
        informDelegatesWillAddSportDevice(added);
      user->addSportDevice(added);
      saveOrLog(*added);
      if (informDelegates)
        informDelegatesDidAddSportDevice(added);
    }
  }
}

// --- delegates ---------------------------------------------------------------------

void VXUserModule::informDelegates(
    const DevicePtr& device,
    const std::function<void(VXUserModuleDelegate&, const DevicePtr&)>& call) {
  // With no delegates there is no switch to the main thread, so a background merge does not wait
  // for it.
  if (delegates_.empty())
    return;
  // Off the main thread only the record id crosses over, and the device is read again there, as
  // records are read through the context of the thread in use. Delegates must accept nullptr,
  // which they get when no record is found.
  if (!platform::isMainThread()) {
    std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
    const std::string id = device ? device->objectId() : std::string();
    // `call` is captured by reference, which works only because sync returns after the block has
    // run. For the same reason the main thread must not be waiting for the calling thread, or both
    // would stand still.
    platform::DispatchQueue::main()->sync([weakSelf, id, &call] {
      auto self = weakSelf.lock();
      if (!self)
        return;
      const DevicePtr onMain = storedDevice(id);
      for (const auto& delegate : std::vector(self->delegates_))
        call(*delegate, onMain);
    });
    return;
  }
  const DevicePtr onMain = storedDevice(device ? device->objectId() : std::string());
  // Over a copy: a delegate may add or remove delegates during its call.
  for (const auto& delegate : std::vector(delegates_))
    call(*delegate, onMain);
}

// Capturing `this` is enough in these wrappers, because informDelegates has finished with the
// callback by the time it returns.
void VXUserModule::informDelegatesWillAddSportDevice(const DevicePtr& device) {
  informDelegates(device, [this](VXUserModuleDelegate& d, const DevicePtr& found) {
    d.userModuleWillAddSportDevice(*this, found);
  });
}

void VXUserModule::informDelegatesDidAddSportDevice(const DevicePtr& device) {
  informDelegates(device, [this](VXUserModuleDelegate& d, const DevicePtr& found) {
    d.userModuleDidAddSportDevice(*this, found);
  });
}

void VXUserModule::informDelegatesWillUpdateSportDevice(const DevicePtr& device) {
  informDelegates(device, [this](VXUserModuleDelegate& d, const DevicePtr& found) {
    d.userModuleWillUpdateSportDevice(*this, found);
  });
}

void VXUserModule::informDelegatesDidUpdateSportDevice(const DevicePtr& device) {
  informDelegates(device, [this](VXUserModuleDelegate& d, const DevicePtr& found) {
    d.userModuleDidUpdateSportDevice(*this, found);
  });
}

void VXUserModule::informDelegatesWillRemoveSportDevice(const DevicePtr& device,
                                                        const std::string& udid,
                                                        std::uint64_t family) {
  informDelegates(device, [this, udid, family](VXUserModuleDelegate& d, const DevicePtr& found) {
    d.userModuleWillRemoveSportDevice(*this, found, udid, family);
  });
}

void VXUserModule::informDelegatesDidRemoveSportDevice(const std::string& udid,
                                                       std::uint64_t family) {
  // The record no longer exists, so no device is passed: the empty id yields nullptr, the callback
  // ignores it, and the UDID and family identify the device.
  informDelegates(nullptr, [this, udid, family](VXUserModuleDelegate& d, const DevicePtr&) {
    d.userModuleDidRemoveSportDeviceWithUdid(*this, udid, family);
  });
}
