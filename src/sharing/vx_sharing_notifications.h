/*
 * Defines string constants that identify sharing events and kinds of shared content, with no state
 * or logic. Being inline, each is one object across all sources that include the header, so none
 * has to be defined elsewhere. The type is a plain character pointer, so == between two of them
 * compares addresses; compare the text instead. A renamed constant needs its literal changed as
 * well to keep value and name equal.
 */
#pragma once

// Names the sharing library posts, and the content types of its share controllers; each value
// is its name.

inline constexpr const char* kNotifyInviteFriendsPickerDidInviteFriends =
    "kNotifyInviteFriendsPickerDidInviteFriends";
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
inline constexpr const char* kNotifyVXExternalSocialMediaChannelShareViaMail =
    "kNotifyVXExternalSocialMediaChannelShareViaMail";

// The share controllers' content types.
inline constexpr const char* kShareControllerSessionContentTypeIdentifier =
    "kShareControllerSessionContentTypeIdentifier";
// Content types have the same C++ type as the notification names above, so the compiler does not
// notice when one is passed for the other.
inline constexpr const char* kShareControllerTrainingPlanContentTypeIdentifier =
    "kShareControllerTrainingPlanContentTypeIdentifier";
inline constexpr const char* kShareControllerStoryRunContentTypeIdentifier =
    "kShareControllerStoryRunContentTypeIdentifier";
inline constexpr const char* kShareControllerRouteContentTypeIdentifier =
    "kShareControllerRouteContentTypeIdentifier";
inline constexpr const char* kShareControllerStatisticsContentTypeIdentifier =
    "kShareControllerStatisticsContentTypeIdentifier";
