/* Exports my_snprintf but not my_vsnprintf, so binding stops part-way through the table. */
#include <stdarg.h>
#include <stdio.h>

__attribute__((visibility("default"))) int my_snprintf(char* buffer, size_t size,
                                                       const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}
