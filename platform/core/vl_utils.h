// File, text and date helpers shared by the image library, the metadata readers and the codecs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

namespace msg {
inline constexpr const char16_t* kFileNotFound = u"File not found: ";
}  // namespace msg

// True when the path names an existing entry that is not a folder. Opens nothing.
bool IsExistingFile(const WideString& path);

// Raises E "File not found: " followed by shownName (the path, or the file's name alone, as the
// caller's message has it) unless the path names an existing file.
template <class E>
void RequireExistingFile(const WideString& path, const WideString& shownName) {
  enforce<E>(IsExistingFile(path), msg::kFileNotFound + shownName);
}

// Writes the text as UTF-8 without a byte-order mark at the stream's position.
void WriteTextToStream(TStream& stream, const WideString& text);

// The stream from its position to its end as text: UTF-8 unless a byte-order mark (UTF-8,
// UTF-16 LE or BE) names another encoding; the mark is not part of the text. Bytes that are not
// valid UTF-8 read as U+FFFD.
WideString ReadTextFromStream(TStream& stream);

// Count bytes from the source's position read as UTF-8 (a UTF-8 byte-order mark skipped). Bytes
// that are not valid UTF-8 are read again as Windows-1252 text instead. A count of 0 or less
// reads nothing. Fewer than count bytes left in the source raise EReadError.
WideString ReadUTF8OrAnsiText(TStream& source, int64_t count);

// Count bytes from the source's position as 8-bit text of the ANSI code page: each byte of the
// source becomes the same byte of the result. Count and failures as for ReadUTF8OrAnsiText.
std::string ReadAnsiTextA(TStream& source, int64_t count);

// "Ddd, DD Mon YYYY HH:MM:SS" read by fixed character positions (weekday, separators and any zone
// after the seconds are not examined); 0 when a part is no number or the date is impossible.
TDateTime RFC1123ToDateTime(const WideString& text);
// The same form, weekday and month in English, no zone; milliseconds dropped. A value outside the
// years 1 to 9999 gives the empty text.
WideString DateTimeToRFC1123(TDateTime value);

// A file extension as a type name: text without its leading "." when it has two or more
// characters and begins with "."; otherwise the text unchanged.
WideString StripLeadingDot(const WideString& text);

}  // namespace vl
