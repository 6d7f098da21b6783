/* Thin forwarders to the C library. */
#include "myutil.h"

#include <stdlib.h>
#include <string.h>

FILE* my_fopen(const char* name, const char* mode) {
    return fopen(name, mode);
}

int my_fclose(FILE* stream) {
    return fclose(stream);
}

/* The arguments are packed into a va_list for vfprintf and released by va_end before returning.
   The result is the number of characters written, or a negative value on an output error. */
int my_fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vfprintf(stream, format, args);
    va_end(args);
    return written;
}

size_t my_fread(void* buffer, size_t size, size_t count, FILE* stream) {
    return fread(buffer, size, count, stream);
}

size_t my_fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    return fwrite(buffer, size, count, stream);
}

int my_fseek(FILE* stream, long offset, int whence) {
    return fseek(stream, offset, whence);
}

long my_ftell(FILE* stream) {
    return ftell(stream);
}

/* Returns the length the whole text would have, not the part that fit. For example, with size 4
   and "%d" of 12345, it returns 5 and the buffer holds "123" and the terminator. */
int my_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}

int my_vsprintf(char* buffer, const char* format, va_list args) {
    return vsprintf(buffer, format, args);
}

int my_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    return vsnprintf(buffer, size, format, args);
}

long my_strtol(const char* text, char** end, int base) {
    return strtol(text, end, base);
}

double my_strtod(const char* text, char** end) {
    return strtod(text, end);
}

/* strtok keeps its position between calls: the first call passes the text, and later calls pass
   NULL to get the following tokens of that same text. */
char* my_strtok(char* text, const char* delimiters) {
    return strtok(text, delimiters);
}
