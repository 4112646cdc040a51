/*
 * Reads the encoder's tuning values from the ini file, looking them up afresh on each call with
 * nothing cached here. Callers pass in the path that encoder_settingsPath() builds, and both wait
 * times share one reader and one default.
 */
#include "encoder_settings.h"

#include <qx/support/paths.h>
#include <qx/support/profile.h>

#include <sstream>

namespace {

constexpr const wchar_t* kSection = L"FFmpeg";
constexpr int kDefaultDummyFrames = 8;
constexpr int kDefaultFinishWaitMs = 60000;  // x264's slow presets may need long after the last frame
constexpr int kValueChars = 1024;

int wait_setting(const std::wstring& settingsPath, const wchar_t* key) {
    const int ms = QXL_GetProfileIntW(kSection, key, kDefaultFinishWaitMs, settingsPath.c_str());
    // Zero is kept as a real limit, while -1 becomes 60000.
    return ms < 0 ? kDefaultFinishWaitMs : ms;
}

}  // namespace

std::wstring encoder_settingsPath() {
    const wchar_t* path = wsh_getModulePathW(nullptr, L".ini");
    return path ? path : L"";
}

int encoder_dummyFrames(const std::wstring& settingsPath) {
    if (!wsh_isExistingFileW(settingsPath.c_str())) return kDefaultDummyFrames;
    wchar_t value[kValueChars];
    if (QXL_GetProfileStringW(kSection, L"DummyFrames", L"", value, kValueChars, settingsPath.c_str()) == 0) {
        QXL_WriteProfileStringW(kSection, L"DummyFrames", L"8", settingsPath.c_str());
        return kDefaultDummyFrames;
    }
    std::wistringstream text(value);
    int frames = 0;
    // Only a leading number is needed: "12 frames" gives 12, "abc" gives 0, and "-3" is returned
    // as it stands.
    if (!(text >> frames)) return 0;
    return frames;
}

int encoder_finishWaitMs(const std::wstring& settingsPath) { return wait_setting(settingsPath, L"FinishWaitMs"); }

int encoder_childWaitMs(const std::wstring& settingsPath) { return wait_setting(settingsPath, L"ChildWaitMs"); }
