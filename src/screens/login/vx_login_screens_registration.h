#pragma once

// Registers the login screens with the login coordinator (its screen factory); the app calls
// it once at start-up, before the first login view is built.
void VXRegisterLoginScreens();
void VXUnregisterLoginScreens();
