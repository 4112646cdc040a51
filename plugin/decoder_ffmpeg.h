// The decoder behind Decoder_Create: any file the FFmpeg libraries read, opened as a player
// instance and delivered by frame number as 24-bit BGR pictures.
//
// Threads: the caller's thread runs every operation (one caller at a time); the player runs its
// own threads and serialises its picture and seek requests itself.
#pragma once

#include "ffplay.h"

#include <qx/support/text_convert.h>

#include <qx/codec/base_decoder.h>
#include <qx/plugin/plugin_api.h>

#include <string>

class DecoderFFmpeg : public CBaseDecoder {
public:
    DecoderFFmpeg() = default;
    ~DecoderFFmpeg() override;

    // 24-bit BGR, all sizes 0, frameCount -1, rates and extents 0: a frame is its image alone.
    const VideoInfo1_st& getDefaultVideoInfo() const override;
    // "DecoderFFmpeg".
    const wchar_t* GetName() override;
    // Opens `path` (whole, of any length) and waits for frame 0; the in record takes the picture
    // size, the frame count and rate the player reports, and the out record becomes a copy of it.
    // 0; -1 when frame 0 did not arrive (the player stays open); 0xC000xxxx the player's failure
    // in the low bits (the codes are listed at Decoder_Load).
    int Load(const wchar_t* path) override;
    void Close() override;
    // The number of the frame last delivered (-1 before the first), not the one asked for.
    int GetPosition() override;
    // Clamps to the out range (while the count is not final, to what the player can reach) and
    // asks the player for that frame when it differs from the position before. The clamped position.
    int SetPosition(int index) override;
    // The player's index progress (>= 0), or the frame count negated, which then becomes the out
    // frameCount; 0xC0000002 when nothing is open (no load, or a failed one): nothing to index.
    int GetBufferingPos() override;
    // Null: media files have no main header.
    void* GetMainHeader() override;
    // The picture of the position (the player waits for it), or null when it cannot come (logged;
    // the next call asks again) or at a negative position. A request past the end that the final
    // count shows gets the last frame, which becomes the position. Converted into the
    // transcoder's picture when the out record asks for a conversion; null when that conversion
    // fails (logged; the next call tries again). Owned by the player; valid until the next
    // GetFrame, SetPosition, Load or Close.
    void* GetFrame() override;
    // The position's frame as decoded (the player waits for it): 0 with `planes` filled, 1 when
    // it cannot come or nothing is open, 0xC000000C for a record too small. The picture GetFrame
    // gave before no longer stands for the position: the next GetFrame asks the player again.
    int GetFramePlanes(QX_FramePlanes_st* planes);
    // Key flag and time of frame n from the player's index; false while it does not know them.
    bool FrameFacts(int n, bool* key, double* seconds) { return m_player.FrameFacts(n, key, seconds); }
    // Where the next Load keeps the frame index; null or empty: "<media>.idx" beside the media.
    void SetIndexFile(const wchar_t* path) { m_player.SetIndexFile(qx::support::to_utf8(path)); }

private:
    ffplay_ct m_player;
    std::wstring m_path;  // the open file's whole path (m_fileName holds it only when it fits)
};
