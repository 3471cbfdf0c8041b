#pragma once

// Posted by a story page (VXStoryRunViewController) for the usage analytics.
// User object: the story's storyRunKey.
inline constexpr const char* kNotifyStoryRunViewedWithObject = "kNotifyStoryRunViewedWithObject";
// User object: the story's storyRunKey.
inline constexpr const char* kNotifyStoryRunListenToPreviewWithObject =
    "kNotifyStoryRunListenToPreviewWithObject";
// Not posted while the page presents a screen of its own. User info: "userObject" the page's
// class name, "storyRun" its story.
inline constexpr const char* kNotifyStoryRunViewControllerWillDisappear =
    "kNotifyStoryRunViewControllerWillDisappear";
// User object: the page's class name.
inline constexpr const char* kNotifyStoryRunViewControllerDidDisappear =
    "kNotifyStoryRunViewControllerDidDisappear";
