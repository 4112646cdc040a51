/*
 * Converts a picture in horizontal bands, the first on the calling thread and each other one on
 * its own waiting thread. `open` fixes the bands and starts the threads; `convert` posts a job by
 * raising `m_generation`, does its own band and waits until `m_busy` is 0. The bands write to
 * separate rows of the output, so copying needs no lock.
 */
#include "band_converter.h"

#include <algorithm>

namespace qx_redact {
namespace {

// Bands start on a multiple of this many rows and convert this many more above and below:
// enough for the chroma filter and a whole period of the dither.
constexpr int kBandAlign = 16;
// Being a multiple of 16 as well, it keeps `src_first` on one, so the dither pattern starts at the
// same phase as in the whole picture.
constexpr int kMargin = 16;
constexpr int kMinBandRows = 4 * kBandAlign;  // shorter bands would convert more margin than picture

int align_down(int n, int to) { return n / to * to; }

}  // namespace

// The flag is set under the lock so that a thread between testing it and going to sleep cannot
// miss the wake-up. Joining here keeps the mutex and the bands alive until the threads are done.
BandConverter::~BandConverter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_posted.notify_all();
    for (std::thread& t : m_threads) t.join();
}

bool BandConverter::open(int width, int height, AVPixelFormat to, const PlaneColour& colour, int bands,
                         std::string* error) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(to);
    if (!d) {
        *error = "no such picture format";
        return false;
    }
    m_chroma_shift = d->log2_chroma_h;
    // A picture of 1080 rows with 4 bands allowed gets 4; one of 100 rows gets 1 and no extra
    // thread.
    const int count = std::clamp(height / kMinBandRows, 1, std::max(1, bands));
    for (int b = 0; b < count; ++b) {
        Band band;
        // For 1080 rows in 4 bands, band 1 runs from row 256 (270 aligned down) to 528 and
        // converts rows 240 to 544. The last band takes what alignment leaves over.
        band.first = b == 0 ? 0 : align_down(height * b / count, kBandAlign);
        const int end = b + 1 == count ? height : align_down(height * (b + 1) / count, kBandAlign);
        band.rows = end - band.first;
        band.src_first = std::max(0, band.first - kMargin);
        band.src_rows = std::min(height, end + kMargin) - band.src_first;
        band.scaler.reset(sws_getContext(width, band.src_rows, AV_PIX_FMT_BGR24, width, band.src_rows, to, SWS_BILINEAR,
                                         nullptr, nullptr, nullptr));
        band.scratch.reset(av_frame_alloc());
        if (!band.scaler || !band.scratch) {
            *error = "no conversion from 24-bit pictures to " + std::string(d->name);
            return false;
        }
        apply_plane_colour(band.scaler.get(), colour, false);
        band.scratch->format = to;
        band.scratch->width = width;
        band.scratch->height = band.src_rows;
        if (av_frame_get_buffer(band.scratch.get(), 0) < 0) {
            *error = "out of memory";
            return false;
        }
        m_bands.push_back(std::move(band));
    }
    // Started only once `m_bands` is complete, since growing the vector would move bands that
    // threads are using.
    for (size_t b = 1; b < m_bands.size(); ++b) m_threads.emplace_back([this, b] { serve(b); });
    return true;
}

void BandConverter::convert_band(Band& band, const Job& job) const {
    const uint8_t* src[1] = {job.bgr + static_cast<size_t>(band.src_first) * job.stride};
    const int src_stride[1] = {static_cast<int>(job.stride)};
    AVFrame* scratch = band.scratch.get();
    sws_scale(band.scaler.get(), src, src_stride, 0, band.src_rows, scratch->data, scratch->linesize);
    const int planes = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(scratch->format));
    for (int p = 0; p < planes; ++p) {
        // Planes 1 and 2 hold chroma and may have fewer rows; luma and alpha have them all. With a
        // shift of 1, band 1 above skips 8 chroma rows and writes 136 from row 128.
        const int shift = p == 1 || p == 2 ? m_chroma_shift : 0;
        const int skip = (band.first - band.src_first) >> shift;
        const int rows = -((-band.rows) >> shift);  // rounded up: an odd last row has its chroma row
        // The two frames may pad their lines differently, so no more than the shorter line is
        // copied.
        const int bytes = std::min(scratch->linesize[p], job.out->linesize[p]);
        for (int y = 0; y < rows; ++y)
            std::memcpy(job.out->data[p] + static_cast<ptrdiff_t>((band.first >> shift) + y) * job.out->linesize[p],
                        scratch->data[p] + static_cast<ptrdiff_t>(skip + y) * scratch->linesize[p],
                        static_cast<size_t>(bytes));
    }
}

// `seen` is the last job this thread took. A thread that starts after a job was posted still finds
// the numbers different and does not miss it.
void BandConverter::serve(size_t band) {
    unsigned seen = 0;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_posted.wait(lock, [&] { return m_closing || m_generation != seen; });
            if (m_closing) return;
            seen = m_generation;
            job = m_job;
        }
        convert_band(m_bands[band], job);
        bool last;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            last = --m_busy == 0;
        }
        if (last) m_finished.notify_one();
    }
}

// Needs a successful `open`, as band 0 is used unchecked. Not returning before every band is done
// keeps `bgr` and `out` valid for the threads and lets each of them see every job.
void BandConverter::convert(const uint8_t* bgr, size_t stride, AVFrame* out) {
    const Job job{bgr, stride, out};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = job;
        // Counts only the other threads' bands; with a single band it is 0 and the wait below ends
        // at once.
        m_busy = m_bands.size() - 1;
        ++m_generation;
    }
    m_posted.notify_all();
    convert_band(m_bands[0], job);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return m_busy == 0; });
}

}  // namespace qx_redact
