#pragma once

// Notifications of voice coaching and music; each name's value is its own name.

// Speech: user object the sentence (space-separated word tokens).
inline constexpr const char* kNotifyVoiceFeedbackTextWithObject =
    "kNotifyVoiceFeedbackTextWithObject";
// User info {"vfbText": sentence, "priority": 0 normal or 1 high}.
inline constexpr const char* kNotifyVoiceFeedbackTextWithObjectAndPriority =
    "kNotifyVoiceFeedbackTextWithObjectAndPriority";
inline constexpr const char* kNotifyLockVoiceFeedbackQueueForHighPriorityTexts =
    "kNotifyLockVoiceFeedbackQueueForHighPriorityTexts";
inline constexpr const char* kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts =
    "kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts";
// User object the path of a local audio file.
inline constexpr const char* kNotifyVoiceFeedbackCustomCheering =
    "kNotifyVoiceFeedbackCustomCheering";
// Object the say operation, user object the word without a recording.
inline constexpr const char* kNotifyVoiceFeedbackFileNotFoundForText =
    "kNotifyVoiceFeedbackFileNotFoundForText";

// Music around speech.
inline constexpr const char* kNotifyDisableMusic = "kNotifyDisableMusic";
inline constexpr const char* kNotifyEnableMusic = "kNotifyEnableMusic";

// Object and user object the audio session module.
inline constexpr const char* kNotifyAudioSessionBeginInterruption =
    "kNotifyAudioSessionBeginInterruption";
inline constexpr const char* kNotifyAudioSessionEndInterruption =
    "kNotifyAudioSessionEndInterruption";

// Music player module; object the module.
inline constexpr const char* kNotifyVXMusicPlayerPlaybackStateDidChange =
    "kNotifyVXMusicPlayerPlaybackStateDidChange";
inline constexpr const char* kNotifyVXMusicPlayerShuffleModeDidChange =
    "kNotifyVXMusicPlayerShuffleModeDidChange";
inline constexpr const char* kNotifyVXMusicPlayerDidSkipToNextItem =
    "kNotifyVXMusicPlayerDidSkipToNextItem";
inline constexpr const char* kNotifyVXMusicPlayerDidSkipToPreviousItem =
    "kNotifyVXMusicPlayerDidSkipToPreviousItem";
inline constexpr const char* kNotifyVXMusicPlayerPowerSongWillPlay =
    "kNotifyVXMusicPlayerPowerSongWillPlay";
inline constexpr const char* kNotifyVXMusicPlayerPowerSongDidPlay =
    "kNotifyVXMusicPlayerPowerSongDidPlay";

// Session setup: user object the story run chosen for the next session, or none.
inline constexpr const char* kNotifySessionStartParameterStoryRunSelected =
    "kNotifySessionStartParameterStoryRunSelected";

// The chosen voice changed (after vfbVoiceId was written); object the screen that chose it.
inline constexpr const char* kNotifyVoiceSettingsChanged = "kNotifyVoiceSettingsChanged";
