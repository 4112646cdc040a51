#include "frame_pipeline.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "exit_codes.h"
#include "hand_off.h"
#include "interrupt.h"

namespace qx_redact {
namespace {

// One frame for each stage: each holds one picture and its tracking copy (7.7 MB at 1080p), and a
// fourth made the runs no faster, only larger.
constexpr size_t kFramesInFlight = 3;

struct Slot {
    int n = -1;
    EncoderFrame frame;
    BgrImage small;  // what the prep made of the frame
};

}  // namespace

std::optional<RunFailure> run_frame_pipeline(VideoReader& in, VideoWriter& out, const std::string& input,
                                             const std::string& output, const FramePrep& prep, const FrameWork& work) {
    std::vector<std::unique_ptr<Slot>> slots;
    HandOff<Slot*> free_slots(kFramesInFlight), decoded(kFramesInFlight), ready(kFramesInFlight);
    for (size_t i = 0; i < kFramesInFlight; ++i) {
        slots.push_back(std::make_unique<Slot>(Slot{-1, EncoderFrame(in.width(), in.height()), {}}));
        free_slots.push(slots.back().get());
    }
    std::atomic<bool> stop{false};
    // Each written by its own thread only, read after the joins.
    std::optional<RunFailure> read_failure, write_failure, work_failure;

    std::thread reader([&] {
        std::string error;
        Slot* s = nullptr;
        for (int n = 0; n < in.frame_count() && !stop && free_slots.pop(&s); ++n) {
            const uint8_t* src = in.read(n, &error);
            if (!src) {
                read_failure = RunFailure{kExitInputUnreadable, input + ": frame " + std::to_string(n) + ": " + error};
                stop = true;
                break;
            }
            s->frame.load(src, in.stride());
            s->n = n;
            prep(n, s->frame, &s->small);
            if (!decoded.push(s)) break;
        }
        decoded.close();
    });
    std::thread writer([&] {
        std::string error;
        Slot* s = nullptr;
        while (ready.pop(&s)) {
            if (!stop && !out.add(s->n, s->frame.data(), &error)) {
                write_failure =
                    RunFailure{kExitEncodingFailed, output + ": frame " + std::to_string(s->n) + ": " + error};
                stop = true;
            }
            free_slots.push(s);
        }
    });

    Slot* s = nullptr;
    while (!stop && decoded.pop(&s)) {
        if (interrupted()) {
            work_failure = RunFailure{kExitInterrupted, "interrupted"};
        } else {
            work_failure = work(s->n, s->frame, s->small);
        }
        if (work_failure) {
            stop = true;
            break;
        }
        if (!ready.push(s)) break;
    }
    ready.close();
    writer.join();
    free_slots.close();
    decoded.close();
    reader.join();
    if (interrupted()) return RunFailure{kExitInterrupted, "interrupted"};
    if (work_failure) return work_failure;
    if (read_failure) return read_failure;
    return write_failure;
}

}  // namespace qx_redact
