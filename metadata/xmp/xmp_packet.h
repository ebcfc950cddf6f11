// The fixed parts of the XMP packet every container carries.
#pragma once

#include <cstddef>

namespace vl::xmp {

// The packet id of the XMP packet wrapper.
inline constexpr const char16_t* kPacketId = u"W5M0MpCehiHzreSzNTczkc9d";
inline constexpr const char* kTrailer = "<?xpacket end=\"w\"?>";
inline constexpr size_t kTrailerSize = 19;
// The namespace identifier that opens an XMP APP1 segment of a JPEG file, without its zero byte.
inline constexpr const char* kJpegNamespace = "http://ns.adobe.com/xap/1.0/";
// The largest packet one JPEG APP1 segment can carry: 65,535 less the length field and the
// 29-byte namespace identifier. The writer's padding never makes a packet exceed it.
inline constexpr size_t kMaxJpegPacket = 65535 - 2 - 29;
// Padding: at least this many bytes.
inline constexpr size_t kMinPadding = 4096;

// Namespace URIs, by their usual prefixes.
inline constexpr const char16_t* kNsMeta = u"adobe:ns:meta/";
inline constexpr const char16_t* kNsRdf = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char16_t* kNsIptcCore = u"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
inline constexpr const char16_t* kNsPhotoshop = u"http://ns.adobe.com/photoshop/1.0/";
inline constexpr const char16_t* kNsDc = u"http://purl.org/dc/elements/1.1/";
inline constexpr const char16_t* kNsXmp = u"http://ns.adobe.com/xap/1.0/";
inline constexpr const char16_t* kNsXmpRights = u"http://ns.adobe.com/xap/1.0/rights/";
inline constexpr const char16_t* kNsMicrosoftPhoto = u"http://ns.microsoft.com/photo/1.0/";
inline constexpr const char16_t* kNsIptcExt = u"http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
inline constexpr const char16_t* kNsPlus = u"http://ns.useplus.org/ldf/xmp/1.0/";
inline constexpr const char16_t* kNsMP = u"http://ns.microsoft.com/photo/1.2/";
inline constexpr const char16_t* kNsMPRI = u"http://ns.microsoft.com/photo/1.2/t/RegionInfo#";
inline constexpr const char16_t* kNsMPReg = u"http://ns.microsoft.com/photo/1.2/t/Region#";
inline constexpr const char16_t* kNsXmpNote = u"http://ns.adobe.com/xmp/note/";

}  // namespace vl::xmp
