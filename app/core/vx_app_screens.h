#pragma once

// Registers every screen the app can show (the shell first: its drawer reaches the others by
// their storyboard names). Once per process; later calls do nothing.
void VXRegisterAppScreens();
// Drops what the registration installed (at the end of a run).
void VXUnregisterAppScreens();
