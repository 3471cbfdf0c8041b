#pragma once

// The app's top-level sections; other parts of the app pass these numbers.
inline constexpr int VXAppSectionLogin = 0;
inline constexpr int VXAppSectionUserData = 1;
inline constexpr int VXAppSectionMain = 2;
inline constexpr int VXAppSectionHistory = 3;
inline constexpr int VXAppSectionRoutes = 4;
inline constexpr int VXAppSectionTrainingPlans = 5;
inline constexpr int VXAppSectionSettings = 6;
inline constexpr int VXAppSectionStartup = 7;
inline constexpr int VXAppSectionStoryRunning = 9;
inline constexpr int VXAppSectionStatistics = 10;
