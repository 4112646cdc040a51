// What the frame-number logic needs to know about the video stream of an open input.
#pragma once

#include "ffmpeg.h"

struct video_facts_st {
    AVRational frameRate{30000, 1001};
    int frameCount = -1;        // -1: none known
    double durationSec = -1.0;  // -1: none known
    AVRational timebaseXfps{0, 1};
};

// Frame rate, frame count and duration of stream `vs` of `ic`, each traced. The frame count is the
// container's count when it has one; else the larger of the demuxer's index entries and
// duration x rate (an index may list key frames only). An estimate is corrected by indexing.
video_facts_st probe_video_facts(AVFormatContext* ic, AVStream* vs);
