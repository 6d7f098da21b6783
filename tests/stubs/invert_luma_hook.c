/* An example video hook library: inverts the luma of every picture inside a rectangle.
 *
 * Used with the "vhook" option, for example "vhook=/path/libinvert_luma_hook.so 16 8 32 24":
 * the words after the library are the rectangle's left, top, width and height in pixels
 * (without them, the whole picture). Pictures whose format has no 8-bit luma plane of its own
 * pass unchanged. It shows the three entry points a hook library exports (see
 * transcoder/FrameHookApi.h): Configure makes the hook's context from its arguments, Process
 * changes each picture in place, Release frees the context. */
#include "transcoder/FrameHookApi.h"

#include <libavutil/pixfmt.h>

#include <errno.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct TRectangle {
    long Left, Top, Width, Height; /* Width < 0: the whole picture */
} TRectangle;

/* A whole decimal number of at least 0; false for anything else. */
static int ReadSize(const char* text, long* value) {
    char* end = NULL;
    errno = 0;
    *value = strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value >= 0;
}

EXPORT int Configure(void** context, int argc, char** argv, int lastArgument) {
    TRectangle* rectangle = malloc(sizeof *rectangle);
    if (rectangle == NULL)
        return -1;
    rectangle->Left = rectangle->Top = 0;
    rectangle->Width = rectangle->Height = -1;
    /* argv[0] is the library itself; lastArgument is argc - 1. */
    int ok = lastArgument == argc - 1 && (argc == 1 || argc == 5);
    if (ok && argc == 5)
        ok = ReadSize(argv[1], &rectangle->Left) && ReadSize(argv[2], &rectangle->Top) &&
             ReadSize(argv[3], &rectangle->Width) && ReadSize(argv[4], &rectangle->Height);
    if (!ok) {
        free(rectangle);
        return -1;
    }
    *context = rectangle;
    return 0;
}

static int HasLumaPlane(int pixelFormat) {
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV410P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_NV12:
    case AV_PIX_FMT_NV21:
        return 1;
    default:
        return 0;
    }
}

static long Clip(long value, long low, long high) {
    return value < low ? low : value > high ? high : value;
}

EXPORT void Process(void* context, TFrameHookPicture* picture, int pixelFormat, int width,
                    int height, int64_t pts) {
    const TRectangle* rectangle = context;
    (void)pts;
    if (!HasLumaPlane(pixelFormat))
        return;
    const long left = Clip(rectangle->Left, 0, width);
    const long top = Clip(rectangle->Top, 0, height);
    const long right = rectangle->Width < 0 ? width : Clip(left + rectangle->Width, 0, width);
    const long bottom = rectangle->Height < 0 ? height : Clip(top + rectangle->Height, 0, height);
    for (long y = top; y < bottom; ++y) {
        uint8_t* row = picture->data[0] + y * picture->linesize[0];
        for (long x = left; x < right; ++x)
            row[x] = (uint8_t)(255 - row[x]);
    }
}

EXPORT void Release(void* context) {
    free(context);
}
