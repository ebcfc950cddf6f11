/*
 * Manages VARIANT values: clearing and copying them by their type tag, following VT_BYREF
 * references, and converting any value to integers, floats, dates, booleans, strings and dispatch
 * pointers. Each conversion first takes a non-owning view through Dereference and then switches on
 * the view's tag. The narrower conversions pass through VariantToInt64 or VariantToDouble and then
 * check the range. Variant wraps one VARIANT with value semantics: it owns the string, array or
 * interface reference the VARIANT holds and releases it through VariantClear.
 */
#include "platform/com/variant.h"

#include <cfloat>
#include <cstdio>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com/interfaces.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"

namespace vl::com {

void VariantInit(VARIANT& v) { std::memset(&v, 0, sizeof v); }

HRESULT VariantClear(VARIANT& v) {
  HRESULT hr = S_OK;
  // A by-reference value owns nothing it points at, so only the tag is reset.
  if (!(v.vt & VT_BYREF)) {
    if (v.vt & VT_ARRAY) {
      DestroyArray(v.array);
    } else {
      switch (v.vt) {
        case VT_BSTR: FreeBstr(v.bstr); break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
          if (v.unknown) v.unknown->Release();
          break;
        case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_DATE:
        case VT_ERROR: case VT_BOOL: case VT_UI1: case VT_UI4: case VT_I8:
          break;
        // An unknown tag is reported, yet the VARIANT is still reset to empty below.
        default: hr = DISP_E_BADVARTYPE; break;
      }
    }
  }
  VariantInit(v);
  return hr;
}

HRESULT VariantCopy(VARIANT& dest, const VARIANT& src) {
  if (&dest == &src) return S_OK;
  // dest is cleared first, so a copy that fails leaves it empty rather than holding its old value.
  VariantClear(dest);
  VARIANT copy = src;
  // By-reference values are copied as the pointers they are. Strings and arrays get storage of
  // their own, and interfaces get an extra reference.
  if (!(src.vt & VT_BYREF)) {
    if (src.vt & VT_ARRAY) {
      copy.array = src.array ? CopyArray(src.array) : nullptr;
      if (src.array && !copy.array) return E_OUTOFMEMORY;
    } else if (src.vt == VT_BSTR) {
      copy.bstr = src.bstr ? AllocBstr(BstrView(src.bstr)) : nullptr;
      if (src.bstr && !copy.bstr) return E_OUTOFMEMORY;
    } else if ((src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) && src.unknown) {
      src.unknown->AddRef();
    }
  }
  dest = copy;
  return S_OK;
}

void SetMissing(VARIANT& v) {
  VariantClear(v);
  v.vt = VT_ERROR;
  v.error = DISP_E_PARAMNOTFOUND;
}

bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.error == DISP_E_PARAMNOTFOUND; }

bool Dereference(const VARIANT& v, VARIANT& view) {
  view = v;
  // At most two hops are taken. A VT_BYREF|VT_VARIANT may point at a VARIANT that is itself by
  // reference, say to a VT_I4, and the second hop reads that value. A view still by reference
  // after two hops fails. The view only borrows: nothing is copied or referenced.
  for (int depth = 0; (view.vt & VT_BYREF) && depth < 2; ++depth) {
    if (!view.byref) return false;
    const VARTYPE base = view.vt & ~VT_BYREF;
    VARIANT next;
    VariantInit(next);
    next.vt = base;
    if (base & VT_ARRAY) {
      next.array = *view.parray;
    } else {
      switch (base) {
        case VT_I2: next.i2 = *view.pi2; break;
        case VT_I4: next.i4 = *view.pi4; break;
        case VT_I8: next.i8 = *view.pi8; break;
        case VT_UI1: next.ui1 = *view.pui1; break;
        case VT_UI4: next.ui4 = *view.pui4; break;
        case VT_R4: next.r4 = *view.pr4; break;
        case VT_R8: next.r8 = *view.pr8; break;
        case VT_DATE: next.date = *view.pdate; break;
        case VT_BOOL: next.boolean = *view.pboolean; break;
        case VT_BSTR: next.bstr = *view.pbstr; break;
        case VT_ERROR: next.error = *view.perror; break;
        case VT_DISPATCH: next.dispatch = *view.pdispatch; break;
        case VT_UNKNOWN: next.unknown = *view.punknown; break;
        case VT_VARIANT: next = *view.pvariant; break;
        default: return false;
      }
    }
    view = next;
  }
  return !(view.vt & VT_BYREF);
}

namespace {

// Parses a number held in text: an integer (decimal, "$" or "0x" hexadecimal) or a decimal
// fraction with "." and an optional exponent, blanks around it allowed.
bool TextToDouble(std::u16string_view text, double& out, bool& integral, int64_t& whole) {
  const WideString t = Trim(text);
  if (t.empty()) return false;
  // An integer keeps its exact value in whole; 2^53+1, which no double holds, still passes through
  // VariantToInt64 unchanged.
  if (TryStrToInt64(t, whole)) {
    integral = true;
    out = double(whole);
    return true;
  }
  integral = false;
  // A result that is not finite is refused.
  return TryStrToFloat(t, out) && std::isfinite(out);
}

HRESULT RoundToInt64(double d, int64_t& out) {
  if (!std::isfinite(d)) return DISP_E_OVERFLOW;
  // nearbyint rounds in the current rounding mode. In the default mode halves go to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(d);
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return DISP_E_OVERFLOW;
  out = int64_t(r);
  return S_OK;
}

template <class T>
HRESULT NarrowInt(const VARIANT& v, T& out) {
  int64_t wide;
  const HRESULT hr = VariantToInt64(v, wide);
  if (Failed(hr)) return hr;
  // The range is checked on the 64-bit value: 40000 fails for int16_t, and a true boolean, which
  // is -1, fails for uint8_t and uint32_t.
  if (wide < int64_t(std::numeric_limits<T>::min()) || wide > int64_t(std::numeric_limits<T>::max()))
    return DISP_E_OVERFLOW;
  out = T(wide);
  return S_OK;
}

// Date text in the form YYYY-MM-DD with an optional time HH:MM or HH:MM:SS after a blank or "T".
bool ParseDateText(std::u16string_view text, double& out) {
  const std::string s = U8(Trim(text));
  int y, mo, d, h = 0, mi = 0, se = 0, n = 0;
  // %n records where the date ends; a time, if present, must follow a single blank or "T".
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3) return false;
  size_t pos = size_t(n);
  if (pos < s.size()) {
    if (s[pos] != ' ' && s[pos] != 'T') return false;
    int m = 0;
    const char* rest = s.c_str() + pos + 1;
    // The three-field form is tried first. On "HH:MM" it matches only two fields, so it fails, and
    // the two-field form then reads the text.
    if (std::sscanf(rest, "%2d:%2d:%2d%n", &h, &mi, &se, &m) == 3) {
    } else if (std::sscanf(rest, "%2d:%2d%n", &h, &mi, &m) == 2) {
      se = 0;
    } else {
      return false;
    }
    // Nothing may follow the time.
    if (pos + 1 + size_t(m) != s.size()) return false;
  }
  double date, time;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, se, 0, time)) return false;
  out = ComposeDateTime(date, time);
  return true;
}

WideString DateText(double value) {
  int y, mo, d, h, mi, se, ms;
  DecodeDateTime(value, y, mo, d, h, mi, se, ms);
  // A value at midnight prints as the date alone; milliseconds are never shown.
  if (h == 0 && mi == 0 && se == 0) return Format("%04d-%02d-%02d", y, mo, d);
  return Format("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, se);
}

}  // namespace

HRESULT VariantToInt64(const VARIANT& in, int64_t& out) {
  VARIANT v;
  if (!Dereference(in, v)) return DISP_E_TYPEMISMATCH;
  switch (v.vt) {
    // Empty counts as zero.
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I2: out = v.i2; return S_OK;
    case VT_I4: out = v.i4; return S_OK;
    case VT_I8: out = v.i8; return S_OK;
    case VT_UI1: out = v.ui1; return S_OK;
    case VT_UI4: out = v.ui4; return S_OK;
    // A true boolean gives -1, as VARIANT_TRUE does.
    case VT_BOOL: out = v.boolean ? -1 : 0; return S_OK;
    case VT_R4: return RoundToInt64(v.r4, out);
    case VT_R8: return RoundToInt64(v.r8, out);
    case VT_DATE: return RoundToInt64(v.date, out);
    case VT_BSTR: {
      double d;
      bool integral;
      int64_t whole;
      if (!TextToDouble(BstrView(v.bstr), d, integral, whole)) return DISP_E_TYPEMISMATCH;
      if (integral) {
        out = whole;
        return S_OK;
      }
      // Text with a fraction is rounded like a float, so "2.5" gives 2.
      return RoundToInt64(d, out);
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT VariantToInt16(const VARIANT& v, int16_t& out) { return NarrowInt(v, out); }
HRESULT VariantToInt32(const VARIANT& v, int32_t& out) { return NarrowInt(v, out); }
HRESULT VariantToUInt8(const VARIANT& v, uint8_t& out) { return NarrowInt(v, out); }
HRESULT VariantToUInt32(const VARIANT& v, uint32_t& out) { return NarrowInt(v, out); }

HRESULT VariantToDouble(const VARIANT& in, double& out) {
  VARIANT v;
  if (!Dereference(in, v)) return DISP_E_TYPEMISMATCH;
  switch (v.vt) {
    case VT_R4: out = v.r4; return S_OK;
    case VT_R8: out = v.r8; return S_OK;
    case VT_DATE: out = v.date; return S_OK;
    case VT_BSTR: {
      bool integral;
      int64_t whole;
      return TextToDouble(BstrView(v.bstr), out, integral, whole) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    // Integers, booleans and empty go through VariantToInt64 and widen, so true gives -1.0.
    default: {
      int64_t i;
      const HRESULT hr = VariantToInt64(v, i);
      if (Succeeded(hr)) out = double(i);
      return hr;
    }
  }
}

HRESULT VariantToFloat(const VARIANT& v, float& out) {
  double d;
  const HRESULT hr = VariantToDouble(v, d);
  if (Failed(hr)) return hr;
  // Infinity and NaN pass through as floats; only a finite value above FLT_MAX overflows.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
  out = float(d);
  return S_OK;
}

HRESULT VariantToDate(const VARIANT& in, double& out) {
  VARIANT v;
  if (!Dereference(in, v)) return DISP_E_TYPEMISMATCH;
  if (v.vt == VT_BSTR) {
    bool integral;
    int64_t whole;
    // Text that reads as a number is taken as the date's serial value; only other text is parsed
    // as a date.
    if (TextToDouble(BstrView(v.bstr), out, integral, whole)) return S_OK;
    return ParseDateText(BstrView(v.bstr), out) ? S_OK : DISP_E_TYPEMISMATCH;
  }
  return VariantToDouble(v, out);
}

HRESULT VariantToBool(const VARIANT& in, bool& out) {
  VARIANT v;
  if (!Dereference(in, v)) return DISP_E_TYPEMISMATCH;
  switch (v.vt) {
    case VT_BOOL: out = v.boolean != 0; return S_OK;
    case VT_R4: out = v.r4 != 0; return S_OK;
    case VT_R8: out = v.r8 != 0; return S_OK;
    case VT_DATE: out = v.date != 0; return S_OK;
    case VT_BSTR: {
      const WideString t = Trim(BstrView(v.bstr));
      if (SameText(t, u"true")) {
        out = true;
        return S_OK;
      }
      if (SameText(t, u"false")) {
        out = false;
        return S_OK;
      }
      double d;
      bool integral;
      int64_t whole;
      // Any other text must be a number, and it is true when not zero: "0" gives false, "0.5"
      // gives true.
      if (!TextToDouble(t, d, integral, whole)) return DISP_E_TYPEMISMATCH;
      out = d != 0;
      return S_OK;
    }
    default: {
      int64_t i;
      const HRESULT hr = VariantToInt64(v, i);
      if (Succeeded(hr)) out = i != 0;
      return hr;
    }
  }
}

HRESULT VariantToString(const VARIANT& in, WideString& out) {
  VARIANT v;
  if (!Dereference(in, v)) return DISP_E_TYPEMISMATCH;
  switch (v.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BSTR: out.assign(BstrView(v.bstr)); return S_OK;
    case VT_I2: out = IntToStr(v.i2); return S_OK;
    case VT_I4: out = IntToStr(v.i4); return S_OK;
    case VT_I8: out = IntToStr(v.i8); return S_OK;
    case VT_UI1: out = IntToStr(v.ui1); return S_OK;
    case VT_UI4: out = IntToStr(v.ui4); return S_OK;
    case VT_R4: out = FloatToStr(v.r4); return S_OK;
    case VT_R8: out = FloatToStr(v.r8); return S_OK;
    case VT_BOOL: out = v.boolean ? u"True" : u"False"; return S_OK;
    case VT_DATE: out = DateText(v.date); return S_OK;
    // VT_NULL, interfaces and arrays have no text.
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT VariantToDispatch(const VARIANT& in, IDispatch*& out) {
  out = nullptr;
  VARIANT v;
  if (!Dereference(in, v)) return DISP_E_TYPEMISMATCH;
  switch (v.vt) {
    case VT_EMPTY:
    // Empty and null give a null pointer and success.
    case VT_NULL: return S_OK;
    case VT_DISPATCH:
      out = v.dispatch;
      if (out) out->AddRef();
      return S_OK;
    case VT_UNKNOWN:
      if (!v.unknown) return S_OK;
      // A successful QueryInterface leaves out holding a reference, just as the VT_DISPATCH case
      // does through AddRef.
      return Succeeded(v.unknown->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(&out)))
                 ? S_OK
                 : DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
  }
}

bool VariantBytes(const VARIANT& in, std::span<const uint8_t>& bytes) {
  VARIANT v;
  // Only an array of bytes: the elements of any other type are no bytes to copy.
  if (!Dereference(in, v) || v.vt != (VT_ARRAY | VT_UI1)) return false;
  return ArrayBytes(v.array, bytes);
}

Variant::Variant(const Variant& other) {
  VariantInit(v_);
  // A failed copy leaves v_ empty; the throw reports the failure as running out of memory.
  if (Failed(VariantCopy(v_, other.v_))) throw std::bad_alloc();
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // The copy is made first and then swapped in, so a throwing copy leaves this object unchanged;
    // the old value leaves with copy.
    Variant copy(other);
    std::swap(v_, copy.v_);
  }
  return *this;
}

// The source is reset to empty so that only one of the two releases what it held.
Variant::Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(other.v_); }

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(v_);
    v_ = other.v_;
    VariantInit(other.v_);
  }
  return *this;
}

Variant Variant::Adopt(VARIANT& v) {
  Variant r;
  r.v_ = v;
  // The caller's VARIANT is emptied, so only this Variant releases the value.
  VariantInit(v);
  return r;
}

Variant Variant::CopyOf(const VARIANT& v) {
  Variant r;
  if (Failed(VariantCopy(r.v_, v))) throw std::bad_alloc();
  return r;
}

#define VL_SCALAR_FACTORY(Name, T, tag, field) \
  Variant Variant::Name(T value) {             \
    Variant r;                                 \
    r.v_.vt = tag;                             \
    r.v_.field = value;                        \
    return r;                                  \
  }
// Scalar factories set only the tag and the field; they own nothing to release.
VL_SCALAR_FACTORY(Int16, int16_t, VT_I2, i2)
VL_SCALAR_FACTORY(Int32, int32_t, VT_I4, i4)
VL_SCALAR_FACTORY(Int64, int64_t, VT_I8, i8)
VL_SCALAR_FACTORY(UInt8, uint8_t, VT_UI1, ui1)
VL_SCALAR_FACTORY(UInt32, uint32_t, VT_UI4, ui4)
VL_SCALAR_FACTORY(Float, float, VT_R4, r4)
VL_SCALAR_FACTORY(Double, double, VT_R8, r8)
VL_SCALAR_FACTORY(Date, double, VT_DATE, date)
#undef VL_SCALAR_FACTORY

Variant Variant::Bool(bool value) {
  Variant r;
  r.v_.vt = VT_BOOL;
  r.v_.boolean = value ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}

Variant Variant::String(std::u16string_view text) {
  Variant r;
  // The tag is set only once the string exists, so when bad_alloc is thrown r is still empty for
  // its destructor.
  r.v_.bstr = AllocBstr(text);
  if (!r.v_.bstr) throw std::bad_alloc();
  r.v_.vt = VT_BSTR;
  return r;
}

Variant Variant::Null() {
  Variant r;
  r.v_.vt = VT_NULL;
  return r;
}

Variant Variant::Missing() {
  Variant r;
  SetMissing(r.v_);
  return r;
}

Variant Variant::OfByteArray(SAFEARRAY* array) {
  // Every array maker below returns nullptr on failure; this turns that into bad_alloc.
  if (!array) throw std::bad_alloc();
  Variant r;
  r.v_.array = array;
  r.v_.vt = VT_ARRAY | VT_UI1;
  return r;
}

Variant Variant::Bytes(std::span<const uint8_t> bytes, int32_t lowerBound) {
  return OfByteArray(CreateByteArray(bytes, lowerBound));
}

Variant Variant::AdoptBytes(uint8_t* block, size_t size, bool mapped, int32_t lowerBound) {
  SAFEARRAY* array = AdoptByteArray(block, size, mapped, lowerBound);
  // When no array can be made the block is still the caller's, so it is freed here before
  // OfByteArray throws; the block is thus released either way.
  if (!array) FreeArrayBlock(block, size, mapped);
  return OfByteArray(array);
}

Variant Variant::BorrowBytes(std::span<const uint8_t> bytes, int32_t lowerBound) {
  return OfByteArray(BorrowByteArray(bytes, lowerBound));
}

Variant Variant::Dispatch(IDispatch* dispatch) {
  Variant r;
  r.v_.vt = VT_DISPATCH;
  r.v_.dispatch = dispatch;
  // The Variant holds a reference of its own, and the caller keeps theirs.
  if (dispatch) dispatch->AddRef();
  return r;
}

Variant Variant::Unknown(IUnknown* unknown) {
  Variant r;
  r.v_.vt = VT_UNKNOWN;
  r.v_.unknown = unknown;
  if (unknown) unknown->AddRef();
  return r;
}

VARIANT Variant::Detach() {
  VARIANT v = v_;
  // Ownership passes to the caller, who must clear the returned VARIANT; this object is left
  // empty.
  VariantInit(v_);
  return v;
}

}  // namespace vl::com
