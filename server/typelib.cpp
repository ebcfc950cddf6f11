/*
 * Builds the type library that scripts and tools see: two build identities with their names and
 * GUIDs, a set of enumerations, and the IManage, IFontList and IFileList dual interfaces, each
 * followed by its coclass. Types assembles the definitions in order from one BuildIdentity, and
 * VelmoraTypeLibrary builds the library once from Identity() and returns that same object on every
 * later call. The dispatch interfaces point at their dispatch tables instead of copying them.
 */
#include "server/typelib.h"

namespace vl::server {

// A function-local static, built on the first call in a thread-safe way and returned by reference
// from then on.
const BuildIdentity& Identity64() {
  static const BuildIdentity identity{
      u"Velmora64",
      u"Velmora64.Manage",
      u"Velmora 8.5 (64 bit)",
      u"linux64",
      com::MakeGuid("{9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B}"),
      com::MakeGuid("{56166B4F-2C4B-48F9-856C-4D66EC3C39B8}"),
      com::MakeGuid("{09C86E7A-DAA8-44EC-A95E-02368A42E0ED}"),
      com::MakeGuid("{EAFF679F-80B7-4B57-896C-A12CA8D8BEB3}"),
  };
  return identity;
}

// Built the same way as Identity64, with its own names, platform key and GUIDs.
const BuildIdentity& Identity32() {
  static const BuildIdentity identity{
      u"Velmora32",
      u"Velmora32.Manage",
      u"Velmora 8.5 (32 bit)",
      u"linux32",
      com::MakeGuid("{4584DC80-FFBB-11D5-B309-0010B5407FD1}"),
      com::MakeGuid("{4584DC83-FFBB-11D5-B309-0010B5407FD1}"),
      com::MakeGuid("{4584DC81-FFBB-11D5-B309-0010B5407FD1}"),
      com::MakeGuid("{11928C8A-0E88-4DB7-9631-C4A67974541C}"),
  };
  return identity;
}

namespace {

// Each constant pairs the name that scripts see with the value of the enumerator of the same name.
com::TypeDef Enumeration(const char* guid, const char16_t* name, std::vector<com::EnumConstant> constants) {
  com::TypeDef t;
  t.kind = com::TypeKind::Enum;
  t.guid = com::MakeGuid(guid);
  t.name = name;
  t.constants = std::move(constants);
  return t;
}

com::TypeDef Interface(const com::Guid& guid, const char16_t* name, const char16_t* doc,
                       const com::DispatchTable& table) {
  com::TypeDef t;
  t.kind = com::TypeKind::Dispatch;
  t.guid = guid;
  t.name = name;
  t.doc = doc;
  // Dual means the members can be reached both through IDispatch and through the vtable.
  t.flags = com::kTypeDual;
  // Only the table's address is kept, so the table has to live as long as the library.
  t.members = &table;
  return t;
}

com::TypeDef Class(const com::Guid& guid, const char16_t* name, const char16_t* doc, const com::Guid& iface,
                   bool creatable) {
  com::TypeDef t;
  t.kind = com::TypeKind::CoClass;
  t.guid = guid;
  t.name = name;
  t.doc = doc;
  // Only a creatable class can be made by clients directly; here that is Manage, while FontList
  // and FileList are passed false.
  t.flags = creatable ? com::kTypeCreatable : 0;
  t.defaultInterface = iface;
  return t;
}

std::vector<com::TypeDef> Types(const BuildIdentity& id) {
  std::vector<com::TypeDef> types;
  types.push_back(Enumeration("{116D9460-FB05-11D5-B309-0010B5407FD1}", u"TxPenStyle",
                              {{u"lsSolid", lsSolid},
                               {u"lsDash", lsDash},
                               {u"lsDot", lsDot},
                               {u"lsDashDot", lsDashDot},
                               {u"lsDashDotDot", lsDashDotDot},
                               {u"lsClear", lsClear}}));
  types.push_back(Enumeration("{116D9461-FB05-11D5-B309-0010B5407FD1}", u"TxFillStyle",
                              {{u"fsSolid", fsSolid},
                               {u"fsClear", fsClear},
                               {u"fsBDiagonal", fsBDiagonal},
                               {u"fsFDiagonal", fsFDiagonal},
                               {u"fsCross", fsCross},
                               {u"fsDiagCross", fsDiagCross},
                               {u"fsHorizontal", fsHorizontal},
                               {u"fsVertical", fsVertical}}));
  types.push_back(Enumeration("{F97D4009-8BC9-4759-B9E3-F5E39B74F420}", u"TxowMode",
                              {{u"owAlways", owAlways}, {u"owNever", owNever}, {u"owRename", owRename}}));
  types.push_back(Enumeration("{5DBB47D9-D52F-4F6A-9C99-010032836B44}", u"TxFilterType",
                              {{u"ft1", ft1}, {u"ft2", ft2}, {u"ft3", ft3}, {u"ft4", ft4}, {u"ft5", ft5},
                               {u"ft6", ft6}, {u"ft7", ft7}}));
  types.push_back(Enumeration("{112E93D5-CED5-4A72-9265-BAF7EDBA06E9}", u"TxCompressionType",
                              {{u"ctNone", ctNone},
                               {u"ctPackbits", ctPackbits},
                               {u"ctGroup4", ctGroup4},
                               {u"ctGroup3", ctGroup3},
                               {u"ctLZW", ctLZW}}));
  types.push_back(Enumeration("{A0859216-D1B0-4A58-A208-E5DD4F8E683C}", u"TxJustifyType",
                              {{u"jtLeft", jtLeft}, {u"jtCentre", jtCentre}, {u"jtRight", jtRight}}));
  types.push_back(Enumeration("{6FBE6700-0C28-4ADE-8B8B-5FE28E2DF341}", u"TxSortType",
                              {{u"stNameAsc", stNameAsc},
                               {u"stNameDesc", stNameDesc},
                               {u"stDateAsc", stDateAsc},
                               {u"stDateDesc", stDateDesc}}));
  com::TypeDef gif = Enumeration("{00000000-0000-0000-0000-000000000000}", u"TxGIFDisposeMethod",
                                 {{u"gdmUnspecified", gdmUnspecified},
                                  {u"gdmNoDispose", gdmNoDispose},
                                  {u"gdmRestoreBackground", gdmRestoreBackground},
                                  {u"gdmRestorePrevious", gdmRestorePrevious}});
  // Unlike the other enumerations, whose GUIDs are the same in every build, this one takes its
  // GUID from the build identity.
  gif.guid = id.gifDisposeMethodEnum;
  types.push_back(std::move(gif));
  types.push_back(
      Interface(id.manageInterface, u"IManage", kManageInterfaceDescription, ManageDispatchTable()));
  // Each coclass names the interface registered just before it as its default.
  types.push_back(Class(id.manageClass, u"Manage", kManageDescription, id.manageInterface, true));
  types.push_back(Interface(kFontListInterface, u"IFontList", u"", FontListDispatchTable()));
  types.push_back(Class(kFontListClass, u"FontList", u"", kFontListInterface, false));
  types.push_back(Interface(kFileListInterface, u"IFileList", u"", FileListDispatchTable()));
  types.push_back(Class(kFileListClass, u"FileList", u"", kFileListInterface, false));
  return types;
}

}  // namespace

com::TypeLibrary& VelmoraTypeLibrary() {
  // Built on the first call from the types of the running build's identity; later calls return the
  // same library.
  static com::TypeLibrary library(
      com::LibraryDef{Identity().libraryId, kLibraryMajorVersion, kLibraryMinorVersion, kLibraryLocale,
                      Identity().libraryName, kLibraryHelpString},
      Types(Identity()));
  return library;
}

}  // namespace vl::server
