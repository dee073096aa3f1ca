// Screen queries on the current DeviceProfile.
#pragma once

// True only on a phone (or a device reporting no idiom) whose screen bounds are
// more than 480 points high; 480 itself is not long.
bool haveLongScreen();
