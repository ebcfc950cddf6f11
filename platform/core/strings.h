// Text conversions and the small string routines every layer uses.
// The system's "ANSI code page" is Windows-1252. Numbers are read and written with "." as the
// decimal separator whatever the process locale: nothing here calls setlocale or uses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace vl {

// UTF-8 <-> UTF-16. The lenient form turns bad sequences into U+FFFD; the strict form fails.
WideString Utf8ToWide(std::string_view utf8);
bool TryUtf8ToWideStrict(std::string_view utf8, WideString& out);
// Text of unknown encoding: UTF-8 (a UTF-8 byte-order mark skipped) when the bytes are valid
// UTF-8, else the same bytes read as Windows-1252.
WideString Utf8OrAnsiToWide(std::string_view bytes);
// Lone surrogates become U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// Windows-1252 <-> UTF-16. Characters the code page lacks become '?'.
WideString AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view text);
char16_t AnsiCharToWide(uint8_t c);
// The code page's byte for a character, or -1 when it has none.
int WideCharToAnsi(char16_t c);

// ASCII-only case changes (the system compares type names and tags this way).
WideString UpperCase(std::u16string_view s);
WideString LowerCase(std::u16string_view s);
std::string LowerCaseA(std::string_view s);
bool SameText(std::u16string_view a, std::u16string_view b);
WideString Trim(std::u16string_view s);
WideString TrimLeft(std::u16string_view s);
WideString TrimRight(std::u16string_view s);

// Integers: decimal with optional sign, or hexadecimal with a "$" or "0x" prefix.
bool TryStrToInt64(std::u16string_view s, int64_t& value);
bool TryStrToInt(std::u16string_view s, int32_t& value);
int64_t StrToInt64(std::u16string_view s);  // raises EConvertError
int32_t StrToInt(std::u16string_view s);    // raises EConvertError
WideString IntToStr(int64_t value);
WideString IntToHex(uint64_t value, int digits);  // upper-case digits, at least `digits` of them

// Floating point with "." as the decimal separator; exponent allowed; no thousands separators.
bool TryStrToFloat(std::u16string_view s, double& value);
double StrToFloat(std::u16string_view s);  // raises EConvertError
// Shortest general form with up to 15 significant digits ("0.5", "72", "1E20", "1.5E-7").
WideString FloatToStr(double value);

// printf-style formatting into UTF-8 or UTF-16 (arguments as for snprintf).
std::string FormatA(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
WideString Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Convenience for literals and file names that arrive as UTF-8.
inline WideString W(std::string_view utf8) { return Utf8ToWide(utf8); }
inline std::string U8(std::u16string_view text) { return WideToUtf8(text); }

}  // namespace vl
