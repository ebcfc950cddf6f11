// Self-describing values of the automation interfaces and the coercions between their types.
// The coercions follow what automation clients expect of a dispatch call: numbers convert
// between widths with a range check (floating point rounds half to even), text converts to a
// number when it holds one ("." as decimal separator, "$" or "0x" for hexadecimal), Booleans
// are -1 and 0, and an empty value is 0, False or the empty text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/safearray.h"
#include "platform/core/types.h"

namespace vl::com {

class IUnknown;
class IDispatch;

using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  VARTYPE vt;
  uint16_t reserved[3];
  union {
    int16_t i2;
    int32_t i4;
    int64_t i8;
    uint8_t ui1;
    uint32_t ui4;
    float r4;
    double r8;
    VARIANT_BOOL boolean;
    double date;
    BSTR bstr;
    IUnknown* unknown;
    IDispatch* dispatch;
    HRESULT error;
    SAFEARRAY* array;
    int16_t* pi2;
    int32_t* pi4;
    int64_t* pi8;
    uint8_t* pui1;
    uint32_t* pui4;
    float* pr4;
    double* pr8;
    VARIANT_BOOL* pboolean;
    double* pdate;
    BSTR* pbstr;
    IUnknown** punknown;
    IDispatch** pdispatch;
    HRESULT* perror;
    SAFEARRAY** parray;
    VARIANT* pvariant;
    void* byref;
    struct {
      void* record;
      void* recordInfo;
    } record;
  };
};

void VariantInit(VARIANT& v);
// Frees what the value owns and leaves it empty.
HRESULT VariantClear(VARIANT& v);
// Deep copy (strings and arrays copied, interfaces referenced); dest is cleared first.
HRESULT VariantCopy(VARIANT& dest, const VARIANT& src);
// The value a caller passes for an optional argument it leaves out.
void SetMissing(VARIANT& v);
bool IsMissing(const VARIANT& v);

// The value a by-reference variant points to, as a shallow view (owning nothing); other values
// are returned as they are. False when the reference is null.
bool Dereference(const VARIANT& v, VARIANT& view);

// Coercions; S_OK, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
HRESULT VariantToInt16(const VARIANT& v, int16_t& out);
HRESULT VariantToInt32(const VARIANT& v, int32_t& out);
HRESULT VariantToInt64(const VARIANT& v, int64_t& out);
HRESULT VariantToUInt8(const VARIANT& v, uint8_t& out);
HRESULT VariantToUInt32(const VARIANT& v, uint32_t& out);
HRESULT VariantToFloat(const VARIANT& v, float& out);
HRESULT VariantToDouble(const VARIANT& v, double& out);
HRESULT VariantToDate(const VARIANT& v, double& out);
HRESULT VariantToBool(const VARIANT& v, bool& out);
HRESULT VariantToString(const VARIANT& v, WideString& out);
// An interface reference (referenced for the caller) from a dispatch or unknown value; an empty
// or null value gives nullptr.
HRESULT VariantToDispatch(const VARIANT& v, IDispatch*& out);

// The bytes of a value holding a one-dimensional array of bytes (any lower bound; its element
// count is the byte count); false for anything else.
bool VariantBytes(const VARIANT& v, std::span<const uint8_t>& bytes);

// Owns one value.
class Variant {
 public:
  Variant() { VariantInit(v_); }
  ~Variant() { VariantClear(v_); }
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  // Takes over the value (which the caller no longer clears).
  static Variant Adopt(VARIANT& v);
  // A deep copy of a value the caller keeps.
  static Variant CopyOf(const VARIANT& v);

  static Variant Int16(int16_t value);
  static Variant Int32(int32_t value);
  static Variant Int64(int64_t value);
  static Variant UInt8(uint8_t value);
  static Variant UInt32(uint32_t value);
  static Variant Float(float value);
  static Variant Double(double value);
  static Variant Date(double value);
  static Variant Bool(bool value);
  static Variant String(std::u16string_view text);
  static Variant Null();
  static Variant Missing();
  // A byte array with bounds lowerBound .. lowerBound + size - 1.
  static Variant Bytes(std::span<const uint8_t> bytes, int32_t lowerBound = 1);
  // The same over a block of malloc, or a mapped block, that the value takes over, without a copy.
  static Variant AdoptBytes(uint8_t* block, size_t size, bool mapped, int32_t lowerBound = 1);
  // The same reading the caller's bytes where they are; they must outlive the value.
  static Variant BorrowBytes(std::span<const uint8_t> bytes, int32_t lowerBound = 0);
  // References the interface (nullptr gives a null dispatch value).
  static Variant Dispatch(IDispatch* dispatch);
  static Variant Unknown(IUnknown* unknown);

  VARTYPE type() const { return v_.vt; }
  const VARIANT& get() const { return v_; }
  VARIANT& get() { return v_; }
  // For an out parameter: clears the old value first.
  VARIANT* out() {
    VariantClear(v_);
    return &v_;
  }
  // Hands the value over to the caller, who must clear it.
  VARIANT Detach();

 private:
  // A byte array value of the array made for it; std::bad_alloc for none.
  static Variant OfByteArray(SAFEARRAY* array);

  VARIANT v_;
};

}  // namespace vl::com
