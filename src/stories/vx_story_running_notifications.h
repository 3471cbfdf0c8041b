#pragma once

// Notifications of the story-running module. Downloads: object the story, user object the
// request (progress: the fraction). Playback: object the module.
inline constexpr const char* kNotifyStoryRunDownloadDidStart =
    "kNotifyVXStoryRunningModuleDownloadDidStart";
inline constexpr const char* kNotifyStoryRunDownloadDidProgress =
    "kNotifyVXStoryRunningModuleDownloadDidProgress";
inline constexpr const char* kNotifyStoryRunDownloadDidFinish =
    "kNotifyVXStoryRunningModuleDownloadDidFinish";
inline constexpr const char* kNotifyStoryRunDownloadDidFail =
    "kNotifyVXStoryRunningModuleDownloadDidFail";
inline constexpr const char* kNotifyStoryRunDownloadDidCancel =
    "kNotifyVXStoryRunningModuleDownloadDidCancel";
// User object: file size minus content length (signed 64-bit; negative for a short file).
inline constexpr const char* kNotifyStoryRunDownloadFileSizeIncorrect =
    "kNotifyVXStoryRunningModuleDownloadFileSizeIncorrect";
// User object: the size of the deleted file.
inline constexpr const char* kNotifyStoryRunMigrationCorruptAudioFiles =
    "kNotifyVXStoryRunningModuleMigrationCorruptAudioFiles";
// User object: the position in seconds.
inline constexpr const char* kNotifyStoryRunAudioDurationDidUpdate =
    "kNotifyVXStoryRunningModuleAudioDurationDidUpdate";
inline constexpr const char* kNotifyStoryRunDidFinish =
    "kNotifyVXStoryRunningModuleStoryRunDidFinish";
// The selected story's audio is damaged (cut short, garbled or undecodable): the story is not
// finished and its download is offered again. User object: the story.
inline constexpr const char* kNotifyStoryRunAudioFileDamaged =
    "kNotifyVXStoryRunningModuleAudioFileDamaged";
