// Shared pieces of the kernel-object classes' log lines.
#pragma once

namespace qx::support {

// Source name of the failure lines of the mutex, event and security classes.
constexpr const char* kIpcSource = "Common/src/QX_WinIPC";
// Source name of the namespace's failure lines.
constexpr const char* kNamespaceSource = "Varnel";

}  // namespace qx::support
