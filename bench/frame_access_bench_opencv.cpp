// OpenCV's VideoCapture on its FFmpeg back end as its users call it: a read loop for sequential
// access, and a seek by CAP_PROP_POS_FRAMES before each read for random access. It keeps no index.
#include "frame_access_bench_readers.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <stdexcept>

namespace frame_access {
namespace {

class opencv_reader_ct final : public frame_reader_it {
public:
    explicit opencv_reader_ct(const std::string& path) : m_capture(path, cv::CAP_FFMPEG) {
        if (!m_capture.isOpened()) throw std::runtime_error("OpenCV cannot open " + path);
    }

    void wait_index_complete() override {}

    picture_st next() override { return m_capture.read(m_picture) ? picture() : picture_st{}; }

    picture_st frame(int n) override {
        if (!m_capture.set(cv::CAP_PROP_POS_FRAMES, n)) return {};
        return next();
    }

private:
    picture_st picture() const {
        return {m_picture.data, m_picture.cols, m_picture.rows, static_cast<int>(m_picture.step)};
    }

    cv::VideoCapture m_capture;
    cv::Mat m_picture;
};

}  // namespace

std::unique_ptr<frame_reader_it> open_opencv(const std::string& path, bool /*cold: no index*/) {
    return std::make_unique<opencv_reader_ct>(path);
}

}  // namespace frame_access
