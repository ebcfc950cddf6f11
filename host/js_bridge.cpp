#include "host/js_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "host/shown_name.h"
#include "platform/com/runtime.h"
#include "platform/com/typeinfo.h"
#include "platform/core/datetime.h"
#include "platform/core/memory.h"
#include "platform/core/strings.h"

namespace vl::host {

namespace {

using namespace vl::com;

// Keys as arrays, so that the keys every call reads and writes go through the engine's cache of
// literals (duk_get_prop_literal) instead of being hashed and looked up again each time.
constexpr char kObjectKey[] = DUK_HIDDEN_SYMBOL("velmoraObject");
constexpr char kTargetKey[] = DUK_HIDDEN_SYMBOL("velmoraTarget");
constexpr char kDispidKey[] = DUK_HIDDEN_SYMBOL("velmoraDispid");
constexpr char kNameKey[] = DUK_HIDDEN_SYMBOL("velmoraName");
constexpr char kMemberKey[] = DUK_HIDDEN_SYMBOL("velmoraMember");
constexpr char kHandlerKey[] = "velmoraHandler";
constexpr char kSourceKey[] = DUK_HIDDEN_SYMBOL("velmoraSource");

// What went wrong in a call. Native functions build it, push it as an Error object and only then
// throw, once no C++ object of theirs is alive: Duktape unwinds with longjmp, which runs no
// destructors.
struct Failure {
  std::string message;
  // The member the text comes from ("Velmora64.Manage.ReadFile"), where the text does not say.
  std::string member;
  HRESULT number = 0;
  bool typeError = false;
};

// Pushes the Error object for a failure; returns false so callers can `return Fail(...)`.
bool PushFailure(duk_context* ctx, const Failure& f) {
  // Made without a file and line of ours, so that the error's fileName and lineNumber are those
  // of the script's call.
  duk_push_error_object_raw(ctx, f.typeError ? DUK_ERR_TYPE_ERROR : DUK_ERR_ERROR, nullptr, 0, "");
  // The texts in the heap's own form, as every other string the script sees.
  PushWide(ctx, Utf8ToWide(f.message));
  duk_put_prop_string(ctx, -2, "message");
  // Marks the error as a call's failure, with the member where the text does not name it.
  PushWide(ctx, Utf8ToWide(f.member));
  duk_put_prop_string(ctx, -2, kMemberKey);
  if (!f.typeError) {
    duk_push_number(ctx, f.number);
    duk_put_prop_string(ctx, -2, "number");
    PushWide(ctx, Utf8ToWide(f.message));
    duk_put_prop_string(ctx, -2, "description");
  }
  return false;
}

IDispatch* ObjectAt(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_literal(ctx, index, kObjectKey);
  auto* p = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return p;
}

// ---- Values -------------------------------------------------------------------------------

// Pushes a byte array as a Uint8Array. The buffer is not zeroed first: the bytes fill it whole.
// An array the caller gives up (`spent`) goes back to the system page by page as it is copied.
bool PushBytes(duk_context* ctx, const SAFEARRAY* array, bool spent) {
  std::span<const uint8_t> bytes;
  if (!ArrayBytes(array, bytes)) return false;
  void* buf = duk_push_buffer_raw(ctx, bytes.size(), DUK_BUF_FLAG_NOZERO);
  if (!bytes.empty()) {
    if (spent && !(array->features & kArrayBorrowed))
      CopyOutReleasing(static_cast<uint8_t*>(buf), const_cast<uint8_t*>(bytes.data()), bytes.size());
    else
      std::memcpy(buf, bytes.data(), bytes.size());
  }
  duk_push_buffer_object(ctx, -1, 0, bytes.size(), DUK_BUFOBJ_UINT8ARRAY);
  duk_remove(ctx, -2);
  return true;
}

// Pushes a value; false (nothing pushed) for a type JavaScript has no form for.
bool PushVariant(duk_context* ctx, const VARIANT& in) {
  VARIANT v;
  if (!Dereference(in, v)) return false;
  if (v.vt == (VT_ARRAY | VT_UI1)) return PushBytes(ctx, v.array, false);
  switch (v.vt) {
    case VT_EMPTY:
    case VT_ERROR: duk_push_undefined(ctx); return true;
    case VT_NULL: duk_push_null(ctx); return true;
    case VT_I2: duk_push_int(ctx, v.i2); return true;
    case VT_I4: duk_push_int(ctx, v.i4); return true;
    case VT_I8: duk_push_number(ctx, double(v.i8)); return true;
    case VT_UI1: duk_push_uint(ctx, v.ui1); return true;
    case VT_UI4: duk_push_uint(ctx, v.ui4); return true;
    case VT_R4: duk_push_number(ctx, v.r4); return true;
    case VT_R8: duk_push_number(ctx, v.r8); return true;
    case VT_BOOL: duk_push_boolean(ctx, v.boolean != 0); return true;
    case VT_BSTR: PushWide(ctx, BstrView(v.bstr)); return true;
    case VT_DATE:
      duk_get_global_string(ctx, "Date");
      duk_push_number(ctx, vl::DateTimeToUnixMs(v.date));
      duk_new(ctx, 1);
      return true;
    case VT_DISPATCH: PushComObject(ctx, v.dispatch); return true;
    case VT_UNKNOWN: {
      ComPtr<IDispatch> d;
      if (v.unknown) v.unknown->QueryInterface(IDispatch::kIid, d.outVoid());
      PushComObject(ctx, d.get());
      return true;
    }
    default: return false;
  }
}

bool IsDate(duk_context* ctx, duk_idx_t index) {
  duk_get_global_string(ctx, "Date");
  const bool date = duk_instanceof(ctx, index, -1) != 0;
  duk_pop(ctx);
  return date;
}

// The value at index as a variant, or a failure.
std::optional<Variant> ToVariant(duk_context* ctx, duk_idx_t index, Failure& failure) {
  index = duk_normalize_index(ctx, index);
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_UNDEFINED: return Variant();
    case DUK_TYPE_NULL: return Variant::Null();
    case DUK_TYPE_BOOLEAN: return Variant::Bool(duk_get_boolean(ctx, index) != 0);
    case DUK_TYPE_NUMBER: {
      const double d = duk_get_number(ctx, index);
      if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
        return Variant::Int32(int32_t(d));
      return Variant::Double(d);
    }
    case DUK_TYPE_STRING: return Variant::String(GetWide(ctx, index));
    default: break;
  }
  if (duk_is_buffer_data(ctx, index)) {
    duk_size_t size = 0;
    const void* data = duk_get_buffer_data(ctx, index, &size);
    // Arrays from scripts count from 0; members accept any lower bound. The call reads the bytes
    // where the script holds them: they stay until it returns, and a member that keeps them
    // copies them.
    return Variant::BorrowBytes(std::span(static_cast<const uint8_t*>(data), size), 0);
  }
  if (IDispatch* object = ObjectAt(ctx, index)) return Variant::Dispatch(object);
  if (duk_is_object(ctx, index) && IsDate(ctx, index)) {
    duk_dup(ctx, index);
    const double ms = duk_to_number(ctx, -1);
    duk_pop(ctx);
    return Variant::Date(vl::UnixMsToDateTime(ms));
  }
  failure.typeError = true;
  failure.message = "This JavaScript value cannot be passed to an automation object";
  return std::nullopt;
}

// ---- Calls --------------------------------------------------------------------------------

// A name as the texts of a failure show it (see ShownName): a raw NUL would cut the line it stands
// in wherever the text is handled as a C string (standard error, WScript.Echo), and a line break
// would split it, so that a log showed a line of the script's making.
std::string Shown(std::u16string_view name) { return U8(ShownName(name)); }

// A member as the line of an uncaught failure names it: "Velmora64.Manage.ReadFile", or the bare
// member when its object's name is not known.
std::string Qualified(std::u16string_view source, const std::u16string& member) {
  return Shown(source.empty() ? member : WideString(source) + u"." + member);
}

// A put the member itself refuses before it runs: a property the script may only read, or a
// method, which takes no value.
enum class Refusal : uint8_t { None, ReadOnly, Method };

// The text of a failed call, and the member it comes from ("Velmora64.Manage.ReadFile"), so that
// the line of an uncaught failure names it whether the member raised it or the call never reached
// the member (an argument count or a type the member cannot take). The thread's error object is
// taken whatever the result: a failure that came with its exception information leaves the same
// text there, and a later failure that comes without (a type mismatch, say) must not report it as
// its own.
void DescribeFailure(HRESULT hr, EXCEPINFO& excep, const std::u16string& source, const std::u16string& member,
                     uint32_t argErr, size_t argCount, bool put, Refusal refusal, Failure& failure) {
  std::u16string text = TakeErrorDescription();
  failure.member = Qualified(source, member);
  if (hr == DISP_E_EXCEPTION) {
    if (excep.deferredFillIn) excep.deferredFillIn(&excep);
    text = BstrView(excep.description);
    if (text.empty()) text = ResultText(excep.scode);
    failure.message = U8(text);
    if (!BstrView(excep.source).empty()) failure.member = Qualified(BstrView(excep.source), member);
    return;
  }
  if (!text.empty()) {
    failure.message = U8(text);
    return;
  }
  if (refusal == Refusal::ReadOnly) {
    failure.message = "Property is read-only: " + U8(member);
    return;
  }
  if (refusal == Refusal::Method) {
    failure.message = "Cannot assign to a method: " + U8(member);
    return;
  }
  text = ResultText(hr) + u": " + member;
  // argErr counts from the last argument, and a put's value stands first.
  if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_PARAMNOTOPTIONAL) && argErr < argCount)
    text += put && argErr == 0 ? std::u16string(u" (the value)") : u" (argument " + IntToStr(int64_t(argCount - argErr)) + u")";
  failure.message = U8(text);
}

std::optional<MemberDesc> Describe(IDispatch* object, DISPID id);
std::u16string SourceOf(IDispatch* object);

// Why a put the object answered "member not found" was refused, by what the member is.
Refusal RefusalOf(const std::optional<MemberDesc>& desc) {
  if (!desc || (desc->kinds & kMemberPut)) return Refusal::None;
  if (desc->kinds & kMemberMethod) return Refusal::Method;
  return (desc->kinds & kMemberGet) ? Refusal::ReadOnly : Refusal::None;
}

HRESULT ResultOf(HRESULT hr, const EXCEPINFO& excep) { return hr == DISP_E_EXCEPTION ? excep.scode : hr; }

// The member's name as the script wrote it, for the texts of a failure: known already, or read off
// the member function being called only when a failure needs it, since a call that succeeds never
// does.
class MemberName {
 public:
  // Implicit: a read or a write through the object has the name at hand.
  MemberName(const std::u16string& name) : known_(&name) {}
  static MemberName OfCurrentFunction(duk_context* ctx) {
    MemberName n;
    n.ctx_ = ctx;
    return n;
  }
  std::u16string Text() const {
    if (known_) return *known_;
    duk_push_current_function(ctx_);
    duk_get_prop_literal(ctx_, -1, kNameKey);
    std::u16string name = GetWide(ctx_, -1);
    duk_pop_2(ctx_);
    return name;
  }

 private:
  MemberName() = default;
  const std::u16string* known_ = nullptr;
  duk_context* ctx_ = nullptr;
};

// Invokes a member with the arguments at [first, first + count) and pushes its result.
bool Call(duk_context* ctx, IDispatch* object, DISPID id, const MemberName& name, uint16_t flags,
          duk_idx_t first, duk_idx_t count, Failure& failure) {
  std::vector<Variant> args;
  args.reserve(size_t(count));
  for (duk_idx_t i = first + count - 1; i >= first; --i) {  // last argument first
    auto v = ToVariant(ctx, i, failure);
    if (!v) {
      failure.member = Qualified(SourceOf(object), name.Text());
      return false;
    }
    args.push_back(std::move(*v));
  }
  std::vector<VARIANT> raw;
  for (Variant& v : args) raw.push_back(v.get());  // shallow: `args` keeps ownership
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = flags & DISPATCH_PROPERTYPUT;
  DISPPARAMS params{raw.data(), put ? &named : nullptr, uint32_t(raw.size()), put ? 1u : 0u};
  Variant result;
  EXCEPINFO excep{};
  uint32_t argErr = 0;
  SetErrorInfo(nullptr);  // what the thread holds afterwards is this call's own
  const HRESULT hr = object->Invoke(id, kNullGuid, 0, flags, &params, result.out(), &excep, &argErr);
  if (Failed(hr)) {
    // The member as the object declares it, whatever case the script wrote it in.
    const auto desc = Describe(object, id);
    const Refusal refusal = put && hr == DISP_E_MEMBERNOTFOUND ? RefusalOf(desc) : Refusal::None;
    DescribeFailure(hr, excep, SourceOf(object), desc ? std::u16string(desc->name) : name.Text(), argErr, raw.size(),
                    put, refusal, failure);
    failure.number = ResultOf(hr, excep);
    ClearExcepInfo(excep);
    return false;
  }
  ClearExcepInfo(excep);
  if (put) {
    duk_push_undefined(ctx);
    return true;
  }
  // A byte array or a string the call made is the script's alone: its block is given up as it
  // is copied.
  const VARIANT& value = result.get();
  if (value.vt == VT_BSTR) {
    if (PushSpentString(ctx, value.bstr)) return true;
    failure.message = "The result of " + U8(name.Text()) + ": " + U8(ResultText(E_OUTOFMEMORY));
    failure.number = E_OUTOFMEMORY;
    return false;
  }
  const bool pushed = value.vt == (VT_ARRAY | VT_UI1) ? PushBytes(ctx, value.array, true) : PushVariant(ctx, value);
  if (!pushed) {
    failure.message = "The result of " + U8(name.Text()) + " has a type JavaScript cannot hold";
    failure.number = DISP_E_BADVARTYPE;
    return false;
  }
  return true;
}

std::optional<MemberDesc> Describe(IDispatch* object, DISPID id) {
  ComPtr<ITypeInfo> info;
  uint32_t count = 0;
  if (Failed(object->GetTypeInfoCount(&count)) || count == 0 || Failed(object->GetTypeInfo(0, 0, info.out())))
    return std::nullopt;
  MemberDesc desc;
  if (!FindMemberDesc(info.get(), id, desc)) return std::nullopt;
  return desc;
}

// The name an object's failures carry as their source, found from its type information: the
// library's name and the class that the object's interface belongs to ("Velmora64.Manage",
// "Velmora64.FileList"), or, for an interface no class of its library names (the host's own
// objects), the interface's name without its "I" ("Response"). Empty without type information.
std::u16string SourceOf(IDispatch* object) {
  ComPtr<ITypeInfo> info;
  uint32_t count = 0;
  if (Failed(object->GetTypeInfoCount(&count)) || count == 0 || Failed(object->GetTypeInfo(0, 0, info.out())))
    return {};
  TypeAttr face;
  if (Failed(info->GetTypeAttr(&face)) || !face.name) return {};
  std::u16string_view interfaceName(face.name);
  if (interfaceName.size() > 1 && interfaceName[0] == u'I' && interfaceName[1] >= u'A' && interfaceName[1] <= u'Z')
    interfaceName.remove_prefix(1);
  std::u16string source(interfaceName);
  ITypeLib* library = nullptr;
  if (Failed(info->GetContainingTypeLib(&library, nullptr)) || !library) return source;
  LibAttr lib;
  if (Succeeded(library->GetLibAttr(&lib)) && lib.name) {
    for (uint32_t i = 0; i < library->GetTypeInfoCount(); ++i) {
      ITypeInfo* type = nullptr;
      if (Failed(library->GetTypeInfo(i, &type)) || !type) continue;
      TypeAttr a;
      if (Succeeded(type->GetTypeAttr(&a)) && a.kind == TypeKind::CoClass && a.defaultInterface == face.guid && a.name)
        source = std::u16string(lib.name) + u"." + a.name;
      type->Release();
    }
  }
  library->Release();
  return source;
}

std::optional<DISPID> Lookup(IDispatch* object, const std::u16string& name) {
  // The interface takes a name as a C string, which ends at its first NUL: a name that holds one
  // would be looked up as its first part ("Width\0xyz" as Width). No member's name holds a NUL,
  // so such a name is none.
  if (name.find(u'\0') != std::u16string::npos) return std::nullopt;
  const char16_t* names[] = {name.c_str()};
  DISPID id = DISPID_UNKNOWN;
  if (Failed(object->GetIDsOfNames(kNullGuid, names, 1, 0, &id))) return std::nullopt;
  return id;
}

duk_ret_t ObjectToString(duk_context* ctx) {
  duk_push_string(ctx, "[object Automation]");
  return 1;
}

// A member function: arguments... Pushes the result, or the Error object and false.
bool MemberFunctionBody(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  duk_push_current_function(ctx);
  duk_get_prop_literal(ctx, -1, kTargetKey);
  IDispatch* object = ObjectAt(ctx, -1);
  duk_get_prop_literal(ctx, -2, kDispidKey);
  const DISPID id = duk_get_int(ctx, -1);
  duk_pop_3(ctx);
  const MemberName name = MemberName::OfCurrentFunction(ctx);
  Failure failure;
  if (!object) {
    failure.message = "The automation object is gone";
    failure.member = U8(name.Text());
    return PushFailure(ctx, failure);
  }
  // One argument more than the get takes makes the call a put (the function knows how many).
  const duk_int_t putCount = duk_get_current_magic(ctx);
  const uint16_t flags =
      putCount > 0 && count == putCount ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  return Call(ctx, object, id, name, flags, 0, count, failure) || PushFailure(ctx, failure);
}

duk_ret_t MemberFunction(duk_context* ctx) { return MemberFunctionBody(ctx) ? 1 : duk_throw(ctx); }

// The number of arguments that makes a call of the member a put: one more than its get takes,
// for a property that can be written; 0 for a member no call writes. The member function carries
// it, so that a call looks its member up once, when the script reads it off the object.
duk_int_t PutArgumentCount(const std::optional<MemberDesc>& desc) {
  if (!desc || !(desc->kinds & kMemberPut) || (desc->kinds & kMemberMethod)) return 0;
  return desc->paramCount < INT16_MAX ? desc->paramCount + 1 : 0;  // what a function's magic holds
}

// The function of the member the script named with the string at `name`, for the object at
// `target`.
void PushMemberFunction(duk_context* ctx, duk_idx_t target, duk_idx_t name, DISPID id, duk_int_t putCount) {
  target = duk_normalize_index(ctx, target);
  name = duk_normalize_index(ctx, name);
  duk_push_c_function(ctx, MemberFunction, DUK_VARARGS);
  duk_set_magic(ctx, -1, putCount);
  // Defined rather than put: a new property of a new function needs no search of its prototypes
  // for a setter.
  duk_push_literal(ctx, kTargetKey);
  duk_dup(ctx, target);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE);
  duk_push_literal(ctx, kDispidKey);
  duk_push_int(ctx, id);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE);
  duk_push_literal(ctx, kNameKey);
  duk_dup(ctx, name);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE);
}

// The failure of a name the object does not know, read or written, named as any other failure
// of the object's is ("Velmora64.Manage.ReadFiel", "WScript.Foo").
bool PushUnknownMember(duk_context* ctx, std::u16string_view source, const std::u16string& name) {
  Failure failure;
  failure.message = "The object has no member " + Shown(name);
  failure.member = Qualified(source, name);
  failure.number = DISP_E_UNKNOWNNAME;
  return PushFailure(ctx, failure);
}

// Whether the running trap was called by a built-in function (JSON.stringify reading the names of
// its key list, String() converting an object, Reflect.get) rather than by the script's own code.
bool CalledByBuiltIn(duk_context* ctx) {
  // -1 is the trap itself, -2 whatever made the property access.
  duk_inspect_callstack_entry(ctx, -2);
  bool builtIn = false;
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "function");
    builtIn = duk_is_c_function(ctx, -1) != 0;
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return builtIn;
}

// What the engine looks up by itself, not a name the script wrote: JSON.stringify asks for toJSON
// and for each name of a key list, the conversions to a primitive for toString and valueOf, a
// built-in function for what it reads. Such a lookup finds what the object has, or nothing, as on
// any other object, and never raises.
bool IsEngineLookup(duk_context* ctx, std::u16string_view name) {
  return name == u"toJSON" || name == u"toString" || name == u"valueOf" || CalledByBuiltIn(ctx);
}

// Symbol keys are the script's own: no automation object has a member of that kind, so a symbol
// written to one is kept on the script's side of it (the proxy's target), where reads and `in`
// find it, as on any other object. No symbol reaches a member name or a message.
bool SymbolKey(duk_context* ctx) { return duk_is_symbol(ctx, 1) != 0; }

// get(target, key, receiver)
bool GetBody(duk_context* ctx) {
  IDispatch* object = ObjectAt(ctx, 0);
  if (SymbolKey(ctx)) {
    duk_dup(ctx, 1);
    duk_get_prop(ctx, 0);
    return true;
  }
  if (!object || !duk_is_string(ctx, 1)) {
    duk_push_undefined(ctx);
    return true;
  }
  const std::u16string name = GetWide(ctx, 1);
  const auto id = Lookup(object, name);
  Failure failure;
  if (!id) {
    if (IsEngineLookup(ctx, name)) {
      // An object turned into text names what it is; any other name is not there.
      if (name == u"toString" || name == u"valueOf")
        duk_push_c_function(ctx, ObjectToString, 0);
      else
        duk_push_undefined(ctx);
      return true;
    }
    // A misspelt member read is refused as a misspelt write is, instead of going on with undefined.
    return PushUnknownMember(ctx, SourceOf(object), name);
  }
  const auto desc = Describe(object, *id);
  if (desc) {
    if ((desc->kinds & kMemberGet) && !(desc->kinds & kMemberMethod) && desc->paramCount == 0)
      return Call(ctx, object, *id, name, DISPATCH_PROPERTYGET, 0, 0, failure) || PushFailure(ctx, failure);
  } else {
    // Without type information: a get without arguments that works is a property.
    if (Call(ctx, object, *id, name, DISPATCH_PROPERTYGET, 0, 0, failure)) return true;
    if (failure.number != DISP_E_MEMBERNOTFOUND && failure.number != DISP_E_BADPARAMCOUNT)
      return PushFailure(ctx, failure);
  }
  PushMemberFunction(ctx, 0, 1, *id, PutArgumentCount(desc));
  return true;
}

duk_ret_t TrapGet(duk_context* ctx) { return GetBody(ctx) ? 1 : duk_throw(ctx); }

// set(target, key, value, receiver)
bool SetBody(duk_context* ctx) {
  IDispatch* object = ObjectAt(ctx, 0);
  if (SymbolKey(ctx)) {
    duk_dup(ctx, 1);
    duk_dup(ctx, 2);
    duk_push_boolean(ctx, duk_put_prop(ctx, 0) != 0);
    return true;
  }
  if (!object || !duk_is_string(ctx, 1)) {
    duk_push_false(ctx);
    return true;
  }
  const std::u16string name = GetWide(ctx, 1);
  Failure failure;
  const auto id = Lookup(object, name);
  if (!id) return PushUnknownMember(ctx, SourceOf(object), name);
  if (!Call(ctx, object, *id, name, DISPATCH_PROPERTYPUT, 2, 1, failure)) return PushFailure(ctx, failure);
  duk_pop(ctx);
  duk_push_true(ctx);
  return true;
}

duk_ret_t TrapSet(duk_context* ctx) { return SetBody(ctx) ? 1 : duk_throw(ctx); }

// has(target, key)
duk_ret_t TrapHas(duk_context* ctx) {
  IDispatch* object = ObjectAt(ctx, 0);
  bool found = false;
  if (SymbolKey(ctx)) {
    duk_dup(ctx, 1);
    found = duk_has_prop(ctx, 0) != 0;
  } else if (object && duk_is_string(ctx, 1)) {
    found = Lookup(object, GetWide(ctx, 1)).has_value();
  }
  duk_push_boolean(ctx, found);
  return 1;
}

// The traps of a script object made to answer as the automation objects do (WrapScriptObject):
// (target, key, ...), with the handler (this) holding the name its failures carry.

// Whether the object answers the key itself: a symbol, a name it has (its own or inherited), or,
// read, a lookup the engine makes.
bool AnswersItself(duk_context* ctx, bool reading) {
  if (!duk_is_string(ctx, 1) || SymbolKey(ctx)) return true;
  duk_dup(ctx, 1);
  if (duk_has_prop(ctx, 0)) return true;
  return reading && IsEngineLookup(ctx, GetWide(ctx, 1));
}

bool PushScriptObjectUnknownMember(duk_context* ctx) {
  duk_push_this(ctx);
  duk_get_prop_string(ctx, -1, kSourceKey);
  const std::u16string source = GetWide(ctx, -1);
  duk_pop_2(ctx);
  return PushUnknownMember(ctx, source, GetWide(ctx, 1));
}

bool ScriptGetBody(duk_context* ctx) {
  if (!AnswersItself(ctx, true)) return PushScriptObjectUnknownMember(ctx);
  duk_dup(ctx, 1);
  duk_get_prop(ctx, 0);
  return true;
}

duk_ret_t ScriptTrapGet(duk_context* ctx) { return ScriptGetBody(ctx) ? 1 : duk_throw(ctx); }

bool ScriptSetBody(duk_context* ctx) {
  if (!AnswersItself(ctx, false)) return PushScriptObjectUnknownMember(ctx);
  duk_dup(ctx, 1);
  duk_dup(ctx, 2);
  duk_push_boolean(ctx, duk_put_prop(ctx, 0) != 0);
  return true;
}

duk_ret_t ScriptTrapSet(duk_context* ctx) { return ScriptSetBody(ctx) ? 1 : duk_throw(ctx); }

duk_ret_t Finalize(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kObjectKey);
  auto* object = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (object) {
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kObjectKey);
    object->Release();
  }
  return 0;
}

}  // namespace

void InstallComBridge(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  duk_push_object(ctx);
  duk_push_c_function(ctx, TrapGet, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, TrapSet, 4);
  duk_put_prop_string(ctx, -2, "set");
  duk_push_c_function(ctx, TrapHas, 2);
  duk_put_prop_string(ctx, -2, "has");
  duk_put_prop_string(ctx, -2, kHandlerKey);
  duk_pop(ctx);
}

void PushComObject(duk_context* ctx, IDispatch* object) {
  if (!object) {
    duk_push_null(ctx);
    return;
  }
  duk_push_object(ctx);  // the target carries the reference
  object->AddRef();
  duk_push_pointer(ctx, object);
  duk_put_prop_string(ctx, -2, kObjectKey);
  duk_push_c_function(ctx, Finalize, 2);
  duk_set_finalizer(ctx, -2);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kHandlerKey);
  duk_remove(ctx, -2);
  duk_push_proxy(ctx, 0);
}

void WrapScriptObject(duk_context* ctx, const char* source) {
  duk_push_object(ctx);
  duk_push_c_function(ctx, ScriptTrapGet, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, ScriptTrapSet, 4);
  duk_put_prop_string(ctx, -2, "set");
  duk_push_string(ctx, source);
  duk_put_prop_string(ctx, -2, kSourceKey);
  duk_push_proxy(ctx, 0);
}

void PushFailedMember(duk_context* ctx, duk_idx_t index) {
  if (duk_is_object(ctx, index))
    duk_get_prop_string(ctx, index, kMemberKey);
  else
    duk_push_undefined(ctx);
}

}  // namespace vl::host
