// A name a script gave (a member, a ProgID) as the texts of a failure show it, and the line of an
// uncaught failure as standard error shows it, which a web server's log keeps as a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace vl::host {

// The name whole, with each character that could cut or split the line it stands in written as
// \uXXXX (lower-case hexadecimal digits, as JSON writes them), which reads the same whatever
// follows it: the C0 controls (NUL, which ends a C string, and the line breaks among them), DEL,
// the C1 controls (NEL among them) and the line and paragraph separators U+2028 and U+2029.
std::u16string ShownName(std::u16string_view name);

// A line of UTF-8 for standard error, whatever its parts hold (the script's path, the text of an
// error the script made): each of the same characters written so, everything else kept byte for
// byte. A text written so already is kept, as it holds none of them.
std::string OneLine(std::string_view line);

}  // namespace vl::host
