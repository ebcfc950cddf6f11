// The general-purpose bitmap with everything around its pixels: the image's metadata records
// (IPTC, EXIF, XMP, ICC profile) and their accessors, the resolution in dots per inch, and the
// roads in and out: files and bytes of every format the system reads and writes, an image
// fetched from an address, and an upload of the encoded image to a web form.
//
// It lives in a library of its own above the codecs, the document formats, the metadata records
// and the HTTP layer, so that the pixel library below them needs none of them. TnvBitmap keeps
// its pixel work; this class adds the records, which Assign carries between two objects of this
// class (a plain TnvBitmap source leaves them as they are).
//
// input.cpp reads, output.cpp writes, transfer.cpp fetches and uploads, metadata.cpp and
// metadata_lists.cpp hold the accessors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/image_formats.h"
#include "imageprocs/nv_bitmap.h"
#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"
#include "platform/net/webprocs.h"

namespace vl {

// JPEG quality, 1 to 100 (the encoder clamps other values).
using TJPEGQualityRange = int32_t;

// How an upload answers a server that asks for credentials.
enum TAuthenticationType : uint8_t { atBasic, atIntegrated };

// The IPTC text fields, by accessor name (the field's own). Most have an XMP twin, which the
// IPTC-XMP mirror table names and a put stores too.
#define VL_NV_IPTC_TEXTS(X) \
  X(Caption)                \
  X(CaptionWriter)          \
  X(Headline)               \
  X(SpecialInstructions)    \
  X(Category)               \
  X(Byline)                 \
  X(BylineTitle)            \
  X(Credit)                 \
  X(Source)                 \
  X(ObjectName)             \
  X(City)                   \
  X(Sublocation)            \
  X(ProvinceState)          \
  X(CountryName)            \
  X(CountryCode)            \
  X(OTR)                    \
  X(CopyrightNotice)        \
  X(ImageURL)               \
  X(EditStatus)             \
  X(FixtureIdentifier)      \
  X(ReferenceService)       \
  X(ReferenceNumber)        \
  X(OriginatingProgram)     \
  X(ProgramVersion)         \
  X(ObjectCycle)            \
  X(LocalCaption)           \
  X(ImageNotes)

// The IPTC date-times (the date created with its XMP twin).
#define VL_NV_IPTC_DATES(X) \
  X(DateCreated)            \
  X(TimeCreated)            \
  X(DateReleased)           \
  X(TimeReleased)           \
  X(ReferenceDate)

// The IPTC Core contact and rights texts, held by the XMP record alone.
#define VL_NV_XMP_TEXTS(X)                 \
  X(CiAdrExtAdr, IPTCCiAdrExtadr)          \
  X(CiAdrCity, IPTCCiAdrCity)              \
  X(CiAdrRegion, IPTCCiAdrRegion)          \
  X(CiAdrCtry, IPTCCiAdrCtry)              \
  X(CiAdrPcode, IPTCCiAdrPcode)            \
  X(CiTelWork, IPTCCiTelWork)              \
  X(CiEmailWork, IPTCCiEmailWork)          \
  X(CiUrlWork, IPTCCiUrlWork)              \
  X(IntellectualGenre, IPTCIntellectualGenre) \
  X(RightsUsageTerms, IPTCRightsUsageTerms)

// The IPTC lists: accessor name and IPTC field; an item replaced is replaced in the XMP list
// that mirrors the field too.
#define VL_NV_IPTC_LISTS(X)     \
  X(Keywords, Keywords)         \
  X(SuppCat, SupplementalCategories)

// The twenty custom fields.
#define VL_NV_CUSTOM_FIELDS(X) \
  X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20)

class TnvBitmapFile : public TnvBitmap {
 public:
  TnvBitmapFile() = default;
  TnvBitmapFile(const TnvBitmapFile&) = delete;
  TnvBitmapFile& operator=(const TnvBitmapFile&) = delete;

  const char* ClassName() const override { return "TnvBitmapFile"; }

  // TnvBitmap's Assign; from another TnvBitmapFile also its four records.
  void Assign(const TGraphic& source) override;

  // ---- Records ---------------------------------------------------------------------------------
  TFileInfo& FileInfo() { return FFileInfo; }
  const TFileInfo& FileInfo() const { return FFileInfo; }
  TExif& Exif() { return FExif; }
  const TExif& Exif() const { return FExif; }
  TXMP& XMP() { return FXMP; }
  const TXMP& XMP() const { return FXMP; }
  const TICCProfile& ICCProfile() const { return FICCProfile; }
  bool HasFileInfo() const { return FFileInfo.HasFileInfo; }
  bool HasXMP() const { return FXMP.HasValues(); }
  bool HasICCProfile() const { return FICCProfile.HasICCProfile(); }
  void ClearICCProfile() { FICCProfile.Clear(); }

  // ---- Input (input.cpp) -----------------------------------------------------------------------
  // Reads an image file of any supported type, chosen by its first byte: EFOpenError "File not
  // found: " + name for a missing file, EInvalidFormat "File is not a supported graphics format"
  // for an unknown first byte (PDF among them); EInvalidGraphic "File format not supported" for a
  // GIF while UseLZW is off. readImageNum picks the page of a TIFF (from 1).
  // Errors of the decoders pass on; the object changes only after a complete read.
  void LoadAnyFile(const WideString& fileName, int32_t readImageNum, bool jpegHigherSpeed, bool xmpPriority);
  // Decodes bytes of any supported type into this object, chosen by the first byte. EInvalidFormat
  // "Data is not in a supported graphics format" for an unknown first byte; EInvalidGraphic "The
  // ReadBinary method has failed to read an image." for no bytes, a decoder's graphics error, a
  // GIF while UseLZW is off, or no image. The format argument is not used: the bytes decide.
  void ReadBinary(TGraphicsFormat format, std::span<const uint8_t> input, int32_t readImageNum, bool jpegHigherSpeed,
                  bool xmpPriority);

  // ---- Output (output.cpp) ---------------------------------------------------------------------
  // Unless the format is PNG, an alpha channel or palette transparency is dropped first
  // (CheckAlpha, for good). A TIFF with Compression cmGroup4 converts this image to black and
  // white first. The useLZW arguments have no effect.
  // Writes the format of the file's extension (".bmp", ".gif", ".pcx", ".png", ".jpg", ".jpeg",
  // ".jpe", ".wbmp", ".wbm", ".psd", ".tif", ".tiff", ".pdf", any case), through a temporary file;
  // EInvalidFormat "File extension is not a supported graphics format" for any other.
  void SaveAnyFile(const WideString& fileName, bool useLZW, TJPEGQualityRange jpegQuality, const WideString& pdfTitle,
                   const WideString& pdfSubject, const WideString& pdfAuthor, const WideString& pdfKeywords);
  // The encoded file; a PDF is a one-page document without information texts.
  std::vector<uint8_t> WriteBinary(TGraphicsFormat format, bool useLZWLocal, TJPEGQualityRange jpegQuality);
  // The size of the encoded file in bytes.
  int64_t NewFileSize(TGraphicsFormat format, bool useLZW, TJPEGQualityRange jpegQuality, const WideString& pdfTitle,
                      const WideString& pdfSubject, const WideString& pdfAuthor, const WideString& pdfKeywords);
  // A packed device-independent bitmap: the BMP without its 14-byte file header.
  std::vector<uint8_t> PictureData() const;
  // The first BytesPerRow bytes of a row; nothing for a row outside the image.
  std::optional<std::vector<uint8_t>> GetPixelArray(int32_t row) const;
  // Copies up to BytesPerRow bytes into the start of a row; nothing for a row outside the image.
  void SetPixelArray(int32_t row, std::span<const uint8_t> value);

  // ---- Addresses (transfer.cpp) ----------------------------------------------------------------
  // Fetches the address (HTTP or HTTPS, verified; the credentials go only to its server) and
  // decodes the answer as ReadBinary does. EInvalidGraphic "The LoadFromURL method has failed to
  // read an image." when the fetch fails or the data is no readable image, EInvalidFormat "Image
  // type specified is not a supported format." when it is of no supported type; the object is
  // then unchanged.
  void LoadFromURL(const WideString& url, const WideString& userName, const WideString& password, int32_t readImageNum,
                   const WideString& httpUserAgent, bool jpegHigherSpeed, int32_t httpTimeout, bool xmpPriority);
  // Encodes the image as the type names (nothing for ftCSV and ftOther) and posts it as the file
  // part of a multipart form with the fields; true when the server took it (status 200).
  // retCode and retFile receive the last status and answer text.
  bool PostImage(const WideString& url, const WideString& fileName, const WideString& formName, net::TFileType ft,
                 const TStringList* formVars, bool useLZWLocal, TJPEGQualityRange jpegQuality, uint32_t& retCode,
                 WideString& retFile, const WideString& userName, const WideString& password,
                 TAuthenticationType authentication, const WideString& pdfTitle, const WideString& pdfSubject,
                 const WideString& pdfAuthor, const WideString& pdfKeywords);

  // ---- Resolution and metadata (metadata.cpp, metadata_lists.cpp) -------------------------------
  // Dots per inch over the pixels per metre. Setting one also brings the EXIF resolution entries
  // the record already holds into step; none are created.
  int32_t XDPI() const;
  int32_t YDPI() const;
  void SetXDPI(int32_t value);
  void SetYDPI(int32_t value);

#define VL_NV_DECLARE_TEXT(name, ...)   \
  WideString FFO_##name() const;        \
  void SetFFO_##name(const WideString& value);
  VL_NV_IPTC_TEXTS(VL_NV_DECLARE_TEXT)
  VL_NV_XMP_TEXTS(VL_NV_DECLARE_TEXT)
#undef VL_NV_DECLARE_TEXT
#define VL_NV_DECLARE_CUSTOM(n)   \
  WideString FFO_CustomField##n() const; \
  void SetFFO_CustomField##n(const WideString& value);
  VL_NV_CUSTOM_FIELDS(VL_NV_DECLARE_CUSTOM)
#undef VL_NV_DECLARE_CUSTOM
#define VL_NV_DECLARE_DATE(name)   \
  TDateTime FFO_##name() const;    \
  void SetFFO_##name(TDateTime value);
  VL_NV_IPTC_DATES(VL_NV_DECLARE_DATE)
#undef VL_NV_DECLARE_DATE

  // 0 to 7; a negative value stores 0 without marking the record as having values, a value above
  // 7 stores 7. The XMP record takes the result.
  int32_t FFO_Urgency() const { return FFileInfo.Urgency; }
  void SetFFO_Urgency(int32_t value);
  bool FFO_CopyrightFlag() const { return FFileInfo.CopyrightFlag; }
  void SetFFO_CopyrightFlag(bool value);
  bool FFO_Marked() const { return FFileInfo.Marked(); }
  void SetFFO_Marked(bool value);
  // Read from the XMP record; setting leaves the IPTC record's marked state defined.
  bool FFO_MarkedDefined() const { return FXMP.MarkedDefined(); }
  void SetFFO_MarkedDefined(bool value);
  bool FFO_HasContactInfo() const { return FXMP.IPTCCreatorContactInfo(); }

  // Keywords and supplemental categories (IPTC lists; an item replaced is replaced in the XMP
  // list too): reading past the end gives an empty text, a negative index the list's index error;
  // deleting past the end does nothing.
#define VL_NV_DECLARE_IPTC_LIST(name, field)                                   \
  int32_t FFO_##name##Count() const { return FFileInfo.field.Count(); }      \
  WideString GetFFO_##name(int32_t index) const;                             \
  void SetFFO_##name(int32_t index, const WideString& value);                \
  int32_t FFO_##name##Add(const WideString& item);                           \
  void FFO_##name##Insert(int32_t index, const WideString& item);            \
  void FFO_##name##Delete(int32_t index);                                    \
  void FFO_##name##Clear() { FFileInfo.field.Clear(); }
  VL_NV_IPTC_LISTS(VL_NV_DECLARE_IPTC_LIST)
#undef VL_NV_DECLARE_IPTC_LIST
  // Scenes and subject codes (XMP lists): the list's index error outside the items.
#define VL_NV_DECLARE_XMP_LIST(name, xmpField)                                                   \
  int32_t FFO_##name##Count() const { return FXMP.xmpField.Count(); }                            \
  WideString GetFFO_##name(int32_t index) const { return FXMP.xmpField.Get(index); }             \
  void SetFFO_##name(int32_t index, const WideString& value) { FXMP.xmpField.Put(index, value); } \
  int32_t FFO_##name##Add(const WideString& item) { return FXMP.xmpField.Add(item); }            \
  void FFO_##name##Insert(int32_t index, const WideString& item) { FXMP.xmpField.Insert(index, item); } \
  void FFO_##name##Delete(int32_t index) { FXMP.xmpField.Delete(index); }                        \
  void FFO_##name##Clear() { FXMP.xmpField.Clear(); }
  VL_NV_DECLARE_XMP_LIST(Scene, IPTCScene)
  VL_NV_DECLARE_XMP_LIST(SubjectCode, IPTCSubjectCode)
#undef VL_NV_DECLARE_XMP_LIST

  void FFO_Clear() { FFileInfo.Clear(); }
  // Side files: ".xmp" (any case) an XMP packet, any other name the IPTC record's own stream.
  // Loading replaces the IPTC record only.
  void FFO_Load(const WideString& fileName);
  void FFO_Save(const WideString& fileName) const;

  // The resolution and the IPTC, EXIF and XMP records of a JPEG or TIFF file (page readImageNum),
  // without its pixels. EFOpenError "File not found: " + name for a missing file,
  // EInvalidFormat "File is not in JPEG or TIFF format" for another type, EInvalidGraphic "Error
  // reading file. It may be corrupt or not in the correct format." for one that does not read;
  // the object is then unchanged.
  void ReadMetaData(const WideString& fileName, int32_t readImageNum, bool xmpPriority);
  // Rewrites the metadata segments of a JPEG file with this object's records (through a
  // temporary file). EFOpenError "File not found: " + name; EInvalidGraphic "Error overwriting
  // JPEG Meta Data." when the file is no JPEG it can rewrite (the file is then unchanged).
  void OverwriteMetaData(const WideString& fileName);
  // Inserts this image as page `page` of the TIFF file source, written to dest (see
  // InsertTIFPage). With Compression cmGroup4 this image becomes black and white first.
  void InsertTIF(const WideString& source, const WideString& dest, int32_t page);
  // Inserts this image as page `page` of the PDF file source, written to dest (a Group 4 page when
  // it is black and white, else a JPEG page at jpegQuality).
  void InsertPDF(const WideString& source, const WideString& dest, int32_t page, TJPEGQualityRange jpegQuality);

 protected:
  // After ResizeImage: the EXIF pixel dimensions the record holds take the new size.
  void ExifSizeChanged(int width, int height) override;

 private:
  friend struct TnvFileRoads;

  TFileInfo FFileInfo;
  TExif FExif;
  TICCProfile FICCProfile;
  TXMP FXMP;
};

}  // namespace vl
