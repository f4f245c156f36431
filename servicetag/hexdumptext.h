#pragma once

#include <string>

namespace ServiceTag {

// The text of the print_hex family (see printhex.h) for length bytes of data.
std::string hexDumpText(const unsigned char *data, int length, int indent, bool indentFirstLine,
                        bool withCharacters);

} // namespace ServiceTag
