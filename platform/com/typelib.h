// A type library held in memory: the library's identity and the types it declares (dispatch
// interfaces with their member tables, classes, enumerations). It is built once per module and
// lives as long as the module, so its interfaces need no reference counting of their own.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/typeinfo.h"

namespace vl::com {

struct EnumConstant {
  const char16_t* name;
  int32_t value;
};

struct TypeDef {
  TypeKind kind = TypeKind::Dispatch;
  Guid guid;
  WideString name;
  WideString doc;
  uint16_t flags = 0;
  const DispatchTable* members = nullptr;  // a dispatch interface's table
  std::vector<EnumConstant> constants;     // an enumeration's constants
  Guid defaultInterface;                   // a class's interface
};

struct LibraryDef {
  Guid guid;
  uint16_t majorVersion = 1;
  uint16_t minorVersion = 0;
  LCID lcid = 0;
  WideString name;
  WideString doc;
};

class TypeLibrary final : public ITypeLib {
 public:
  TypeLibrary(LibraryDef lib, std::vector<TypeDef> types);
  TypeLibrary(const TypeLibrary&) = delete;
  TypeLibrary& operator=(const TypeLibrary&) = delete;
  ~TypeLibrary();

  // The type with this identifier (not referenced for the caller), or nullptr.
  ITypeInfo* Find(const Guid& guid) const;

  HRESULT QueryInterface(const Guid& iid, void** out) override;
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT GetLibAttr(LibAttr* attr) override;
  uint32_t GetTypeInfoCount() override;
  HRESULT GetTypeInfo(uint32_t index, ITypeInfo** info) override;
  HRESULT GetTypeInfoOfGuid(const Guid& guid, ITypeInfo** info) override;

 private:
  class Info;
  LibraryDef lib_;
  std::vector<std::unique_ptr<Info>> infos_;
};

}  // namespace vl::com
