/*
 * Carries out the four commands on a frame-store file: describing its layout, listing its
 * telemetry as CSV, saving one frame as PNG and encoding a range of frames as H.264 through
 * ffmpeg. Each command first goes through open_file, which settles the layout and opens the
 * reader, and then asks the reader for frames by index. Results meant for a file are written under
 * the temporary path of a PendingOutput, and commit comes last, once the content is complete.
 * Failures pass through fail, whose return value becomes the command's exit code.
 */
#include "fsb_commands.h"

#include "fsb_reader.h"

#include "redact/exit_codes.h"
#include "redact/image.h"
#include "redact/interrupt.h"
#include "redact/pending_output.h"
#include "redact/png_writer.h"
#include "redact/progress.h"

#include <qx/plugin/plugin_api.h>
#include <qx/support/strings.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace qx_fsb {

namespace {

using namespace qx_redact;

constexpr float kDefaultRate = 25.0f;  // for files that do not say

// Hands `code` back so that a caller can report and leave in one statement.
int fail(int code, const std::string& message) {
    std::fprintf(stderr, "qx-fsb: %s\n", message.c_str());
    return code;
}

// The layout and the reader, or the exit code of the failure.
int open_file(const std::string& file, const layout_options_st& options, fsb_reader_ct& reader) {
    std::string error;
    const std::optional<VideoInfo1_st> layout = read_layout(file, options, error);
    // The reader is opened only when there is a layout. Both steps write to the same `error`, so
    // the message printed is that of the step that failed.
    if (!layout || !reader.open(file, *layout, error))
        return fail(kExitInputUnreadable, error);
    return kExitOk;
}

// Seven significant digits keep float noise out of the text: 0.1f gives "0.1", where nine digits
// would give "0.100000001". Two neighbouring floats can therefore print alike.
std::string real(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

// One CSV line of a frame: every field whose bit is set, empty cells for the others.
std::string csv_line(int frame, const StdMetaInfo_st& m) {
    // The order must match kCsvHeader column for column. Fields with several numbers repeat their
    // bit, so the four ROI cells, for example, are filled or empty together.
    std::vector<std::pair<uint32_t, std::string>> cells = {
        {QX_META_MISSION_TIME, std::to_string(m.missionTime)}, {QX_META_FRAME_ID, std::to_string(m.frameId)},
        {QX_META_PROCESS_ID, std::to_string(m.processId)},     {QX_META_LATITUDE, real(m.latitude)},
        {QX_META_LONGITUDE, real(m.longitude)},                {QX_META_ALTITUDE, real(m.altitude)},
        {QX_META_SLANT_RANGE, real(m.slantRange)},             {QX_META_HEADING, real(m.heading)},
        {QX_META_PITCH, real(m.pitch)},                        {QX_META_YAW, real(m.yaw)},
        {QX_META_ROLL, real(m.roll)},                          {QX_META_GIMBAL_PITCH, real(m.gimbalPitch)},
        {QX_META_GIMBAL_YAW, real(m.gimbalYaw)},               {QX_META_VERSION, std::to_string(m.version)},
        {QX_META_STATUS, std::to_string(m.status)},            {QX_META_MODE, std::to_string(m.mode)},
        {QX_META_ROI, std::to_string(m.roi.x)},                {QX_META_ROI, std::to_string(m.roi.y)},
        {QX_META_ROI, std::to_string(m.roi.width)},            {QX_META_ROI, std::to_string(m.roi.height)},
        {QX_META_DESIGNATION, std::to_string(m.designation.x)}, {QX_META_DESIGNATION, std::to_string(m.designation.y)},
        {QX_META_TARGET_SIZE, std::to_string(m.targetSize.width)},
        {QX_META_TARGET_SIZE, std::to_string(m.targetSize.height)},
    };
    // The bit of result i is QX_META_RESULT1 shifted left by i, and both coordinates share it. The
    // header names three results and five reserved values, so the columns line up only while
    // QX_META_RESULTS is 3 and QX_META_RESERVED is 5.
    for (int i = 0; i < QX_META_RESULTS; ++i) {
        cells.push_back({QX_META_RESULT1 << i, std::to_string(m.result[i].x)});
        cells.push_back({QX_META_RESULT1 << i, std::to_string(m.result[i].y)});
    }
    for (int i = 0; i < QX_META_RESERVED; ++i)
        cells.push_back({QX_META_RESERVED1 << i, real(m.reserved[i])});
    // The comma is written for unset fields too, which keeps the number of columns constant. Frame
    // 7 with only a latitude of 48.5 becomes "7,,,,48.5" followed by 31 commas.
    std::string line = std::to_string(frame);
    for (const auto& [bit, text] : cells)
        line += "," + ((m.flags & bit) ? text : std::string());
    return line + "\n";
}

// The frame number and then 35 columns in the order in which csv_line builds its cells; a change
// to one needs the same change in the other.
constexpr char kCsvHeader[] =
    "frame,mission_time,frame_id,process_id,latitude,longitude,altitude,slant_range,heading,pitch,yaw,roll,"
    "gimbal_pitch,gimbal_yaw,version,status,mode,roi_x,roi_y,roi_width,roi_height,designation_x,designation_y,"
    "target_width,target_height,result1_x,result1_y,result2_x,result2_y,result3_x,result3_y,reserved1,reserved2,"
    "reserved3,reserved4,reserved5\n";

// Writes `text` to `path` through a temporary file; the exit code.
int write_output(const std::string& path, const std::string& text) {
    PendingOutput out(path, "fsb");
    std::string error;
    if (!out.create(&error))
        return fail(kExitOutputUnwritable, error);
    std::ofstream stream(out.temp_path(), std::ios::binary | std::ios::trunc);
    // The flush belongs to the test: small texts stay in the stream's buffer, and a full disk
    // would show only when they are written out.
    if (!(stream << text) || !stream.flush())
        return fail(kExitOutputUnwritable, path + ": cannot be written");
    // Closed before commit, so that this stream no longer holds the file when it is put in place.
    stream.close();
    if (!out.commit(false, &error))
        return fail(kExitOutputUnwritable, error);
    return kExitOk;
}

std::wstring wide(const std::string& text) { return scq_utf8_to_ws(text.c_str()); }

// The command line of the encoder's ffmpeg child: our BGR frames in, H.264 at the quality asked out.
std::wstring encoder_command(int width, int height, float rate, int crf) {
    // Options before "-i -" describe the raw input, those after it the output. Raw video has no
    // frame marks, so ffmpeg cuts the stream by size alone: 640x480 means 921600 bytes a frame,
    // and the size given here must be that of the pictures added later.
    wchar_t line[512];
    std::swprintf(line, 512,
                  L"-hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr24 -s %dx%d -r %g -i - -an -c:v libx264 -preset veryfast -crf %d "
                  L"-pix_fmt yuv420p",
                  width, height, static_cast<double>(rate), crf);
    return line;
}

// Lets unique_ptr destroy the encoder on every way out of run_export; it is not called for a null
// pointer.
struct encoder_deleter {
    void operator()(void* encoder) const { Encoder_Destroy(encoder); }
};

}  // namespace

int run_info(const std::string& file, const layout_options_st& layout) {
    fsb_reader_ct reader;
    if (const int code = open_file(file, layout, reader); code != kExitOk)
        return code;
    const VideoInfo1_st& v = reader.layout();
    StdMetaInfo_st first{};
    // The frame id is masked out, so a frame 0 that carries nothing but an id counts as having no
    // telemetry.
    const bool telemetry = reader.telemetry(0, first) && (first.flags & ~uint32_t{QX_META_FRAME_ID}) != 0;
    const long long frameBytes = static_cast<long long>(v.frameHeaderSize) +
                                 static_cast<long long>(v.bytePerLine) * v.height + v.frameFooterSize;
    std::printf("file:          %s\n", file.c_str());
    // The bits per pixel are read from the second-lowest byte of the format code.
    std::printf("picture:       %dx%d %s (%d bits per pixel), orientation %d\n", v.width, v.height,
                pixel_format_name(v.pixelFormat).c_str(), (v.pixelFormat >> 8) & 0xFF, v.rotateFlip);
    std::printf("frames:        %d of %lld bytes\n", v.frameCount, frameBytes);
    std::printf("main header:   %d bytes\nframe header:  %d bytes\nframe footer:  %d bytes\n", v.mainHeaderSize,
                v.frameHeaderSize, v.frameFooterSize);
    // The temporary string behind c_str() lives until the end of the whole printf statement, so
    // the pointer is still good when it is printed.
    std::printf("frame rate:    %s\n", v.frameRate > 0.0f ? (real(v.frameRate) + " fps").c_str() : "not given");
    std::printf("telemetry:     %s\n", telemetry ? "yes" : "none in frame 0");
    return kExitOk;
}

int run_telemetry(const std::string& file, const layout_options_st& layout, const std::string& output) {
    fsb_reader_ct reader;
    if (const int code = open_file(file, layout, reader); code != kExitOk)
        return code;
    // The whole table is gathered before anything is written, so an unreadable frame leaves no
    // partial CSV on standard output.
    std::string csv = kCsvHeader;
    for (int i = 0; i < reader.frame_count(); ++i) {
        // A new, zeroed record for each frame, so flags and values of the previous one cannot
        // carry over.
        StdMetaInfo_st info{};
        if (!reader.telemetry(i, info))
            return fail(kExitInputUnreadable, file + ": frame " + std::to_string(i) + " cannot be read");
        csv += csv_line(i, info);
    }
    if (output.empty()) {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : fail(kExitOutputUnwritable, "standard output cannot be written");
    }
    return write_output(output, csv);
}

int run_frame(const std::string& file, const layout_options_st& layout, int frame, const std::string& output) {
    fsb_reader_ct reader;
    if (const int code = open_file(file, layout, reader); code != kExitOk)
        return code;
    // read_layout accepts no file without a full frame, so the range named in the message has at
    // least frame 0.
    if (frame < 0 || frame >= reader.frame_count())
        return fail(kExitUsage, "frame " + std::to_string(frame) + ": " + file + " has frames 0 to " +
                                    std::to_string(reader.frame_count() - 1));
    BgrImage image(reader.width(), reader.height());
    if (!reader.picture(frame, image.pixels))
        return fail(kExitInputUnreadable, file + ": frame " + std::to_string(frame) + " cannot be read");
    PendingOutput out(output, "fsb");
    std::string error;
    // The steps run strictly in this order and stop at the first failure, which leaves its reason
    // in `error`; commit is reached only with a complete PNG.
    if (!out.create(&error) || !write_png(out.temp_path(), image, &error) || !out.commit(false, &error))
        return fail(kExitOutputUnwritable, error);
    return kExitOk;
}

int run_export(const std::string& file, const layout_options_st& layout, const export_options_st& o) {
    fsb_reader_ct reader;
    if (const int code = open_file(file, layout, reader); code != kExitOk)
        return code;
    const int last = reader.frame_count() - 1;
    // Either end may be left out: with 100 frames, --from 90 alone gives 90 to 99.
    const int from = o.from.value_or(0), to = o.to.value_or(last);
    // These three tests are enough: with from <= to, a `from` of at least 0 also bounds `to`
    // below, and a `to` of at most `last` also bounds `from` above.
    if (from < 0 || to > last || from > to)
        return fail(kExitUsage, "--from " + std::to_string(from) + " --to " + std::to_string(to) + ": " + file +
                                    " has frames 0 to " + std::to_string(last));
    PendingOutput out(o.output, "fsb");
    std::string error;
    if (!out.create(&error))
        return fail(kExitOutputUnwritable, error);
    const float rate = reader.layout().frameRate > 0.0f ? reader.layout().frameRate : kDefaultRate;
    // Declared after `out`, so on every return the encoder is destroyed before the pending output.
    const std::unique_ptr<void, encoder_deleter> encoder(Encoder_Create());
    if (!encoder)
        return fail(kExitEncodingFailed, "the encoder cannot be made");
    const std::wstring command = encoder_command(reader.width(), reader.height(), rate, o.crf);
    if (Encoder_OpenEx(encoder.get(), wide(out.temp_path()).c_str(), command.c_str()) != 0)
        return fail(kExitEncodingFailed, o.output + ": ffmpeg could not be started for the output");
    InterruptGuard interrupts;
    ProgressReporter progress(stderr, progress_style_for(stderr, o.quiet), to - from + 1);
    std::vector<unsigned char> pixels;
    for (int i = from; i <= to; ++i) {
        // Asked once per frame, before the next one is read. 128 plus the signal number is the
        // shell's convention, so SIGINT (2) ends with 130.
        if (interrupted())
            return fail(128 + interrupt_signal(), "interrupted; nothing written");
        if (!reader.picture(i, pixels))
            return fail(kExitInputUnreadable, file + ": frame " + std::to_string(i) + " cannot be read");
        // Here success is a positive value, whereas Encoder_OpenEx and Encoder_Save report it as
        // 0.
        if (Encoder_AddFrame(encoder.get(), nullptr, pixels.data(), nullptr) <= 0)
            return fail(kExitEncodingFailed, o.output + ": the encoder stopped at frame " + std::to_string(i));
        // Counts from 1 whatever the range: frames 90 to 99 report 1 to 10, the total given to the
        // reporter.
        progress.update(i - from + 1);
    }
    progress.finish();
    // Has to succeed before commit, since ffmpeg completes the file only here. The message shows
    // the low 16 bits of the code, so -1 reads as 65535.
    if (const int saved = Encoder_Save(encoder.get(), nullptr, nullptr); saved != 0)
        return fail(kExitEncodingFailed, o.output + ": ffmpeg did not finish the file (" +
                                             std::to_string(static_cast<unsigned>(saved) & 0xFFFF) + ")");
    if (!out.commit(false, &error))
        return fail(kExitOutputUnwritable, error);
    if (!o.quiet)
        std::fprintf(stderr, "qx-fsb: wrote %s: %d frames at %s fps\n", o.output.c_str(), to - from + 1,
                     real(rate).c_str());
    return kExitOk;
}

}  // namespace qx_fsb
