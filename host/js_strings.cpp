#include "host/js_strings.h"

#include <bit>
#include <cstring>
#include <memory>

#include "platform/com/bstr.h"
#include "platform/core/memory.h"
#include "platform/core/strings.h"

namespace vl::host {

using com::BSTR;
using com::BstrView;

namespace {

// The heap keeps strings as CESU-8: every UTF-16 unit, surrogates included, on its own.
size_t Cesu8Length(std::u16string_view text) {
  size_t n = text.size();
  for (char16_t c : text) n += (c >= 0x80) + (c >= 0x800);
  return n;
}

char* ToCesu8(std::u16string_view text, char* out) {
  for (char16_t c : text) {
    if (c < 0x80) {
      *out++ = char(c);
    } else if (c < 0x800) {
      *out++ = char(0xC0 | (c >> 6));
      *out++ = char(0x80 | (c & 0x3F));
    } else {
      *out++ = char(0xE0 | (c >> 12));
      *out++ = char(0x80 | ((c >> 6) & 0x3F));
      *out++ = char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Four UTF-16 units read as one word (the host's order, low unit first): their low bytes as
// four chars, and whether any unit is past ASCII.
constexpr uint64_t kPastAscii = 0xFF80FF80FF80FF80u;
inline uint32_t LowBytes(uint64_t v) {
  v &= 0x00FF00FF00FF00FFu;
  v = (v | v >> 8) & 0x0000FFFF0000FFFFu;
  return uint32_t(v | v >> 16);
}

// Narrows the leading ASCII units of a text into the front bytes of its own block and returns how
// many it narrowed (all of them for an ASCII text). A piece is read whole before its bytes are
// written, and a unit's byte lands before the unit's own place, so the units past the count are
// as they were. The bytes past the text's own length that have been read go back to the system
// as it goes.
size_t NarrowAsciiInPlace(char16_t* units, size_t n) {
  static_assert(std::endian::native == std::endian::little);
  constexpr size_t kPiece = 4096;
  constexpr size_t kReleaseEvery = size_t(1) << 20;
  uint32_t narrow[kPiece / 4];
  auto* bytes = reinterpret_cast<uint8_t*>(units);
  const uint8_t* released = bytes + n;
  size_t done = 0;
  while (n - done >= kPiece) {
    uint64_t past = 0;
    for (size_t j = 0; j < kPiece / 4; ++j) {
      uint64_t v;
      std::memcpy(&v, units + done + 4 * j, sizeof v);
      past |= v;
      narrow[j] = LowBytes(v);
    }
    if (past & kPastAscii) break;
    std::memcpy(bytes + done, narrow, kPiece);
    done += kPiece;
    if (done % kReleaseEvery == 0 && bytes + 2 * done > released) {
      ReleasePages(released, bytes + 2 * done);
      released = bytes + 2 * done;
    }
  }
  // The last part, or the piece that holds the first unit past ASCII, one unit at a time.
  for (; done < n && units[done] < 0x80; ++done) bytes[done] = uint8_t(units[done]);
  if (bytes + 2 * done > released) ReleasePages(released, bytes + 2 * done);
  return done;
}

}  // namespace

// Pushes a string the call made, which the caller frees right after. Its block is spent on the
// way: an ASCII text (Base64Out of a large image, say) is narrowed where it lies and copied once
// into the engine, and the pages read go back to the system as the text is converted, so that a
// long text is not whole in memory twice over. False (nothing pushed) when memory runs out.
bool PushSpentString(duk_context* ctx, BSTR text) {
  const std::u16string_view view = BstrView(text);
  const size_t ascii = NarrowAsciiInPlace(text, view.size());
  const char* narrowed = reinterpret_cast<const char*>(text);
  if (ascii == view.size()) {
    duk_push_lstring(ctx, narrowed, ascii);
    return true;
  }
  const std::u16string_view rest = view.substr(ascii);
  const LargeBlock out(AllocateLargeBlock(ascii + Cesu8Length(rest)));
  if (!out) return false;
  char* begin = reinterpret_cast<char*>(out.get());
  std::memcpy(begin, narrowed, ascii);
  char* end = begin + ascii;
  constexpr size_t kPiece = size_t(1) << 19;
  for (size_t at = 0; at < rest.size(); at += kPiece) {
    const std::u16string_view piece = rest.substr(at, kPiece);
    end = ToCesu8(piece, end);
    ReleasePages(reinterpret_cast<const uint8_t*>(piece.data()), reinterpret_cast<const uint8_t*>(piece.data() + piece.size()));
  }
  duk_push_lstring(ctx, begin, size_t(end - begin));
  return true;
}


void PushWide(duk_context* ctx, std::u16string_view text) {
  std::unique_ptr<char[]> out(new char[Cesu8Length(text)]);
  const char* end = ToCesu8(text, out.get());
  duk_push_lstring(ctx, out.get(), size_t(end - out.get()));
}

std::string GetUtf8(duk_context* ctx, duk_idx_t index) { return WideToUtf8(GetWide(ctx, index)); }

std::u16string GetWide(duk_context* ctx, duk_idx_t index) {
  duk_size_t size = 0;
  const char* s = duk_get_lstring(ctx, index, &size);
  std::u16string out;
  if (!s) return out;
  // Never more units than bytes: the units are written in place and the rest cut off, which costs
  // a member's name (read on every call) a few instructions a character.
  out.resize(size);
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  for (size_t i = 0; i < size;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      *o++ = char16_t(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < size) {
      *o++ = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < size) {
      *o++ = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      i += 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < size) {
      const uint32_t cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      const uint32_t v = cp - 0x10000;
      *o++ = char16_t(0xD800 | (v >> 10));
      *o++ = char16_t(0xDC00 | (v & 0x3FF));
      i += 4;
    } else {
      *o++ = u'\uFFFD';
      i += 1;
    }
  }
  out.resize(size_t(o - out.data()));
  return out;
}

}  // namespace vl::host
