#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/object.h"
#include "src/framework/resources/vx_resource_loader_pool.h"
#include "src/uikit/alert/vx_alert_view.h"

class VXDatabaseSession;
class VXTrainingPlanAlertHeaderView;

// Congratulates the user after a session that followed a plan workout: the plan category's
// icon, the plan workout's name, "Share" and "Done". The completion (the host opens its
// after-session screen) runs exactly once on every way out: at once for Done and the close
// icon, after the share screen's dismissal for Share, and at once when no share screen comes.
// The host keeps the handler until then.
class VXTrainingPlanWorkoutFinishedAlertHandler : public platform::Object,
                                                  public VXAlertViewDelegate {
 public:
  enum class State { Idle, WaitingForIcon, AlertShown, ShareScreenShown, Finished };

  std::string className() const override { return "VXTrainingPlanWorkoutFinishedAlertHandler"; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }

  void showTrainingPlanWorkoutFinishedAlertView(std::function<void()> completion);
  void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) override;

  State state() const { return state_; }
  const std::shared_ptr<VXAlertView>& alertView() const { return alert_; }
  const std::shared_ptr<VXTrainingPlanAlertHeaderView>& headerView() const { return header_; }

 private:
  void showAlertWithIcon(std::shared_ptr<platform::graphics::Image> icon);
  void complete();

  std::shared_ptr<VXDatabaseSession> session_;
  std::function<void()> trainingPlanAlertHandlerCompletionBlock_;
  std::shared_ptr<VXAlertView> alert_;
  std::shared_ptr<VXTrainingPlanAlertHeaderView> header_;
  std::string planWorkoutTitle_;
  VXResourceRequesterToken requester_ = VXNewResourceRequesterToken();
  State state_ = State::Idle;
};
