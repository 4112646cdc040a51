// Every flat C export of the trace, string, path and error families is visible under its own
// (unmangled) name, as a host that looks the functions up by name needs them.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Functions with text arguments mostly come in pairs, with A for narrow and W for wide, and both
// halves need their own entry. Renaming an exported function breaks hosts that look it up by
// string, and this list is what notices it.
const char* const kCExports[] = {
    "QX_DBG_TraceA", "QX_DBG_TraceW", "ConsoleLog_Init2", "ConsoleLog_Free", "ConsoleLog_IsWorking",
    "QXL_TraceA", "QXL_TraceW", "QXL_VTraceA", "QXL_VTraceW", "QXL_SetUserLog", "QXL_ShowLastLogFile",
    "scq_popBufferA", "scq_popBufferW", "scq_copyA", "scq_copyW", "scq_strerror", "scq_wstrerror",
    "scq_sprintf", "scq_vsprintf", "scq_swprintf", "scq_vswprintf", "scq_mbs_to_ws", "scq_ws_to_mbs",
    "scq_mbs_to_utf8", "scq_ws_to_utf8", "scq_utf8_to_mbs", "scq_utf8_to_ws",
    "win_getErrorMsg", "win_showLastError", "win_is2ndFuncState",
    "wsh_GetLocalAppDataLowPath", "wsh_getModulePathA", "wsh_getModulePathW", "wsh_getFileNameA",
    "wsh_getFileNameW", "wsh_changeFileExtA", "wsh_changeFileExtW", "wsh_isExistingFileA",
    "wsh_isExistingFileW", "wsh_isDirectoryA", "wsh_isDirectoryW", "wsh_getAbsPathA", "wsh_getAbsPathW",
    "wsh_getRelativePathA", "wsh_getRelativePathW", "wsh_checkFolderA", "wsh_checkFolderW",
    "wsh_getOpenFileName", "wsh_execute", "wsh_safeTerminateProcess",
    "QXL_SetDebugOutputCallback", "QXL_SetMessageBoxCallback", "QXL_MessageBoxA", "QXL_MessageBoxW",
    "QXL_GetProfileStringA", "QXL_GetProfileStringW", "QXL_GetProfileIntA", "QXL_GetProfileIntW",
    "QXL_WriteProfileStringA", "QXL_WriteProfileStringW",
};

// A function that lost its C linkage would be exported under a mangled name, and dlsym would
// return null for the plain one.
TEST(VarnelExports, CFunctionsAreFoundByTheirPlainNames) {
    void* varnel = dlopen("libvarnel.so.0", RTLD_NOW | RTLD_NOLOAD);
    // Has to stop the test: glibc takes a null handle as RTLD_DEFAULT, and the lookups would then
    // search all global symbols instead of this library.
    ASSERT_NE(varnel, nullptr) << dlerror();
    // EXPECT lets the loop go on, so one run reports each missing name.
    for (const char* name : kCExports) EXPECT_NE(dlsym(varnel, name), nullptr) << name;
    dlclose(varnel);
}

}  // namespace
