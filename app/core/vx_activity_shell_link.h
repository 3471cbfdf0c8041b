#pragma once

#include <memory>

class VXActivityShell;

// The Activity screens' way to the root controller: drawer, sections and modal screens of the
// shell's master controller, whichever is current.
std::shared_ptr<VXActivityShell> VXMakeActivityShellLink();
