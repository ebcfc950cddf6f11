// TTIFImage, the TIFF codec object: one page (one image file directory) of a TIFF file held as
// the values of the tags the system understands and the page's image data exactly as the file
// holds it, still compressed, strip after strip. Reading fills it from a file (LoadFromStream) or
// from one image stream of a PDF file (LoadFromPDFStream); assigning it to a bitmap decodes the
// kept strips. Because the strips are kept as they are, a page read from one file can be written
// into another without being decoded and encoded again.
//
// Every value that comes from the file is checked before it sizes anything: sides and decoded
// sizes against the caps of platform/core/limits.h, strip byte counts against the bytes the file
// holds, and every read goes through the checked reader. A failed read leaves the object as it
// was; decoding never changes the kept data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "metadata/be_memory_stream.h"
#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/byte_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"

namespace vl {

namespace tiff {
class IfdWalker;
struct TIFDirectory;
struct TIFEntry;
class TIFFOutput;
class TIFStrips;
}

// The pixel class of a page, as the writer and the encoder know it.
enum TTIFPageMode : uint16_t { pmBilevel = 0, pmGreyscale = 1, pmPalette = 2, pmRGB = 3 };
// The pixel class of a page as read: ofNone for a page of no class the reader names (16-bit
// grey among them) and for a page that was never read.
enum TTIFOrigFormat : int32_t { ofNone = 0, ofBilevel = 1, ofGreyscale = 2, ofRGB = 3, ofPalette = 4, ofCMYK = 5 };

// The strip format of an image stream of a PDF file (LoadFromPDFStream).
inline constexpr uint8_t kPDFStripFlateRGB = 1;
inline constexpr uint8_t kPDFStripFlateGrey1 = 2;
inline constexpr uint8_t kPDFStripGroup4 = 4;

// What the caller sets on a page before a read, kept by the read whole: a setting added here
// reaches every read without another line.
struct TTIFSettings {
  int32_t ImageNumber = 1;  // page to read, from 1
  // The page keeps every entry of its directory, with the sub-directories and data blocks they
  // point at, so that it can be written into another file whole.
  bool KeepDirectory = false;
  bool UseLZW = true;  // LZW strips are decoded only while true
  bool KeepICCProfile = false;
  bool XMPPriority = true;  // after a read, XMP values overwrite the IPTC record
  bool KeepXMP = true;      // the writer writes the XMP packet
};

class TTIFImage : public TGraphic, public TTIFSettings {
 public:
  TTIFImage();
  ~TTIFImage() override;
  TTIFImage(const TTIFImage&) = delete;
  TTIFImage& operator=(const TTIFImage&) = delete;

  const char* ClassName() const override { return "TTIFImage"; }

  // Reads page ImageNumber (from 1; 0 or below read the first) of the TIFF file in the stream,
  // from its first byte whatever its position: the tags, the strips still compressed and the
  // metadata (EXIF, the Photoshop resources with the IPTC of tag 33723 when they hold none, XMP,
  // and the ICC profile when KeepICCProfile). EInvalidGraphic with the reader's messages for a
  // file it refuses.
  void LoadFromStream(TStream& stream) override;
  // The same on bytes held by the caller.
  void LoadFromBytes(std::span<const uint8_t> data);
  // The page whose directory starts at `ifd`, from a whole file held in a byte-order stream
  // (read without a copy; the stream's position and byte order are the reader's to change).
  void LoadDirectory(TBEMemoryStream& file, uint64_t ifd);
  // Takes `length` bytes of a PDF file from streamPos as the page's single strip: format 1 Flate
  // RGB 8-bit, 2 Flate grey 1-bit (BlackIsZero), 4 CCITT Group 4 (WhiteIsZero). The bytes that
  // are present are taken when the stream ends before `length`.
  void LoadFromPDFStream(const TMemoryStream& pdfStream, int64_t streamPos, uint32_t width, uint32_t height,
                         uint32_t length, uint8_t format);

  // Encodes a bitmap (a TBitmap or a descendant) into the page as one strip with the compression
  // set beforehand: 1 none, 32773 PackBits, 4 Group 4. Anything else leaves the page as it was.
  // The pixel class follows the bitmap: 24 bits RGB, black and white bilevel, grey palettes
  // greyscale, others palette (1-bit palettes widened to 4 bits). A black-and-white bitmap whose
  // palette lists white first keeps its look (its bits are inverted); Group 4 asked of a bitmap
  // that is not black and white falls back to no compression.
  void Assign(const TGraphic& source) override;
  // The same page description, but the strip is coded from the bitmap only when the page is
  // written, straight into the output: the bitmap must outlive the page and stay unchanged, and
  // the page serves that one write (its kept data is only the colour map).
  void AssignBorrowed(const TBitmap& bitmap);

  // Decodes the page into a bitmap (a TBitmap or a descendant); any other destination gets the
  // base class's cannot-assign error. The destination changes only after a complete decode.
  void AssignTo(TGraphic& dest) const override;
  // The decoded page as a new bitmap.
  TBitmap Decode() const;

  // Appends the page (its directory, sub-directories and values, then the strips as kept) at
  // the end of the stream, from an even offset and ending on one, in the byte order of the file
  // the stream begins ("MM" big-endian, anything else little-endian); nextPos receives the
  // position of the directory's next-directory field. The EXIF record loses the lines it cannot
  // write. A page read with KeepDirectory is written with every entry of its directory as the
  // file held it (see tif_directory.h); any other page with the tags of its fields and records.
  // Values, colour maps and uncompressed samples of 16, 32 or 64 bits are turned round when the
  // page's own byte order is not the file's; compressed samples wider than a byte cannot be, and
  // are refused ("TIFF page data cannot be turned to the other byte order"), as is a page that
  // would reach past 4 GB ("TIFF file would be larger than 4 GB"). Text tags are written as they
  // are when plain ASCII, else as UTF-8.
  void WriteToStream(TMemoryStream& stream, int64_t& nextPos);
  // The same at the output's position, in the byte order given; returns the file offset of the
  // directory's next-directory field.
  uint64_t WriteToOutput(tiff::TIFFOutput& out, bool bigEndian);
  // A one-page file (header and the page) at the stream's position, written as it is laid out
  // (a stream it fails on holds part of it); it is big-endian when the page is a copy of a page
  // of a big-endian file, else little-endian.
  void SaveToStream(TStream& stream) const override;

  // The settings as one value; each of them is also a field of the page (page.ImageNumber).
  TTIFSettings& Settings() { return *this; }
  const TTIFSettings& Settings() const { return *this; }
  // True for a page read with KeepDirectory from a big-endian file: it is written in that order
  // where it decides, so that none of its data needs turning round.
  bool IsBigEndianCopy() const;
  // Bytes of the file the page holds: its kept data and, with KeepDirectory, its values.
  uint64_t KeptBytes() const;

  // Properties.
  int32_t XDPI = 0;  // resolution in dots per inch, 0 when unknown
  int32_t YDPI = 0;
  uint16_t Compression = 1;  // of the kept strips
  bool WasCMYK = false;      // the page read was Separated
  TTIFOrigFormat OrigFormat() const { return FOrigFormat; }
  TFileInfo FileInfo;
  TExif Exif;
  TXMP XMP;
  TICCProfile ICCProfile;

  // The page as read, for the decoders, the writer and the probes.
  uint32_t ImageWidth = 0;
  uint32_t ImageLength = 0;
  // Bits per sample indexed from 1 (element 0 unused); BitsPerSampleCount values were given.
  std::vector<uint16_t> BitsPerSample = std::vector<uint16_t>(4, 0);
  uint32_t BitsPerSampleCount = 0;
  uint16_t PhotoInterp = 0;
  uint16_t SamplesPerPixel = 0;
  uint32_t RowsPerStrip = 0;
  uint16_t FillOrder = 1;
  bool ReverseBits = false;  // FillOrder 2: the first pixel of a byte is its least significant bit
  double XResolution = 0;
  double YResolution = 0;
  uint16_t ResolutionUnit = 0;
  uint16_t PlanarConfiguration = 0;
  uint16_t Predictor = 0;
  uint32_t T4Options = 0;
  // SampleFormat: 1 unsigned integers (also when the tag is missing); else the first other value
  // the tag gives (signed or floating-point samples, which the decoders do not read).
  uint16_t SampleFormat = 1;
  uint16_t InkSet = 0;
  uint16_t NumberOfInks = 0;
  uint16_t ExtraSample = 0;  // the first value of ExtraSamples: 0 unspecified, 1 associated alpha, 2 alpha
  uint32_t ColorMapCount = 0;  // 16-bit values of the colour map
  TTIFPageMode Mode = pmBilevel;  // pixel class for the writer
  uint32_t FNStrips = 0;

  // The kept data: the colour map block (palette pages), then each strip as kept.
  // ImageDataStripSize[0] is the colour map block's length, [i] strip i's.
  TBEMemoryStream ImageData;
  std::vector<int64_t> ImageDataStripSize;

  // Positions of the metadata blocks in the file read, for a writer that copies the page.
  bool HasFileInfo = false;
  bool HasPSFileInfo = false;
  bool HasXMPData = false;
  bool HasICCProfile = false;

 private:
  // The reader's steps (tif_reader.cpp).
  struct Tags;
  void ResetPage();
  void ReadDirectory(const tiff::IfdWalker& walk, uint64_t ifd, Tags& tags);
  void ApplyDefaults(Tags& tags);
  void GatherStrips(const tiff::IfdWalker& walk, const Tags& tags);
  void ReadMetadata(TBEMemoryStream& file, bool bigEndian, uint64_t ifd, const Tags& tags);
  // A page is read into a new object, which replaces this one's page only when the whole read
  // succeeded.
  void LoadPage(TBEMemoryStream& file, std::optional<uint64_t> ifd);
  void ReadPage(TBEMemoryStream& file, std::optional<uint64_t> ifd);
  TTIFImage& operator=(TTIFImage&&);
  void SetPageClass();
  // The writer of WriteToStream and SaveToStream (tif_writer.cpp): the entries of a page that
  // keeps no directory are collected from its fields and a cleaned copy of its records, then
  // either directory is laid out.
  uint64_t WritePage(tiff::TIFFOutput& out, bool bigEndian) const;
  std::vector<std::span<const uint8_t>> KeptStrips() const;
  // The encoder's steps (tif_encoder.cpp): the page fields of a bitmap, its strip coded into
  // pieces handed to `put`, and the strips the writer places.
  void Describe(const TBitmap& bitmap);
  template <class Put>
  void CodeStrip(const TBitmap& bitmap, Put put) const;
  std::unique_ptr<tiff::TIFStrips> PageStrips() const;
  tiff::TIFDirectory CollectEntries(uint64_t start, bool bigEndian) const;
  void CollectImageEntries(std::vector<tiff::TIFEntry>& entries) const;
  void CollectRecordEntries(std::vector<tiff::TIFEntry>& entries) const;

  TTIFOrigFormat FOrigFormat = ofNone;
  std::unique_ptr<tiff::TIFDirectory> FDirectory;  // the directory as read, with KeepDirectory
  const TBitmap* FBorrowed = nullptr;               // the bitmap of AssignBorrowed
  bool FInvert = false;                             // a bilevel page's bits are inverted
};

// Pages written one after the other as one file: the header, the first directory at 8 and each
// directory linked to the next, at the stream's position. The file is big-endian when its first
// page is a copy of a big-endian page, else little-endian.
void WriteTIFPages(const std::vector<TTIFImage*>& pages, TStream& stream);

// The ordered pages of a multi-page file, each owned by the list.
class TTIFList {
 public:
  int Count() const { return int(FPages.size()); }
  // Inserts the page so that it becomes page `index` (from 1); 0, or past the end, appends.
  void Add(std::unique_ptr<TTIFImage> page, uint32_t index);
  // Reads page `page` of a file as it is (strips still coded, ICC profile kept, the IPTC record
  // as the file has it) and appends it; the list is unchanged when the read fails.
  void AddImageFromFile(const WideString& fileName, int32_t page);
  // The same for the page whose directory starts at `ifd` of a file held in memory.
  void AddImageFromDirectory(TBEMemoryStream& file, uint64_t ifd);
  // The same for each directory in turn. The pages together may hold at most twice the file's
  // bytes (the pages of a sound file hold different bytes of it): past that the file is refused
  // with "Source file is corrupt" and the list is unchanged.
  void AddImagesFromDirectories(TBEMemoryStream& file, const std::vector<uint64_t>& ifds);
  void Clear() { FPages.clear(); }
  // The page at position index (from 1), or nullptr.
  TTIFImage* GetTIF(uint32_t index) const;
  void SaveToStream(TStream& stream) const;
  // Through a temporary file and a rename.
  void SaveToFile(const WideString& fileName) const;

 private:
  std::vector<std::unique_ptr<TTIFImage>> FPages;
};

// Inserts an encoded page into the TIFF file `source` as page `page` (0 or below, or past the
// end: last) and writes the result to `dest` (empty: source); ".tif" is added to names without a
// TIFF extension (TIFFileName); a dest that is the file read is rewritten (WriteKind::Rewrite). Without a file `source` the page alone is written. The old pages' bytes stay
// where they are; the new directory starts on an even offset and is written in the source's byte
// order. EInvalidGraphic "File is not TIFF format", or "Source file is corrupt" for a chain that
// cannot be walked to its end (whatever the position); dest is then not written.
void InsertTIFPage(const WideString& source, const WideString& dest, int32_t page, TTIFImage& image);
// The name with ".tif" added unless its extension is ".tif" or ".tiff" (any case) or it names a
// descriptor of this process or a file that is neither regular nor a folder (NamesSpecialFile),
// however it is spelt.
WideString TIFFileName(const WideString& name);

// Page count and page probe, without decoding. The count follows the directory chain from the
// header while the strip byte counts it passes stay inside the data; a damaged chain ends the
// count. EInvalidGraphic "Data is not in TIFF format" for a bad header.
int32_t TIFImageCountFromStream(TBEMemoryStream& stream);
int32_t TIFImageCountFromBytes(std::span<const uint8_t> data);
// The offsets of the first `pages` directories of the chain (fewer when it ends or loops back
// first).
std::vector<uint64_t> TIFPageOffsets(std::span<const uint8_t> data, int32_t pages);
// The page count of a file, or of the data at an address that begins "http://" (in any case),
// fetched with the credentials, user agent and time-out (seconds) given; a fetch that fails
// raises EInvalidGraphic "Cannot access TIF file at given URL.". Any other name is a local file
// (the platform's file-open error when it cannot be read).
int32_t TIFImageCount(const WideString& source, const WideString& userName = u"", const WideString& password = u"",
                      const WideString& userAgent = u"", int32_t timeoutSeconds = 30);

// Size and resolution of page `page` (from 1). Width and height are set to 0 first; the
// resolution outputs are written only when the page has the tag.
void GetTIFInfo(uint32_t& width, uint32_t& height, double& xRes, double& yRes, uint16_t& resolutionUnit,
                TStream& stream, int32_t page);

}  // namespace vl
