/*
 * Turns a wide command line into a parsed option object and makes its state readable as text for
 * tests. The parsed_options constructor registers, splits, prescans and parses in that order,
 * while a box_recorder collects message boxes and GoogleTest captures standard error. Afterwards
 * option_value looks a key up among the plain fields first and then, by its prefix, in one of the
 * four dictionaries.
 */
#include "option_test_support.h"

#include <gtest/gtest.h>

#include <qx/support/message_box.h>

#include <cinttypes>
#include <cstdio>
#include <map>

namespace qx_test {

box_recorder::box_recorder() {
    // The callback receives this object's address, so the recorder must stay where it is while
    // registered.
    QXL_SetMessageBoxCallback(
        [](void* self, const char* text, const char* caption, uint32_t) {
            static_cast<box_recorder*>(self)->shown += std::string(caption) + ": " + text + "\n";
            // Answers as if OK had been pressed, so code that shows a box goes on without a user.
            return QX_IDOK;
        },
        this);
}

// Clears the callback instead of restoring an earlier one, so recorders must not overlap: when the
// later one ends, the earlier one records nothing more.
box_recorder::~box_recorder() {
    QXL_SetMessageBoxCallback(nullptr, nullptr);
}

parsed_options::parsed_options(const wchar_t* line) {
    opts.register_options(true);
    // Installed before the split, so boxes from any of the three steps below are kept.
    box_recorder recorder;
    testing::internal::CaptureStderr();
    const int argc = opts.split_command_line(line);
    opts.prescan_options(argc, opts.argv());
    // The input handler is a member of the derived class, while the parser takes a pointer to a
    // member of cmdutils. The cast is valid because the object it is called on is a UserOpts.
    result = opts.parse_options(argc, opts.argv(), static_cast<int (cmdutils::*)(const char*)>(&UserOpts::opt_input_file));
    log = testing::internal::GetCapturedStderr();
    // The recorder is a local and ends with this constructor, so its text has to be copied out
    // here.
    boxes = recorder.shown;
}

namespace {

// Building a std::string from a null pointer is undefined, so unset names get a visible text
// instead.
std::string text(const char* s) {
    return s ? s : "(null)";
}

std::string number(int64_t v) {
    return std::to_string(v);
}

std::string dict_entry(const AVDictionary* d, const std::string& key) {
    // Without the suffix flag the whole key must match: "skip_frame" does not find
    // "skip_frame:v:0".
    const AVDictionaryEntry* e = av_dict_get(d, key.c_str(), nullptr, 0);
    return e ? e->value : "(none)";
}

}  // namespace

std::string option_value(const UserOpts& o, const std::string& key) {
    // Built anew on each call, so the result reflects the object as it is now, including changes
    // made after parsing.
    const std::map<std::string, std::string> fields = {
        {"input", text(o.input_filename)},
        {"format", o.file_iformat ? o.file_iformat->name : "(null)"},
        {"screen_width", number(o.screen_width)},
        {"screen_height", number(o.screen_height)},
        {"video_stream", text(o.wanted_stream_spec[AVMEDIA_TYPE_VIDEO])},
        {"audio_stream", text(o.wanted_stream_spec[AVMEDIA_TYPE_AUDIO])},
        {"subtitle_stream", text(o.wanted_stream_spec[AVMEDIA_TYPE_SUBTITLE])},
        {"seek_by_bytes", number(o.seek_by_bytes)},
        {"show_status", number(o.show_status)},
        {"sync", number(o.av_sync_type)},
        {"fast", number(o.fast)},
        {"genpts", number(o.genpts)},
        {"lowres", number(o.lowres)},
        {"drp", number(o.decoder_reorder_pts)},
        {"framedrop", number(o.framedrop)},
        {"infbuf", number(o.infinite_buffer)},
        {"show_mode", number(o.show_mode)},
        {"audio_codec", text(o.audio_codec_name)},
        {"subtitle_codec", text(o.subtitle_codec_name)},
        {"video_codec", text(o.video_codec_name)},
        {"rdftspeed", std::to_string(o.rdftspeed)},
        {"hide_banner", number(o.hide_banner)},
        {"audio_disable", number(o.audio_disable)},
        {"subtitle_disable", number(o.subtitle_disable)},
    };
    if (auto it = fields.find(key); it != fields.end())
        return it->second;
    const size_t dot = key.find('.');
    if (dot != std::string::npos) {
        // Splits at the first dot: "codec_opts.skip_frame:v:0" gives the dictionary "codec_opts"
        // and the entry "skip_frame:v:0", specifier included.
        const std::string dict = key.substr(0, dot), entry = key.substr(dot + 1);
        if (dict == "codec_opts")
            return dict_entry(o.codec_opts, entry);
        if (dict == "format_opts")
            return dict_entry(o.format_opts, entry);
        if (dict == "sws_dict")
            return dict_entry(o.sws_dict, entry);
        if (dict == "swr_opts")
            return dict_entry(o.swr_opts, entry);
    }
    // Also reached for an unknown dictionary prefix, which keeps it distinct from "(none)", an
    // entry missing from a known dictionary.
    return "?";
}

}  // namespace qx_test
