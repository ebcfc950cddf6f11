// TvlPNGImage, the PNG codec: one image as a bitmap (1, 4 or 8 bits with a palette, or 24 bits)
// with its transparency companion, EXIF and XMP records, background colour, resolution and the
// eleven text fields. The object serves one read or one write. Reading: png_reader.cpp; writing:
// png_writer.cpp; the rest of the class: png_image.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bitmap_graphic.h"
#include "imageprocs/transparency/alpha.h"
#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// The kind of a chunk as the reader classifies it; ctEmpty: none read yet.
enum TChunkType : uint8_t {
  ctEmpty, ctIHDR, ctPLTE, ctIDAT, ctIEND, ctbKGD, cttRNS, ctpHYs, cttIME, ctzTXt, cttEXt, cteXIf, ctiTXt, ctUnknown,
};

// The pixel layout of PNG scanlines: colour type and bit depth.
enum TPNGColour : uint8_t {
  pc1BitBW,               // 0 / 1
  pc2BitGreyscale,        // 0 / 2
  pc4BitGreyscale,        // 0 / 4
  pc8BitGreyscale,        // 0 / 8
  pc16BitGreyscale,       // 0 / 16
  pc8BitRGB,              // 2 / 8
  pc16BitRGB,             // 2 / 16
  pc1BitPalette,          // 3 / 1
  pc2BitPalette,          // 3 / 2
  pc4BitPalette,          // 3 / 4
  pc8BitPalette,          // 3 / 8
  pc8BitGreyscaleAlpha,   // 4 / 8
  pc16BitGreyscaleAlpha,  // 4 / 16
  pc8BitRGBAlpha,         // 6 / 8
  pc16BitRGBAlpha,        // 6 / 16
};

// Bytes of one complete pixel of a layout (the filters' left distance; 1 below 8 bits) and the
// length of a scanline of `pixels` pixels without its filter byte.
struct TPNGRowSize {
  int PixelStep;
  uint64_t RowBytes;
};
TPNGRowSize BytesPerPixel(TPNGColour layout, uint64_t pixels);

// The layout of a colour type and bit depth; false for a pair PNG does not define.
bool PNGLayoutOf(uint8_t colourType, uint8_t bitDepth, TPNGColour& layout);
// The bitmap format that holds a layout after reading.
TPixelFormat PNGBitmapFormat(TPNGColour layout);

// The Paeth predictor of the PNG filters.
inline uint8_t PaethPredictor(uint8_t left, uint8_t above, uint8_t upperLeft) {
  const int p = int(left) + above - upperLeft;
  const int pa = p > left ? p - left : left - p;
  const int pb = p > above ? p - above : above - p;
  const int pc = p > upperLeft ? p - upperLeft : upperLeft - p;
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? above : upperLeft;
}

// CRC-32 of a chunk's type and data, as the chunk's last four bytes hold it.
uint32_t PNGChunkCRC(const uint8_t type[4], const uint8_t* data, size_t size);

// Chunks of a PNG read that no field of the image holds, framed as the file had them (length,
// type, data, CRC) and in the order read, so that a rewrite carries them: only those that hold
// what their type requires, one of a type a file may hold once (png::CarriedChunkFilter).
struct TPNGCarriedChunks {
  // gAMA, cHRM, sRGB and cICP: how the samples are to be shown. They hold while the samples keep
  // the values read; an edit that computes new colours from them drops these.
  std::vector<uint8_t> Colour;
  // tEXt and iTXt chunks of keywords neither the eleven text fields nor the XMP record take,
  // every zTXt chunk (the reader does not take them apart), and tIME.
  std::vector<uint8_t> Other;
  // The name the iCCP chunk gave the ICC profile, which a rewrite gives it again.
  std::string ProfileName;

  void Clear() {
    Colour.clear();
    Other.clear();
    ProfileName.clear();
  }
};

// What the caller sets on the image, kept by a read whole: a setting added here reaches every
// read without another line.
struct TPNGSettings {
  bool KeepXMP = false;  // the writer writes the XMP record (when it has values)
  // The profile of the iCCP chunk is read only while this is set, and written only then.
  bool KeepICCProfile = false;
};

// Size and resolution from IHDR and pHYs, as GetDimensionsFromStream found them.
struct TPNGDimensions {
  uint32_t Width = 0, Height = 0, XPixelsPerMetre = 0, YPixelsPerMetre = 0;
};

class TvlPNGImage : public TBitmapGraphic<TBitmap>, public TPNGSettings {
 public:
  TvlPNGImage();
  ~TvlPNGImage() override;
  TvlPNGImage(const TvlPNGImage&) = delete;
  TvlPNGImage& operator=(const TvlPNGImage&) = delete;

  const char* ClassName() const override { return "TvlPNGImage"; }

  // The settings as one value; each of them is also a field of the image (png.KeepXMP).
  TPNGSettings& Settings() { return *this; }
  const TPNGSettings& Settings() const { return *this; }

  // From a bitmap: its pixels (format, palette), and the image information reset (no
  // background, white background colour, no resolution, empty companion). From another PNG
  // image: its pixels, companion, XMP record, resolution, background and text fields (not its
  // EXIF record, KeepXMP or header fields). Any other class: nothing.
  void Assign(const TGraphic& source) override;
  // No source: an empty bitmap and the image information reset.
  void AssignEmpty();
  // As Assign from a bitmap, but the image reads that bitmap's pixels in place instead of a copy,
  // for a write: the bitmap must outlive the image's use and stay unchanged. Changing the
  // image's pixels (SetGreyscale, SetColourFormat) gives it a copy of its own first.
  void AssignBorrowed(const TBitmap& bitmap);

  // Reads one PNG from the stream's position (png_reader.cpp) into a new image, which replaces
  // this one's only when the whole read succeeded: a failed read leaves the object as it was.
  // The EXIF and XMP records are replaced only by a file that has them.
  void LoadFromStream(TStream& stream) override;
  // Writes the PNG at the stream's position (png_writer.cpp): the chunks before the image data,
  // then the image data chunks as the compressed data is cut into them (a failure can leave
  // part of the file in the stream; a file target is the temporary file of an atomic write).
  // Large image data is filtered and compressed a band of rows at a time by zlib, not whole by
  // libdeflate: the same pixels in other bytes. The header the write chooses becomes the
  // image's (BitDepth, ColourType, PNGColour); written through the graphic base, whose image
  // cannot change, the file is the same and the image keeps its header.
  void SaveToStream(TStream& stream);
  void SaveToStream(TStream& stream) const override;
  // Size and resolution from IHDR and pHYs into ReadWidth ... ReadYPixelsPerMetre, without
  // decoding the pixels.
  void GetDimensionsFromStream(TStream& stream);
  // The same for a file, opened for reading with others denied writing, closed on every path.
  void GetDimensionsFromFile(const WideString& fileName);

  TAlpha& Alpha() { return FAlpha; }
  const TAlpha& Alpha() const { return FAlpha; }

  // Dots per inch over the pixels-per-metre fields, rounded halves to even both ways.
  int32_t XDPI() const;
  int32_t YDPI() const;
  void SetXDPI(int32_t value);
  void SetYDPI(int32_t value);
  uint32_t XPixelsPerMetre = 0;
  uint32_t YPixelsPerMetre = 0;

  bool HasBackground = false;
  TColor BackgroundColour = 0;

  // True when the bitmap has 1, 4 or 8 bits and palette entry i is the grey level i for every
  // entry (an 8-bit grey ramp, in practice).
  bool Greyscale() const;
  // True turns a bitmap that is not greyscale, not empty and not of 1 or 4 bits into its 8-bit
  // grey copy; False does nothing.
  void SetGreyscale(bool value);

  uint32_t ReadWidth() const { return FRead.Width; }
  uint32_t ReadHeight() const { return FRead.Height; }
  uint32_t ReadXPixelsPerMetre() const { return FRead.XPixelsPerMetre; }
  uint32_t ReadYPixelsPerMetre() const { return FRead.YPixelsPerMetre; }

  WideString TextTitle, TextAuthor, TextDescription, TextCopyright;
  TDateTime TextCreationTime = 0;
  WideString TextSoftware, TextDisclaimer, TextWarning, TextSource, TextComment, TextCollection;
  // Any of the ten texts not empty, or a creation time.
  bool HasText() const;
  // One text field by its keyword in any case ("Title" ... "Collection", "Creation Time");
  // unknown keywords are ignored. A creation time is read as an RFC 1123 date, else as a date
  // and time of the form yyyy-mm-dd hh:nn:ss; text that is neither becomes the current time.
  void SetTextMetadata(const WideString& name, const WideString& value);
  // The field of that keyword (the creation time as an RFC 1123 date); empty for an unknown one.
  WideString GetTextMetadata(const WideString& name) const;
  void ClearText();

  TExif Exif;
  TXMP XMP;
  // The profile of the iCCP chunk: read only while KeepICCProfile is set, and written only then,
  // when its colour space is the one the file's colour type needs (grey or RGB).
  TICCProfile ICCProfile;
  // What the reader found beside the fields, and the writer writes again (a read replaces it).
  // The colour chunks go out before the palette (sRGB not beside an iCCP chunk), the others after
  // the text fields.
  TPNGCarriedChunks Carried;

  // The transparency the writer uses for one colour: nothing changes for a companion of kind
  // ttPalette or ttAlpha; a 24-bit image gets ttSingleRGB, a greyscale 8-bit image ttSingleGrey
  // for a grey colour, a palette image of kind ttGIF keeps it with the colour's index (the
  // companion's own index while that entry holds the colour, else the first entry holding it);
  // any other case (isTransparent false included) gives ttNone.
  void SetTransparency(TColor transparentColour, bool isTransparent);
  // Copies the alpha per palette index; when any entry is below 255 ArraySize becomes the count
  // up to the last such entry, and a palette image gets kind ttPalette.
  void SetTransparentArray(const TTransparentArray& transparentArray);
  // Colour type 2 with depth 8 makes the bitmap 24 bits, colour type 3 with depth 1, 4 or 8 makes
  // it 1, 4 or 8 bits (the companion reset); any other pair raises "Conversion not supported".
  void SetColourFormat(uint8_t colourType, uint8_t bitDepth);

  // What the last read or write used.
  uint8_t BitDepth() const { return FBitDepth; }
  uint8_t ColourType() const { return FColourType; }
  uint8_t InterlaceMethod() const { return FInterlaceMethod; }
  TPNGColour PNGColour() const { return FPNGColour; }
  TChunkType PreviousChunk() const { return FPreviousChunk; }


 private:
  friend class TPNGReader;
  friend class TPNGWriter;

  // A whole read's result taking the place of this image's state.
  TvlPNGImage& operator=(TvlPNGImage&&) = default;

  void ResetImageInfo();
  void CopyBitmap(const TBitmap& source);
  // The pixels the image shows: the borrowed bitmap, else its own.
  const TBitmap& Pixels() const { return FBorrowed ? *FBorrowed : FBitmap; }
  // Its own pixels, copied from a borrowed bitmap first.
  TBitmap& OwnPixels();

  TAlpha FAlpha;
  const TBitmap* FBorrowed = nullptr;  // the bitmap of AssignBorrowed
  TChunkType FPreviousChunk = ctEmpty;
  // The header fields of the last read, or the values the last write chose.
  uint8_t FBitDepth = 0;
  uint8_t FColourType = 0;
  uint8_t FCompressionMethod = 0;
  uint8_t FFilterMethod = 0;
  uint8_t FInterlaceMethod = 0;
  TPNGColour FPNGColour = pc1BitBW;
  TPNGDimensions FRead;  // the probe's results, which a read keeps
};

// The file SaveToStream writes, with the size of filtered image data above which it is compressed
// piecewise given (tests reach that road with a small image through it).
void SavePNGToStream(const TvlPNGImage& image, TStream& stream, uint64_t wholeDeflateLimit);

}  // namespace vl
