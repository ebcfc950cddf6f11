/*
 * Implements ITypeLib over the library definition, with one ITypeInfo (TypeLibrary::Info) per
 * declared type, built in declaration order by the constructor. A dispatch interface answers
 * member queries from its DispatchTable. An enumeration answers them from MemberDesc entries built
 * from its constants. No object here is reference counted: AddRef and Release return fixed
 * numbers, and QueryInterface hands out the same pointer, since these objects live exactly as long
 * as the owning TypeLibrary.
 */
#include "platform/com/typelib.h"

namespace vl::com {

class TypeLibrary::Info final : public ITypeInfo {
 public:
  Info(TypeLibrary& lib, uint32_t index, TypeDef def) : lib_(lib), index_(index), def_(std::move(def)) {
    for (const EnumConstant& c : def_.constants) {
      // Constants get zero kinds and a zero dispid, so MemberKindName names them "const"; their
      // doc is empty text rather than null.
      MemberDesc d{};
      d.name = c.name;
      d.value = c.value;
      d.resultType = ValueType::Int32;
      d.doc = u"";
      constants_.push_back(d);
    }
  }
  const Guid& guid() const { return def_.guid; }

  HRESULT QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IUnknown::kIid || iid == ITypeInfo::kIid) {
      *out = static_cast<ITypeInfo*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts, because the object lives as long as its library and a Release never frees it.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }

  HRESULT GetTypeAttr(TypeAttr* attr) override {
    if (!attr) return E_POINTER;
    *attr = TypeAttr{};
    attr->guid = def_.guid;
    attr->kind = def_.kind;
    attr->flags = def_.flags;
    attr->memberCount = uint32_t(MemberCount());
    attr->name = def_.name.c_str();
    attr->doc = def_.doc.c_str();
    attr->defaultInterface = def_.defaultInterface;
    return S_OK;
  }
  HRESULT GetMemberDesc(uint32_t index, MemberDesc* desc) override {
    if (!desc) return E_POINTER;
    if (index >= MemberCount()) return TYPE_E_ELEMENTNOTFOUND;
    *desc = def_.members ? def_.members->desc(index) : constants_[index];
    return S_OK;
  }
  HRESULT GetContainingTypeLib(ITypeLib** lib, uint32_t* index) override {
    // Handed out without a reference; either output may be null.
    if (lib) *lib = &lib_;
    if (index) *index = index_;
    return S_OK;
  }
  HRESULT GetMemberDescOfDispid(DISPID dispid, MemberDesc* desc) override {
    if (!desc) return E_POINTER;
    // The interface's table finds its members by dispid for the calls; the listing's order
    // plays no part.
    const MemberDesc* found = def_.members ? def_.members->FindDesc(dispid) : nullptr;
    // An enumeration has no members table, so every dispid asked of it ends here.
    if (!found) return TYPE_E_ELEMENTNOTFOUND;
    *desc = *found;
    return S_OK;
  }

 private:
  size_t MemberCount() const { return def_.members ? def_.members->size() : constants_.size(); }
  TypeLibrary& lib_;
  uint32_t index_;
  TypeDef def_;
  std::vector<MemberDesc> constants_;
};

TypeLibrary::TypeLibrary(LibraryDef lib, std::vector<TypeDef> types) : lib_(std::move(lib)) {
  // Each Info sits behind a unique_ptr, so its address, the name and doc pointers it hands out and
  // its reference to this library stay put as infos_ grows. Its index is its position in infos_.
  for (TypeDef& t : types) infos_.push_back(std::make_unique<Info>(*this, uint32_t(infos_.size()), std::move(t)));
}

TypeLibrary::~TypeLibrary() = default;

ITypeInfo* TypeLibrary::Find(const Guid& guid) const {
  // A linear search; when two types share a guid, the first declared wins.
  for (const auto& info : infos_)
    if (info->guid() == guid) return info.get();
  return nullptr;
}

HRESULT TypeLibrary::QueryInterface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == ITypeLib::kIid) {
    *out = static_cast<ITypeLib*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT TypeLibrary::GetLibAttr(LibAttr* attr) {
  if (!attr) return E_POINTER;
  *attr = LibAttr{lib_.guid, lib_.majorVersion, lib_.minorVersion, lib_.lcid, lib_.name.c_str(), lib_.doc.c_str()};
  return S_OK;
}

uint32_t TypeLibrary::GetTypeInfoCount() { return uint32_t(infos_.size()); }

HRESULT TypeLibrary::GetTypeInfo(uint32_t index, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = index < infos_.size() ? infos_[index].get() : nullptr;
  return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeLibrary::GetTypeInfoOfGuid(const Guid& guid, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = Find(guid);
  return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
}

bool FindMemberDesc(ITypeInfo* info, DISPID dispid, MemberDesc& desc) {
  return info && Succeeded(info->GetMemberDescOfDispid(dispid, &desc));
}

const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Void: return "void";
    case ValueType::Int16: return "short";
    case ValueType::Int32: return "long";
    case ValueType::Int64: return "int64";
    case ValueType::UInt8: return "unsigned char";
    case ValueType::UInt32: return "unsigned long";
    case ValueType::Float: return "single";
    case ValueType::Double: return "double";
    case ValueType::Bool: return "VARIANT_BOOL";
    case ValueType::LongBool: return "BOOL";
    case ValueType::String: return "BSTR";
    case ValueType::Date: return "DATE";
    case ValueType::Variant: return "VARIANT";
    case ValueType::Dispatch: return "IDispatch*";
    case ValueType::Unknown: return "IUnknown*";
  }
  // Reached only for a value outside the enumeration's declared ones.
  return "?";
}

const char* MemberKindName(uint16_t kinds) {
  const bool get = kinds & kMemberGet, put = kinds & kMemberPut;
  // The method bit wins, so kinds with both method and get give "method"; kinds with no bits give
  // "const", as enumeration constants have.
  if (kinds & kMemberMethod) return "method";
  if (get && put) return "get/put";
  if (get) return "get";
  if (put) return "put";
  return "const";
}

}  // namespace vl::com
