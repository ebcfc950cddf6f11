// Type information: what a library declares about its interfaces, classes and enumerations.
// It is read by clients (a script host deciding whether a name is a property or a method, the
// registration tool listing members) through two interfaces of our own, ITypeInfo and ITypeLib.
// Everything handed out points into data that lives as long as the library is loaded.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/interfaces.h"

namespace vl::com {

// Types of parameters, results and property values.
enum class ValueType : uint8_t {
  Void,
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt32,
  Float,
  Double,
  Bool,      // VARIANT_BOOL: -1 true, 0 false
  LongBool,  // BOOL: a 32-bit integer, -1 true, 0 false
  String,
  Date,
  Variant,
  Dispatch,
  Unknown,
};

// Its name as a type library writes it ("long", "BSTR", "VARIANT_BOOL" ...).
const char* ValueTypeName(ValueType type);

// Member kinds, as bits: the dispatch flags a member answers.
inline constexpr uint16_t kMemberMethod = DISPATCH_METHOD;
inline constexpr uint16_t kMemberGet = DISPATCH_PROPERTYGET;
inline constexpr uint16_t kMemberPut = DISPATCH_PROPERTYPUT;
// "method", "get", "put" or "get/put".
const char* MemberKindName(uint16_t kinds);

// How a parameter is declared, as bits.
inline constexpr uint16_t kParamIn = 1;
inline constexpr uint16_t kParamOut = 2;
inline constexpr uint16_t kParamRetval = 8;

// One member of an interface, or one constant of an enumeration.
struct MemberDesc {
  const char16_t* name;
  DISPID dispid;
  uint16_t kinds;
  // Parameters of the method or of the property get; a put takes these and then its value.
  uint16_t paramCount;
  // How many of the last parameters may be left out.
  uint16_t optionalCount;
  const ValueType* paramTypes;
  const char16_t* const* paramNames;  // may be null
  // The method's result, or the property's value.
  ValueType resultType;
  // The value of an enumeration constant.
  int32_t value;
  const char16_t* doc;
  // How a property put declares its value: in, as a rule. A library may declare it otherwise in
  // its type information; the value is passed in all the same.
  uint16_t putValueFlags;
};

enum class TypeKind : uint16_t { Enum, Dispatch, CoClass };

struct TypeAttr {
  Guid guid;
  TypeKind kind;
  uint16_t flags;  // kTypeCreatable ...
  uint32_t memberCount;
  const char16_t* name;
  const char16_t* doc;
  Guid defaultInterface;  // of a class
};
inline constexpr uint16_t kTypeCreatable = 1;
inline constexpr uint16_t kTypeDual = 2;

struct LibAttr {
  Guid guid;
  uint16_t majorVersion;
  uint16_t minorVersion;
  LCID lcid;
  const char16_t* name;
  const char16_t* doc;
};

class ITypeLib;

class ITypeInfo : public IUnknown {
 public:
  static constexpr Guid kIid{0x4EFEE4A7, 0xD2E6, 0x4FDB, {0x8D, 0x64, 0x59, 0x8E, 0x32, 0x39, 0x76, 0xB3}};
  virtual HRESULT GetTypeAttr(TypeAttr* attr) = 0;
  // The member at a position of the type's listing (the registration tool's --list): the
  // order of declaration. TYPE_E_ELEMENTNOTFOUND past the last member.
  virtual HRESULT GetMemberDesc(uint32_t index, MemberDesc* desc) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, uint32_t* index) = 0;
  // The member with this dispid, at the same cost wherever it stands in the listing: a script
  // host asks on every call whether a member is a property or a method. TYPE_E_ELEMENTNOTFOUND
  // for a dispid the type does not declare, and for any dispid of an enumeration, whose constants
  // are values rather than members a client calls. Last in the table of functions, so that a
  // client built before it still finds the others where it expects them.
  virtual HRESULT GetMemberDescOfDispid(DISPID dispid, MemberDesc* desc) = 0;

 protected:
  ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
 public:
  static constexpr Guid kIid{0x7AC0B699, 0x3279, 0x41D8, {0x8B, 0x5B, 0x3E, 0x09, 0x9B, 0xF4, 0xDB, 0x05}};
  virtual HRESULT GetLibAttr(LibAttr* attr) = 0;
  virtual uint32_t GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoOfGuid(const Guid& guid, ITypeInfo** info) = 0;

 protected:
  ~ITypeLib() = default;
};

// The member of a type with the given dispid (GetMemberDescOfDispid); false when it has none or
// there is no type. For a client's convenience.
bool FindMemberDesc(ITypeInfo* info, DISPID dispid, MemberDesc& desc);

}  // namespace vl::com
