/*
 * Defines string constants for code that posts events and code that reacts to them, so the two
 * sides agree on a text without depending on each other. Besides notification names there are
 * start sources, two file names and the share content types. The kNotify constants repeat their
 * identifier letter for letter as value. Nothing runs here and there is no state: the constants
 * are fixed at compile time, so static initialisers in other files can use them. Being inline,
 * each is one variable program-wide, however many files include the header.
 */
#pragma once

// Names posted by screens and modules above the analytics, and that the analytics
// observe. They live here so that the analytics need nothing from their posters, which
// include this header; the values are the names.

// The Activity screen: start sources, the user object of kNotifyUserStartedSessionWithSource.
inline constexpr const char* kStartSessionSourceTypeMainView = "mainPage";
// The source values do not follow their identifiers: kStartSessionSourceTypeMainView is
// "mainPage". A literal guessed from the identifier would match none of them, so refer to the
// constant.
inline constexpr const char* kStartSessionSourceTypeSessionSetup = "sessionSetup";
inline constexpr const char* kStartSessionSourceTypeThirdParty = "thirdParty";
// One name covers every kind of start, and the user object tells them apart. A further source
// therefore needs a new value beside the three above, not a new notification. The constants are
// pointers, so == between two of them compares addresses; compare the source as a string.
inline constexpr const char* kNotifyUserStartedSessionWithSource =
    "kNotifyUserStartedSessionWithSource";
// The live values' catalogue (a resource) and layout (a working copy in Documents).
inline constexpr const char* kVisibleSessionStatsPlist = "visibleSessionStats.plist";
// Both plist constants are bare file names with their extension and no folder, so code that opens
// one has to supply the location.
inline constexpr const char* kAvailableSessionStatsPlist = "availableSessionStats.plist";
// Posted when the user put another value at a position.
inline constexpr const char* kNotifyMainViewSessionStatsSwitched =
    "kNotifyMainViewSessionStatsSwitched";
// Separate from the switch of a value above: an observer registered for one of these two names is
// not called for the other.
inline constexpr const char* kNotifyMainViewSetMapFullScreen = "kNotifyMainViewSetMapFullScreen";

// The shell's drawer.
inline constexpr const char* kNotifyVXDrawerWillOpen = "kNotifyVXDrawerWillOpen";
// Opening and closing have a name each instead of one name with a flag. Code that follows the
// drawer's state has to observe both, or it sees half of the changes.
inline constexpr const char* kNotifyVXDrawerWillClose = "kNotifyVXDrawerWillClose";

inline constexpr const char* kNotifyHistoryDidUpdateNumberOfShownSessions =
    "kNotifyHistoryDidUpdateNumberOfShownSessions";
inline constexpr const char* kNotifyHistoryStatisticsIndexDidChange =
    "kNotifyHistoryStatisticsIndexDidChange";
inline constexpr const char* kNotifyHistorySessionDeleted = "kNotifyHistorySessionDeleted";
inline constexpr const char* kNotifyHistoryManualSessionAdded = "kNotifyHistoryManualSessionAdded";
// A cancelled entry has its own name, apart from kNotifyHistoryManualSessionAdded, so an observer
// can tell the two outcomes apart by name without reading a payload.
inline constexpr const char* kNotifyManualActivityCreationCancelled =
    "kNotifyManualActivityCreationCancelled";
// The connection toggle, the other toggles and the order are three distinct names. Observing one
// brings nothing of the other two, so code interested in the whole view mode setting registers
// three times.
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
// The spelling is the same in identifier and value and has to stay so. A text that differs by one
// letter is a different notification, and neither compiler nor linker reports an observer that
// waits for the old one.
inline constexpr const char* kNotifyTrainigPlanUserDetailViewedWithObject =
    "kNotifyTrainigPlanUserDetailViewedWithObject";
inline constexpr const char* kNotifyIntervalDetailShownWithOptions =
    "kNotifyIntervalDetailShownWithOptions";
// Creation, editing and deletion are told apart by name. A new kind of change to a workout needs
// its own constant here, or observers of these three will not hear of it.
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
// As with the training plan name above, the exact spelling is part of the value. Posters and
// observers should use the constant, since a retyped literal with another spelling would compile
// and match nothing.
inline constexpr const char* kNotifySessionDetailGraphScolledSplits =
    "kNotifySessionDetailGraphScolledSplits";
inline constexpr const char* kNotifySessionDetailGraphScolledOver =
    "kNotifySessionDetailGraphScolledOver";
// The feed is part of the name, one constant for each of the three feeds, so an observer needs no
// payload to know which was viewed.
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
// From here on the constants are not notification names but identifiers for kinds of shared
// content: session, training plan, story run, route and statistics. They repeat their identifiers
// as values, as the notification names do, and must stay distinct from one another for the kinds
// to be told apart.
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
