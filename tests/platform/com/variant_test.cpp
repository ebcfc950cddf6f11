/*
 * Tests the value wrapper and its coercions: Bstr strings that carry their own length, Variants
 * built through static factories, and free functions that turn the raw VARIANT from get() into an
 * int, text, bool, date or float. Each coercion returns an HRESULT and fills an out parameter,
 * which the tests read only on S_OK. The byte-array tests follow who owns the bytes: a copy owns
 * its own bytes, an adopted block is read in place, and a borrowed buffer is left alone when the
 * Variant goes.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/com/interfaces.h"
#include "platform/core/memory.h"

namespace vl::com {
namespace {

TEST(Bstr, KeepsLengthPrefixAndEmbeddedZeros) {
  // The explicit length 3 keeps the embedded zero; built from the literal alone, the string would
  // stop at "a".
  const std::u16string text(u"a\0b", 3);
  Bstr b(text);
  EXPECT_EQ(BstrLength(b.get()), 3u);
  EXPECT_EQ(b.view(), text);
  // Past the counted length the buffer still ends in a zero terminator.
  EXPECT_EQ(b.get()[3], 0);
  EXPECT_EQ(BstrLength(nullptr), 0u);
  EXPECT_EQ(BstrView(nullptr), u"");
}

// One row of the table: name labels a failed expectation, and value is compared only when hr is
// S_OK.
struct IntCase {
  const char* name;
  Variant in;
  HRESULT hr;
  int32_t value;
};

TEST(Variant, CoercesToInt32) {
  // Doubles round half to even (2.5 to 2, 3.5 to 4, -1.6 to -2); 2147483648 is one past the int32
  // maximum, so it overflows; text is trimmed, may be hex and may hold a fraction, but trailing
  // letters make a mismatch, as do Null, Missing and arrays.
  const IntCase cases[] = {
      {"empty", Variant(), S_OK, 0},
      {"i2", Variant::Int16(-7), S_OK, -7},
      {"i8 in range", Variant::Int64(2147483647), S_OK, 2147483647},
      {"i8 too big", Variant::Int64(2147483648LL), DISP_E_OVERFLOW, 0},
      {"true", Variant::Bool(true), S_OK, -1},
      {"half to even", Variant::Double(2.5), S_OK, 2},
      {"half to even up", Variant::Double(3.5), S_OK, 4},
      {"negative fraction", Variant::Double(-1.6), S_OK, -2},
      {"nan", Variant::Double(std::nan("")), DISP_E_OVERFLOW, 0},
      {"text", Variant::String(u" 42 "), S_OK, 42},
      {"hex text", Variant::String(u"0x1F"), S_OK, 31},
      {"fraction text", Variant::String(u"1.5"), S_OK, 2},
      {"not a number", Variant::String(u"12a"), DISP_E_TYPEMISMATCH, 0},
      {"null", Variant::Null(), DISP_E_TYPEMISMATCH, 0},
      {"missing", Variant::Missing(), DISP_E_TYPEMISMATCH, 0},
      {"bytes", Variant::Bytes(std::vector<uint8_t>{1}), DISP_E_TYPEMISMATCH, 0},
  };
  for (const IntCase& c : cases) {
    int32_t out = 0;
    EXPECT_EQ(VariantToInt32(c.in.get(), out), c.hr) << c.name;
    // A failing coercion's out value is not checked, so failure rows carry 0 only as a filler.
    if (c.hr == S_OK) {
      EXPECT_EQ(out, c.value) << c.name;
    }
  }
}

TEST(Variant, CoercesToTextBoolAndDate) {
  struct Case {
    Variant in;
    std::u16string text;
  } texts[] = {{Variant::Int32(-5), u"-5"}, {Variant::Double(0.5), u"0.5"}, {Variant::Bool(false), u"False"},
               {Variant(), u""}, {Variant::Date(43831.5), u"2020-01-01 12:00:00"}};
  for (const Case& c : texts) {
    std::u16string out;
    ASSERT_EQ(VariantToString(c.in.get(), out), S_OK);
    EXPECT_EQ(out, c.text);
  }
  bool b = false;
  // Text to bool: "TRUE" and "0" parse, while "yes" is refused.
  EXPECT_EQ(VariantToBool(Variant::String(u"TRUE").get(), b), S_OK);
  EXPECT_TRUE(b);
  EXPECT_EQ(VariantToBool(Variant::String(u"0").get(), b), S_OK);
  EXPECT_FALSE(b);
  EXPECT_EQ(VariantToBool(Variant::String(u"yes").get(), b), DISP_E_TYPEMISMATCH);
  double d = 0;
  EXPECT_EQ(VariantToDate(Variant::String(u"2020-01-01 12:00").get(), d), S_OK);
  EXPECT_DOUBLE_EQ(d, 43831.5);
  // Month 13 makes the text no date.
  EXPECT_EQ(VariantToDate(Variant::String(u"2020-13-01").get(), d), DISP_E_TYPEMISMATCH);
  float f = 0;
  // 1e300 is far above the float range, so it overflows rather than becoming infinity.
  EXPECT_EQ(VariantToFloat(Variant::Double(1e300).get(), f), DISP_E_OVERFLOW);
}

// Two levels of VT_BYREF: outer points at ref, which points at target, and the coercion follows
// both.
TEST(Variant, ReadsThroughReferences) {
  int32_t target = 17;
  VARIANT ref;
  VariantInit(ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.pi4 = &target;
  VARIANT outer;
  VariantInit(outer);
  outer.vt = VT_VARIANT | VT_BYREF;
  outer.pvariant = &ref;
  int64_t out = 0;
  EXPECT_EQ(VariantToInt64(outer, out), S_OK);
  EXPECT_EQ(out, 17);
  // A by-reference Variant with a null pointer is a type mismatch.
  ref.pi4 = nullptr;
  EXPECT_EQ(VariantToInt64(ref, out), DISP_E_TYPEMISMATCH);
}

TEST(Variant, ByteArraysKeepTheirBoundsAndCopyDeeply) {
  const std::vector<uint8_t> bytes{1, 2, 3};
  // The second argument is the array's lower bound, kept as given.
  Variant a = Variant::Bytes(bytes, 0);
  ASSERT_EQ(a.type(), VT_ARRAY | VT_UI1);
  EXPECT_EQ(a.get().array->bounds[0].lowerBound, 0);
  std::span<const uint8_t> view;
  ASSERT_TRUE(VariantBytes(a.get(), view));
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), bytes);

  // Resetting a after the copy proves the copy holds its own bytes.
  Variant copy = a;
  a = Variant();
  ASSERT_TRUE(VariantBytes(copy.get(), view));
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), bytes);

  // An empty array still counts as a byte array: an empty view, and its lower bound of 1 kept.
  Variant empty = Variant::Bytes({}, 1);
  ASSERT_TRUE(VariantBytes(empty.get(), view));
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(empty.get().array->bounds[0].lowerBound, 1);
  EXPECT_FALSE(VariantBytes(Variant::String(u"abc").get(), view));
}

// A byte array may take over the block an encoder wrote (of malloc, or mapped) or read a caller's
// bytes where they lie; a copy of a borrowed array holds bytes of its own.
TEST(Variant, ByteArraysTakeOverOrBorrowTheirBytes) {
  std::span<const uint8_t> view;
  auto* block = static_cast<uint8_t*>(std::malloc(3));
  block[0] = 7, block[1] = 8, block[2] = 9;
  // false goes with a block from malloc, and true (below) with one from MapBlock; view.data()
  // equal to block shows no copy was made.
  Variant adopted = Variant::AdoptBytes(block, 3, false, 1);
  ASSERT_TRUE(VariantBytes(adopted.get(), view));
  EXPECT_EQ(view.data(), block);
  EXPECT_EQ(adopted.get().array->bounds[0].lowerBound, 1);
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), (std::vector<uint8_t>{7, 8, 9}));

  // 2 MiB, a block large enough to map.
  const size_t size = size_t(2) << 20;
  uint8_t* mapped = MapBlock(size);
  ASSERT_NE(mapped, nullptr);
  mapped[size - 1] = 42;
  Variant fromMap = Variant::AdoptBytes(mapped, size, true, 1);
  ASSERT_TRUE(VariantBytes(fromMap.get(), view));
  EXPECT_EQ(view.size(), size);
  EXPECT_EQ(view[size - 1], 42);
  fromMap = Variant();  // unmapped: the sanitizers' builds would report a block freed the wrong way

  std::vector<uint8_t> caller{1, 2, 3, 4};
  Variant borrowed = Variant::BorrowBytes(caller, 0);
  ASSERT_TRUE(VariantBytes(borrowed.get(), view));
  EXPECT_EQ(view.data(), caller.data());
  // A copy of a borrowed array takes bytes of its own, so changing caller[0] afterwards does not
  // reach it.
  Variant copy = borrowed;
  borrowed = Variant();  // leaves the caller's bytes alone
  caller[0] = 99;
  ASSERT_TRUE(VariantBytes(copy.get(), view));
  EXPECT_NE(view.data(), caller.data());
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace vl::com
