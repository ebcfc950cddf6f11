// Text in streams: written as UTF-8, read as UTF-8 or as the encoding a byte-order mark names, with
// a fallback to the ANSI code page for text of unknown encoding found in image metadata.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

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

}  // namespace vl
