// The encoder's settings file: the host executable's path with ".ini", section "FFmpeg".
#pragma once

#include <string>

// The settings file's path.
std::wstring encoder_settingsPath();

// Copies of the last frame appended by Save: "DummyFrames", 8 when the file does not exist. An
// empty or missing key is written as 8 into an existing file; a value that does not parse is 0.
int encoder_dummyFrames(const std::wstring& settingsPath);

// Milliseconds the child may take to finish its file after the end of its input before it is
// stopped: "FinishWaitMs", 60000 when missing or negative.
int encoder_finishWaitMs(const std::wstring& settingsPath);

// Milliseconds any one wait on the running child may take (its connection, taking a frame) before
// it is given up for stuck and stopped: "ChildWaitMs", the finish wait's default when missing or
// negative.
int encoder_childWaitMs(const std::wstring& settingsPath);
