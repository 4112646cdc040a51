// Test-only module: the generated media catalogue and the frame code painted into its frames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <qx_test/media.h>

namespace py = pybind11;
namespace media = qx_test::media;

PYBIND11_MODULE(qx_testmedia, m) {
    m.def("catalogue", [] {
        py::list files;
        for (const auto& r : media::catalogue())
            files.append(py::dict(py::arg("name") = r.name, py::arg("width") = r.width,
                                  py::arg("height") = r.height, py::arg("frames") = r.frames));
        return files;
    });
    m.def("make", [](const std::string& name) {
        // Other Python threads run while the file is made. No Python object is touched here:
        // `name` is already a C++ string, and the returned path is converted after the lock is
        // held again.
        py::gil_scoped_release unlocked;
        return media::make(name);
    });
    // The c_style flag turns a sliced or transposed array into a packed copy, which is what makes
    // width * 3 the right row length below.
    m.def("frame_number", [](py::array_t<uint8_t, py::array::c_style> picture) {
        // The dimension count is tested first because shape(2) itself throws on an array with
        // fewer dimensions.
        if (picture.ndim() != 3 || picture.shape(2) != 3) throw py::value_error("expected (height, width, 3)");
        const int height = static_cast<int>(picture.shape(0));
        const int width = static_cast<int>(picture.shape(1));
        return media::read_frame_number(picture.data(), width, height, width * 3);
    });
}
