// Frame numbers in presentation order within the decodes of one stream: each seek starts a decode
// (a packet serial) whose first frame lands somewhere and is numbered from where it landed; every
// frame after it is the one after the frame before.
#pragma once

// Used by the video thread only; no lock.
class frame_numbering_ct {
public:
    // A frame of the decode `serial` came out: true when the decode has no numbered frame yet, so
    // this one is a landing to number (or to give up) from its time stamp.
    bool landing(int serial);
    // The landing is frame n: the frames after it follow it.
    void land(int n);
    // The number of a frame after the landing.
    int next();
    // The decode `serial` reached the end of the stream. True when frames numbered up to its end
    // reached it: only then does the last number say where the stream ends. The next frame of any
    // decode is a landing again.
    bool end_of_stream(int serial);

private:
    int m_serial = -1;
    int m_number = -1;      // the last frame numbered
    bool m_landed = false;  // the decode m_serial has numbered frames
};
