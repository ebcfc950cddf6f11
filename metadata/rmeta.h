// The text entries of RMETA APP5 segments. RMETA is read, never written. Each payload handed in is
// parsed on its own and its entries follow those of the payloads before it; a payload that does
// not parse adds nothing and takes nothing away.
#pragma once

#include <cstdint>
#include <span>

#include "metadata/be_memory_stream.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"

namespace vl {

class TRMETA {
 public:
  // The raw payloads, one after another.
  TBEMemoryStream RMETAStream;

  const TStringList& StringList() const { return entries_; }
  int Count() const { return entries_.Count(); }

  // Empties the entries and the raw stream.
  void Clear();
  // The entries become a copy of source's; the raw stream is not copied.
  void Assign(const TRMETA& source);
  // The entry at a zero-based index; outside the list EvlJPEGError "Index out of range"
  // (ERMETAError in the 32-bit build).
  WideString GetTag(int index) const;

  // Appends one APP5 payload to the raw stream and parses it.
  void AddPayload(std::span<const uint8_t> payload);
  // Parses the raw stream again. Bytes written into RMETAStream after the last parse count as
  // one new payload. The stream is left at its end.
  void ParseRMETA();

 private:
  TStringList entries_;
  size_t parsedSize_ = 0;  // bytes of RMETAStream parsed so far
};

// The entries of one payload; none when it is no RMETA block or ends early.
TStringList ParseRMETAPayload(std::span<const uint8_t> payload);

}  // namespace vl
