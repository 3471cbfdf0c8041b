#pragma once

// Registers every screen the app can show: its drawer reaches them by their storyboard names.
// Once per process; later calls do nothing. What the screens need from above them is handed
// down by VXAppServices.
void VXRegisterAppScreens();
