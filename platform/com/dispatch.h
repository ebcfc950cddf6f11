// The member table of one dispatch interface: every member with its name, dispid, kind,
// parameter and result types and the code that runs it. The table drives name lookup, argument
// conversion, the call itself, the turning of a failure into a result and error object, and the
// type information of the interface. Tables are filled through MemberTable<T>
// (platform/com/member_table.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/interfaces.h"
#include "platform/com/typeinfo.h"

namespace vl::com {

class TAutoObject;

// Runs a member on an object. `args` holds one pointer per declared parameter, in declared
// order (a put's value last); nullptr stands for an argument the caller left out. `result` may
// be null when the caller wants no result.
using Invoker = std::function<void(TAutoObject& self, const VARIANT* const* args, VARIANT* result)>;

// Thrown while arguments are converted, before the member runs: the result to report and the
// position of the argument (0-based, declared order).
struct ArgumentError {
  HRESULT result;
  uint32_t position;
};

struct MemberSignature {
  std::vector<ValueType> params;  // of the method or get; a put's index parameters
  uint16_t optionalCount = 0;
  ValueType result = ValueType::Void;  // method result or property value
  std::vector<const char16_t*> paramNames;
};

class DispatchTable {
 public:
  // iid: the interface the table implements; source: what error objects name as their source.
  DispatchTable(const Guid& iid, std::u16string_view source);
  DispatchTable(const DispatchTable&) = delete;
  DispatchTable& operator=(const DispatchTable&) = delete;

  // Adds a method, a property get or a property put. A get and a put of one property are two
  // calls with the same name and dispid and join one member. Two members with one name (in any
  // case) or one dispid throw std::logic_error: the table is wrong.
  void AddMethod(std::u16string_view name, DISPID id, MemberSignature sig, Invoker call);
  void AddGet(std::u16string_view name, DISPID id, MemberSignature sig, Invoker get);
  void AddPut(std::u16string_view name, DISPID id, MemberSignature sig, Invoker put);

  // Declarations a library makes its own way, for members it has (false for a member it has
  // not): the property put's value declared with other flags, and members moved to the front of
  // the table, in the order given (their positions in the type information; calls go by dispid).
  bool SetPutValueFlags(std::u16string_view name, uint16_t flags);
  void MoveToFront(std::span<const std::u16string_view> names);

  const Guid& iid() const { return iid_; }
  const WideString& source() const { return source_; }
  size_t size() const { return entries_.size(); }
  // Members in the order they were added.
  const MemberDesc& desc(size_t index) const { return entries_[index]->desc; }
  // The member's dispid for a name in any case (ASCII letters).
  std::optional<DISPID> Find(std::u16string_view name) const;
  // The member with this dispid, or nullptr, found as a call finds it: a client that asks what a
  // member is on every call pays the same for every member, wherever it stands in the table.
  const MemberDesc* FindDesc(DISPID id) const;

  // The dispatch call: finds the member, checks the kind and argument count, converts the
  // arguments and runs it. A failure inside the member becomes E_UNEXPECTED (or the result an
  // EOleSysError carries) with an error object naming the interface, the source and the
  // message; with `excep` the call answers DISP_E_EXCEPTION and fills it, as automation
  // clients expect.
  HRESULT Invoke(TAutoObject& self, DISPID id, uint16_t flags, const DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, uint32_t* argErr) const;
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) const;

 private:
  struct Entry {
    WideString name;
    MemberSignature sig;
    MemberDesc desc{};
    Invoker call;  // method or get
    Invoker put;
    void Refresh();  // points desc at the strings and vectors above
  };
  Entry& Add(std::u16string_view name, DISPID id, uint16_t kind, MemberSignature sig);

  // Names as a client may write them: ASCII letters in any case. A script host looks a name up on
  // every call, so a lookup neither copies nor folds the name into a new string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const noexcept;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept;
  };

  Guid iid_;
  WideString source_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::map<DISPID, Entry*> byId_;
  std::unordered_map<WideString, DISPID, NameHash, NameEqual> byName_;
};

// Reports a failure the way the dispatch call does: an error object for the current thread and,
// when given, the exception record. Returns what the call must answer.
HRESULT ReportFailure(const Guid& iid, const WideString& source, HRESULT hr, const WideString& message,
                      EXCEPINFO* excep);

}  // namespace vl::com
