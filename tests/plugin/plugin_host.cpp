// A host as a real one is built: it loads the plug-in library by path with dlopen and drives it
// only through the flat C interface. Run by the host tests, from a folder of their own (so that
// the encoder's settings file, named after this program, is theirs).
//
//   plugin_host <library> encode open|openex <output> <frames> [<host command line>]
//       encodes generated 320x240 frames 0..frames-1; prints "saved <result>"; exit 0 when Save gave 0
#include <qx/image/bitmap.h>
#include <qx/plugin/plugin_api.h>
#include <qx_test/media.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The exports this host uses, looked up by name as a host does.
struct plugin_st {
    void* library = nullptr;
    template <class Fn>
    Fn get(const char* name) {
        void* symbol = dlsym(library, name);
        if (!symbol) {
            std::fprintf(stderr, "plugin_host: %s missing: %s\n", name, dlerror());
            std::exit(2);
        }
        return reinterpret_cast<Fn>(symbol);
    }
};

std::wstring wide(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

int encode(plugin_st& plugin, int argc, char** argv) {
    if (argc < 3) return 2;
    const bool withTemplate = std::strcmp(argv[0], "open") == 0;
    const std::wstring output = wide(argv[1]);
    const int frames = std::atoi(argv[2]);
    auto create = plugin.get<void* (*)()>("Encoder_Create");
    auto destroy = plugin.get<void (*)(void*)>("Encoder_Destroy");
    auto open = plugin.get<int (*)(void*, const wchar_t*, const VideoInfo1_st*, const VideoInfo1_st*)>("Encoder_Open");
    auto openEx = plugin.get<int (*)(void*, const wchar_t*, const wchar_t*)>("Encoder_OpenEx");
    auto addFrame = plugin.get<int (*)(void*, void*, void*, void*)>("Encoder_AddFrame");
    auto save = plugin.get<int (*)(void*, const wchar_t*, void*)>("Encoder_Save");

    void* encoder = create();
    if (!encoder) return 3;
    int opened;
    if (withTemplate) {
        VideoInfo1_st record{};
        record.size = sizeof record;
        record.width = kWidth;
        record.height = kHeight;
        record.pixelFormat = QX_PXF_24bppRGB;
        record.frameCount = -1;
        record.frameRate = 25.0f;
        opened = open(encoder, output.c_str(), &record, &record);
    } else {
        opened = openEx(encoder, output.c_str(), argc > 3 ? wide(argv[3]).c_str() : L"");
    }
    if (opened != 0) {
        std::printf("opened %d\n", opened);
        destroy(encoder);
        return 4;
    }
    std::vector<std::uint8_t> picture(kWidth * kHeight * 3);
    for (int n = 0; n < frames; ++n) {
        qx_test::media::draw_frame(picture.data(), kWidth, kHeight, kWidth * 3, n);
        const int written = addFrame(encoder, nullptr, picture.data(), nullptr);
        if (written != kWidth * kHeight * 2) {
            std::printf("frame %d: %d\n", n, written);
            destroy(encoder);
            return 5;
        }
    }
    const int saved = save(encoder, nullptr, nullptr);
    std::printf("saved 0x%08X\n", static_cast<unsigned>(saved));
    destroy(encoder);
    return saved == 0 ? 0 : 6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plugin_host <library> encode ...\n");
        return 2;
    }
    plugin_st plugin;
    plugin.library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!plugin.library) {
        std::fprintf(stderr, "plugin_host: %s\n", dlerror());
        return 2;
    }
    const std::string command = argv[2];
    int rc = 2;
    if (command == "encode") rc = encode(plugin, argc - 3, argv + 3);
    dlclose(plugin.library);
    return rc;
}
