// The run-length code tables of ITU-T T.4 (modified Huffman): the white and black terminating
// codes (runs 0 to 63), make-up codes (64 to 1728) and the extended make-up codes (1792 to 2560)
// shared by both colours, written once and used by the CCITT decoders and the Group 4 encoder.
#pragma once

#include <cstdint>
#include <span>

namespace vl::ccitt {

struct RunCode {
  uint16_t code;    // the code's bits, right-aligned
  uint8_t length;   // bits in the code
  uint16_t run;     // run length it stands for
};

// Every code of a colour: terminating codes by run, then the make-up codes by run, then the
// extended make-up codes.
std::span<const RunCode> WhiteCodes();
std::span<const RunCode> BlackCodes();

// The longest run one make-up code stands for.
inline constexpr int kMaxMakeUpRun = 2560;

// For a decoder: the code that the next 13 bits (most significant first) begin with. length 0
// when they begin with no code of that colour.
struct RunLookup {
  uint16_t run;
  uint8_t length;
};
const RunLookup* WhiteLookup();  // 8192 entries
const RunLookup* BlackLookup();  // 8192 entries

// For an encoder: the code of a terminating run (0..63) or of a make-up run (a multiple of 64 up
// to 2560).
const RunCode& TerminatingCode(bool white, int run);
const RunCode& MakeUpCode(bool white, int run);

}  // namespace vl::ccitt
