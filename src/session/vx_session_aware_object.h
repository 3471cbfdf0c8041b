/*
 * Declares the common base for modules that react to the recording session. A derived class
 * overrides the session calls it cares about, asks about the current session through the query
 * methods, and may override the write methods to add its own data when a session is converted
 * between its stored and network forms. The subscriptions are made in the constructor and dropped
 * in the destructor, so a derived class does not manage them itself.
 */
#pragma once

#include <memory>

#include "platform/foundation/notification_center.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_transformation.h"

class VXDatabaseSession;
class VXSessionModule;

// Base of the modules that follow the session: the session module's notifications arrive as
// overridable calls (on the posting, main, thread). Overrides call the base first.
class VXSessionAwareObject : public VXFrameworkModule, public VXSessionTransformationProtocol {
 public:
  ~VXSessionAwareObject() override;

  // The shared session module unless one was set.
  std::shared_ptr<VXSessionModule> sessionModule();
  // The module is held weakly, so the caller has to keep it alive. After null is set, the next
  // sessionModule() call falls back to the shared module.
  void setSessionModule(const std::shared_ptr<VXSessionModule>& module) { sessionModule_ = module; }

  std::shared_ptr<VXDatabaseSession> currentSession();
  bool sessionIsActive();
  bool sessionIsRunning();
  bool sessionIsPaused();
  // Another name for sessionIsActive(), so a paused or counting-down session is judged by the
  // session module's own idea of active.
  bool isSessionValid() { return sessionIsActive(); }
  bool isSessionRunning() { return sessionIsRunning(); }
  VXSessionModuleState currentSessionModuleState();

  void registerSelfAsTransformer();
  void removeSelfAsTransformer();

  // Empty bodies let a module that has nothing to convert be registered without overriding these.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>&, VXNetworkSession&) override {}
  void writeNetworkObject(const VXNetworkSession&,
                          const std::shared_ptr<VXDatabaseSession>&) override {}
  using VXSessionTransformationProtocol::writeDatabaseObject;

  virtual void sessionCountdownStart(const platform::Notification&) {}
  virtual void sessionCountdownStop(const platform::Notification&) {}
  virtual void sessionWillStart(const platform::Notification&) {}
  virtual void sessionDidStart(const platform::Notification&) {}
  virtual void sessionWillPause(const platform::Notification&) {}
  // Forwards to the older call without arguments. An override that skips the base stops
  // sessionPaused() from arriving; the same holds for sessionDidResume and sessionDidReset.
  virtual void sessionDidPause(const platform::Notification&) { sessionPaused(); }
  virtual void sessionWillResume(const platform::Notification&) {}
  virtual void sessionDidResume(const platform::Notification&) { sessionResumed(); }
  virtual void sessionWillStop(const platform::Notification&) {}
  virtual void sessionDidStop(const platform::Notification&) {}
  virtual void sessionWillResumeOld(const platform::Notification&) {}
  virtual void sessionDidResumeOld(const platform::Notification&) {}
  virtual void sessionWillDelete(const platform::Notification&) {}
  virtual void sessionDidDelete(const platform::Notification&) {}
  virtual void sessionWillReset(const platform::Notification&) {}
  virtual void sessionDidReset(const platform::Notification&) { sessionReset(); }
  // Receives the new state itself. It is called in addition to the specific calls, since a pause,
  // for instance, changes the state between its will and did notifications.
  virtual void sessionModuleStateChanged(VXSessionModuleState) {}

  // Older argument-less calls.
  virtual void sessionPaused() {}
  virtual void sessionResumed() {}
  virtual void sessionReset() {}

 protected:
  // Protected, so the class can be built only as the base of another.
  VXSessionAwareObject();

 private:
  std::weak_ptr<VXSessionModule> sessionModule_;
};
