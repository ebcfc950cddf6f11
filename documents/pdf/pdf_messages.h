// The texts of the PDF unit's failures, shared by the code and its tests.
#pragma once

namespace vl::pdfmsg {

// Reader.
inline constexpr const char16_t* kInvalid = u"PDF file is invalid";
inline constexpr const char16_t* kXRef = u"Error reading PDF cross reference table";
inline constexpr const char16_t* kLinearized = u"Error in PDF file";
// Our own: an image that claims more pixels than its data can hold.
inline constexpr const char16_t* kImageData = u"Image data corrupt in PDF file";
// Our own: an encrypted file, whose streams the reader cannot read.
inline constexpr const char16_t* kEncryptedFile = u"PDF file is encrypted: its images cannot be read";
// Our own: a file whose cross references are a stream, which the reader does not read.
inline constexpr const char16_t* kXRefStream =
    u"Error reading PDF cross reference table: cross reference streams are not supported";

// Page insertion.
inline constexpr const char16_t* kSourceInvalid = u"Source PDF file is invalid";
inline constexpr const char16_t* kSourceXRef = u"Error reading cross reference table";
inline constexpr const char16_t* kSourceLinearized = u"Error in source PDF file";
inline constexpr const char16_t* kMissingEntries = u"Missing data in cross reference tables";
inline constexpr const char16_t* kNoPages = u"Unable to find Pages table in source PDF file";
inline constexpr const char16_t* kPagesTable = u"Error reading Pages table in source PDF file";
inline constexpr const char16_t* kSourceXRefStream =
    u"Error reading cross reference table: cross reference streams are not supported";
// Our own: the insertion's refusals the format leaves to us.
inline constexpr const char16_t* kNoPageToInsert = u"The PDF document holds no page to insert";
inline constexpr const char16_t* kEncrypted = u"Source PDF file is encrypted";

// Writer. Our own: a Group 4 page is made of a 1-bit image.
inline constexpr const char16_t* kGroup4NeedsOneBit = u"A Group 4 page needs an image of 1 bit per pixel";

}  // namespace vl::pdfmsg
