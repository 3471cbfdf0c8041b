/*
 * Turns posted sentences into audio commands and plays them one after another on a serial queue.
 * Notifications hop to the main thread, where a sentence is dropped if the coach is off, parked if
 * its priority is below the current one, or else translated by the word processor in the current
 * voice's language. sayCommands() then activates the audio session, asks for the music to be
 * disabled and queues an operation. Its completion returns to the main thread to undo both, so
 * each queued sentence pairs one activation with one release.
 */
#include "src/voice/vx_voice_feedback_module.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_say_operation.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {
constexpr const char* kTextKey = "vfbText";
constexpr const char* kPriorityKey = "priority";
}  // namespace

VXVoiceFeedbackModule::VXVoiceFeedbackModule()
    : sayOperationQueue_(std::make_shared<platform::OperationQueue>()) {
  // One operation at a time makes the queue serial, so sentences cannot talk over each other.
  sayOperationQueue_->setMaxConcurrentOperationCount(1);
  sayOperationQueue_->setName("VoiceFeedbackSayQueue");
  notifications::addObserver(
      this, kNotifyVoiceFeedbackTextWithObject, [this](const platform::Notification& n) {
        // The payload is taken out before the hop, because the notification is only a reference
        // and may be gone when the main thread runs the handler.
        auto sentence = notifications::userObject(n);
        onMain([sentence](VXVoiceFeedbackModule& self) { self.notifySayText(sentence); });
      });
  notifications::addObserver(
      this, kNotifyVoiceFeedbackTextWithObjectAndPriority, [this](const platform::Notification& n) {
        auto info = n.userInfo;
        onMain([info](VXVoiceFeedbackModule& self) { self.notifySayTextWithPriority(info); });
      });
  notifications::addObserver(this, kNotifyLockVoiceFeedbackQueueForHighPriorityTexts,
                             [this](const platform::Notification&) {
                               onMain([](VXVoiceFeedbackModule& self) {
                                 self.notifyLockVoiceFeedbackQueueForHighPriorityText();
                               });
                             });
  notifications::addObserver(this, kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts,
                             [this](const platform::Notification&) {
                               onMain([](VXVoiceFeedbackModule& self) {
                                 self.notifyUnlockVoiceFeedbackQueueForHighPriorityText();
                               });
                             });
  notifications::addObserver(
      this, kNotifyVoiceFeedbackCustomCheering, [this](const platform::Notification& n) {
        auto path = notifications::userObject(n);
        onMain([path](VXVoiceFeedbackModule& self) { self.notifyPlayCustomCheering(path); });
      });
}

VXVoiceFeedbackModule::~VXVoiceFeedbackModule() {
  // The observers capture a bare this, so they are removed before anything else is torn down.
  notifications::removeObserver(this);
  sayOperationQueue_->cancelAllOperations();
}

// On the main thread the work finishes before this returns; from elsewhere it runs later. The weak
// pointer lets the module go away in between, in which case the work is dropped.
void VXVoiceFeedbackModule::onMain(std::function<void(VXVoiceFeedbackModule&)> work) {
  if (platform::isMainThread()) {
    work(*this);
    return;
  }
  std::weak_ptr<VXVoiceFeedbackModule> weak = sharedAs<VXVoiceFeedbackModule>();
  platform::RunLoop::main().post([weak, work = std::move(work)] {
    if (auto self = weak.lock())
      work(*self);
  });
}

void VXVoiceFeedbackModule::initializeVoiceManagerWithAvailableVoices(
    std::optional<std::vector<VoicePtr>> voices) {
  voiceManager_ = std::make_shared<VoiceManager>(std::move(voices));
  // The manager keeps only a weak pointer back, so the two do not keep each other alive.
  voiceManager_->setVfbModule(sharedAs<VXVoiceFeedbackModule>());
}

// Creates a default manager if none was set. The result says only whether an extension was set,
// and an empty string counts as set.
bool VXVoiceFeedbackModule::checkForCorrectConfiguration() {
  if (!voiceManager_)
    voiceManager_ = std::make_shared<VoiceManager>();
  voiceManager_->setVfbModule(sharedAs<VXVoiceFeedbackModule>());
  return vfbVoicesDownloadURLExtension_.has_value();
}

// The processor receives voiceManager_ as it is at this moment, so the manager should be set up
// earlier.
void VXVoiceFeedbackModule::frameworkDidFinishStartup() {
  processor_ = std::make_shared<VXFVoiceFeedbackWordProcessor>(voiceManager_, 0);
}

void VXVoiceFeedbackModule::shutdownModule() {
  sayOperationQueue_->cancelAllOperations();
}

// Plain sentences get priority 0, which makes them the ones parked during a lock. The enabled
// setting is tested in the handlers; sayText() and say() do not look at it.
void VXVoiceFeedbackModule::notifySayText(const platform::Value& sentence) {
  if (!VXSettings::settings()->get(settings::vfbEnabled))
    return;
  notifySayTextWithPriority(
      platform::Value::dictionary({{kTextKey, sentence}, {kPriorityKey, platform::Value(0)}}));
}

void VXVoiceFeedbackModule::notifySayTextWithPriority(const platform::Value& userInfo) {
  if (!VXSettings::settings()->get(settings::vfbEnabled))
    return;
  if (!userInfo.isDictionary() || !userInfo[kTextKey].isString())
    return;
  sayText(userInfo[kTextKey].asString(), userInfo[kPriorityKey].intValue());
}

// During a lock the current priority is 1, so priority 0 is parked and priority 1 is spoken at
// once. Only the text is kept, in order of arrival.
void VXVoiceFeedbackModule::sayText(const std::string& sentence, std::int32_t priority) {
  if (priority < currentVFBPriority_) {
    if (!vfbQueueDuringLock_)
      vfbQueueDuringLock_.emplace();
    vfbQueueDuringLock_->push_back(sentence);
    return;
  }
  say(sentence);
}

// Locks are not counted: after two locks, a single unlock releases the queue.
void VXVoiceFeedbackModule::notifyLockVoiceFeedbackQueueForHighPriorityText() {
  currentVFBPriority_ = 1;
}

void VXVoiceFeedbackModule::notifyUnlockVoiceFeedbackQueueForHighPriorityText() {
  currentVFBPriority_ = 0;
  auto parked = std::move(vfbQueueDuringLock_);
  // A moved-from optional still holds a value, so it is reset explicitly. With the coach off, the
  // parked sentences are discarded, not kept for later.
  vfbQueueDuringLock_.reset();
  // The coach may have been switched off while the sentences waited.
  if (!parked || !VXSettings::settings()->get(settings::vfbEnabled))
    return;
  for (const auto& sentence : *parked)
    say(sentence);
}

// Goes straight to sayCommands(), past the word processor, the priority lock and the enabled
// setting.
void VXVoiceFeedbackModule::notifyPlayCustomCheering(const platform::Value& path) {
  if (!path.isString() || path.asString().empty())
    return;
  auto command = AudioCommand::audioCommandWithAudioText(path.asString());
  command->setType(AudioCommand::kFile);
  sayCommands({command});
}

AudioCommandList VXVoiceFeedbackModule::say(const std::string& sentence) {
  if (!processor_)
    processor_ = std::make_shared<VXFVoiceFeedbackWordProcessor>(voiceManager_, 0);
  // The language is refreshed for each sentence, since the selected voice may have changed since
  // the last one.
  if (voiceManager_)
    if (auto voice = voiceManager_->currentVoice())
      processor_->setVoiceLanguage(voice->language());
  return sayCommands(processor_->audioCommandsForString(sentence));
}

AudioCommandList VXVoiceFeedbackModule::sayCommands(AudioCommandList commands) {
  // A sentence without words queues nothing (and holds no audio session).
  if (commands.empty())
    return commands;
  auto operation = std::make_shared<VoiceFeedbackSayOperation>(commands);
  operation->setVfbModule(sharedAs<VXVoiceFeedbackModule>());
  std::weak_ptr<VXVoiceFeedbackModule> weak = sharedAs<VXVoiceFeedbackModule>();
  // The release is counted on the main thread, like the activation.
  operation->setCompletionBlock([weak] {
    platform::RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->sentenceCompleted();
    });
  });
  // The session is activated before the operation is queued, so playback cannot start ahead of it.
  if (auto session = VXAudioSessionModule::sharedModule())
    session->setActive();
  notifications::postNotificationNameOnMainThread(kNotifyDisableMusic);
  // Counted before queuing, so a quick completion cannot take the counter below zero.
  ++outstanding_;
  sayOperationQueue_->addOperation(operation);
  return commands;
}

void VXVoiceFeedbackModule::sentenceCompleted() {
  if (auto session = VXAudioSessionModule::sharedModule())
    session->setInActive();
  notifications::postNotificationNameOnMainThread(kNotifyEnableMusic);
  --outstanding_;
}

// True from queuing until the completion has been handled on the main thread, so waiting sentences
// count as playing too.
bool VXVoiceFeedbackModule::isPlaying() const {
  return outstanding_ > 0;
}

std::size_t VXVoiceFeedbackModule::numberOfOperationsInQueue() const {
  return sayOperationQueue_->operationCount();
}

void VXVoiceFeedbackModule::cancelSayOperations() {
  sayOperationQueue_->cancelAllOperations();
}

// Without a processor the answer is false, and none is created; the setter does create one. The
// flag lives on the processor's current strategy, not in this module.
bool VXVoiceFeedbackModule::treatNumbersAsText() const {
  return processor_ && processor_->currentProcessorStrategy()->treatNumbersAsText();
}

void VXVoiceFeedbackModule::setTreatNumbersAsText(bool asText) {
  if (!processor_)
    processor_ = std::make_shared<VXFVoiceFeedbackWordProcessor>(voiceManager_, 0);
  processor_->currentProcessorStrategy()->setTreatNumbersAsText(asText);
}

// False when nothing is outstanding or when an operation has begun on the main thread and is not
// finished. The remaining cases are in transit, including a finished sentence whose completion has
// not been counted yet.
bool VXVoiceFeedbackModule::hasSentenceInTransit() const {
  if (outstanding_ <= 0)
    return false;
  for (const auto& op : sayOperationQueue_->operations())
    if (auto say = std::dynamic_pointer_cast<VoiceFeedbackSayOperation>(op);
        say && say->hasBegunOnMainThread() && !say->isFinished())
      return false;
  return true;
}
