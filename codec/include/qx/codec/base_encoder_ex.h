// An encoder whose frames carry telemetry in their headers and footers: AddFrameEx writes a frame
// with the record handed over, its geometric fields mapped into the file's picture. A concrete
// subclass supplies the metadata object that knows the byte layout (getMetaInfo).
#pragma once

#include <qx/codec/base_encoder.h>
#include <qx/codec/meta_info.h>

// One caller at a time, as every codec object; no lock.
class QX_TESSALY_API CBaseEncoderEx : public CBaseEncoder {
public:
    CBaseEncoderEx();
    ~CBaseEncoderEx() override;

    // The metadata object of the concrete class, or null when it has none. Owned by the subclass.
    virtual metaInfo_it* getMetaInfo() = 0;
    // Serializes `info` into the header and footer of the current frame, then writes the frame
    // with `image`. The bytes written; ImportMetaInfo's failure nested with subject 0, or
    // AddFrame's with subject 1.
    virtual int AddFrameEx(void* image, StdMetaInfo_st* info);

protected:
    // Hands the fields whose bits are set to the metadata object (geometric ones mapped from the
    // source into the file picture when the transcoder does more than turn it) and serializes it
    // into the frame buffer's header and footer. Serialize's result; 0xC0000016 null info,
    // 0xC0010016 no metadata object, Serialize's failure nested with subject 2.
    int ImportMetaInfo(StdMetaInfo_st* info);
};
