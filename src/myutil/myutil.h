/* The utility library loaded at run time beside the media libraries.
 * Each function behaves exactly as the C library function without the "my_" prefix;
 * the engine reaches them only through its entry-point table. */
#ifndef CLIPWRIGHT_MYUTIL_H
#define CLIPWRIGHT_MYUTIL_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MYUTIL_API __attribute__((visibility("default")))

MYUTIL_API FILE* my_fopen(const char* name, const char* mode);
MYUTIL_API int my_fclose(FILE* stream);
MYUTIL_API int my_fprintf(FILE* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
MYUTIL_API size_t my_fread(void* buffer, size_t size, size_t count, FILE* stream);
MYUTIL_API size_t my_fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
MYUTIL_API int my_fseek(FILE* stream, long offset, int whence);
MYUTIL_API long my_ftell(FILE* stream);
MYUTIL_API int my_snprintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
/* Unbounded like vsprintf; kept for callers that size their buffer themselves.
 * New code uses my_vsnprintf. */
MYUTIL_API int my_vsprintf(char* buffer, const char* format, va_list args);
MYUTIL_API int my_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
MYUTIL_API long my_strtol(const char* text, char** end, int base);
MYUTIL_API double my_strtod(const char* text, char** end);
MYUTIL_API char* my_strtok(char* text, const char* delimiters);

#ifdef __cplusplus
}
#endif

#endif
