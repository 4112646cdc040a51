// Each node is written as it is met: header, key, padding, value, then its children, each
// starting on a 4-byte boundary; the node's length is filled in once its children are written.
#include "version_writer.h"

#include <cstdio>

namespace qx::version_gen {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kFixedStructVersion = 0x00010000;
constexpr uint32_t kFlagsMask = 0x3F;
constexpr uint16_t kTypeBinary = 0;
constexpr uint16_t kTypeText = 1;

// Nodes are held as offsets, not pointers, because the buffer may move as it grows. Children are
// written between their parent's begin() and finish(), so the parent's length takes them in.
class writer {
public:
    std::vector<uint8_t> bytes;

    // Low byte first whatever the host's byte order; u32() likewise puts the low half first.
    void u16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    // UTF-8 as UTF-16 code units with a terminating zero; returns the units written.
    std::size_t text(const std::string& utf8) {
        std::size_t units = 0;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the
            // mask 0x0F, giving 2, then 0x82, then 0x20AC.
            uint32_t cp = extra ? lead & (0x3F >> extra) : lead;
            for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
            i += static_cast<std::size_t>(extra) + 1;
            if (cp >= 0x10000) {
                // A surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper part 0x3D gives
                // D83D and lower ten bits 0x200 give DE00.
                u16(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                u16(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
                units += 2;
            } else {
                u16(static_cast<uint16_t>(cp));
                ++units;
            }
        }
        u16(0);
        return units + 1;
    }

    // Starts a node; returns its offset for finish().
    std::size_t begin(const std::string& key, uint16_t type) {
        // Padding comes before the offset is taken, so it counts towards the parent's length but
        // not towards that of the sibling already finished.
        align();
        const std::size_t at = bytes.size();
        u16(0);  // length, filled in by finish()
        u16(0);  // value length, filled in by value_*()
        u16(type);
        text(key);
        align();
        return at;
    }
    // Callers pass bytes for a binary value but UTF-16 units, terminator included, for text: "1.0"
    // counts as 4. Nodes that only hold children keep the 0 from begin().
    void set_value_length(std::size_t node, std::size_t length) { patch(node + 2, length); }
    void finish(std::size_t node) { patch(node, bytes.size() - node); }

private:
    // The field has 16 bits, so a node with all its children must stay below 65536 bytes.
    void patch(std::size_t at, std::size_t value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    }
};

uint32_t high(const uint16_t v[4]) { return static_cast<uint32_t>(v[0]) << 16 | v[1]; }
uint32_t low(const uint16_t v[4]) { return static_cast<uint32_t>(v[2]) << 16 | v[3]; }

}  // namespace

std::vector<uint8_t> write_version_resource(const version_fields_st& fields) {
    writer w;
    const std::size_t root = w.begin("VS_VERSION_INFO", kTypeBinary);
    const std::size_t fixedStart = w.bytes.size();
    // The order is the layout of the fixed info: 13 values of 4 bytes, so the value length set
    // below is 52.
    for (uint32_t v : {kFixedSignature, kFixedStructVersion, high(fields.fileVersion), low(fields.fileVersion),
                       high(fields.productVersion), low(fields.productVersion), kFlagsMask, 0u, 0u,
                       fields.fileType, 0u, 0u, 0u})
        w.u32(v);
    w.set_value_length(root, w.bytes.size() - fixedStart);

    const std::size_t stringInfo = w.begin("StringFileInfo", kTypeText);
    // Eight hex digits and the terminator; the default language and code page give "040904B0".
    char language[9];
    std::snprintf(language, sizeof language, "%04X%04X", fields.language, fields.codePage);
    const std::size_t table = w.begin(language, kTypeText);
    for (const auto& [name, value] : fields.strings) {
        const std::size_t node = w.begin(name, kTypeText);
        w.set_value_length(node, w.text(value));
        w.finish(node);
    }
    w.finish(table);
    w.finish(stringInfo);

    const std::size_t varInfo = w.begin("VarFileInfo", kTypeText);
    const std::size_t translation = w.begin("Translation", kTypeBinary);
    w.u16(fields.language);
    w.u16(fields.codePage);
    w.set_value_length(translation, 4);
    w.finish(translation);
    w.finish(varInfo);
    // The root is closed last, so that its length spans both tables.
    w.finish(root);
    return w.bytes;
}

}  // namespace qx::version_gen
