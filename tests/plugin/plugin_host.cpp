// A host as a real one is built: it loads the plug-in library by path with dlopen and drives it
// only through the flat C interface. Run by the host tests, from a folder of their own (so that
// the encoder's settings file, named after this program, is theirs).
//
//   plugin_host <library> encode open|openex <output> <frames> <dummies>|- [<host command line>]
//       encodes generated 320x240 frames 0..frames-1 and prints "saved <result>"; unless <dummies> is
//       "-", reads the output back with the decoder: frames 0..frames-1, then <dummies> copies of
//       the last. Exit 0 when Save gave 0 and the output is as expected.
//   plugin_host <library> stall add|save|destroy <output> <host command line>
//       encodes a few frames, stops the child encoder (SIGSTOP), then adds frames until one fails,
//       saves, or adds one more frame (left unread in the pipe) and destroys the encoder. Exit 0
//       when the call that waited on the child failed with the stopped-child code and no child
//       process is left.
//   plugin_host <library> decode <media> <frames>
//       reads every frame by number, in order and then backwards in steps, checking its block code.
//   plugin_host <library> null-handles
//       every export with a null handle gives the interface's null result.
#include <qx/image/bitmap.h>
#include <qx/plugin/plugin_api.h>
#include <qx_test/media.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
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

// The decoder exports, by name.
struct decoder_api_st {
    explicit decoder_api_st(plugin_st& p)
        : create(p.get<void* (*)()>("Decoder_Create")),
          destroy(p.get<void (*)(void*)>("Decoder_Destroy")),
          load(p.get<int (*)(void*, const wchar_t*)>("Decoder_Load")),
          getVideoInfo(p.get<int (*)(void*, VideoInfo1_st*, VideoInfo1_st*)>("Decoder_GetVideoInfo")),
          getPosition(p.get<int (*)(void*)>("Decoder_GetPosition")),
          setPosition(p.get<int (*)(void*, int)>("Decoder_SetPosition")),
          getBufferingPos(p.get<int (*)(void*)>("Decoder_GetBufferingPos")),
          getFrame(p.get<void* (*)(void*)>("Decoder_GetFrame")),
          getFrameImage(p.get<void* (*)(void*)>("Decoder_GetFrameImage")) {}
    void* (*create)();
    void (*destroy)(void*);
    int (*load)(void*, const wchar_t*);
    int (*getVideoInfo)(void*, VideoInfo1_st*, VideoInfo1_st*);
    int (*getPosition)(void*);
    int (*setPosition)(void*, int);
    int (*getBufferingPos)(void*);
    void* (*getFrame)(void*);
    void* (*getFrameImage)(void*);
};

// The block code of frame n as the decoder delivers it (asking again while the player is late).
int code_of(decoder_api_st& api, void* decoder, int n, int width, int height, int stride) {
    api.setPosition(decoder, n);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto* picture = static_cast<const std::uint8_t*>(api.getFrame(decoder));
        if (!picture) return -2;
        if (api.getPosition(decoder) == n) return qx_test::media::read_frame_number(picture, width, height, stride);
    }
    return -3;
}

// Opens `path` and checks the codes of the frames listed, in that order. 0 when all match.
int check_frames(plugin_st& plugin, const std::wstring& path, const std::vector<int>& order,
                 const std::vector<int>& expected, int expectedCount) {
    decoder_api_st api(plugin);
    void* decoder = api.create();
    const int loaded = api.load(decoder, path.c_str());
    if (loaded != 0) {
        std::printf("load %d\n", loaded);
        api.destroy(decoder);
        return 7;
    }
    VideoInfo1_st in{}, out{};
    in.size = out.size = sizeof in;
    api.getVideoInfo(decoder, &in, &out);
    // A count the container does not give is known once the index is complete.
    for (int i = 0; i < 3000 && out.frameCount < 0; ++i) {
        if (api.getBufferingPos(decoder) < 0) api.getVideoInfo(decoder, nullptr, &out);
        else usleep(10000);
    }
    int failures = 0;
    if (in.pixelFormat != QX_PXF_24bppRGB || out.frameCount != expectedCount) {
        std::printf("format 0x%08X, %d frames, expected %d\n", static_cast<unsigned>(in.pixelFormat), out.frameCount,
                    expectedCount);
        ++failures;
    }
    for (std::size_t i = 0; i < order.size() && failures < 10; ++i) {
        const int code = code_of(api, decoder, order[i], in.width, in.height, in.bytePerLine);
        if (code != expected[i]) {
            std::printf("frame %d: code %d, expected %d\n", order[i], code, expected[i]);
            ++failures;
        }
    }
    if (api.getFrameImage(decoder) != api.getFrame(decoder)) ++failures;
    api.destroy(decoder);
    return failures == 0 ? 0 : 8;
}

int decode(plugin_st& plugin, int argc, char** argv) {
    if (argc < 2) return 2;
    const int frames = std::atoi(argv[1]);
    std::vector<int> order;
    for (int n = 0; n < frames; ++n) order.push_back(n);
    for (int n = frames - 1; n >= 0; n -= 7) order.push_back(n);
    return check_frames(plugin, wide(argv[0]), order, order, frames);
}

int null_handles(plugin_st& plugin) {
    const int kNull = static_cast<int>(0xC0000016u);
    int failures = 0;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("null handle: %s\n", what);
            ++failures;
        }
    };
    VideoInfo1_st record{};
    record.size = sizeof record;
    qx_rect_st clip{};
    plugin.get<void (*)(void*)>("Decoder_Destroy")(nullptr);
    plugin.get<void (*)(void*)>("Encoder_Destroy")(nullptr);
    expect(plugin.get<int (*)(void*, const wchar_t*)>("Decoder_Load")(nullptr, L"x.mp4") == kNull, "Decoder_Load");
    expect(plugin.get<int (*)(void*, const wchar_t*, int, int, int)>("Decoder_Load2")(nullptr, L"x", 1, 1, 0) == kNull,
           "Decoder_Load2");
    expect(plugin.get<int (*)(void*, VideoInfo1_st*, VideoInfo1_st*)>("Decoder_GetVideoInfo")(nullptr, &record,
                                                                                                &record) == kNull,
           "Decoder_GetVideoInfo");
    expect(plugin.get<int (*)(void*, const VideoInfo1_st*, const VideoInfo1_st*)>("Decoder_SetVideoInfo")(
               nullptr, &record, &record) == kNull,
           "Decoder_SetVideoInfo");
    expect(plugin.get<int (*)(void*, qx_rect_st*)>("Decoder_GetVideoOutClip")(nullptr, &clip) == kNull,
           "Decoder_GetVideoOutClip");
    expect(plugin.get<int (*)(void*)>("Decoder_GetPosition")(nullptr) == kNull, "Decoder_GetPosition");
    expect(plugin.get<int (*)(void*, int)>("Decoder_SetPosition")(nullptr, 3) == kNull, "Decoder_SetPosition");
    expect(plugin.get<int (*)(void*)>("Decoder_GetBufferingPos")(nullptr) == 0, "Decoder_GetBufferingPos");
    int key = 0;
    double seconds = 0;
    expect(plugin.get<int (*)(void*, int, int*, double*)>("Decoder_GetFrameFacts")(nullptr, 0, &key, &seconds) == kNull,
           "Decoder_GetFrameFacts");
    expect(plugin.get<int (*)(void*, const wchar_t*)>("Decoder_SetIndexFile")(nullptr, L"x.idx") == kNull,
           "Decoder_SetIndexFile");
    for (const char* name : {"Decoder_GetMainHeader", "Decoder_GetFrame", "Decoder_GetFrameHeader",
                             "Decoder_GetFrameImage", "Decoder_GetFrameFooter"})
        expect(plugin.get<void* (*)(void*)>(name)(nullptr) == nullptr, name);
    for (const char* name : {"Decoder_GetCachedFrame", "Decoder_GetCachedFrameImage"})
        expect(plugin.get<void* (*)(void*, int)>(name)(nullptr, 1) == nullptr, name);
    expect(plugin.get<int (*)(void*, const wchar_t*, const VideoInfo1_st*, const VideoInfo1_st*)>("Encoder_Open")(
               nullptr, L"x", &record, &record) == kNull,
           "Encoder_Open");
    expect(plugin.get<int (*)(void*, const wchar_t*, const wchar_t*)>("Encoder_OpenEx")(nullptr, L"x", L"") == kNull,
           "Encoder_OpenEx");
    expect(plugin.get<int (*)(void*, const wchar_t*, void*)>("Encoder_Save")(nullptr, L"x", nullptr) == kNull,
           "Encoder_Save");
    expect(plugin.get<int (*)(void*, VideoInfo1_st*, VideoInfo1_st*)>("Encoder_GetVideoInfo")(nullptr, &record,
                                                                                                &record) == kNull,
           "Encoder_GetVideoInfo");
    expect(plugin.get<int (*)(void*, void*)>("Encoder_SetMainHeader")(nullptr, nullptr) == kNull,
           "Encoder_SetMainHeader");
    expect(plugin.get<int (*)(void*, void*, void*, void*)>("Encoder_AddFrame")(nullptr, nullptr, nullptr, nullptr) ==
               kNull,
           "Encoder_AddFrame");
    return failures == 0 ? 0 : 8;
}

int encode(plugin_st& plugin, int argc, char** argv) {
    if (argc < 4) return 2;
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
        opened = openEx(encoder, output.c_str(), argc > 4 ? wide(argv[4]).c_str() : L"");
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
    if (saved != 0) return 6;
    if (std::strcmp(argv[3], "-") == 0) return 0;
    const int dummies = std::atoi(argv[3]);
    std::vector<int> order, expected;
    for (int n = 0; n < frames + dummies; ++n) {
        order.push_back(n);
        expected.push_back(n < frames ? n : frames - 1);
    }
    return check_frames(plugin, output, order, expected, frames + dummies);
}

// The processes whose parent is this one.
std::vector<pid_t> child_pids() {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // pid (comm) state ppid ...: the name may hold blanks and parentheses.
        std::istringstream rest(text.substr(text.rfind(')') + 1));
        char state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == getpid()) pids.push_back(std::atoi(entry->d_name));
    }
    closedir(proc);
    return pids;
}

int stall(plugin_st& plugin, int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string how = argv[0];
    auto create = plugin.get<void* (*)()>("Encoder_Create");
    auto destroy = plugin.get<void (*)(void*)>("Encoder_Destroy");
    auto openEx = plugin.get<int (*)(void*, const wchar_t*, const wchar_t*)>("Encoder_OpenEx");
    auto addFrame = plugin.get<int (*)(void*, void*, void*, void*)>("Encoder_AddFrame");
    auto save = plugin.get<int (*)(void*, const wchar_t*, void*)>("Encoder_Save");
    const int kStopped = static_cast<int>(0xC003115Cu);

    void* encoder = create();
    if (!encoder || openEx(encoder, wide(argv[1]).c_str(), wide(argv[2]).c_str()) != 0) return 4;
    std::vector<std::uint8_t> picture(kWidth * kHeight * 3);
    for (int n = 0; n < 5; ++n) {
        qx_test::media::draw_frame(picture.data(), kWidth, kHeight, kWidth * 3, n);
        if (addFrame(encoder, nullptr, picture.data(), nullptr) != kWidth * kHeight * 2) return 5;
    }
    const std::vector<pid_t> children = child_pids();
    if (children.size() != 1) return 3;
    kill(children[0], SIGSTOP);
    int result = 0;
    if (how == "add") {
        // The pipe holds about one frame: a few more fill it, then a call waits on the child.
        for (int n = 5; n < 1000 && result >= 0; ++n) result = addFrame(encoder, nullptr, picture.data(), nullptr);
    } else if (how == "save") {
        result = save(encoder, nullptr, nullptr);
    } else {
        addFrame(encoder, nullptr, picture.data(), nullptr);
    }
    destroy(encoder);
    std::printf("%s 0x%08X\n", how.c_str(), static_cast<unsigned>(result));
    if (!child_pids().empty()) {
        kill(children[0], SIGKILL);
        return 7;
    }
    return how == "destroy" || result == kStopped ? 0 : 6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plugin_host <library> encode ...\n");
        return 2;
    }
    plugin_st plugin;
    // ThreadSanitizer ignores calls made from FFmpeg and SDL (tests/sanitizer/tsan.supp) and ends
    // the process when such a library is unloaded: under it, the plug-in and what it loaded stay.
#ifdef __SANITIZE_THREAD__
    const int keep_loaded = RTLD_NODELETE;
#else
    const int keep_loaded = 0;
#endif
    plugin.library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL | keep_loaded);
    if (!plugin.library) {
        std::fprintf(stderr, "plugin_host: %s\n", dlerror());
        return 2;
    }
    const std::string command = argv[2];
    int rc = 2;
    if (command == "encode") rc = encode(plugin, argc - 3, argv + 3);
    else if (command == "stall") rc = stall(plugin, argc - 3, argv + 3);
    else if (command == "decode") rc = decode(plugin, argc - 3, argv + 3);
    else if (command == "null-handles") rc = null_handles(plugin);
    dlclose(plugin.library);
    return rc;
}
