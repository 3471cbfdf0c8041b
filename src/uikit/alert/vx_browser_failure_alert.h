#pragma once

// Tells the user when a web page could not be shown in a browser (no browser, or the browser
// program failed): an alert with the page's address to open by hand and a button that copies
// it. The application installs it at launch.
class VXBrowserFailureAlert {
 public:
  // Observes the browser's failures from now on (again: nothing more).
  static void install();
  static void uninstall();
};
