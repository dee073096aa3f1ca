// Whether the application has begun to quit (its main loop has ended), for work on
// other threads whose result only screens would use: a picture decode under way asks
// it and gives up, so that the quit never waits for it. Work whose result is kept
// (a save) never asks it. Any thread; the first call, made before the work starts,
// sets up the watch once the application object exists.
#pragma once

class ApplicationQuit {
 public:
  static bool begun();
};
