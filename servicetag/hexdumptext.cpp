/*
 * Turns bytes into hex dump text, sixteen per line as two upper-case digits and a blank each,
 * optionally followed by the bytes as characters; zero length gives an empty string.
 */
#include "servicetag/hexdumptext.h"

#include <algorithm>

namespace ServiceTag {

namespace {

constexpr int BytesPerLine = 16;

char shownAs(unsigned char c)
{
    return ((c >= '0' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? char(c) : '.';
}

} // namespace

std::string hexDumpText(const unsigned char *data, int length, int indent, bool indentFirstLine,
                        bool withCharacters)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // A negative indent counts as none.
    indent = std::max(indent, 0);
    for (int start = 0; start < length; start += BytesPerLine) {
        const int count = std::min(BytesPerLine, length - start);
        if (start > 0 || indentFirstLine)
            text.append(size_t(indent), ' ');
        for (int i = 0; i < count; ++i) {
            const unsigned char c = data[start + i];
            text += digits[c >> 4];
            text += digits[c & 0xF];
            text += ' ';
        }
        // Pads three blanks per missing byte so the character column lines up: 20 bytes give a
        // second line of 4 bytes and 36 blanks.
        text.append(size_t(3 * (BytesPerLine - count)), ' ');
        if (withCharacters) {
            for (int i = 0; i < count; ++i)
                text += shownAs(data[start + i]);
        }
        text += '\n';
    }
    return text;
}

} // namespace ServiceTag
