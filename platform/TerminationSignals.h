// Turns the signals that ask a program to stop (SIGTERM, SIGINT, SIGHUP) into an
// orderly quit of the Qt event loop, so that what runs at exit (aboutToQuit and the
// destructors after exec()) still runs. Call once, on the main thread, after the
// application object exists. A second signal while quitting ends the program at once.
#pragma once

class TerminationSignals {
 public:
  static bool quitApplicationOnSignals();
};
