// The player's option variables and its option table.
#pragma once

#include "cmdutils.h"

// Defaults as a player opened with only an input file needs them. Used by the thread that parses
// (the player's caller); the pipeline threads read the values once the input is open.
class UserOpts : public cmdutils {
public:
    UserOpts() = default;
    ~UserOpts() override;

    // The player's usage: options of the table, then the decoding options of FFmpeg's classes.
    void show_default_help(const char* opt, const char* arg) override;
    // The common options, then the player's; with `terminate`, closes the table.
    void register_options(bool terminate) override;

    // Positional arguments: the input file ("-" reads standard input as "pipe:"). A second input
    // file is logged, shown in an error box and refused with AVERROR(EINVAL).
    int opt_input_file(const char* arg);

    const AVInputFormat* file_iformat = nullptr;
    char* input_filename = nullptr;
    int default_width = 640;
    int default_height = 480;
    int screen_width = 0;
    int screen_height = 0;
    int audio_disable = 1;
    int video_disable = 0;
    int subtitle_disable = 1;
    char* wanted_stream_spec[AVMEDIA_TYPE_NB] = {};  // by media type: video, audio, data, subtitle, attachment
    int seek_by_bytes = -1;
    int display_disable = 0;
    int startup_volume = 100;
    int show_status = 1;  // the input's streams are described in the log when it is opened
    int av_sync_type = 0;  // 0 audio, 1 video, 2 external clock
    int fast = 0;
    int genpts = 0;
    int lowres = 0;  // decode at 1/2^lowres of the size where the decoder can (pictures keep theirs)
    int decoder_reorder_pts = -1;
    int framedrop = -1;
    int infinite_buffer = -1;  // 1: read without a queue limit; -1: so for realtime inputs
    int show_mode = -1;  // 0 video, 1 waves, 2 rdft
    char* audio_codec_name = nullptr;
    char* subtitle_codec_name = nullptr;
    char* video_codec_name = nullptr;
    double rdftspeed = 0.02;

private:
    int opt_width(const char* opt, const char* arg);
    int opt_height(const char* opt, const char* arg);
    int opt_frame_size(const char* opt, const char* arg);
    int opt_play_range(const char* opt, const char* arg);
    int opt_format(const char* opt, const char* arg);
    int opt_frame_pix_fmt(const char* opt, const char* arg);
    int opt_sync(const char* opt, const char* arg);
    int opt_show_mode(const char* opt, const char* arg);
    int opt_default_route(const char* opt, const char* arg);
    int opt_codec(const char* opt, const char* arg);

    int dummy_input_flag = 0;  // -i: the file name that follows is positional
};
