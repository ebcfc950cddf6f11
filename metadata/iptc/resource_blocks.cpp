#include "metadata/iptc/resource_blocks.h"

#include <algorithm>

#include "platform/core/byte_reader.h"

namespace vl {

namespace {

constexpr uint8_t kSignature[4] = {'8', 'B', 'I', 'M'};

// The rest of a block after its id: name, size, data and pad, as far as the reader holds them.
void ReadBody(ByteReader& r, TResourceBlock& b) {
  b.Cut = TBlockCut::Name;
  if (!r.has(1)) return;
  const uint8_t nameLength = r.u8();
  if (!r.has(uint64_t(nameLength) + (nameLength % 2 == 0 ? 1 : 0))) return;
  b.Name = r.bytes(nameLength);
  if (nameLength % 2 == 0) r.skip(1);
  b.Cut = TBlockCut::Size;
  if (!r.has(4)) return;
  const uint64_t size = r.u32be();
  b.Cut = r.has(size) ? TBlockCut::None : TBlockCut::Data;
  b.Data = r.bytes(std::min<uint64_t>(size, r.remaining()));
  b.Padded = b.Whole() && size % 2 == 1 && r.has(1);
  if (b.Padded) b.Pad = r.u8();
}

}  // namespace

bool TResourceBlocks::SignatureAt(size_t at) const {
  return at + 4 <= data_.size() && std::equal(kSignature, kSignature + 4, data_.begin() + ptrdiff_t(at));
}

bool TResourceBlocks::Next(TResourceBlock& block) {
  while (pos_ + 1 < data_.size()) {
    if (!SignatureAt(pos_)) {
      ++pos_;
      continue;
    }
    block = TResourceBlock{};
    ByteReader r(data_.subspan(pos_ + 4));
    if (!r.has(2)) {
      block.Cut = TBlockCut::Id;
      pos_ = data_.size();
      return true;
    }
    block.Id = r.u16be();
    ReadBody(r, block);
    // A whole block is passed over with its data; after a cut one the search goes on after its id.
    pos_ += 4 + (block.Whole() ? r.pos() : 2);
    return true;
  }
  return false;
}

void WriteResourceHead(TStream& out, uint16_t id, std::u16string_view name) {
  out.WriteBuffer(kSignature, 4);
  out.WriteU16BE(id);
  const size_t nameLength = std::min(name.size(), kMaxResourceNameLength);
  out.WriteByte(uint8_t(nameLength));
  for (size_t i = 0; i < nameLength; ++i) out.WriteByte(uint8_t(name[i]));
  if (nameLength % 2 == 0) out.WriteByte(0);
}

void WriteResourceBlock(TStream& out, uint16_t id, std::u16string_view name, std::span<const uint8_t> data) {
  WriteResourceHead(out, id, name);
  out.WriteU32BE(uint32_t(data.size()));
  out.WriteBytes(data);
  if (data.size() % 2 == 1) out.WriteByte(0);
}

}  // namespace vl
