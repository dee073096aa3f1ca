// FFmpeg's text for one of its error codes, for messages people read.
#pragma once

#include <QString>

QString ffmpegErrorText(int code);
