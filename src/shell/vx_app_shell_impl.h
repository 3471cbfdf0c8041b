#pragma once

#include <memory>

class VXAppShell;

// The shell as the application delegate reaches it; the app's start-up makes one and hands it
// to the delegate.
std::shared_ptr<VXAppShell> VXMakeAppShell();
// Drops the root controller (at the end of a run).
void VXReleaseAppShell();
