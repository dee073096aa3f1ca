// Whether the network layer has nothing left on its way: every request answered,
// every picture downloaded, read and decoded (on the worker threads) with its
// answer run. Tests wait for it (waitUntil, serveUntil) before looking at screens
// that show what came from a fake server.
#pragma once

#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/PictureDecoder.h"

inline bool networkIdle() {
  return HttpClient::shared().pendingCount() == 0 && ImageDownloadCache::shared().pendingCount() == 0 &&
         PictureDecoder::pendingCount() == 0;
}
