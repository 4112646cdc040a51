// A decoder whose frames carry telemetry in their headers and footers: the record of the current
// frame (geometric fields mapped into the requested picture), its values as text beside the names
// text, and a dump of the frame's header and footer. A concrete subclass supplies the metadata
// object that knows the byte layout (getMetaInfo).
#pragma once

#include <qx/codec/base_decoder.h>
#include <qx/codec/meta_info.h>

// Characters of the names and values texts, the terminator included.
constexpr int QX_META_TEXT_CHARS = 1024;

// One caller at a time, as every codec object; no lock.
class QX_TESSALY_API CBaseDecoderEx : public CBaseDecoder {
public:
    CBaseDecoderEx();
    ~CBaseDecoderEx() override;

    // Also stores the property names text.
    void Initialize() override;
    // "CBaseDecoderEx".
    const wchar_t* GetName() override;

protected:
    // After each newly read frame: the metadata object's frameId is the position, then it parses
    // the stored frame's header and footer.
    void LoadMetaInfo() override;

public:
    // The metadata object of the concrete class, or null when it has none. Owned by the subclass.
    virtual metaInfo_it* getMetaInfo() = 0;

protected:
    // The names text (see meta_names.h); static storage.
    virtual const wchar_t* getPropertyNames();

public:
    // -999: this class gives no raw access to the telemetry bytes.
    virtual int GetRawMetadata(void* buffer, int size);
    // Fills `info` for the current frame: every field from the metadata object, flags its bits
    // plus frameId's when there is a position; when the transcoder does more than turn the picture
    // (clip, resize), the geometric fields that are set are mapped into the requested picture.
    // 0; 0xC0000016 null info; 0xC0010016 no metadata object (info then holds only the position).
    virtual int ExportStdMetaInfo(StdMetaInfo_st* info);
    // Copies at most size - 1 characters of the names text, terminated; nothing for a null text or
    // a size below 1. Returns the names text's full length (314).
    virtual int GetMetaNames(wchar_t* text, int size);
    // The values text of the current frame (stored, at most 1023 characters, and copied cut to
    // size - 1). Its length; 0 (and an empty text) when there is no current frame or the frames
    // have neither header nor footer; 0 for a null text or a size below 1.
    virtual int GetMetaValues(wchar_t* text, int size);
    // Writes "<file name>.F<position>.txt": the frame number, the header and footer sizes and their
    // hex dumps, and the image size. The file appears whole or not at all (written under a
    // temporary name, then renamed over an older one). Without a current frame, or when the name
    // would not fit 259 characters, nothing is written and an error line says why.
    virtual void CaptureMetadata();

protected:
    wchar_t m_metaNames[QX_META_TEXT_CHARS];   // the names text
    wchar_t m_metaValues[QX_META_TEXT_CHARS];  // the values text last made
};
