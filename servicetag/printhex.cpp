/*
 * C-linkage entry points that check their arguments, build the dump with hexDumpText and send it
 * to standard output, to a file or into a caller's buffer; the buffer forms share store(), which
 * truncates and zero-terminates.
 */
#include "servicetag/printhex.h"

#include "servicetag/hexdumptext.h"

#include <cstdio>
#include <cstring>

using ServiceTag::hexDumpText;

namespace {

bool usable(const void *data, int length)
{
    // A null pointer is accepted only with zero length, which yields empty text.
    return length >= 0 && (data || length == 0);
}

std::string dumpOf(const void *data, int length, int indent, int indentFirstLine, bool withCharacters)
{
    return hexDumpText(static_cast<const unsigned char *>(data), length, indent, indentFirstLine != 0,
                       withCharacters);
}

int store(char **cursor, const char *end, const std::string &text)
{
    // With no room at all nothing is written, not even a zero.
    if (!cursor || !*cursor || !end || *cursor >= end)
        return 0;
    // Example: 10 bytes left and a 12-character text copy 9 characters, put the zero in the tenth
    // byte and return 0.
    const size_t room = size_t(end - *cursor) - 1; // keep one byte for the terminating zero
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(*cursor, text.data(), n);
    (*cursor)[n] = '\0';
    *cursor += n;
    return n == text.size() ? 1 : 0;
}

} // namespace

extern "C" int print_hex(const void *data, int length, int indent, int indentFirstLine)
{
    if (!usable(data, length))
        return 0;
    const std::string text = dumpOf(data, length, indent, indentFirstLine, true);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 1;
}

extern "C" int print_hex_file(int enable, const char *fileName, const void *data, int length, int indent,
                              int indentFirstLine)
{
    // Disabled dumping counts as success without opening the file.
    if (!enable)
        return 1;
    if (!fileName || !usable(data, length))
        return 0;
    FILE *file = std::fopen(fileName, "a+");
    if (!file)
        return 0;
    const std::string text = dumpOf(data, length, indent, indentFirstLine, true);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Succeeds only when the whole text was written and the file closed cleanly.
    return (std::fclose(file) == 0 && written) ? 1 : 0;
}

extern "C" int print_hex_stored(char **cursor, const char *end, const void *data, int length, int indent,
                                int indentFirstLine)
{
    if (!usable(data, length))
        return 0;
    return store(cursor, end, dumpOf(data, length, indent, indentFirstLine, true));
}

extern "C" int print_hex_stored_no_ascii(char **cursor, const char *end, const void *data, int length,
                                         int indent, int indentFirstLine)
{
    if (!usable(data, length))
        return 0;
    return store(cursor, end, dumpOf(data, length, indent, indentFirstLine, false));
}
