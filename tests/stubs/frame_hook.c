/* A video hook that counts its calls; used to check how hooks are loaded and configured. */
#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static int configured_arguments = -1;

EXPORT int Configure(void** context, int argc, char** argv, int lastArgument) {
    (void)argv;
    configured_arguments = argc;
    *context = &configured_arguments;
    /* "fail" as the first argument makes configuration fail. */
    return argc > 1 && strcmp(argv[1], "fail") == 0 ? -1 : (lastArgument == argc - 1 ? 0 : -1);
}

EXPORT void Process(void* context, void* picture, int pixelFormat, int width, int height,
                    int64_t pts) {
    (void)context; (void)picture; (void)pixelFormat; (void)width; (void)height; (void)pts;
}

EXPORT void Release(void* context) { (void)context; }
