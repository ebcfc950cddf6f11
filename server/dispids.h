// Dispatch identifiers of IManage that are ours to choose, and those that differ between the
// 64-bit and the 32-bit library. Every other member's dispid stands in its registration line.
// These numbers are part of the interface: never change or reuse one.
#pragma once

#include "platform/com/interfaces.h"
#include "server/typelib.h"

namespace vl::server::dispid {

using com::DISPID;

inline constexpr DISPID Version = 0x200;
inline constexpr DISPID ReadImageNumber = 0x201;
inline constexpr DISPID IgnoreInputFileType = 0x202;
inline constexpr DISPID OriginalImageType = 0x203;
inline constexpr DISPID FileSize = 0x204;
inline constexpr DISPID WasCMYK = 0x205;
inline constexpr DISPID JpegGrayScale = 0x206;
inline constexpr DISPID JpegGreyScale = 0x207;
inline constexpr DISPID JpegHigherSpeed = 0x208;
inline constexpr DISPID JpegApproxQuality = 0x209;
inline constexpr DISPID JpegApproxQualityError = 0x20A;
inline constexpr DISPID JPGData = 0x20B;
inline constexpr DISPID BMPData = 0x20C;
inline constexpr DISPID GifData = 0x20D;
inline constexpr DISPID PNGData = 0x20E;
inline constexpr DISPID PCXData = 0x20F;
inline constexpr DISPID WbmpData = 0x210;
inline constexpr DISPID PSDData = 0x211;
inline constexpr DISPID TIFData = 0x212;
inline constexpr DISPID JpegQuality = 0x213;
inline constexpr DISPID ProgressiveJpeg = 0x214;
inline constexpr DISPID CompressionType = 0x215;
inline constexpr DISPID UseLZW = 0x216;
inline constexpr DISPID OverwriteMode = 0x217;
inline constexpr DISPID OverwriteChr = 0x218;
inline constexpr DISPID FileName = 0x219;
inline constexpr DISPID URLUsername = 0x21A;
inline constexpr DISPID URLPassword = 0x21B;
inline constexpr DISPID HTTPUserAgent = 0x21C;
inline constexpr DISPID HTTPTimeout = 0x21D;
inline constexpr DISPID HTTPUnescapeURL = 0x21E;
inline constexpr DISPID HTTPReturnCode = 0x21F;
inline constexpr DISPID HTTPReturnText = 0x220;

// The PLUS release members stand at other places in each library.
inline constexpr DISPID PLUSModelReleaseID = kIs64BitBuild ? 0x1D0 : 0x1D6;
inline constexpr DISPID PLUSModelReleaseStatus = kIs64BitBuild ? 0x1D1 : 0x1D0;
inline constexpr DISPID PLUSPropertyReleaseIDCount = kIs64BitBuild ? 0x1D2 : 0x1D1;
inline constexpr DISPID PLUSPropertyReleaseIDClear = kIs64BitBuild ? 0x1D3 : 0x1D2;
inline constexpr DISPID PLUSPropertyReleaseIDAdd = kIs64BitBuild ? 0x1D4 : 0x1D3;
inline constexpr DISPID PLUSPropertyReleaseID = kIs64BitBuild ? 0x1D5 : 0x1D4;
inline constexpr DISPID PLUSPropertyReleaseStatus = kIs64BitBuild ? 0x1D6 : 0x1D5;

}  // namespace vl::server::dispid
