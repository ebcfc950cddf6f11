// Declaring the members of a dispatch interface once. A member is a name, a dispid and a plain
// C++ function of the class that implements the interface; its parameter and result types come
// from the function's signature, which also drives the argument conversion:
//
//   MemberTable<TManage> t(table);
//   t.Method(u"Rotate", 0xC, &TManage::Rotate);                 // void Rotate(double)
//   t.Property(u"JpegQuality", 0x200, &TManage::GetJpegQuality, &TManage::SetJpegQuality);
//   t.Get(u"Width", 0x8, &TManage::GetWidth);
//   t.Property(u"TransparentArray", 0x159, &TManage::GetTransparentArray,   // int32_t(int32_t)
//              &TManage::SetTransparentArray);                             // void(int32_t, int32_t)
//
// Supported types: int16_t, int32_t, int64_t, uint8_t, uint32_t, float, double, bool
// (VARIANT_BOOL), LongBool (BOOL), WideString (BSTR; a result may be a Bstr, handed over as made), Date (DATE), Variant (VARIANT, byte arrays
// among them; VariantRef reads it without a copy), ComPtr<IDispatch> and ComPtr<IUnknown>; parameters may be std::optional<...> at
// the end of the list (left out by the caller). Parameters may be taken by value or by const
// reference. Functions may also be free functions or lambdas whose first parameter is the
// object. A property that only stores a field is declared with Field:
//
//   t.Field(u"TextSize", 0x1A, &TManage::FTextSize);
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace vl::com {

// A BOOL of an interface: travels as a 32-bit integer, -1 for true and 0 for false; any value
// other than 0 reads as true.
struct LongBool {
  bool value = false;
  LongBool() = default;
  LongBool(bool v) : value(v) {}
  operator bool() const { return value; }
};

// A DATE of an interface: days since 1899-12-30, the fraction the time of day.
struct Date {
  double value = 0;
  Date() = default;
  explicit Date(double v) : value(v) {}
};

// A VARIANT argument read where the caller holds it, for the length of the call only (a byte
// reference is followed): a byte array that a member hands on within the call is not copied.
struct VariantRef {
  VARIANT value{};
};

class TAutoObject;

namespace detail {

template <class A>
struct ArgType;

#define VL_SIMPLE_ARG(T, VT, FROM, FIELD, TAG)                                    \
  template <>                                                                     \
  struct ArgType<T> {                                                             \
    static constexpr ValueType type = ValueType::VT;                              \
    static HRESULT From(const VARIANT& v, T& out) { return FROM(v, out); }        \
    static void To(T value, VARIANT& out) {                                       \
      out.vt = TAG;                                                               \
      out.FIELD = value;                                                          \
    }                                                                             \
  };
VL_SIMPLE_ARG(int16_t, Int16, VariantToInt16, i2, VT_I2)
VL_SIMPLE_ARG(int32_t, Int32, VariantToInt32, i4, VT_I4)
VL_SIMPLE_ARG(int64_t, Int64, VariantToInt64, i8, VT_I8)
VL_SIMPLE_ARG(uint8_t, UInt8, VariantToUInt8, ui1, VT_UI1)
VL_SIMPLE_ARG(uint32_t, UInt32, VariantToUInt32, ui4, VT_UI4)
VL_SIMPLE_ARG(float, Float, VariantToFloat, r4, VT_R4)
VL_SIMPLE_ARG(double, Double, VariantToDouble, r8, VT_R8)
#undef VL_SIMPLE_ARG

template <>
struct ArgType<bool> {
  static constexpr ValueType type = ValueType::Bool;
  static HRESULT From(const VARIANT& v, bool& out) { return VariantToBool(v, out); }
  static void To(bool value, VARIANT& out) {
    out.vt = VT_BOOL;
    out.boolean = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
};

template <>
struct ArgType<LongBool> {
  static constexpr ValueType type = ValueType::LongBool;
  static HRESULT From(const VARIANT& v, LongBool& out) {
    int64_t i;
    const HRESULT hr = VariantToInt64(v, i);
    out = i != 0;
    return hr;
  }
  static void To(LongBool value, VARIANT& out) {
    out.vt = VT_I4;
    out.i4 = value ? -1 : 0;
  }
};

template <>
struct ArgType<Date> {
  static constexpr ValueType type = ValueType::Date;
  static HRESULT From(const VARIANT& v, Date& out) { return VariantToDate(v, out.value); }
  static void To(Date value, VARIANT& out) {
    out.vt = VT_DATE;
    out.date = value.value;
  }
};

template <>
struct ArgType<WideString> {
  static constexpr ValueType type = ValueType::String;
  static HRESULT From(const VARIANT& v, WideString& out) { return VariantToString(v, out); }
  static void To(const WideString& value, VARIANT& out) { out = Variant::String(value).Detach(); }
};

template <>
struct ArgType<Variant> {
  static constexpr ValueType type = ValueType::Variant;
  static HRESULT From(const VARIANT& v, Variant& out) {
    VARIANT view;
    if (!Dereference(v, view)) return DISP_E_TYPEMISMATCH;
    out = Variant::CopyOf(view);
    return S_OK;
  }
  static void To(Variant value, VARIANT& out) { out = value.Detach(); }
};

template <>
struct ArgType<ComPtr<IDispatch>> {
  static constexpr ValueType type = ValueType::Dispatch;
  static HRESULT From(const VARIANT& v, ComPtr<IDispatch>& out) {
    IDispatch* d = nullptr;
    const HRESULT hr = VariantToDispatch(v, d);
    out = ComPtr<IDispatch>::Adopt(d);
    return hr;
  }
  static void To(ComPtr<IDispatch> value, VARIANT& out) {
    out.vt = VT_DISPATCH;
    out.dispatch = value.detach();
  }
};

template <>
struct ArgType<ComPtr<IUnknown>> {
  static constexpr ValueType type = ValueType::Unknown;
  static HRESULT From(const VARIANT& v, ComPtr<IUnknown>& out) {
    IDispatch* d = nullptr;
    VARIANT view;
    if (Dereference(v, view) && view.vt == VT_UNKNOWN) {
      out = ComPtr<IUnknown>(view.unknown);
      return S_OK;
    }
    const HRESULT hr = VariantToDispatch(v, d);
    out = ComPtr<IUnknown>::Adopt(d);
    return hr;
  }
  static void To(ComPtr<IUnknown> value, VARIANT& out) {
    out.vt = VT_UNKNOWN;
    out.unknown = value.detach();
  }
};

// A result made as the string that leaves, handed over without a copy.
template <>
struct ArgType<Bstr> {
  static constexpr ValueType type = ValueType::String;
  static void To(Bstr value, VARIANT& out) {
    out.vt = VT_BSTR;
    out.bstr = value.release();
  }
};

template <>
struct ArgType<VariantRef> {
  static constexpr ValueType type = ValueType::Variant;
  static HRESULT From(const VARIANT& v, VariantRef& out) { return Dereference(v, out.value) ? S_OK : DISP_E_TYPEMISMATCH; }
};

template <class A>
struct IsOptional : std::false_type {};
template <class A>
struct IsOptional<std::optional<A>> : std::true_type {};

template <class A>
struct ParamType {
  static constexpr ValueType type = ArgType<A>::type;
};
template <class A>
struct ParamType<std::optional<A>> {
  static constexpr ValueType type = ArgType<A>::type;
};

template <class A>
void ConvertArg(const VARIANT* v, uint32_t position, A& out) {
  const bool missing = !v || IsMissing(*v);
  if constexpr (IsOptional<A>::value) {
    if (missing) {
      out.reset();
      return;
    }
    typename A::value_type value{};
    ConvertArg(v, position, value);
    out = std::move(value);
  } else {
    if (missing) throw ArgumentError{DISP_E_PARAMNOTOPTIONAL, position};
    const HRESULT hr = ArgType<A>::From(*v, out);
    if (Failed(hr)) throw ArgumentError{hr, position};
  }
}

// Parameter and result types of a member function, of a free function taking the object first,
// or of a lambda taking the object first.
template <class F>
struct CallTraits;
template <class L, class C, class R, class... A>
struct CallTraits<R (L::*)(C&, A...) const> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class F>
struct FnTraits : CallTraits<decltype(&F::operator())> {};

template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct FnTraits<R (*)(C&, A...)> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};

// A stored field read or written as a value of the interface type V.
template <class To, class From>
To ConvertValue(const From& v) {
  if constexpr (std::is_same_v<To, From>)
    return v;
  else if constexpr (std::is_same_v<From, Date>)
    return To(v.value);
  else if constexpr (std::is_same_v<To, Date>)
    return Date(double(v));
  else if constexpr (std::is_same_v<From, LongBool>)
    return To(v.value);
  else
    return To(v);
}

template <class Tuple, size_t... I>
MemberSignature SignatureOf(std::index_sequence<I...>) {
  MemberSignature sig;
  sig.params = {ParamType<std::tuple_element_t<I, Tuple>>::type...};
  const bool optional[] = {false, IsOptional<std::tuple_element_t<I, Tuple>>::value...};
  for (size_t i = sizeof...(I); i > 0 && optional[i]; --i) ++sig.optionalCount;
  for (size_t i = 1; i + sig.optionalCount <= sizeof...(I); ++i)
    if (optional[i]) throw std::logic_error("optional parameters must come last");
  return sig;
}

template <class T, class F, class Tuple, size_t... I>
void CallWith(F fn, TAutoObject& self, const VARIANT* const* args, VARIANT* result, std::index_sequence<I...>) {
  Tuple values;
  (ConvertArg(args[I], uint32_t(I), std::get<I>(values)), ...);
  T& object = static_cast<T&>(self);
  using R = typename FnTraits<F>::Result;
  if constexpr (std::is_void_v<R>) {
    std::invoke(fn, object, std::move(std::get<I>(values))...);
  } else {
    std::decay_t<R> value = std::invoke(fn, object, std::move(std::get<I>(values))...);
    if (result) ArgType<std::decay_t<R>>::To(std::move(value), *result);
  }
}

template <class T, class F>
Invoker MakeInvoker(F fn) {
  using Tuple = typename FnTraits<F>::Args;
  return [fn](TAutoObject& self, const VARIANT* const* args, VARIANT* result) {
    CallWith<T, F, Tuple>(fn, self, args, result, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
  };
}

}  // namespace detail

template <class T>
class MemberTable {
 public:
  explicit MemberTable(DispatchTable& table) : table_(table) {}

  template <class F>
  MemberTable& Method(std::u16string_view name, DISPID id, F fn, std::initializer_list<const char16_t*> names = {}) {
    MemberSignature sig = Signature<F>(names);
    sig.result = ResultType<F>();
    table_.AddMethod(name, id, std::move(sig), detail::MakeInvoker<T>(fn));
    return *this;
  }

  template <class F>
  MemberTable& Get(std::u16string_view name, DISPID id, F getter, std::initializer_list<const char16_t*> names = {}) {
    static_assert(!std::is_void_v<typename detail::FnTraits<F>::Result>, "a property get returns its value");
    MemberSignature sig = Signature<F>(names);
    sig.result = ResultType<F>();
    table_.AddGet(name, id, std::move(sig), detail::MakeInvoker<T>(getter));
    return *this;
  }

  // The setter takes the index parameters (if any) and then the value.
  template <class F>
  MemberTable& Put(std::u16string_view name, DISPID id, F setter, std::initializer_list<const char16_t*> names = {}) {
    using Tuple = typename detail::FnTraits<F>::Args;
    static_assert(std::tuple_size_v<Tuple> >= 1, "a property put takes its value");
    MemberSignature sig = Signature<F>(names);
    sig.result = sig.params.back();
    sig.params.pop_back();
    if (sig.optionalCount) throw std::logic_error("a property put cannot leave out its value");
    if (sig.paramNames.size() > sig.params.size()) sig.paramNames.resize(sig.params.size());
    table_.AddPut(name, id, std::move(sig), detail::MakeInvoker<T>(setter));
    return *this;
  }

  // A property that reads and stores a field of the object as it is. V is the interface type
  // when it differs from the field's (LongBool or Date over a bool or double field, an
  // enumeration read as int32_t ...).
  template <class V = void, class F>
  MemberTable& Field(std::u16string_view name, DISPID id, F T::*field) {
    ReadOnlyField<V>(name, id, field);
    using Value = std::conditional_t<std::is_void_v<V>, F, V>;
    MemberSignature sig;
    sig.result = detail::ArgType<Value>::type;
    table_.AddPut(name, id, std::move(sig), [field](TAutoObject& self, const VARIANT* const* args, VARIANT*) {
      Value value{};
      detail::ConvertArg(args[0], 0, value);
      static_cast<T&>(self).*field = detail::ConvertValue<F>(value);
    });
    return *this;
  }

  template <class V = void, class F>
  MemberTable& ReadOnlyField(std::u16string_view name, DISPID id, F T::*field) {
    using Value = std::conditional_t<std::is_void_v<V>, F, V>;
    MemberSignature sig;
    sig.result = detail::ArgType<Value>::type;
    table_.AddGet(name, id, std::move(sig), [field](TAutoObject& self, const VARIANT* const*, VARIANT* result) {
      if (result) detail::ArgType<Value>::To(detail::ConvertValue<Value>(static_cast<T&>(self).*field), *result);
    });
    return *this;
  }

  template <class G, class P>
  MemberTable& Property(std::u16string_view name, DISPID id, G getter, P setter,
                        std::initializer_list<const char16_t*> names = {}) {
    Get(name, id, getter, names);
    return Put(name, id, setter, names);
  }

 private:
  template <class F>
  static MemberSignature Signature(std::initializer_list<const char16_t*> names) {
    using Tuple = typename detail::FnTraits<F>::Args;
    MemberSignature sig = detail::SignatureOf<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
    sig.paramNames.assign(names.begin(), names.end());
    return sig;
  }
  template <class F>
  static ValueType ResultType() {
    using R = std::decay_t<typename detail::FnTraits<F>::Result>;
    if constexpr (std::is_void_v<R>)
      return ValueType::Void;
    else
      return detail::ArgType<R>::type;
  }

  DispatchTable& table_;
};

}  // namespace vl::com
