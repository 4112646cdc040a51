/* A C99 program of a library user, built against an installed suite through pkg-config: opens
 * a clip with the Decoder_* interface, asks for one frame and checks the version it runs with.
 * Usage: decoder_consumer CLIP FRAMES WIDTH HEIGHT. Exit code 0 when every check holds. */
#include <qx/plugin/plugin_api.h>
#include <qx/version.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static int failures = 0;

/* A failed check is counted and the program goes on, so one run reports as many problems as it
   can. The count decides the exit code. */
static void check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "decoder_consumer: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: decoder_consumer CLIP FRAMES WIDTH HEIGHT\n");
        return 2;
    }
    const int frames = atoi(argv[2]);
    wchar_t path[4096];
    /* An invalid character gives (size_t)-1, which the comparison also catches. A result equal to
       the limit means the path filled the array without a terminator. */
    if (mbstowcs(path, argv[1], sizeof path / sizeof path[0]) >= sizeof path / sizeof path[0]) return 2;

    const char* text = NULL;
    /* The macro is fixed when this program is compiled and the function answers from the library
       loaded at run time, so a mixed installation shows here. */
    check(QXL_GetSuiteVersion(&text) == QX_VERSION, "the loaded library is not the version of the headers");
    check(text != NULL && strcmp(text, QX_VERSION_TEXT) == 0, "the version text differs from the headers'");
    check(Decoder_Load(NULL, path) == QX_PLUGIN_NULL_HANDLE, "a null handle is not refused");

    void* decoder = Decoder_Create();
    if (!decoder) return 1;
    check(Decoder_Load(decoder, path) == 0, "Decoder_Load failed");
    struct VideoInfo1_st out;
    memset(&out, 0, sizeof out);
    /* The size has to be set after the memset, which would clear it, and before the call. */
    out.size = sizeof out;
    check(Decoder_GetVideoInfo(decoder, NULL, &out) == 0, "Decoder_GetVideoInfo failed");
    check(out.width == atoi(argv[3]) && out.height == atoi(argv[4]), "wrong picture size");
    /* The clip must also have the frame after this one, which the planes are asked for: 100 frames
       give 51 and 52. */
    const int wanted = frames / 2 + 1;
    check(Decoder_SetPosition(decoder, wanted) == wanted, "Decoder_SetPosition moved elsewhere");
    check(Decoder_GetFrameImage(decoder) != NULL, "no picture");
    check(Decoder_GetPosition(decoder) == wanted, "the picture delivered is not the frame asked for");
    struct QX_FramePlanes_st planes;
    memset(&planes, 0, sizeof planes);
    planes.size = sizeof planes;
    /* Moving on by one frame keeps the planes of the picture just fetched from passing for a
       correct answer. */
    check(Decoder_SetPosition(decoder, wanted + 1) == wanted + 1, "Decoder_SetPosition moved elsewhere");
    check(Decoder_GetFramePlanes(decoder, &planes) == 0, "no planes");
    check(planes.frame == wanted + 1 && planes.width == out.width && planes.planeCount > 0 && planes.data[0] != NULL,
          "the planes are not those of the frame asked for");
    Decoder_Destroy(decoder);

    /* No failures also means that text is not NULL, since that was one of the checks. */
    if (failures == 0) printf("decoder_consumer: frame %d of %s with suite %s\n", wanted, argv[1], text);
    return failures == 0 ? 0 : 1;
}
