// The type library of the deliverable: its identity (which differs between the 64-bit and the
// 32-bit build), the ProgID of Manage, the enumerations, and the interfaces with their member
// tables.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/typelib.h"

namespace vl::server {

inline constexpr bool kIs64BitBuild = sizeof(void*) == 8;

// What tells the two deliverables apart.
struct BuildIdentity {
  const char16_t* libraryName;  // "Velmora64"
  const char16_t* progId;       // "Velmora64.Manage"
  const char16_t* versionText;  // what `Version` returns
  const char16_t* platformKey;  // the type library's path subkey
  com::Guid libraryId;
  com::Guid manageClass;
  com::Guid manageInterface;
  com::Guid gifDisposeMethodEnum;
};
const BuildIdentity& Identity64();
const BuildIdentity& Identity32();
// The identity of this build.
inline const BuildIdentity& Identity() { return kIs64BitBuild ? Identity64() : Identity32(); }

inline constexpr uint16_t kLibraryMajorVersion = 8;
inline constexpr uint16_t kLibraryMinorVersion = 5;
inline constexpr uint32_t kLibraryLocale = 0x409;
inline constexpr const char16_t* kLibraryHelpString = u"Velmora Library";
inline constexpr const char16_t* kManageDescription = u"Manage Object";
inline constexpr const char16_t* kManageInterfaceDescription = u"Dispatch interface for manage Object";

// The identifiers both builds share.
inline constexpr com::Guid kFontListClass{0xAE7ABC2C, 0x265F, 0x463A, {0xBD, 0x1B, 0x72, 0x7B, 0xE5, 0x89, 0x6B, 0x2B}};
inline constexpr com::Guid kFontListInterface{0xEFB45DF3, 0x2434, 0x40B0, {0xAE, 0x2E, 0x97, 0x33, 0x97, 0x0B, 0x4B, 0x16}};
inline constexpr com::Guid kFileListClass{0x779F6CEC, 0xD714, 0x41F1, {0x9E, 0x35, 0x1E, 0x2D, 0xF4, 0x52, 0x43, 0x72}};
inline constexpr com::Guid kFileListInterface{0x6452EEF4, 0xAC31, 0x41F8, {0x86, 0x3A, 0x39, 0x4B, 0x6F, 0x9B, 0xCE, 0x6E}};

// Enumerations of the type library (values of `TOleEnum` fields).
enum TxPenStyle : int32_t { lsSolid = 0, lsDash = 1, lsDot = 2, lsDashDot = 3, lsDashDotDot = 4, lsClear = 5 };
enum TxFillStyle : int32_t {
  fsSolid = 0,
  fsClear = 1,
  fsBDiagonal = 2,
  fsFDiagonal = 3,
  fsCross = 4,
  fsDiagCross = 5,
  fsHorizontal = 6,
  fsVertical = 7
};
enum TxowMode : int32_t { owAlways = 0, owNever = 1, owRename = 2 };
enum TxFilterType : int32_t { ft1 = 1, ft2 = 2, ft3 = 3, ft4 = 4, ft5 = 5, ft6 = 6, ft7 = 7 };
enum TxCompressionType : int32_t { ctNone = 0, ctPackbits = 1, ctGroup4 = 2, ctGroup3 = 3, ctLZW = 4 };
enum TxJustifyType : int32_t { jtLeft = 0, jtCentre = 1, jtRight = 2 };
enum TxSortType : int32_t { stNameAsc = 0, stNameDesc = 1, stDateAsc = 2, stDateDesc = 3 };
enum TxGIFDisposeMethod : int32_t {
  gdmUnspecified = 0,
  gdmNoDispose = 1,
  gdmRestoreBackground = 2,
  gdmRestorePrevious = 3
};
using TOleEnum = int32_t;

// The member tables of the three interfaces.
const com::DispatchTable& ManageDispatchTable();
const com::DispatchTable& FontListDispatchTable();
const com::DispatchTable& FileListDispatchTable();

// The library of this build (built on first use, lives as long as the module).
com::TypeLibrary& VelmoraTypeLibrary();

}  // namespace vl::server
