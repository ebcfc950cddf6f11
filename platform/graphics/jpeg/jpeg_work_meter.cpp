#include "platform/graphics/jpeg/jpeg_decode_hooks.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The library's entropy decoder interface (its start_pass and decode_mcu routines) and the
// coefficient order its decoders use.
#include <jpegint.h>

#include "platform/graphics/jpeg/jpeg_scans.h"

namespace vl {
namespace {

// An arithmetic decision costs about three quarters of a block pass (libjpeg-turbo 2.1: 4.8 ns
// against 6.4), in the sixteenths of kBlockPass.
constexpr uint64_t kDecision = 12;
// The most decisions a DC difference takes: whether it is zero, its sign, and up to 15 decisions
// each for its magnitude category and its magnitude bits.
constexpr uint64_t kMostDCDecisions = 33;
// What a coefficient an AC scan sends adds to the decisions of the positions up to it, at the
// most: the end-of-band decision before it, its sign and up to 31 for its magnitude. Its value
// shows the magnitude unless a point transform carried high bits of it out of the 16 bits the
// coefficient is stored in.
constexpr uint64_t kMostSentDecisions = 33;
uint64_t SentDecisions(JCOEF value) { return 3 + 2 * uint64_t(std::bit_width(unsigned(value < 0 ? -value : value))); }
// What a coefficient an AC first pass with a point transform holds before the decoder writes it:
// the decoder writes multiples of 2^Al only, so an odd value shows the coefficient was not sent.
constexpr JCOEF kNotSent = 1;

TJpegDecodeHooks& HooksOf(j_decompress_ptr cinfo) { return *reinterpret_cast<TJpegDecodeHooks*>(cinfo->progress); }

JCOEF& At(JBLOCKROW block, int k) { return (*block)[jpeg_natural_order[k]]; }

// The last position of the band whose coefficient is nonzero, or Ss - 1.
int LastNonzero(JBLOCKROW block, int Ss, int Se) {
  int k = Se;
  while (k >= Ss && At(block, k) == 0) --k;
  return k;
}

// A block's coefficients are looked at four at a time: most blocks of a page have no AC
// coefficient, and the meter looks at every block of every scan.
constexpr int kWords = DCTSIZE2 / 4;

uint64_t Pattern(JCOEF first, JCOEF rest) {
  const JCOEF four[4] = {first, rest, rest, rest};
  uint64_t word;
  std::memcpy(&word, four, sizeof word);
  return word;
}

bool NoAC(JBLOCKROW block) {
  uint64_t words[kWords];
  std::memcpy(words, *block, sizeof words);
  uint64_t any = words[0] & Pattern(0, -1);
  for (int i = 1; i < kWords; ++i) any |= words[i];
  return any == 0;
}

bool AllAC(JBLOCKROW block, JCOEF value) {
  uint64_t words[kWords];
  std::memcpy(words, *block, sizeof words);
  const uint64_t all = Pattern(value, value);
  uint64_t differ = (words[0] ^ all) & Pattern(0, -1);
  for (int i = 1; i < kWords; ++i) differ |= words[i] ^ all;
  return differ == 0;
}

void FillAC(JBLOCKROW block, JCOEF value) {
  const JCOEF dc = (*block)[0];
  uint64_t words[kWords];
  std::fill(std::begin(words), std::end(words), Pattern(value, value));
  std::memcpy(*block, words, sizeof words);
  (*block)[0] = dc;
}

// A DC difference of zero is one decision; another takes what its magnitude shows, or the most a
// difference can take where a point transform may have carried high bits of the value away. A
// file sends each component's DC once (a progressive one in its first bits, then refinements): a
// scan that sends it again is counted at the most, as a value may hide what it cost even when it
// reads the same.
uint64_t DCDecisions(TJpegDecodeHooks::Meter& m, int component, JCOEF stored, int Al) {
  const int value = stored >> Al;
  const int16_t difference = int16_t(value - m.lastDC[component]);
  m.lastDC[component] = value;
  if (m.dcSentAgain[component]) return kMostDCDecisions;
  if (difference == 0) return 1;
  return Al == 0 ? SentDecisions(difference) : kMostDCDecisions;
}

// The band's decisions in a scan that sends its coefficients' first bits: one for each position up
// to the last it sent, what each sent one adds (0 for a position not sent), and the end of the
// band.
template <class Sent>
uint64_t FirstPassDecisions(int Ss, int Se, Sent sentDecisions) {
  uint64_t decisions = 1;
  int last = Ss - 1;
  for (int k = Ss; k <= Se; ++k)
    if (const uint64_t d = sentDecisions(k)) {
      decisions += d;
      last = k;
    }
  return decisions + uint64_t(last - Ss + 1);
}

// A first pass without a point transform writes every coefficient it sends as the nonzero value
// it decided.
uint64_t PlainFirstPass(JBLOCKROW block, int Ss, int Se) {
  if (NoAC(block)) return 1;
  return FirstPassDecisions(Ss, LastNonzero(block, Ss, Se), [block](int k) {
    const JCOEF v = At(block, k);
    return v == 0 ? 0 : SentDecisions(v);
  });
}

// A refinement decides every position up to the band's last nonzero coefficient and then the end
// of the band; a coefficient it makes nonzero (one of magnitude 2^Al: those it refines are
// multiples of 2^(Al + 1)) adds its sign and an end-of-band decision.
uint64_t RefinementDecisions(JBLOCKROW block, int Ss, int Se, int Al) {
  if (NoAC(block)) return 1;
  const int last = LastNonzero(block, Ss, Se);
  const int made = 1 << Al;
  uint64_t newlyNonzero = 0;
  for (int k = Ss; k <= last; ++k) newlyNonzero += At(block, k) == made || At(block, k) == -made;
  return uint64_t(last - Ss + 1) + 2 * newlyNonzero + 1;
}

// The band of a block as it stood before a first pass with a point transform.
struct BandBefore {
  bool clear = false;  // no AC coefficient was set: the common case, marked and restored whole
  JCOEF values[DCTSIZE2];
};

// Before a first pass with a point transform: every position of the band marked as not sent.
void MarkBand(JBLOCKROW block, int Ss, int Se, BandBefore& before) {
  before.clear = NoAC(block);
  if (before.clear) {
    FillAC(block, kNotSent);  // positions out of the band are never written, and restored alike
    return;
  }
  for (int k = Ss; k <= Se; ++k) {
    before.values[k] = At(block, k);
    At(block, k) = kNotSent;
  }
}

// After it: the decisions of the positions it sent, and the others back as they were.
uint64_t UnmarkBand(JBLOCKROW block, int Ss, int Se, const BandBefore& before) {
  if (before.clear && AllAC(block, kNotSent)) {
    FillAC(block, 0);
    return 1;
  }
  const uint64_t decisions =
      FirstPassDecisions(Ss, Se, [block](int k) { return At(block, k) == kNotSent ? 0 : kMostSentDecisions; });
  if (before.clear) {
    for (int i = 1; i < DCTSIZE2; ++i)
      if ((*block)[i] == kNotSent) (*block)[i] = 0;
  } else {
    for (int k = Ss; k <= Se; ++k)
      if (At(block, k) == kNotSent) At(block, k) = before.values[k];
  }
  return decisions;
}

void BeginScan(j_decompress_ptr cinfo) {
  TJpegDecodeHooks::Meter& m = HooksOf(cinfo).meter;
  m.mcusInScan = 0;
  std::fill(std::begin(m.lastDC), std::end(m.lastDC), 0);
  const bool sendsDC = !cinfo->progressive_mode || (cinfo->Ss == 0 && cinfo->Ah == 0);
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const uint32_t bit = uint32_t(1) << (cinfo->cur_comp_info[i]->component_index & 31);
    m.dcSentAgain[i] = sendsDC && (m.dcSent & bit) != 0;
    if (sendsDC) m.dcSent |= bit;
  }
}

boolean MeteredDecode(j_decompress_ptr cinfo, JBLOCKROW* blocks) {
  TJpegDecodeHooks& hooks = HooksOf(cinfo);
  TJpegDecodeHooks::Meter& m = hooks.meter;
  // A sequential scan decides DC and the whole band whatever its header says.
  const bool progressive = cinfo->progressive_mode;
  const int Ss = progressive ? cinfo->Ss : 0, Se = progressive ? cinfo->Se : DCTSIZE2 - 1, Al = progressive ? cinfo->Al : 0;
  const bool refines = progressive && cinfo->Ah != 0;
  const int firstAC = std::max(Ss, 1);
  // A first pass of AC coefficients with a point transform can store a sent coefficient as 0;
  // such scans have one block an MCU.
  const bool marks = !refines && Se >= firstAC && Al != 0 && cinfo->blocks_in_MCU == 1;
  BandBefore before;
  if (marks) MarkBand(blocks[0], firstAC, Se, before);
  const boolean decoded = m.decodeMCU(cinfo, blocks);

  if (cinfo->restart_interval != 0 && m.mcusInScan % cinfo->restart_interval == 0)
    std::fill(std::begin(m.lastDC), std::end(m.lastDC), 0);  // the decoder began a new interval
  ++m.mcusInScan;
  uint64_t decisions = 0;
  for (int b = 0; b < cinfo->blocks_in_MCU; ++b) {
    JBLOCKROW block = blocks[b];
    if (Ss == 0) {
      const int component = cinfo->MCU_membership[b];
      decisions += refines ? 1 : DCDecisions(m, component, (*block)[0], Al);
    }
    if (Se < firstAC) continue;
    if (refines)
      decisions += RefinementDecisions(block, firstAC, Se, Al);
    else if (marks)
      decisions += UnmarkBand(block, firstAC, Se, before);
    else
      decisions += PlainFirstPass(block, firstAC, Se);
  }
  m.spent += decisions * kDecision;
  if (m.spent > hooks.workLeft) hooks.overspent(cinfo);
  return decoded;
}

void MeteredStartPass(j_decompress_ptr cinfo) {
  TJpegDecodeHooks::Meter& m = HooksOf(cinfo).meter;
  m.startPass(cinfo);
  // The library chooses the scan's routine here (a sequential decoder keeps its one routine).
  if (cinfo->entropy->decode_mcu != MeteredDecode) m.decodeMCU = cinfo->entropy->decode_mcu;
  cinfo->entropy->decode_mcu = MeteredDecode;
  BeginScan(cinfo);
}

}  // namespace

void MeterArithmeticScans(j_decompress_ptr cinfo) {
  if (!cinfo->arith_code || cinfo->entropy == nullptr || cinfo->entropy->start_pass == MeteredStartPass) return;
  TJpegDecodeHooks::Meter& m = HooksOf(cinfo).meter;
  m.startPass = cinfo->entropy->start_pass;
  m.decodeMCU = cinfo->entropy->decode_mcu;
  cinfo->entropy->start_pass = MeteredStartPass;
  cinfo->entropy->decode_mcu = MeteredDecode;
  // The library has begun the first scan already; no block of it has been decoded.
  BeginScan(cinfo);
}

}  // namespace vl
