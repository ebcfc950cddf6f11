#include "metadata/rmeta.h"

#include <algorithm>

#include "metadata/iptc/iptc_messages.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {
constexpr size_t kMinPayload = 23;

bool Equals(std::span<const uint8_t> bytes, std::string_view text) {
  return bytes.size() == text.size() && std::equal(bytes.begin(), bytes.end(), text.begin());
}

// Blanks and control characters off both ends.
WideString TrimControls(const WideString& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

TStringList ParseRMETAPayload(std::span<const uint8_t> payload) {
  TStringList entries;
  if (payload.size() < kMinPayload) return entries;
  try {
    ByteReader r(payload);
    if (!Equals(r.bytes(5), "RMETA")) return entries;
    r.skip(1);
    const auto mark = r.bytes(2);
    // "II" selects most-significant-first values here and "MM" least-significant-first.
    bool bigEndian;
    if (Equals(mark, "II"))
      bigEndian = true;
    else if (Equals(mark, "MM"))
      bigEndian = false;
    else
      return entries;
    r.skip(7);
    const uint16_t h = r.u16(bigEndian);
    if (r.u8() != 5 || !Equals(r.bytes(5), "ASCII")) return entries;
    if (h < 6) return TStringList();
    r.skip(h - 6u);
    for (;;) {
      r.u16(bigEndian);  // tag, not kept
      const uint8_t n = r.u8();
      if (n == 0 || r.pos() + n >= r.size()) break;
      const auto text = r.bytes(n - 1u);
      entries.Add(TrimControls(AnsiToWide(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))));
    }
  } catch (const EReadError&) {
    return TStringList();
  }
  return entries;
}

void TRMETA::Clear() {
  entries_.Clear();
  RMETAStream.Clear();
  parsedSize_ = 0;
}

void TRMETA::Assign(const TRMETA& source) {
  if (this == &source) return;
  Clear();
  entries_.Assign(source.entries_);
}

WideString TRMETA::GetTag(int index) const {
  if (index < 0 || index >= Count()) {
#if VELMORA_BITS == 32
    throw ERMETAError(WideString(iptcmsg::kRMETAIndexOutOfRange));
#else
    throw EvlJPEGError(WideString(iptcmsg::kRMETAIndexOutOfRange));
#endif
  }
  return entries_.Get(index);
}

void TRMETA::AddPayload(std::span<const uint8_t> payload) {
  RMETAStream.Seek(0, SeekOrigin::End);
  RMETAStream.WriteBytes(payload);
  ParseRMETA();
}

void TRMETA::ParseRMETA() {
  const std::span<const uint8_t> all = RMETAStream.Span();
  if (all.size() < parsedSize_ || parsedSize_ == 0) {
    // Start over: the stream was cut back by hand, or the entries came from another record.
    entries_.Clear();
    parsedSize_ = 0;
  }
  // Only the bytes added since the last parse are parsed: a file of many segments costs each
  // segment once.
  if (all.size() > parsedSize_) {
    entries_.AddStrings(ParseRMETAPayload(all.subspan(parsedSize_)));
    parsedSize_ = all.size();
  }
  RMETAStream.Seek(0, SeekOrigin::End);
}

}  // namespace vl
