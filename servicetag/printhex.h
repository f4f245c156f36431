/* Hexadecimal dumps for debugging: 16 bytes a line, each as "%02X ", then
 * (except in the no_ascii form) the bytes as characters, "0" to "Z" and "a"
 * to "z" as themselves and "." for any other. Each line is preceded by indent
 * blanks; the first one only when indentFirstLine is non-zero. Exported with C
 * linkage. Each returns 1, or 0 when its arguments are unusable (nothing is
 * written) or, for the stored forms, when the text did not fit. */
#ifndef KEST_SERVICETAG_PRINTHEX_H
#define KEST_SERVICETAG_PRINTHEX_H

#include "servicetag/pyxservicetag.h"

#ifdef __cplusplus
extern "C" {
#endif

/* To standard output, flushed at the end. */
PYX_EXPORT int print_hex(const void *data, int length, int indent, int indentFirstLine);

/* Appended to the file fileName (opened with mode "a+"); nothing when enable is 0. */
PYX_EXPORT int print_hex_file(int enable, const char *fileName, const void *data, int length,
                              int indent, int indentFirstLine);

/* Into the caller's buffer from *cursor up to (not including) end: the text
 * is always zero-terminated there and *cursor is advanced past the text (to
 * the terminating zero), so that further dumps append. A text that does not
 * fit is cut short and the call returns 0. */
PYX_EXPORT int print_hex_stored(char **cursor, const char *end, const void *data, int length,
                                int indent, int indentFirstLine);
PYX_EXPORT int print_hex_stored_no_ascii(char **cursor, const char *end, const void *data, int length,
                                         int indent, int indentFirstLine);

#ifdef __cplusplus
}
#endif

#endif
