#include "redact_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include <qx/image/bitmap.h>

#include "audio_step.h"
#include "child_process.h"
#include "contact_sheet.h"
#include "encoder_frame.h"
#include "frame_pipeline.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "pending_output.h"
#include "png_writer.h"
#include "progress.h"
#include "target_set.h"
#include "tracks_csv.h"
#include "video_reader.h"
#include "video_writer.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

constexpr double kIndexNoteSeconds = 3.0;  // a long file's indexing says now and then how far it got

using Failure = RunFailure;

std::string rect_text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Checks that need no video: names the run can write, files it must not replace.
std::optional<Failure> check_paths(const RedactOptions& o) {
    if (fs::path(o.output).extension().empty())
        return Failure{kExitUsage, o.output + ": give OUTPUT an extension such as .mp4 or .mkv (it picks the container)"};
    // The encoder passes the output path to ffmpeg in double quotes on a command line.
    if (fs::absolute(o.output).string().find('"') != std::string::npos)
        return Failure{kExitUsage, o.output + ": a path with a double quote cannot be handed to the encoder"};
    struct stat st;
    if (::stat(o.input.c_str(), &st) != 0)
        return Failure{kExitInputUnreadable, o.input + ": cannot read INPUT: " + std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) return Failure{kExitInputUnreadable, o.input + ": INPUT is a folder, not a video"};
    if (!o.force) {
        for (const std::string* p : {&o.output, &o.tracks_path, &o.preview_path})
            if (!p->empty() && exists(*p)) return Failure{kExitOutputUnwritable, *p + ": exists (use --force to replace it)"};
    }
    return std::nullopt;
}

// Gives every target its start frame and checks it against the video.
std::optional<Failure> resolve_targets(const RedactOptions& o, const VideoReader& in, int last,
                                       std::vector<TargetSpec>* out) {
    const Rect frame{0, 0, in.width(), in.height()};
    for (size_t i = 0; i < o.targets.size(); ++i) {
        TargetSpec t = o.targets[i];
        if (!t.frame_given) t.frame = o.from;
        const std::string name = "--target " + rect_text(t.rect) + (t.frame_given ? "@" + std::to_string(t.frame) : "");
        if (!contains(frame, t.rect))
            return Failure{kExitUsage, name + ": lies outside the " + std::to_string(in.width()) + "x" +
                                           std::to_string(in.height()) + " frame of " + o.input};
        if (t.frame > last)
            return Failure{kExitUsage, name + ": starts after the last frame worked on (" + std::to_string(last) + ")"};
        out->push_back(t);
    }
    return std::nullopt;
}

class Run {
public:
    Run(const RedactOptions& o, std::FILE* err) : m_o(o), m_err(err) {}

    int go() {
        if (auto f = check_paths(m_o)) return report(*f);
        InterruptGuard interrupts;
        if (auto f = work()) {
            if (interrupted()) {
                std::fprintf(m_err, "qx-redact: interrupted; %s was not written\n", m_o.output.c_str());
                return 128 + interrupt_signal();
            }
            return report(*f);
        }
        return kExitOk;
    }

private:
    int report(const Failure& f) {
        std::fprintf(m_err, "qx-redact: %s\n", f.message.c_str());
        return f.code;
    }

    std::optional<Failure> work();
    std::optional<Failure> frames(VideoReader& in, VideoWriter& out, TargetSet& targets, int last,
                                  ProgressReporter& progress);
    void summary(const VideoReader& in, const TargetSet& targets, double seconds, bool audio_reencoded);

    const RedactOptions& m_o;
    std::FILE* m_err;
    std::unique_ptr<ContactSheet> m_sheet;
    TracksCsv m_csv;
    std::vector<int> m_lost_frames;  // per target
    int m_block = 0;
    int m_from = 0;
};

std::optional<Failure> Run::work() {
    const std::string input = fs::absolute(m_o.input).string();
    VideoReader in;
    std::string error;
    double last_note = -1e9;
    const auto indexing = [&](int frames) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (m_o.quiet || now - last_note < kIndexNoteSeconds) return;
        if (last_note > -1e9)  // short files are indexed before the first note is due
            std::fprintf(m_err, "qx-redact: indexing %s: %d frames so far\n", m_o.input.c_str(), frames);
        last_note = now;
    };
    if (!in.open(input, &error)) return Failure{kExitInputUnreadable, m_o.input + ": " + error};

    PendingOutput video(m_o.output, m_o.keep_audio ? "video" : "partial");
    std::optional<PendingOutput> muxed;
    if (m_o.keep_audio) muxed.emplace(m_o.output, "partial");
    std::optional<PendingOutput> tracks, preview;
    if (!m_o.tracks_path.empty()) tracks.emplace(m_o.tracks_path, "partial");
    if (!m_o.preview_path.empty()) preview.emplace(m_o.preview_path, "partial");
    for (PendingOutput* p : {&video, muxed ? &*muxed : nullptr, tracks ? &*tracks : nullptr, preview ? &*preview : nullptr})
        if (p && !p->create(&error)) return Failure{kExitOutputUnwritable, error};

    // The encoder's ffmpeg starts while the decoder indexes the input.
    EncodeSettings settings;
    settings.width = even_size(in.width());
    settings.height = even_size(in.height());
    settings.rate = frame_rate_from_float(in.frame_rate());
    settings.crf = m_o.crf;
    settings.preset = m_o.preset;
    VideoWriter out;
    if (!out.open(video.temp_path(), settings, &error)) return Failure{kExitEncodingFailed, m_o.output + ": " + error};
    if (!in.wait_for_index(indexing, &error)) return Failure{kExitInputUnreadable, m_o.input + ": " + error};

    const int count = in.frame_count();
    if (m_o.from >= count)
        return Failure{kExitUsage, "--from " + std::to_string(m_o.from) + ": " + m_o.input + " has only " +
                                       std::to_string(count) + " frames"};
    const int last = m_o.to < 0 ? count - 1 : std::min(m_o.to, count - 1);
    std::vector<TargetSpec> specs;
    if (auto f = resolve_targets(m_o, in, last, &specs)) return f;
    m_from = m_o.from;
    m_block = m_o.block > 0 ? m_o.block : default_block_size(in.width(), in.height());
    if (tracks && !m_csv.open(tracks->temp_path(), &error)) return Failure{kExitOutputUnwritable, error};
    if (preview) m_sheet = std::make_unique<ContactSheet>(m_from, last, in.width(), in.height());

    TargetSet targets(specs, in.width(), in.height(), m_o.fail_secure);
    ProgressReporter progress(m_err, progress_style_for(m_err, m_o.quiet), count);
    if (auto f = frames(in, out, targets, last, progress)) return f;
    if (!out.finish(&error)) return Failure{kExitEncodingFailed, m_o.output + ": " + error};
    if (interrupted()) return Failure{kExitInterrupted, "interrupted"};

    bool reencoded = false;
    if (muxed && !mux_audio(find_ffmpeg(), video.temp_path(), input, muxed->temp_path(), &reencoded, &error))
        return Failure{kExitEncodingFailed, error};
    if (!m_csv.close(&error)) return Failure{kExitOutputUnwritable, error};
    if (m_sheet && !write_png(preview->temp_path(), m_sheet->image(), &error))
        return Failure{kExitOutputUnwritable, error};
    if (interrupted()) return Failure{kExitInterrupted, "interrupted"};

    PendingOutput& result = muxed ? *muxed : video;
    if (!result.commit(m_o.force, &error)) return Failure{kExitOutputUnwritable, error};
    if (tracks && !tracks->commit(m_o.force, &error)) return Failure{kExitOutputUnwritable, error};
    if (preview && !preview->commit(m_o.force, &error)) return Failure{kExitOutputUnwritable, error};
    progress.finish();
    summary(in, targets, progress.elapsed(), reencoded);
    return std::nullopt;
}

std::optional<Failure> Run::frames(VideoReader& in, VideoWriter& out, TargetSet& targets, int last,
                                  ProgressReporter& progress) {
    std::vector<Rect> boxes;
    const auto work = [&](int n, EncoderFrame& frame) -> std::optional<Failure> {
        qx_bitmap_st picture{};
        QX_BMP_SetInfo(&picture, in.width(), in.height(), 24, static_cast<int>(frame.stride()), frame.data());
        std::string error;
        // All trackers look before any mosaic goes on: a mosaic over one target must not blind
        // the tracker of another.
        if (n <= last && !targets.track(n, picture, &error)) return Failure{kExitFailure, m_o.input + ": " + error};
        const bool covered = n >= m_from && n <= last;
        boxes.assign(targets.targets().size(), Rect{});
        m_lost_frames.resize(targets.targets().size(), 0);
        for (const TargetState& t : targets.targets()) {
            if (n > last) break;
            m_csv.add(n, t.number, t.box, t.result);
            if (!covered) continue;
            if (is_lost(t.result)) ++m_lost_frames[static_cast<size_t>(t.number - 1)];
            if (!apply_mosaic(&picture, t.cover, m_block))
                return Failure{kExitFailure, m_o.input + ": frame " + std::to_string(n) +
                                                 ": the mosaic filter refused target " + std::to_string(t.number) +
                                                 " at " + rect_text(t.cover)};
            boxes[static_cast<size_t>(t.number - 1)] = t.cover;
        }
        frame.pad();
        if (m_sheet && m_sheet->wants(n)) m_sheet->add(n, frame.data(), frame.stride(), boxes);
        progress.update(n + 1);
        return std::nullopt;
    };
    return run_frame_pipeline(in, out, m_o.input, m_o.output, work);
}

void Run::summary(const VideoReader& in, const TargetSet& targets, double seconds, bool audio_reencoded) {
    if (m_o.quiet) return;
    const int n = in.frame_count();
    const size_t k = targets.targets().size();
    std::fprintf(m_err, "qx-redact: wrote %s: %d frames at %.5g fps, %zu target%s, %s, in %s (%.1f fps)\n",
                 m_o.output.c_str(), n, in.frame_rate(), k, k == 1 ? "" : "s",
                 format_size(file_size(m_o.output)).c_str(), format_duration(seconds).c_str(),
                 seconds > 0 ? n / seconds : 0.0);
    for (const TargetState& t : targets.targets()) {
        const int lost = m_lost_frames[static_cast<size_t>(t.number - 1)];
        if (lost > 0)
            std::fprintf(m_err, "qx-redact: target %d: the tracker lost it in %d frame%s%s\n", t.number, lost,
                         lost == 1 ? "" : "s", m_o.fail_secure ? " (covered wider there)" : " (check --tracks)");
    }
    if (audio_reencoded) std::fprintf(m_err, "qx-redact: the audio was re-encoded as AAC to fit the container\n");
    if (!m_o.tracks_path.empty()) std::fprintf(m_err, "qx-redact: tracks: %s\n", m_o.tracks_path.c_str());
    if (!m_o.preview_path.empty()) std::fprintf(m_err, "qx-redact: contact sheet: %s\n", m_o.preview_path.c_str());
}

}  // namespace

int run_redaction(const RedactOptions& options, std::FILE* err) { return Run(options, err).go(); }

}  // namespace qx_redact
