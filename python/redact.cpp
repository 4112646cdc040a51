#include "redact.h"

#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "errors.h"
#include "redact/exit_codes.h"
#include "redact/options.h"
#include "redact/redact_run.h"

namespace qx::python {
namespace py = pybind11;

namespace {

// "--target" text of one target: a string is passed as the user would type it; a tuple is
// (x, y, w, h) or (x, y, w, h, frame).
std::string target_text(const py::handle& target) {
    if (py::isinstance<py::str>(target)) return target.cast<std::string>();
    const auto box = target.cast<std::vector<int>>();
    if (box.size() != 4 && box.size() != 5) throw py::value_error("a target is (x, y, w, h), (x, y, w, h, frame) or text");
    std::string text = std::to_string(box[0]) + "," + std::to_string(box[1]) + "," + std::to_string(box[2]) + "," +
                       std::to_string(box[3]);
    if (box.size() == 5) text += "@" + std::to_string(box[4]);
    return text;
}

// The command line the options stand for: keyword `fail_secure=True` is "--fail-secure",
// `crf=20` is "--crf 20"; False and None leave an option out.
std::vector<std::string> command_line(const std::string& input, const std::string& output, const py::iterable& targets,
                                      const py::kwargs& options) {
    std::vector<std::string> args{input, "-o", output};
    for (const py::handle target : targets) {
        args.push_back("--target");
        args.push_back(target_text(target));
    }
    for (const auto& [key, value] : options) {
        std::string name = "--" + key.cast<std::string>();
        for (char& c : name) c = c == '_' ? '-' : c;
        if (value.is_none() || (py::isinstance<py::bool_>(value) && !value.cast<bool>())) continue;
        args.push_back(name);
        if (!py::isinstance<py::bool_>(value)) args.push_back(py::str(value).cast<std::string>());
    }
    return args;
}

// Everything the run writes as messages, kept in memory for the result and the exception.
class MessageBuffer {
public:
    MessageBuffer() : m_stream(open_memstream(&m_text, &m_size)) {}
    ~MessageBuffer() {
        if (m_stream) std::fclose(m_stream);
        std::free(m_text);
    }
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    std::FILE* stream() const { return m_stream; }
    std::string text() {
        if (m_stream) std::fflush(m_stream);
        return m_text ? std::string(m_text, m_size) : std::string();
    }

private:
    char* m_text = nullptr;
    size_t m_size = 0;
    std::FILE* m_stream;
};

struct RedactResult {
    int exit_code;
    std::string messages;
    bool unsure() const { return exit_code == qx_redact::kExitUnsure; }
};

// Calls `progress(stage, done, total)` from the run's threads. The callable is borrowed: the caller
// keeps it alive for the run, so no reference is dropped without the GIL.
qx_redact::ProgressObserver observer_of(const py::object& progress) {
    if (progress.is_none()) return {};
    if (!PyCallable_Check(progress.ptr())) throw py::type_error("progress must be callable");
    PyObject* callable = progress.ptr();
    return [callable](const std::string& stage, long long done, long long total) {
        py::gil_scoped_acquire locked;
        PyObject* result = PyObject_CallFunction(callable, "sLL", stage.c_str(), done, total);
        // The run goes on whatever the callback does; its error is shown, as Python shows errors
        // of callbacks it cannot raise into.
        if (!result) PyErr_WriteUnraisable(callable);
        Py_XDECREF(result);
    };
}

RedactResult redact(const std::string& input, const std::string& output, const py::iterable& targets,
                    const py::object& progress, const py::kwargs& options) {
    qx_redact::ParseResult parsed = qx_redact::parse_arguments(command_line(input, output, targets, options));
    if (parsed.outcome != qx_redact::ParseOutcome::run)
        throw py::value_error(parsed.error.empty() ? "these options do not describe a run" : parsed.error);
    parsed.options.on_progress = observer_of(progress);
    MessageBuffer messages;
    if (!messages.stream()) throw std::bad_alloc();
    int code;
    {
        py::gil_scoped_release unlocked;
        code = qx_redact::run_redaction(parsed.options, messages.stream());
    }
    RedactResult result{code, messages.text()};
    if (code == qx_redact::kExitInterrupted) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    if (code != qx_redact::kExitOk && code != qx_redact::kExitUnsure) raise_error(result.messages, code);
    return result;
}

}  // namespace

void add_redact(py::module_& m) {
    py::class_<RedactResult>(m, "RedactResult", "What a redaction run did.")
        .def_readonly("exit_code", &RedactResult::exit_code, "qx-redact's exit code: 0, or 6 when frames were unsure.")
        .def_readonly("messages", &RedactResult::messages, "The run's summary lines.")
        .def_property_readonly("unsure", &RedactResult::unsure,
                               "True when some frames of a target were uncertain or lost (see messages).");
    m.def("redact", &redact, py::arg("input"), py::arg("output"), py::arg("targets"), py::arg("progress") = py::none(),
          R"doc(
Writes a copy of `input` to `output` with each target covered, as the qx-redact program does.
A target is (x, y, w, h), (x, y, w, h, frame), or --target text ("ID:X,Y,W,H@FRAME"). Keyword
options are the program's long options with '_' for '-': tracks="t.csv", fail_secure=True,
crf=20, quiet=True. progress(stage, done, total) hears each pass ("reading", "tracking",
"writing") a few times a second. Raises ValueError for bad options and qx.Error (its code is the program's exit
code) when the run fails; a run with unsure frames returns with result.unsure set.)doc");
}

}  // namespace qx::python
