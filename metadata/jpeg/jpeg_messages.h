// Texts of the errors the JPEG image class and its side files raise. Tests use the same constants.
#pragma once

namespace vl::jpegmsg {

inline constexpr const char16_t* kCannotSaveEmpty = u"Cannot save - JPG image is empty.";
// A JPEG whose segments end, or are damaged, before its frame or first scan.
inline constexpr const char16_t* kError = u"Error";
// An XMP side file that holds no XMP packet (no XML, or XML with neither the XMP meta element
// nor an outermost rdf:RDF).
inline constexpr const char16_t* kInvalidXMPFile = u"Invalid XMP File.";

}  // namespace vl::jpegmsg
