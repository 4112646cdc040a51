// Load hook of Movara.
#include "ffmpeg.h"

namespace {

__attribute__((constructor)) void movara_load() {
    avformat_network_init();
}

__attribute__((destructor)) void movara_unload() {
    avformat_network_deinit();
}

}  // namespace
