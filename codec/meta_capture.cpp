// CBaseDecoderEx::CaptureMetadata: a text file with the current frame's header and footer bytes.
#include <qx/codec/base_decoder_ex.h>

#include <qx/support/strings.h>
#include <qx/support/trace.h>
#include <qx/support/whole_file.h>

#include <sstream>
#include <string>

namespace {

// Sets the line length and the point where the column count starts again; the group gaps in
// hex_dump are tied to 16 and would need changing with it.
constexpr int kDumpBytesPerLine = 16;

// Every byte as " XX", one more space before bytes 4, 8 and 12 of a line, a line end after 16.
void hex_dump(std::wostringstream& out, const unsigned char* bytes, int count) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        const int column = i % kDumpBytesPerLine;
        if (column == 4 || column == 8 || column == 12)
            out << L' ';
        // The high half of the byte comes first: 0x3A gives " 3A". The bytes are unsigned, so both
        // halves stay within 0 to 15 and index the digit table directly.
        out << L' ' << kDigits[bytes[i] >> 4] << kDigits[bytes[i] & 0xF];
        // A last line of fewer than 16 bytes gets no line end here: 20 bytes make one ended line
        // and an open one of 4.
        if (column == kDumpBytesPerLine - 1)
            out << L'\n';
    }
}

}  // namespace

// Builds the whole text in memory and writes it in one call, so a refused capture leaves no partly
// filled file. The method returns nothing; each failure it detects is reported through the log.
void CBaseDecoderEx::CaptureMetadata() {
    if (!GetFrame()) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseDecoderEx.CaptureMetadata(\"%ls\") no current frame: "
                                                 L"nothing written",
                                                 m_fileName));
        return;
    }
    // The frame position makes the name differ per frame: "a.raw" at position 7 gives
    // "a.raw.F7.txt".
    const std::wstring name = std::wstring(m_fileName) + L".F" + std::to_wstring(m_position) + L".txt";
    // The size leaves out the terminating zero, so a name of QX_CODEC_PATH_CHARS - 1 characters is
    // the longest that passes.
    if (name.size() >= static_cast<std::size_t>(QX_CODEC_PATH_CHARS)) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseDecoderEx.CaptureMetadata(\"%ls\") frame %d: the capture "
                                                 L"file name would pass %d characters",
                                                 m_fileName, m_position, QX_CODEC_PATH_CHARS - 1));
        return;
    }
    // The stored frame's pieces, as the in record lays them out.
    const int headerBytes = m_videoInfo.frameHeaderSize, footerBytes = m_videoInfo.frameFooterSize;
    std::wostringstream out;
    out << L"FrameNo=" << m_position << L"\n\n";
    out << L"<FrameHeader> Size=" << headerBytes << L'\n';
    // A size of zero or less still gets its Size line, but no bytes are read.
    if (headerBytes > 0)
        hex_dump(out, static_cast<const unsigned char*>(CBaseCodec::GetFrameHeader()), headerBytes);
    out << L"\n<FrameImage> Size=" << GetImageSize() << L"\n\n";
    out << L"<FrameFooter> Size=" << footerBytes << L'\n';
    if (footerBytes > 0)
        hex_dump(out, static_cast<const unsigned char*>(CBaseCodec::GetFrameFooter()), footerBytes);
    std::string text;  // the dump holds ASCII only
    for (wchar_t c : out.str())
        text += static_cast<char>(c);
    const int error = fsb_writeWholeFile(name.c_str(), text.data(), text.size());
    if (error != 0)
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseDecoderEx.CaptureMetadata(\"%ls\") %ls", name.c_str(),
                                                 scq_wstrerror(error)));
}
