/* A video hook library without its required Process entry. */
#define EXPORT __attribute__((visibility("default")))

EXPORT int Configure(void** context, int argc, char** argv, int lastArgument) {
    (void)context; (void)argc; (void)argv; (void)lastArgument;
    return 0;
}
