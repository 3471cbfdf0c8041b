#pragma once

#include <memory>

class VXActivityShell;
class VXModalPresenter;
class VXStoryRunRootPresentation;

// The Activity screens' way to the root controller: drawer, sections and modal screens of the
// shell's master controller, whichever is current.
std::shared_ptr<VXActivityShell> VXMakeActivityShellLink();

// Modal screens over the shell's master controller, for screens that only present.
std::shared_ptr<VXModalPresenter> VXMakeRootModalPresenter();

// The story screens' presentations (the story intro tour) over the same master controller.
std::shared_ptr<VXStoryRunRootPresentation> VXMakeStoryRunRootPresentation();
