/*
 * Builds and runs the member table. Add keeps each member in one owned Entry reached three ways:
 * entries_ for order, byId_ for calls and byName_ for names in any ASCII case. Invoke checks the
 * call's kind and argument count, reorders the arguments into declared order and runs the invoker.
 * It turns any exception into a result plus an error object through ReportFailure. Refresh must
 * run after every change to an entry's name or signature, because desc points into them.
 */
#include "platform/com/dispatch.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>

#include "platform/com/errors.h"
#include "platform/com/runtime.h"
#include "platform/core/strings.h"

namespace vl::com {

namespace {

// Only ASCII lower-case letters fold, for example u'a' to u'A'; every other unit passes unchanged.
char16_t FoldCase(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

size_t DispatchTable::NameHash::operator()(std::u16string_view name) const noexcept {
  // FNV-1a over the folded units.
  uint64_t h = 0xCBF29CE484222325u;
  // Hashing the folded units puts names that differ only in ASCII case in one bucket, as NameEqual
  // requires: "Name" and "NAME" hash alike.
  for (const char16_t c : name) h = (h ^ FoldCase(c)) * 0x100000001B3u;
  return size_t(h);
}

bool DispatchTable::NameEqual::operator()(std::u16string_view a, std::u16string_view b) const noexcept {
  // Folding never changes a length, so unequal sizes can never match.
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // as declared, as scripts mostly write it
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

DispatchTable::DispatchTable(const Guid& iid, std::u16string_view source) : iid_(iid), source_(source) {}

void DispatchTable::Entry::Refresh() {
  // desc keeps raw pointers into name and sig. Entries live behind unique_ptr, so these pointers
  // stay valid when entries_ grows or is reordered.
  desc.name = name.c_str();
  desc.paramCount = uint16_t(sig.params.size());
  desc.optionalCount = sig.optionalCount;
  desc.paramTypes = sig.params.data();
  // Parameter names are published only when every parameter has one; a member with no parameters
  // gets nullptr.
  desc.paramNames = sig.paramNames.size() == sig.params.size() && !sig.params.empty() ? sig.paramNames.data() : nullptr;
  desc.resultType = sig.result;
}

DispatchTable::Entry& DispatchTable::Add(std::u16string_view name, DISPID id, uint16_t kind, MemberSignature sig) {
  const std::string what = U8(name);
  auto byName = byName_.find(name);
  auto byId = byId_.find(id);
  // A hit on either index is a clash unless both lead to the same member. For example,
  // AddGet("Value", 5) then AddPut("Value", 5) joins, while AddPut("Value", 6) throws.
  if (byId != byId_.end() || byName != byName_.end()) {
    // Only the get and the put of one property may share a name and a dispid.
    if (byId == byId_.end() || byName == byName_.end() || byName->second != id)
      throw std::logic_error("member " + what + " clashes with another member's name or dispid");
    Entry& e = *byId->second;
    // Joining needs the stored name in the same case, a property kind, and a member holding
    // neither a method nor this kind already. So a second get, or anything next to a method,
    // counts as a duplicate.
    const bool joins = e.name == name && kind != kMemberMethod && !(e.desc.kinds & (kMemberMethod | kind));
    if (!joins) throw std::logic_error("member " + what + " is declared twice");
    // Both faces share one desc, so their types must agree.
    if (e.sig.params != sig.params || e.sig.result != sig.result || e.sig.optionalCount != sig.optionalCount)
      throw std::logic_error("the get and put of " + what + " differ in their types");
    e.desc.kinds |= kind;
    // The first non-empty list of parameter names is kept.
    if (e.sig.paramNames.empty()) e.sig.paramNames = std::move(sig.paramNames);
    e.Refresh();
    return e;
  }
  if (!sig.paramNames.empty() && sig.paramNames.size() != sig.params.size())
    throw std::logic_error("member " + what + " names some of its parameters but not all");
  auto e = std::make_unique<Entry>();
  e->name.assign(name);
  e->sig = std::move(sig);
  e->desc.dispid = id;
  e->desc.kinds = kind;
  e->desc.doc = u"";
  // The put's value is declared as an in parameter until SetPutValueFlags says otherwise.
  e->desc.putValueFlags = kParamIn;
  e->Refresh();
  // The reference is taken before the unique_ptr moves into entries_; the Entry itself never
  // moves.
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  byId_[id] = &ref;
  byName_.emplace(name, id);
  return ref;
}

void DispatchTable::AddMethod(std::u16string_view name, DISPID id, MemberSignature sig, Invoker call) {
  Add(name, id, kMemberMethod, std::move(sig)).call = std::move(call);
}

void DispatchTable::AddGet(std::u16string_view name, DISPID id, MemberSignature sig, Invoker get) {
  Add(name, id, kMemberGet, std::move(sig)).call = std::move(get);
}

void DispatchTable::AddPut(std::u16string_view name, DISPID id, MemberSignature sig, Invoker put) {
  Add(name, id, kMemberPut, std::move(sig)).put = std::move(put);
}

bool DispatchTable::SetPutValueFlags(std::u16string_view name, uint16_t flags) {
  const auto id = Find(name);
  if (!id) return false;
  // Add fills byName_ and byId_ together, so a dispid found by name is always in byId_.
  byId_.at(*id)->desc.putValueFlags = flags;
  return true;
}

// Pulled entries keep the order of names, and the rest keep their order behind them. For example,
// A,B,C,D with {C,A} gives C,A,B,D. Only entries_ changes, so dispids and lookups are unaffected.
void DispatchTable::MoveToFront(std::span<const std::u16string_view> names) {
  std::vector<std::unique_ptr<Entry>> front;
  for (const std::u16string_view name : names) {
    const auto id = Find(name);
    if (!id) continue;
    const Entry* e = byId_.at(*id);
    auto it = std::find_if(entries_.begin(), entries_.end(), [e](const auto& p) { return p.get() == e; });
    front.push_back(std::move(*it));
    entries_.erase(it);
  }
  entries_.insert(entries_.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
}

std::optional<DISPID> DispatchTable::Find(std::u16string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return std::nullopt;
  return it->second;
}

const MemberDesc* DispatchTable::FindDesc(DISPID id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &it->second->desc;
}

HRESULT DispatchTable::GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) const {
  // A count of zero with no names is accepted and answers S_OK.
  if (!ids || (count && !names)) return E_POINTER;
  HRESULT hr = S_OK;
  for (uint32_t i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    // Only the first name is a member. For example, {"Save","path"} gives {Save's dispid,
    // DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME.
    if (i == 0 && names[0]) {
      std::u16string_view name(names[0]);
      if (auto id = Find(name)) ids[0] = *id;
    }
    // Named arguments other than a put's value are not supported, so parameter names are unknown.
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT ReportFailure(const Guid& iid, const WideString& source, HRESULT hr, const WideString& message,
                      EXCEPINFO* excep) {
  ComPtr<IErrorInfo> info;
  // The error object is set whether or not excep is given, and a failure to create it is ignored.
  if (Succeeded(CreateErrorInfo(iid, source, message, 0, info.out()))) SetErrorInfo(info.get());
  if (!excep) return hr;
  // The caller's record may hold anything: it is filled, not freed.
  *excep = EXCEPINFO{};
  excep->source = AllocBstr(source);
  excep->description = AllocBstr(message);
  excep->scode = hr;
  // With a record, the member's own result travels in scode while the call itself answers
  // DISP_E_EXCEPTION.
  return DISP_E_EXCEPTION;
}

HRESULT DispatchTable::Invoke(TAutoObject& self, DISPID id, uint16_t flags, const DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* excep, uint32_t* argErr) const {
  static const DISPPARAMS kNoArgs{nullptr, nullptr, 0, 0};
  // An empty argument list lets the code below read params without further null checks.
  if (!params) params = &kNoArgs;
  if (params->argCount && !params->args) return E_POINTER;
  auto it = byId_.find(id);
  if (it == byId_.end()) return DISP_E_MEMBERNOTFOUND;
  const Entry& e = *it->second;

  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  const Invoker* run = nullptr;
  // For Item(2) = x the args are [x, 2]: argCount is 2 and given becomes 1.
  uint32_t given = params->argCount;  // arguments before the put's value
  if (put) {
    if (!(e.desc.kinds & kMemberPut)) return DISP_E_MEMBERNOTFOUND;
    const bool namedValue = params->namedArgCount == 1 && params->namedArgs &&
                            params->namedArgs[0] == DISPID_PROPERTYPUT;
    if (params->namedArgCount > 1 || (params->namedArgCount == 1 && !namedValue)) return DISP_E_NONAMEDARGS;
    if (given == 0) return DISP_E_BADPARAMCOUNT;
    --given;
    run = &e.put;
  } else {
    if (params->namedArgCount) return DISP_E_NONAMEDARGS;
    // With both method and get flags, the member's method face is chosen first, then its get.
    if ((flags & DISPATCH_METHOD) && (e.desc.kinds & kMemberMethod))
      run = &e.call;
    else if ((flags & DISPATCH_PROPERTYGET) && (e.desc.kinds & kMemberGet))
      run = &e.call;
    else
      return DISP_E_MEMBERNOTFOUND;
  }
  const uint32_t declared = e.desc.paramCount;
  // given must lie between declared minus optionalCount and declared. For example, 3 declared with
  // 1 optional accepts 2 or 3 arguments.
  if (given > declared || given + e.desc.optionalCount < declared) return DISP_E_BADPARAMCOUNT;

  // Arguments arrive last first; the put's value is always the first in the array.
  std::vector<const VARIANT*> ordered(declared + (put ? 1 : 0), nullptr);
  // The args array is reversed: with argCount 3, args[2] is declared parameter 0. Trailing
  // optional parameters that were left out stay nullptr.
  for (uint32_t i = 0; i < given; ++i) ordered[i] = &params->args[params->argCount - 1 - i];
  if (put) ordered[declared] = &params->args[0];
  // Maps a declared position back to the args index reported in argErr. For a put with argCount 2
  // and one index parameter, position 1 (the value) gives 0 and position 0 gives 1.
  auto rgvargIndex = [&](uint32_t position) -> uint32_t {
    if (put && position == declared) return 0;
    return params->argCount - 1 - position;
  };

  // The result starts empty so that a failing member's partial value can be cleared below.
  if (result) VariantInit(*result);
  HRESULT hr = S_OK;
  WideString message;
  try {
    (*run)(self, ordered.data(), put ? nullptr : result);
    return S_OK;
  } catch (const ArgumentError& a) {
    if (argErr) *argErr = rgvargIndex(a.position);
    return a.result;
  } catch (const EOleSysError& ex) {
    // An EOleSysError carrying a success code becomes E_UNEXPECTED, so the caller still sees a
    // failure.
    hr = Failed(ex.ErrorCode()) ? ex.ErrorCode() : E_UNEXPECTED;
    message = ex.Message();
  } catch (const Exception& ex) {
    hr = E_UNEXPECTED;
    message = ex.Message();
  } catch (const std::bad_alloc&) {
    hr = E_UNEXPECTED;
    message = msg::kOutOfMemory;
  } catch (const std::exception& ex) {
    hr = E_UNEXPECTED;
    message = Utf8ToWide(ex.what());
  } catch (...) {
    hr = E_UNEXPECTED;
    message = u"Unexpected failure";
  }
  if (result) VariantClear(*result);
  return ReportFailure(iid_, source_, hr, message, excep);
}

void ClearExcepInfo(EXCEPINFO& info) {
  // Each string is freed and then the record is zeroed, so a second call frees nothing.
  FreeBstr(info.source);
  FreeBstr(info.description);
  FreeBstr(info.helpFile);
  info = EXCEPINFO{};
}

}  // namespace vl::com
