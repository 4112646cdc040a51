/*
 * Moves a fixed pool of frame slots round a ring of three stages: a reader thread fills a free
 * slot and runs the prep on it, the calling thread does the work, and a writer thread encodes the
 * picture and frees the slot. One bounded queue joins each pair of stages, so a slot belongs to
 * one thread at a time and its contents need no lock. A shared stop flag makes the stages give up
 * early, and closing the queues wakes those that wait.
 */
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

// One frame for each stage: each holds one picture and its tracking copy (4.6 MB at 1080p 4:2:0),
// and a fourth made the runs no faster, only larger.
constexpr size_t kFramesInFlight = 3;

struct Slot {
    int n = -1;
    PlaneFrame frame;
    BgrImage small;  // what the prep made of the frame
};

}  // namespace

std::optional<RunFailure> run_frame_pipeline(FrameLoader& in, int frames, VideoWriter& out, const std::string& input,
                                             const std::string& output, const FramePrep& prep, const FrameWork& work) {
    // Owns the slots; the queues pass bare pointers, which stay good while the vector grows
    // because each slot has its own allocation.
    std::vector<std::unique_ptr<Slot>> slots;
    // Each queue has room for every slot in the pool, so a push does not wait; what holds the
    // reader back is an empty free_slots.
    HandOff<Slot*> free_slots(kFramesInFlight), decoded(kFramesInFlight), ready(kFramesInFlight);
    std::string open_error;
    // Every slot is opened before a thread starts, so a failure here can return with nothing to
    // join.
    for (size_t i = 0; i < kFramesInFlight; ++i) {
        slots.push_back(std::make_unique<Slot>());
        if (!slots.back()->frame.open(in.width(), in.height(), in.format(), &open_error))
            return RunFailure{kExitFailure, output + ": " + open_error};
        free_slots.push(slots.back().get());
    }
    std::atomic<bool> stop{false};
    // Each written by its own thread only, read after the joins.
    std::optional<RunFailure> read_failure, write_failure, work_failure;

    std::thread reader([&] {
        std::string error;
        Slot* s = nullptr;
        for (int n = 0; n < frames && !stop && free_slots.pop(&s); ++n) {
            if (!in.load(n, &s->frame, &error)) {
                read_failure = RunFailure{kExitInputUnreadable, input + ": frame " + std::to_string(n) + ": " + error};
                stop = true;
                break;
            }
            s->n = n;
            if ((read_failure = prep(n, s->frame, &s->small))) {
                stop = true;
                break;
            }
            // Fails only once the calling thread has closed the queue on its way out.
            if (!decoded.push(s)) break;
        }
        // Reached from every exit of the loop, so the calling thread still takes what is queued
        // and then sees the end instead of waiting forever.
        decoded.close();
    });
    std::thread writer([&] {
        std::string error;
        Slot* s = nullptr;
        // Goes on draining after a failure, only without encoding, so that slots keep returning to
        // the reader.
        while (ready.pop(&s)) {
            if (!stop && !out.add(s->n, s->frame.frame(), &error)) {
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
    // The order matters: closing ready lets the writer finish the queued frames before it is
    // joined. The reader may be asleep in free_slots.pop() with no slot left to come, for example
    // when work fails holding one slot while the other two wait in decoded; closing free_slots
    // wakes it so that the join returns.
    ready.close();
    writer.join();
    free_slots.close();
    decoded.close();
    reader.join();
    // More than one stage can have failed by now, so a fixed order picks the result. An interrupt
    // comes first, even one that arrived after the last frame was worked on.
    if (interrupted()) return RunFailure{kExitInterrupted, "interrupted"};
    if (work_failure) return work_failure;
    if (read_failure) return read_failure;
    return write_failure;
}

}  // namespace qx_redact
