#pragma once

// Registers the splits and graphs page and the heart-rate page with the detail container
// under their layout names.
void VXRegisterSessionAnalysisPages();
