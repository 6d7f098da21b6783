/* The interface of a video hook library, named by the "vhook" option.
 *
 * A hook library exports, with C linkage:
 *   int  Configure(void** context, int argc, char** argv, int lastArgument);   (optional when
 *        the hook takes no arguments; argv[0] is the library path; 0 means success)
 *   void Process(void* context, TFrameHookPicture* picture, int pixelFormat, int width,
 *                int height, int64_t pts);                                   (required)
 *   void Release(void* context);                                            (optional)
 * Process may change the picture in place; pts is in microseconds. */
#ifndef CLIPWRIGHT_FRAME_HOOK_API_H
#define CLIPWRIGHT_FRAME_HOOK_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TFrameHookPicture {
    uint8_t* data[4];
    int linesize[4];
} TFrameHookPicture;

typedef int (*TFrameHookConfigure)(void** context, int argc, char** argv, int lastArgument);
typedef void (*TFrameHookProcess)(void* context, TFrameHookPicture* picture, int pixelFormat,
                                  int width, int height, int64_t pts);
typedef void (*TFrameHookRelease)(void* context);

#ifdef __cplusplus
}
#endif

#endif
