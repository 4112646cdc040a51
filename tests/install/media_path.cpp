// Prints the path and facts of a catalogue clip, made first when it is not in the cache, for test
// scripts: "PATH FRAMES WIDTH HEIGHT".
#include <qx_test/media.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qx_media_path NAME\n");
        return 2;
    }
    try {
        const qx_test::media::recipe_st& r = qx_test::media::recipe(argv[1]);
        std::printf("%s %d %d %d\n", qx_test::media::make(argv[1]).c_str(), r.frames, r.width, r.height);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx_media_path: %s\n", e.what());
        return 1;
    }
}
