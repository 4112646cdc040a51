// Frame numbering across decodes, as the video thread drives it, written as scripts of events:
//   L<serial>:<n>  a frame that lands and is numbered n
//   D<serial>      a frame that lands and is given up (after its target, for a seek to come)
//   F<serial>      a frame after the landing
//   E<serial>      the decode reaches the end of the stream
#include "frame_numbering.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Runs `script`; returns the numbers given and each end's verdict ("numbered"/"open"), in order.
std::string run(const std::string& script) {
    frame_numbering_ct numbering;
    std::istringstream events(script);
    std::string event, out;
    while (events >> event) {
        const int serial = std::stoi(event.substr(1));
        std::string result;
        switch (event[0]) {
        case 'L':
            EXPECT_TRUE(numbering.landing(serial)) << event;
            numbering.land(std::stoi(event.substr(event.find(':') + 1)));
            continue;
        case 'D':
            EXPECT_TRUE(numbering.landing(serial)) << event;
            continue;
        case 'F':
            EXPECT_FALSE(numbering.landing(serial)) << event;
            result = std::to_string(numbering.next());
            break;
        default:
            result = numbering.end_of_stream(serial) ? "numbered" : "open";
        }
        out += (out.empty() ? "" : " ") + result;
    }
    return out;
}

TEST(frame_numbering_test, an_end_says_where_the_stream_ends_only_when_numbered_frames_reach_it) {
    struct row {
        const char* script;
        const char* expected;
        const char* what;
    };
    const row rows[] = {
        {"L1:0 F1 F1 E1", "1 2 numbered", "a decode numbered to its end"},
        {"L1:0 F1 D2 D2 E2", "1 open", "landings given up up to the end, for a seek still to come"},
        {"L1:5 F1 E2", "6 open", "a decode that gave no frame before its end"},
        {"D1 D1 L1:10 F1 E1", "11 numbered", "given up, then numbered from a later landing"},
        {"L1:3 F1 L2:40 F2", "4 41", "a new decode lands again"},
        {"L1:0 F1 E1 L1:7 F1 E1", "1 numbered 8 numbered", "after an end the next frame lands again"},
    };
    for (const row& r : rows) EXPECT_EQ(run(r.script), r.expected) << r.what;
}

}  // namespace
