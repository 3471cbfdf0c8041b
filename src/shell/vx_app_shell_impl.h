#pragma once

// Installs the shell as the application delegate's way into the app's screens (VXAppShell).
void VXRegisterAppShell();
// Drops the shell and its root controller (at the end of a run).
void VXUnregisterAppShell();
