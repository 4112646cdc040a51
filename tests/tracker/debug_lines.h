// Collects what the libraries send to the debug channel while it lives, with the log flags set so
// that every level goes there too.
#pragma once

#include <qx/support/debug_channel.h>
#include <qx/support/trace.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qx_test {

class DebugLines {
public:
    DebugLines() {
        ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_CALLSTACK | QX_LOG_INFO | QX_LOG_TO_DEBUGGER);
        QXL_SetDebugOutputCallback(&DebugLines::receive, this);
    }
    ~DebugLines() {
        QXL_SetDebugOutputCallback(nullptr, nullptr);
        ConsoleLog_Init2(0);
    }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool has(const std::string& text) const { return std::find(lines_.begin(), lines_.end(), text) != lines_.end(); }
    bool hasPart(const std::string& part) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    void clear() { lines_.clear(); }

private:
    static void receive(void* self, const char* text) { static_cast<DebugLines*>(self)->lines_.emplace_back(text); }
    std::vector<std::string> lines_;
};

}  // namespace qx_test
