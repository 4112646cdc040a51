#include "error_box.h"

#include <cstdio>

// Until Varnel's message-box stand-in is available, the caption and text go to standard error as
// one line, which is what that stand-in does without a host callback.
void pipeline_error_box(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}
