#pragma once

// Names posted by screens and modules that are not built yet, and that the
// analytics observe. Each moves to its poster's header when the poster is built;
// the values stay.

#include "src/screens/activity/vx_activity_notifications.h"
#include "src/shell/vx_shell_notifications.h"
inline constexpr const char* kNotifyHistoryDidUpdateNumberOfShownSessions =
    "kNotifyHistoryDidUpdateNumberOfShownSessions";
inline constexpr const char* kNotifyHistoryStatisticsIndexDidChange =
    "kNotifyHistoryStatisticsIndexDidChange";
inline constexpr const char* kNotifyHistorySessionDeleted = "kNotifyHistorySessionDeleted";
inline constexpr const char* kNotifyHistoryManualSessionAdded = "kNotifyHistoryManualSessionAdded";
inline constexpr const char* kNotifyManualActivityCreationCancelled =
    "kNotifyManualActivityCreationCancelled";
inline constexpr const char* kNotifySettingsTarvoViewModeConnectionToggleChanged =
    "kNotifySettingsTarvoViewModeConnectionToggleChanged";
inline constexpr const char* kNotifySettingsTarvoViewModeTogglesChanged =
    "kNotifySettingsTarvoViewModeTogglesChanged";
inline constexpr const char* kNotifySettingsTarvoViewModeOrderChanged =
    "kNotifySettingsTarvoViewModeOrderChanged";
inline constexpr const char* kNotifySettingsHeartRateMonitorConnected =
    "kNotifySettingsHeartRateMonitorConnected";
inline constexpr const char* kNotifySettingsSocialAccountConnected =
    "kNotifySettingsSocialAccountConnected";
inline constexpr const char* kNotifyInviteFriendsPickerDidInviteFriends =
    "kNotifyInviteFriendsPickerDidInviteFriends";
inline constexpr const char* kNotifySettingsLikedKestravonOnSocial =
    "kNotifySettingsLikedKestravonOnSocial";
inline constexpr const char* kNotifySettingsRatedApp = "kNotifySettingsRatedApp";
inline constexpr const char* kNotifyTrainigPlanUserDetailViewedWithObject =
    "kNotifyTrainigPlanUserDetailViewedWithObject";
inline constexpr const char* kNotifyIntervalDetailShownWithOptions =
    "kNotifyIntervalDetailShownWithOptions";
inline constexpr const char* kNotifyIntervalWorkoutCreated = "kNotifyIntervalWorkoutCreated";
inline constexpr const char* kNotifyIntervalWorkoutEdited = "kNotifyIntervalWorkoutEdited";
inline constexpr const char* kNotifyIntervalWorkoutDeleted = "kNotifyIntervalWorkoutDeleted";
inline constexpr const char* kNotifySessionDetailViewedAdditionalInfo =
    "kNotifySessionDetailViewedAdditionalInfo";
inline constexpr const char* kNotifySessionDetailViewedGraph = "kNotifySessionDetailViewedGraph";
inline constexpr const char* kNotifySessionDetailViewedHeartRate =
    "kNotifySessionDetailViewedHeartRate";
inline constexpr const char* kNotifySessionDetailAddedPicture = "kNotifySessionDetailAddedPicture";
inline constexpr const char* kNotifySessionDetailViewedPicture =
    "kNotifySessionDetailViewedPicture";
inline constexpr const char* kNotifySessionDetailPicturesScrolled =
    "kNotifySessionDetailPicturesScrolled";
inline constexpr const char* kNotifySessionDetailInfoChangedWeather =
    "kNotifySessionDetailInfoChangedWeather";
inline constexpr const char* kNotifySessionDetailInfoChangedTemperature =
    "kNotifySessionDetailInfoChangedTemperature";
inline constexpr const char* kNotifySessionDetailInfoChangedMood =
    "kNotifySessionDetailInfoChangedMood";
inline constexpr const char* kNotifySessionDetailInfoChangedTerrain =
    "kNotifySessionDetailInfoChangedTerrain";
inline constexpr const char* kNotifySessionDetailInfoAddedNote =
    "kNotifySessionDetailInfoAddedNote";
inline constexpr const char* kNotifySessionDetailGraphViewedOptions =
    "kNotifySessionDetailGraphViewedOptions";
inline constexpr const char* kNotifySessionDetailGraphChangedSplitBase =
    "kNotifySessionDetailGraphChangedSplitBase";
inline constexpr const char* kNotifySessionDetailGraphChangedSplitSize =
    "kNotifySessionDetailGraphChangedSplitSize";
inline constexpr const char* kNotifySessionDetailGraphViewedSplitsFullsize =
    "kNotifySessionDetailGraphViewedSplitsFullsize";
inline constexpr const char* kNotifySessionDetailGraphScolledSplits =
    "kNotifySessionDetailGraphScolledSplits";
inline constexpr const char* kNotifySessionDetailGraphScolledOver =
    "kNotifySessionDetailGraphScolledOver";
inline constexpr const char* kNotifyNewsfeedViewedFriendsFeed = "kNotifyNewsfeedViewedFriendsFeed";
inline constexpr const char* kNotifyNewsfeedViewedNearMeFeed = "kNotifyNewsfeedViewedNearMeFeed";
inline constexpr const char* kNotifyNewsfeedViewedImagesFeed = "kNotifyNewsfeedViewedImagesFeed";
inline constexpr const char* kNotifyNewsfeedRefreshPressed = "kNotifyNewsfeedRefreshPressed";
inline constexpr const char* kNotifySharingViewClosedWithSummary =
    "kNotifySharingViewClosedWithSummary";
inline constexpr const char* kNotifyShareFacebookLikeButtonClicked =
    "kNotifyShareFacebookLikeButtonClicked";
inline constexpr const char* kNotifyVXExternalSocialMediaChannelShareViaWhatsApp =
    "kNotifyVXExternalSocialMediaChannelShareViaWhatsApp";
inline constexpr const char* kNotifyVXExternalSocialMediaChannelShareViaMessage =
    "kNotifyVXExternalSocialMediaChannelShareViaMessage";
inline constexpr const char* kShareControllerSessionContentTypeIdentifier =
    "kShareControllerSessionContentTypeIdentifier";
inline constexpr const char* kShareControllerTrainingPlanContentTypeIdentifier =
    "kShareControllerTrainingPlanContentTypeIdentifier";
inline constexpr const char* kShareControllerStoryRunContentTypeIdentifier =
    "kShareControllerStoryRunContentTypeIdentifier";
inline constexpr const char* kShareControllerRouteContentTypeIdentifier =
    "kShareControllerRouteContentTypeIdentifier";
inline constexpr const char* kShareControllerStatisticsContentTypeIdentifier =
    "kShareControllerStatisticsContentTypeIdentifier";
