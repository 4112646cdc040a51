/*
 * Carries out a whole redaction and turns its outcome into an exit code. Paths are checked before
 * the video is opened; then plan() settles targets and frame ranges, analyse() tracks on small
 * copies of the frames up to the last anchors, and render() decodes the video again, makes the
 * remaining walks, and covers and writes the frames. The passes share the track table, whose later
 * rows are filled during render(), so the tracks file and the verdict have to come after it. A
 * step that fails hands back a RunFailure, which ends the run.
 */
#include "redact_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <iterator>
#include <utility>

#include "boxes_csv.h"
#include "contact_sheet.h"
#include "cover.h"
#include "cover_canvas.h"
#include "decoder_times.h"
#include "encoder_frame.h"
#include "frame_loader.h"
#include "exit_codes.h"
#include "frame_pipeline.h"
#include "frame_store.h"
#include "interrupt.h"
#include "pending_output.h"
#include "plane_colour.h"
#include "plane_frame.h"
#include "picture_file.h"
#include "progress.h"
#include "run_summary.h"
#include "source_facts.h"
#include "target_plan.h"
#include "track_pass.h"
#include "live_walks.h"
#include "tracking_scale.h"
#include "tracking_copy.h"
#include "tracks_csv.h"
#include "upright_picture.h"
#include "video_reader.h"
#include "video_writer.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

constexpr double kIndexNoteSeconds = 3.0;  // a long file's indexing says now and then how far it got
constexpr size_t kRangesShown = 8;         // frame ranges named per target in the summary

using Failure = RunFailure;

std::string rect_text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

// Looks at the name itself without following a link, so a link that points nowhere counts as
// existing and is not replaced without --force.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

// Returns the first failure found, or nothing when the run may start. It creates no file, so a
// refusal here leaves the disk as it was.
std::optional<RunFailure> check_run_paths(const RedactOptions& o) {
    if (fs::path(o.output).extension().empty())
        return Failure{kExitUsage, o.output + ": give OUTPUT an extension such as .mp4 or .mkv (it picks the container)"};
    if (const std::string why = container_refusal(o.output); !why.empty())
        return Failure{kExitUsage, o.output + ": " + why};
    std::error_code ec;
    const fs::file_status input = fs::status(o.input, ec);
    if (ec) return Failure{kExitInputUnreadable, o.input + ": cannot read INPUT: " + ec.message()};
    if (fs::is_directory(input)) return Failure{kExitInputUnreadable, o.input + ": INPUT is a folder, not a video"};
    for (const std::string* p : {&o.output, &o.tracks_path, &o.preview_path}) {
        // --tracks and --preview are optional, and an empty path means not asked for. For an
        // output that does not exist yet, equivalent() below sets ec and gives false, so a new
        // name passes.
        if (p->empty()) continue;
        // Replacing INPUT, under any name or link, would lose it: not even --force does that.
        if (fs::equivalent(*p, o.input, ec))
            return Failure{kExitOutputUnwritable, *p + ": is INPUT itself; give another name"};
        if (is_folder(*p)) return Failure{kExitOutputUnwritable, *p + ": is a folder; give a file name"};
        if (!o.force && exists(*p)) return Failure{kExitOutputUnwritable, *p + ": exists (use --force to replace it)"};
    }
    // Two files of the run under one name: the later would replace the earlier.
    const auto where = [](const std::string& p) {
        std::error_code ec;
        // The files need not exist yet: weakly_canonical() resolves the part of the path that does
        // and tidies the rest, so out.csv and ./out.csv compare equal.
        return fs::weakly_canonical(fs::absolute(p, ec), ec);
    };
    const std::pair<const char*, const std::string*> named[] = {
        {"-o", &o.output}, {"--tracks", &o.tracks_path}, {"--preview", &o.preview_path}};
    // k starts after i, so each pair is compared once and the message names the later option
    // first.
    for (size_t i = 0; i < std::size(named); ++i)
        for (size_t k = i + 1; k < std::size(named); ++k) {
            const std::string& a = *named[i].second;
            const std::string& b = *named[k].second;
            if (!a.empty() && !b.empty() && where(a) == where(b))
                return Failure{kExitUsage, std::string(named[k].first) + " " + b + ": is also " + named[i].first +
                                               "; give each file its own name"};
        }
    if (!o.preview_path.empty() && picture_format_for(o.preview_path) == PictureFormat::unknown)
        return Failure{kExitUsage, "--preview " + o.preview_path + ": give a .png or .jpg name (it picks the format)"};
    return std::nullopt;
}

namespace {

std::string frame_size_text(const VideoReader& in) {
    return std::to_string(in.width()) + "x" + std::to_string(in.height());
}

// Gives every --target its frame and checks it against the video.
std::optional<Failure> resolve_targets(const RedactOptions& o, const VideoReader& in, int last,
                                       std::vector<TargetSpec>* out) {
    const Rect frame{0, 0, in.width(), in.height()};
    for (TargetSpec t : o.targets) {
        // A target without @FRAME is anchored where covering starts. This has to precede the range
        // test below, which reads t.frame.
        if (!t.frame_given) t.frame = o.from;
        const std::string name = "--target " + (t.id > 0 ? std::to_string(t.id) + ":" : "") + rect_text(t.rect) +
                                 (t.frame_given ? "@" + std::to_string(t.frame) : "");
        if (!contains(frame, t.rect))
            return Failure{kExitUsage, name + ": lies outside the " + frame_size_text(in) + " frame of " + o.input};
        // Only frames after the range are refused. An anchor before --from is accepted, and plan()
        // then starts tracking at that earlier frame.
        if (t.frame > last)
            return Failure{kExitUsage, name + ": starts after the last frame worked on (" + std::to_string(last) + ")"};
        out->push_back(t);
    }
    return std::nullopt;
}

// The --boxes rows for the frames worked on, checked against the video.
std::optional<Failure> read_given_boxes(const RedactOptions& o, const VideoReader& in, int last,
                                        std::vector<GivenBox>* out) {
    if (o.boxes_path.empty()) return std::nullopt;
    std::vector<GivenBox> rows;
    std::string error;
    if (!read_boxes_csv(o.boxes_path, &rows, &error)) return Failure{kExitUsage, error};
    const Rect frame{0, 0, in.width(), in.height()};
    // Rows are checked against the whole video before the range is applied, so a wrong row beyond
    // --to still stops the run.
    for (const GivenBox& b : rows) {
        const std::string where = o.boxes_path + ":" + std::to_string(b.line) + ": ";
        if (b.frame >= in.frame_count())
            return Failure{kExitUsage, where + "frame " + std::to_string(b.frame) + " is past the end of " + o.input +
                                           " (" + std::to_string(in.frame_count()) + " frames)"};
        if (!contains(frame, b.rect))
            return Failure{kExitUsage, where + "the box " + rect_text(b.rect) + " lies outside the " +
                                           frame_size_text(in) + " frame"};
        // A valid row after the last frame worked on is left out without a message, where a
        // --target there is refused: one boxes file can serve runs over different ranges.
        if (b.frame <= last) out->push_back(b);
    }
    return std::nullopt;
}

// The state of one run, filled in stages: plan() sets the targets, ranges and cover settings,
// analyse() the scale, the live walks and the first part of the table, render() the rest. m_o
// refers to the caller's options, which have to outlive the object.
class Run {
public:
    Run(const RedactOptions& o, std::FILE* err) : m_o(o), m_err(err) {}

    int go() {
        if (auto f = check_run_paths(m_o)) return report(*f);
        // Lives until go() returns, so it spans both passes and the commit; the path checks before
        // it run without it.
        InterruptGuard interrupts;
        if (auto f = work()) {
            // Asked before the failure is reported, because an interrupt may surface as an error
            // of whichever step it stopped. The exit code follows the shell's custom: signal 2
            // gives 130.
            if (interrupted()) {
                std::fprintf(m_err, "qx-redact: interrupted; %s was not written\n", m_o.output.c_str());
                return 128 + interrupt_signal();
            }
            return report(*f);
        }
        return verdict();
    }

private:
    int report(const Failure& f) {
        std::fprintf(m_err, "qx-redact: %s\n", f.message.c_str());
        return f.code;
    }

    std::optional<Failure> work();
    std::optional<Failure> plan(const VideoReader& in);
    std::optional<Failure> analyse(VideoReader& in);
    std::optional<Failure> render(VideoReader& in, VideoWriter& out);
    // n has to lie in m_first..m_last, as nothing checks it here. With m_first 40, frame 45 is
    // entry 5 of the target's row.
    const FrameTrack& track_of(size_t target, int n) const { return m_table[target][static_cast<size_t>(n - m_first)]; }
    Rect cover_of(size_t target, int n) const;
    void write_tracks();
    void summary(const VideoReader& in, double seconds, const std::vector<std::string>& not_kept);
    int verdict();

    ProgressStyle style() const { return progress_style_for(m_err, m_o.quiet); }

    const RedactOptions& m_o;
    std::FILE* m_err;
    std::vector<TargetPlan> m_targets;
    TrackTable m_table;  // per target, frames m_first..m_last
    std::optional<TrackingScale> m_scale;
    std::optional<LiveWalks> m_live;  // the walks after the last anchors, made by the render pass
    // The whole picture as the user sees it, handed to cover_rect() with each track.
    Rect m_frame;
    int m_first = 0;     // first frame tracked: --from, or an earlier anchor
    int m_from = 0;      // frames m_from..m_last are covered
    int m_last = 0;
    CoverSettings m_cover;
    PlaneColour m_colour;  // the decoder's conversion between the input's samples and pictures
    // Null unless --preview was given; render() and work() test it before use.
    std::unique_ptr<ContactSheet> m_sheet;
    TracksCsv m_csv;
};

std::optional<Failure> Run::plan(const VideoReader& in) {
    const int count = in.frame_count();
    // Frames count from 0, so a video of 100 frames accepts up to 99. A negative --to passes this
    // test and below stands for the last frame.
    for (const auto& [name, frame] : {std::pair{"--from", m_o.from}, std::pair{"--to", m_o.to}})
        if (frame >= count)
            return Failure{kExitUsage, std::string(name) + " " + std::to_string(frame) + ": " + m_o.input +
                                           " has only " + std::to_string(count) + " frames (the last is " +
                                           std::to_string(count - 1) + ")"};
    m_from = m_o.from;
    m_last = m_o.to < 0 ? count - 1 : m_o.to;
    std::vector<TargetSpec> specs;
    std::vector<GivenBox> boxes;
    // Both readers compare against m_last, so it has to be settled before them.
    if (auto f = resolve_targets(m_o, in, m_last, &specs)) return f;
    if (auto f = read_given_boxes(m_o, in, m_last, &boxes)) return f;
    std::string error;
    if (!plan_targets(specs, boxes, &m_targets, &error)) return Failure{kExitUsage, error};
    if (m_targets.empty())
        return Failure{kExitUsage, m_o.boxes_path + ": no box for the frames worked on (" + std::to_string(m_from) +
                                       " to " + std::to_string(m_last) + ")"};
    // Tracking may have to start before covering does: with --from 100 and an anchor at frame 80,
    // m_first is 80 and m_from stays 100. The first anchor of a plan is taken as its earliest.
    m_first = m_from;
    for (const TargetPlan& t : m_targets) m_first = std::min(m_first, t.anchors.front().frame);
    m_frame = {0, 0, in.width(), in.height()};
    m_cover.style = m_o.style;
    m_cover.block = m_o.block;
    m_cover.color = m_o.color;
    return std::nullopt;
}

// The first pass: every frame up to the last anchor is decoded once and kept at the tracking
// scale, then the trackers walk those copies forward and backward between the anchors. Nothing is
// read when every anchor lies on the first frame tracked.
std::optional<Failure> Run::analyse(VideoReader& in) {
    m_scale.emplace(in.width(), in.height());
    const TrackingScale& scale = *m_scale;
    m_live.emplace(scale, m_targets, m_first, m_last);
    // The last frame whose small copy has to be kept for walks between anchors; what follows is
    // walked during render(), without storing it.
    const int stored_last = m_live->stored_last();
    FrameStore store;
    std::string error;
    // When this is false the store stays unopened and goes to track_targets() as it is.
    if (stored_last > m_first) {
        // Both ends count: frames 10 to 60 make 51 copies.
        const int count = stored_last - m_first + 1;
        if (!store.open(scale.width(), scale.height(), m_first, count, &error)) return Failure{kExitFailure, error};
        // Ends with this block, which closes its bar line before the tracking pass draws its own.
        ProgressReporter reading(m_err, style(), count, {}, "reading", m_o.on_progress);
        BgrImage small;
        TrackingCopy tracking_copy(scale, m_colour);
        for (int n = m_first; n <= stored_last; ++n) {
            // Asked once a frame, so a long read stops soon after a signal. go() replaces this
            // failure by its own message and exit code.
            if (interrupted()) return Failure{kExitInterrupted, "interrupted"};
            const QX_FramePlanes_st* p = in.read_planes(n, &error);
            if (!p || !tracking_copy.make(
                          {p->data, p->stride, static_cast<AVPixelFormat>(p->pixelFormat), p->width, p->height},
                          in.display_turns(), &small, &error))
                return Failure{kExitInputUnreadable, m_o.input + ": frame " + std::to_string(n) + ": " + error};
            if (!store.put(n, small, &error)) return Failure{kExitFailure, error};
            reading.update(n - m_first + 1);
        }
    }
    // The amount of tracking is known only when the tracker first reports, so the reporter is made
    // then. A total of 0 shows nothing at all.
    std::optional<ProgressReporter> tracking;
    const auto heard = [&](long long done, long long total) {
        if (total == 0) return;
        if (!tracking) tracking.emplace(m_err, style(), total, ProgressReporter::Clock{}, "tracking", m_o.on_progress);
        tracking->update(done);
    };
    return track_targets(store, m_first, m_last, scale, m_targets, m_o.input, heard, &m_table);
}

// The range test also guards the table: render() asks for every frame of the video, and those
// outside m_first..m_last have no entry. Frames tracked before m_from do have one, but get an
// empty cover.
Rect Run::cover_of(size_t target, int n) const {
    if (n < m_from || n > m_last) return {};
    return cover_rect(track_of(target, n), m_frame, m_o.fail_secure);
}

// The second pass: the video decoded again and written with every cover the tracking found.
std::optional<Failure> Run::render(VideoReader& in, VideoWriter& out) {
    // Counts the whole video, not just the covered range, as frames outside it are written too.
    ProgressReporter writing(m_err, style(), in.frame_count(), {}, "writing", m_o.on_progress);
    FrameLoader loader(in, out.written_turns(), out.pixel_format(), m_colour);
    // Covers are placed as the user sees the picture and put on the picture as it is written.
    const int to_upright = loader.to_upright();
    // The quarter turns that undo to_upright: 1 gives 3, 2 gives 2, and the remainder keeps 0 at 0
    // instead of 4.
    const int to_written = (4 - to_upright) % 4;
    CoverCanvas canvas;
    if (!plane_canvas(m_cover.color, loader.format(), m_colour, to_upright, &canvas))
        return Failure{kExitFailure,
                       m_o.output + ": the box colour cannot be given in " + av_get_pix_fmt_name(loader.format())};
    std::vector<Rect> covers(m_targets.size());
    // The tracking copy is made on the reader thread, before any cover goes on, and all trackers
    // look before the covers: a cover over one target must not blind the tracker of another. That
    // thread learns which frames the live walks take part in from a table of its own.
    std::vector<bool> walked(static_cast<size_t>(in.frame_count()));
    // Filled before the pipeline starts and only read afterwards. prep and work use the same
    // table, so work steps the walks on just those frames for which prep made a copy.
    for (int n = 0; n < in.frame_count(); ++n) walked[static_cast<size_t>(n)] = m_live->wants(n);
    TrackingCopy tracking_copy(*m_scale, m_colour);  // the reader thread's
    UprightPicture sheet_picture(m_colour);
    BgrImage shown;  // a frame of the contact sheet as the user sees it
    // Passes the visible size rather than the padded even one, so the padding stays out of the
    // tracking copies and the contact sheet.
    const auto planes_of = [](const PlaneFrame& f) {
        const AVFrame* a = f.frame();
        return PlanesRef{a->data, a->linesize, static_cast<AVPixelFormat>(a->format), f.width(), f.height()};
    };
    // Called on the reader thread, so it must not touch m_table, covers or m_live, which work uses
    // on the main thread. For a frame outside the walks it leaves small as it was.
    const auto prep = [&](int n, const PlaneFrame& frame, BgrImage* small) -> std::optional<Failure> {
        std::string error;
        if (walked[static_cast<size_t>(n)] && !tracking_copy.make(planes_of(frame), to_upright, small, &error))
            return Failure{kExitFailure, m_o.input + ": frame " + std::to_string(n) + ": " + error};
        return std::nullopt;
    };
    const auto work = [&](int n, PlaneFrame& frame, const BgrImage& small) -> std::optional<Failure> {
        // For frames after the last anchors this step writes the table entries that cover_of()
        // reads below; covering first would use entries not yet made.
        if (walked[static_cast<size_t>(n)])
            if (auto f = m_live->step(n, small, m_o.input, &m_table)) return f;
        const PlanePicture picture = frame.planes();
        for (size_t t = 0; t < m_targets.size(); ++t) {
            covers[t] = cover_of(t, n);
            // Covers are upright and the picture may not be. With to_written 1 and an upright size
            // of 1920x1080, the cover 100,200,50,60 lands at x 1080 - 200 - 60 = 820, y 100, as
            // 60x50. A cover that cannot be applied stops the run rather than letting the frame
            // through.
            if (!apply_cover(picture, canvas, turned(covers[t], to_written, in.width(), in.height()), m_cover))
                return Failure{kExitFailure, m_o.input + ": frame " + std::to_string(n) + ": no cover for target " +
                                                 std::to_string(m_targets[t].number) + " on " +
                                                 av_get_pix_fmt_name(loader.format()) + " pictures"};
        }
        frame.pad();
        // Taken from the finished frame, so the sheet shows the covers as they are encoded. The
        // rectangles passed along are the upright ones, matching the picture turned upright.
        if (m_sheet && m_sheet->wants(n)) {
            std::string error;
            if (!sheet_picture.make(planes_of(frame), to_upright, &shown, &error))
                return Failure{kExitFailure, m_o.input + ": frame " + std::to_string(n) + ": " + error};
            m_sheet->add(n, shown.pixels.data(), shown.stride(), covers);
        }
        writing.update(n + 1);
        return std::nullopt;
    };
    return run_frame_pipeline(loader, in.frame_count(), out, m_o.input, m_o.output, prep, work);
}

void Run::write_tracks() {
    // Starts at m_first, so frames tracked ahead of --from are listed as well, with an empty
    // cover. Rows are ordered by frame, then by target.
    for (int n = m_first; n <= m_last; ++n)
        for (size_t t = 0; t < m_targets.size(); ++t) {
            const FrameTrack& f = track_of(t, n);
            m_csv.add({n, m_targets[t].number, f.box, f.result, f.confidence, cover_of(t, n)});
        }
}

std::optional<Failure> Run::work() {
    const auto started = std::chrono::steady_clock::now();
    // The full path is for opening the file, while messages keep INPUT as the user typed it.
    const std::string input = fs::absolute(m_o.input).string();
    VideoReader in;
    std::string error;
    double last_note = -1e9;
    const auto indexing = [&](int frames) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (m_o.quiet || now - last_note < kIndexNoteSeconds) return;
        // The first call always passes the interval test above, as last_note lies far in the past;
        // it prints nothing and just starts the interval, so the first note comes about three
        // seconds later.
        if (last_note > -1e9)  // short files are indexed before the first note is due
            std::fprintf(m_err, "qx-redact: indexing %s: %d frames so far\n", m_o.input.c_str(), frames);
        last_note = now;
    };
    if (!in.open(input, &error)) return Failure{kExitInputUnreadable, m_o.input + ": " + error};

    // Every file of the run is written under a temporary name and committed together at the end.
    PendingOutput video(m_o.output, "partial");
    std::optional<PendingOutput> tracks, preview;
    if (!m_o.tracks_path.empty()) tracks.emplace(m_o.tracks_path, "partial");
    if (!m_o.preview_path.empty()) preview.emplace(m_o.preview_path, "partial");
    // Created before the long passes, so a place that cannot be written to fails at once and not
    // after all the tracking.
    for (PendingOutput* p : {&video, tracks ? &*tracks : nullptr, preview ? &*preview : nullptr})
        if (p && !p->create(&error)) return Failure{kExitOutputUnwritable, error};

    SourceFacts facts;
    if (!read_source_facts(input, &facts, &error)) return Failure{kExitInputUnreadable, m_o.input + ": " + error};
    // Set ahead of everything that asks for the picture's size: the targets, the tracking scale
    // and the covers all go by the upright picture.
    if (facts.display_turns > 0) in.set_display_turns(facts.display_turns);
    // plan() needs the final frame count to check ranges and anchors, so indexing has to be
    // complete by then.
    if (!in.wait_for_index(indexing, &error)) return Failure{kExitInputUnreadable, m_o.input + ": " + error};
    // An odd number of quarter turns swaps the sides: a stored 1920x1080 picture shown as
    // 1080x1920 is swapped back for the colour rule.
    const bool turned_a_quarter = in.display_turns() & 1;  // the decoder's rule goes by the stored size
    m_colour = plane_colour_of(facts, turned_a_quarter ? in.height() : in.width(),
                               turned_a_quarter ? in.width() : in.height());
    if (auto f = plan(in)) return f;
    if (auto f = analyse(in)) return f;

    // Changes facts, so it has to come before out.open(), which is given them.
    adopt_decoder_times(in, &facts);
    WriteSettings settings;
    settings.input = input;
    // The encoder's size may exceed the visible one: a width of 853 becomes 854, and
    // PlaneFrame::pad() fills the extra column.
    settings.width = even_size(in.width());
    settings.height = even_size(in.height());
    settings.crf = m_o.crf;
    settings.preset = m_o.preset;
    settings.colour = m_colour;
    settings.keep_audio = m_o.keep_audio;
    VideoWriter out;
    if (!out.open(video.temp_path(), settings, facts, &error))
        return Failure{kExitEncodingFailed, m_o.output + ": " + error};
    // Has to exist before render(), which adds the frames to it.
    if (preview) m_sheet = std::make_unique<ContactSheet>(m_from, m_last, in.width(), in.height());
    if (auto f = render(in, out)) return f;
    if (!out.finish(&error)) return Failure{kExitEncodingFailed, m_o.output + ": " + error};
    if (interrupted()) return Failure{kExitInterrupted, "interrupted"};

    // The table is complete only now, as render() filled in the frames after the last anchors.
    if (tracks) {
        if (!m_csv.open(tracks->temp_path(), &error)) return Failure{kExitOutputUnwritable, error};
        write_tracks();
        if (!m_csv.close(&error)) return Failure{kExitOutputUnwritable, error};
    }
    if (m_sheet &&
        !write_picture(preview->temp_path(), picture_format_for(m_o.preview_path), m_sheet->image(), &error))
        return Failure{kExitOutputUnwritable, error};
    // The last look for an interrupt: a signal after this point no longer turns the run into a
    // failure, and the files are committed.
    if (interrupted()) return Failure{kExitInterrupted, "interrupted"};

    std::vector<PendingOutput*> files = {&video};
    if (tracks) files.push_back(&*tracks);
    if (preview) files.push_back(&*preview);
    if (!commit_all(files, m_o.force, &error)) return Failure{kExitOutputUnwritable, error};
    // Comes after the commit because the summary reads the size of the file under its final name.
    summary(in, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), out.notes());
    return std::nullopt;
}

void Run::summary(const VideoReader& in, double seconds, const std::vector<std::string>& not_kept) {
    if (m_o.quiet) return;
    const int n = in.frame_count();
    const size_t k = m_targets.size();
    std::fprintf(m_err, "qx-redact: wrote %s: %d frames at %.5g fps, %zu target%s, %s, in %s (%.1f fps)\n",
                 m_o.output.c_str(), n, in.frame_rate(), k, k == 1 ? "" : "s",
                 format_size(file_size(m_o.output)).c_str(), format_duration(seconds).c_str(),
                 seconds > 0 ? n / seconds : 0.0);
    for (size_t t = 0; t < k; ++t) {
        // Gathers the frame ranges of this target that another anchor could settle; a target with
        // none gets no line.
        const std::vector<FrameRange> ranges = frames_needing_anchor(m_table[t], m_first, m_from, m_last);
        if (ranges.empty()) continue;
        int uncertain = 0, lost = 0;
        // Counts within the covered range alone, though the table may start earlier. Each
        // comparison adds 0 or 1.
        for (int f = m_from; f <= m_last; ++f) {
            uncertain += track_of(t, f).result == TrackResult::uncertain;
            lost += track_of(t, f).result == TrackResult::lost;
        }
        std::fprintf(m_err,
                     "qx-redact: target %d: %d frame%s uncertain, %d lost; another --target %d:X,Y,W,H@FRAME would "
                     "settle frames %s\n",
                     m_targets[t].number, uncertain, uncertain == 1 ? "" : "s", lost, m_targets[t].number,
                     ranges_text(ranges, kRangesShown).c_str());
    }
    for (const std::string& line : not_kept) std::fprintf(m_err, "qx-redact: not kept: %s\n", line.c_str());
    if (!m_o.tracks_path.empty()) std::fprintf(m_err, "qx-redact: tracks: %s\n", m_o.tracks_path.c_str());
    if (!m_o.preview_path.empty()) std::fprintf(m_err, "qx-redact: contact sheet: %s\n", m_o.preview_path.c_str());
}

// The last line of a run that was not sure of every frame, also when quiet; the exit code.
int Run::verdict() {
    int uncertain = 0, lost = 0;
    for (int f = m_from; f <= m_last; ++f) {
        // A frame counts once however many targets failed on it, and lost outranks uncertain. If
        // one frame has a target lost and another uncertain, and a second frame has one uncertain,
        // the result is 1 lost and 1 uncertain. summary() counts per target instead, so its
        // numbers can add up to more.
        bool any_lost = false, any_uncertain = false;
        for (size_t t = 0; t < m_targets.size(); ++t) {
            any_lost = any_lost || track_of(t, f).result == TrackResult::lost;
            any_uncertain = any_uncertain || track_of(t, f).result == TrackResult::uncertain;
        }
        lost += any_lost;
        uncertain += any_uncertain && !any_lost;
    }
    if (uncertain + lost == 0) return kExitOk;
    const int worked = m_last - m_from + 1;
    // The same option was passed to cover_rect() for every cover, so the doubtful frames already
    // carry the larger covers the message describes and the run counts as a success. Without it
    // they get a distinct exit code, which lets a script notice them.
    if (m_o.fail_secure) {
        std::fprintf(m_err,
                     "qx-redact: %d of %d frames had a target lost (covered whole) and %d more one uncertain "
                     "(covered wider)\n",
                     lost, worked, uncertain);
        return kExitOk;
    }
    std::fprintf(m_err,
                 "qx-redact: %d of %d frames had a target lost and %d more one uncertain: they may show it; check "
                 "them, give more anchors or use --fail-secure (exit code %d)\n",
                 lost, worked, uncertain, kExitUnsure);
    return kExitUnsure;
}

}  // namespace

// The Run lasts for this one call, so its reference to options stays valid throughout.
int run_redaction(const RedactOptions& options, std::FILE* err) { return Run(options, err).go(); }

}  // namespace qx_redact
