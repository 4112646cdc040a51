/*
 * Runs ffmpeg up to twice to join video and audio, first copying the audio and, if that run fails,
 * encoding it. A run that cannot be started ends the attempts with the reason already in `error`;
 * otherwise the error describes the last run.
 */
#include "audio_step.h"

#include "child_process.h"
#include "ffmpeg_commands.h"
#include "interrupt.h"

namespace qx_redact {

bool mux_audio(const std::string& ffmpeg, const std::string& video, const std::string& input,
               const std::string& output, bool* reencoded, std::string* error) {
    ChildExit last;
    for (const bool reencode : {false, true}) {
        ChildProcess child;
        if (!child.start(audio_mux_arguments(ffmpeg, video, input, output, reencode), false, error)) return false;
        last = child.wait(interrupted);
        if (last.ok()) {
            *reencoded = reencode;
            return true;
        }
        // An interrupted run says nothing about the codec, so it is not tried again.
        if (last.stopped) break;
    }
    *error = output + ": adding the audio of " + input + " failed (" + ffmpeg + ": " + last.describe() +
             "); --no-audio leaves it out";
    return false;
}

}  // namespace qx_redact
