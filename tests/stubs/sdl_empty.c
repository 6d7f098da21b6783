/* A library with the SDL file name and none of its entry points. */
__attribute__((visibility("default"))) int stub_sdl_marker = 1;
