#include "platform/audio/audio_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

// The answer to a permission request runs on its own thread; the session waits for every
// answer before it is reset (or destroyed), so none runs into a session that is gone.
TEST(AudioSessionTest, RecordPermissionAnswersArriveOffTheMainThreadAndAreJoined) {
  auto session = AudioSession::sharedInstance();
  session->setRecordPermissionForTesting(RecordPermission::kUndetermined, true);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> answers{0};
  std::atomic<bool> offThread{true};
  for (int i = 0; i < 3; ++i) {
    session->requestRecordPermission([&](bool granted) {
      if (std::this_thread::get_id() == caller || !granted)
        offThread = false;
      ++answers;
    });
  }
  EXPECT_EQ(session->recordPermission(), RecordPermission::kGranted);
  session->resetForTesting();
  EXPECT_EQ(answers.load(), 3);
  EXPECT_TRUE(offThread.load());
  EXPECT_EQ(session->recordPermission(), RecordPermission::kUndetermined);
}

}  // namespace
}  // namespace platform
