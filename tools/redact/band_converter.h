// Packed 24-bit pictures converted to the encoder's YUV layout in horizontal bands, one thread a
// band. Each band is converted with some rows above and below it that are then dropped, so that
// every row sees the neighbours (chroma filter, dither) it would see in a conversion of the whole
// picture, and the result is the same. Used by one thread at a time (the writer's); m_mutex
// guards the job handed to the band threads and the count of bands still converting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ffmpeg_api.h"
#include "plane_colour.h"

namespace qx_redact {

class BandConverter {
public:
    BandConverter() = default;
    ~BandConverter();
    BandConverter(const BandConverter&) = delete;
    BandConverter& operator=(const BandConverter&) = delete;

    // For pictures of width x height to `to`, in the output's colour (matrix and range); at most
    // `bands` bands, fewer for short pictures. False with a reason.
    bool open(int width, int height, AVPixelFormat to, const PlaneColour& colour, int bands, std::string* error);

    // Converts `bgr` (rows `stride` bytes apart) into `out`, a writable frame of the size and format.
    void convert(const uint8_t* bgr, size_t stride, AVFrame* out);

    int bands() const { return static_cast<int>(m_bands.size()); }

private:
    struct Band {
        int first = 0;  // the rows of the output it gives
        int rows = 0;
        int src_first = 0;  // the rows it converts, margins included
        int src_rows = 0;
        ScalerPtr scaler;
        FramePtr scratch;  // its converted rows
    };
    struct Job {
        const uint8_t* bgr = nullptr;
        size_t stride = 0;
        AVFrame* out = nullptr;
    };

    void convert_band(Band& band, const Job& job) const;
    void serve(size_t band);

    std::vector<Band> m_bands;
    int m_chroma_shift = 0;              // log2 of the rows per chroma row
    std::vector<std::thread> m_threads;  // one for each band after the first
    std::mutex m_mutex;
    std::condition_variable m_posted;    // a job came, or the converter closes
    std::condition_variable m_finished;  // the last band of the job is converted
    Job m_job;
    unsigned m_generation = 0;  // counts the jobs handed out
    size_t m_busy = 0;          // bands of the current job not yet converted
    bool m_closing = false;
};

}  // namespace qx_redact
