/*
 * Connects an object to the session module in two ways. On construction it observes the session
 * notifications and routes each to an overridable method; for queries it looks up the session
 * module on demand and remembers it weakly. The query methods answer as if there were no session
 * when no module is found. Registering as a transformer adds the object to the module's conversion
 * list, and the destructor undoes both the observing and the registration.
 */
#include "src/session/vx_session_aware_object.h"

#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_session_module.h"

VXSessionAwareObject::VXSessionAwareObject() {
  using Handler = void (VXSessionAwareObject::*)(const platform::Notification&);
  // Calls through these member pointers are virtual, so a derived class's override runs. A new
  // session notification needs a row here and a virtual method in the header.
  const std::pair<const char*, Handler> calls[] = {
      {kNotifySessionCountdownDidStart, &VXSessionAwareObject::sessionCountdownStart},
      {kNotifySessionCountdownDidStop, &VXSessionAwareObject::sessionCountdownStop},
      {kNotifySessionWillStart, &VXSessionAwareObject::sessionWillStart},
      {kNotifySessionDidStart, &VXSessionAwareObject::sessionDidStart},
      {kNotifySessionWillPause, &VXSessionAwareObject::sessionWillPause},
      {kNotifySessionDidPause, &VXSessionAwareObject::sessionDidPause},
      {kNotifySessionWillResume, &VXSessionAwareObject::sessionWillResume},
      {kNotifySessionDidResume, &VXSessionAwareObject::sessionDidResume},
      {kNotifySessionWillStop, &VXSessionAwareObject::sessionWillStop},
      {kNotifySessionDidStop, &VXSessionAwareObject::sessionDidStop},
      {kNotifySessionWillResumeOld, &VXSessionAwareObject::sessionWillResumeOld},
      {kNotifySessionDidResumeOld, &VXSessionAwareObject::sessionDidResumeOld},
      {kNotifySessionWillDelete, &VXSessionAwareObject::sessionWillDelete},
      {kNotifySessionDidDelete, &VXSessionAwareObject::sessionDidDelete},
      {kNotifySessionWillReset, &VXSessionAwareObject::sessionWillReset},
      {kNotifySessionDidReset, &VXSessionAwareObject::sessionDidReset},
  };
  for (const auto& call : calls) {
    // A copy of the member pointer: clang before 16 cannot capture a structured binding.
    auto handler = call.second;
    notifications::addObserver(this, call.first, [this, handler](const platform::Notification& n) {
      (this->*handler)(n);
    });
  }
  // Kept out of the table because its handler takes the state number, unpacked from the user
  // object, instead of the notification.
  notifications::addObserver(
      this, kNotifySessionModuleStateChanged, [this](const platform::Notification& n) {
        sessionModuleStateChanged(notifications::userObject(n).unsignedLongLongValue());
      });
}

VXSessionAwareObject::~VXSessionAwareObject() {
  // The observers hold this as a plain pointer, so they must be gone before the object is.
  notifications::removeObserver(this);
  // Uses the remembered pointer rather than sessionModule(), so that tearing down does not look up
  // the shared module again.
  if (auto module = sessionModule_.lock())
    module->removeSessionTransformer(this);
}

std::shared_ptr<VXSessionModule> VXSessionAwareObject::sessionModule() {
  auto module = sessionModule_.lock();
  if (!module) {
    // Reached when no module was set or the remembered one has been destroyed; the result is kept
    // for the next call.
    module = VXSessionModule::sharedModule();
    sessionModule_ = module;
  }
  return module;
}

std::shared_ptr<VXDatabaseSession> VXSessionAwareObject::currentSession() {
  auto module = sessionModule();
  return module ? module->currentSession() : nullptr;
}

bool VXSessionAwareObject::sessionIsActive() {
  auto module = sessionModule();
  return module && module->sessionIsActive();
}

bool VXSessionAwareObject::sessionIsRunning() {
  auto module = sessionModule();
  return module && module->sessionIsRunning();
}

bool VXSessionAwareObject::sessionIsPaused() {
  auto module = sessionModule();
  return module && module->sessionIsPaused();
}

VXSessionModuleState VXSessionAwareObject::currentSessionModuleState() {
  auto module = sessionModule();
  // Without a module the state reads as inactive, in line with the false and null answers of the
  // other queries.
  return module ? module->currentState() : VXSessionModuleStateInactive;
}

void VXSessionAwareObject::registerSelfAsTransformer() {
  auto module = sessionModule();
  // The session module's list holds this shared pointer, so the object lives at least until it is
  // removed. The list does not check for duplicates: registering twice makes each conversion call
  // the object twice.
  auto self = sharedAs<VXSessionAwareObject>();
  if (module && self)
    module->registerSessionTransformer(self);
}

void VXSessionAwareObject::removeSelfAsTransformer() {
  if (auto module = sessionModule())
    module->removeSessionTransformer(this);
}
