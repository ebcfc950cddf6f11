// The JPEG image class of the 32-bit library: a graphic of its own that drives libjpeg itself. It
// holds the compressed bytes (shared between objects that were assigned from one another),
// decodes them into a bitmap when a caller needs pixels, and compresses a bitmap into new bytes.
// It carries the same metadata records as the 64-bit class and offers the same operations, so the
// object's readers and writers, the dimension probe and the metadata members use either alike;
// where it behaves otherwise (its segment order above all) the comments say so.
//
// Reading takes the header through the codec and walks the segments for the metadata; no pixel
// is decoded until one is needed. Saving compresses when needed and writes SOI, the JFIF APP0,
// APP1 EXIF, APP1 XMP, the APP2 ICC chunks and APP13 IPTC, then the carried segments, then the
// codec's tables and scans.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "codecs/jpeg/vl_jpeg.h"
#include "imageprocs/bmpimage.h"
#include "metadata/exif.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/jpeg_records.h"
#include "metadata/rmeta.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "platform/graphics/palette.h"

namespace vl::jpeg32 {

struct TJpegContext;

// The settings share their types with the platform's JPEG image and the 64-bit class.
using TJPEGQualityRange = int;  // 1 to 100
using TJPEGColorSpace = TJPEGColourSpace;
enum TJPEGScale : uint8_t { jsFullSize, jsHalf, jsQuarter, jsEighth };

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };
// Reports the progress of a decode or a compression: the stage, the percentage done, whether the
// rows of the rectangle should be shown now, and the rectangle of new rows (empty while
// compressing). A handler that raises EAbort ends the work: a decode keeps the rows done, a
// compression throws its output away.
using TProgressEvent =
    std::function<void(const TGraphic& sender, TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& rect)>;

// The compressed image, shared by the objects assigned from one another. Its bytes never change
// once made; a change of density on a shared image gives the changing object a copy first.
struct TJPEGExtraData {
  std::shared_ptr<const TMemoryStream> FData;  // the JPEG bytes, or none
  int32_t FHeight = 0;
  int32_t FWidth = 0;
  bool FGrayscale = false;  // one (grey) component
  uint16_t FXDPI = 0;       // dots per inch; 0 = not given
  uint16_t FYDPI = 0;

  bool HasData() const { return FData && !FData->Bytes().empty(); }
};

class TvlJpeg : public TGraphic, public jpeg::TJpegRecords {
 public:
  TvlJpeg();
  ~TvlJpeg() override;

  const char* ClassName() const override { return "TvlJpeg"; }

  // The records and their switches are those of TJpegRecords.

  // Settings of decoding and compression.
  // Read: the setting, or else whether the image held is grey. Write: the setting alone; a
  // decoded bitmap stays as it is.
  bool Grayscale() const { return FGrayScale || FImage->FGrayscale; }
  void SetGrayscale(bool value) { FGrayScale = value; }
  bool ProgressiveEncoding() const { return FProgressiveEncoding; }
  void SetProgressiveEncoding(bool value) { FProgressiveEncoding = value; }
  TJPEGQualityRange CompressionQuality() const { return FQuality; }
  // Values outside 1 to 100 take the nearer end.
  void SetCompressionQuality(TJPEGQualityRange value);
  bool ProgressiveDisplay() const { return FProgressiveDisplay; }
  void SetProgressiveDisplay(bool value) { FProgressiveDisplay = value; }
  // A change of these drops the decoded bitmap, so the next need decodes with the new setting.
  TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat value);
  TJPEGPerformance Performance() const { return FPerformance; }
  void SetPerformance(TJPEGPerformance value);
  TJPEGScale Scale() const { return FScale; }
  void SetScale(TJPEGScale value);
  bool Smoothing() const { return FSmoothing; }
  void SetSmoothing(bool value);

  // Density in dots per inch (0 = none), kept with the compressed image; a write keeps the low
  // 16 bits.
  int32_t XDPI() const { return FImage->FXDPI; }
  int32_t YDPI() const { return FImage->FYDPI; }
  void SetXDPI(int32_t value);
  void SetYDPI(int32_t value);

  // What the last read found.
  TJPEGColorSpace ColorSpace() const { return FColorSpace; }
  bool WasCMYK() const { return FColorSpace == jcsCMYK; }
  int32_t ApproxCompression() const { return FApproxCompression; }
  double ApproxCompressionError() const { return FApproxCompressionError; }
  // The compressed bytes held (none before a read or a compression).
  const TMemoryStream* ImageData() const { return FImage->FData.get(); }

  // Events of the graphic: a change of the image, and the progress of decoding and compression.
  std::function<void(const TGraphic& sender)> OnChange;
  TProgressEvent OnProgress;
  // The clock progress reports are timed by, in milliseconds; a steady clock unless replaced.
  uint32_t (*TickCount)() = nullptr;
  // Set when a new palette came with a change (a read, a new decode, a palette replaced).
  bool PaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool value) { FPaletteModified = value; }

  // Compresses the bitmap into new bytes with the current settings; nothing (and no error) for
  // an object without a bitmap or with an empty one.
  void Compress();
  // Decodes when no bitmap is held, and keeps the bitmap.
  void DIBNeeded();
  // Compresses when no compressed bytes are held, and keeps the bytes.
  void JPEGNeeded();

  // From another TvlJpeg: its compressed image is shared; with its bitmap come a copy of the
  // pixels, the density of that bitmap, the EXIF, IPTC, ICC and XMP records, the carried segments
  // and KeepThumbnail; without one, the records, carried segments and KeepThumbnail alone. From a platform bitmap: a
  // copy of the pixels with a new compressed image (a TBMPImage gives its resolution as the
  // density). Anything else raises the conversion error.
  void Assign(const TGraphic& source) override;
  // The bitmap as the image to compress, read where it is rather than copied, with a new
  // compressed image (a TBMPImage gives its resolution as the density), as Assign does with a
  // copy. The caller keeps it alive and unchanged for as long as this object holds it (until the
  // object is freed, given another image, or reads one); a change of the object's pixels (a grey
  // compression, a new palette) or a hand-over takes a copy first.
  void AssignBorrowed(const TBitmap& bitmap);
  // To a platform bitmap: the decoded image is handed over (a TBMPImage also gets the density as
  // its resolution), and this object keeps no pixels. Anything else raises the conversion error.
  void AssignTo(TGraphic& dest);
  // The same through the graphic base, whose JPEG cannot change: the destination gets a copy of
  // the bitmap held, or pixels decoded for it alone; the object stays as it was.
  void AssignTo(TGraphic& dest) const override;

  // Draws the bitmap held, or pixels decoded for the drawing alone.
  void PaintOnCanvas(TCanvas& canvas, const TRect& rect) const override;
  // True for another TvlJpeg that saves to the same bytes, or that shares this one's image when
  // neither holds compressed bytes.
  bool SameGraphic(const TGraphic& other) const;
  // The palette of the held bitmap, else the one given through ReplacePalette; none for a
  // true-colour image.
  const std::vector<TRGBQuad>* CurrentPalette() const;
  // Keeps the palette for the next decode of an 8-bit image; a bitmap with another palette is
  // dropped so that it is decoded with this one.
  void ReplacePalette(std::vector<TRGBQuad> palette);

  // There is no clipboard on a server: both raise the bitmap's error for it.
  void LoadFromClipboardFormat(uint16_t format, intptr_t data, intptr_t palette) override;
  void SaveToClipboardFormat(uint16_t& format, intptr_t& data, intptr_t& palette) const override;

  // Reads the JPEG from the stream's position to its end.
  void LoadFromStream(TStream& stream) override;
  // Takes `size` bytes from the stream's position as the compressed image, reads its header and
  // walks its segments for the metadata. EReadError when the stream holds fewer bytes (nothing
  // changes then); EJPEG "JPEG error #n" for a header the codec cannot read, after which the
  // object holds those bytes and no bitmap.
  void ReadJPEGStream(int64_t size, TStream& stream);
  // The same on bytes the object takes over.
  void LoadFromBytes(std::vector<uint8_t> bytes);
  // Compresses when needed (keeping the bytes) and writes the JPEG with its metadata segments and
  // density at the stream's position, then leaves the stream at position 0. An image without
  // pixels raises EInvalidGraphic "Cannot save - JPG image is empty.", with nothing written. An
  // EXIF block that cannot be built is left out; errors of the other records and of the
  // thumbnail reach the caller, with nothing written.
  void SaveToStream(TStream& stream);
  // The same file, written through the graphic base, whose JPEG cannot change: bytes compressed,
  // and pixels decoded, for the write are not kept.
  void SaveToStream(TStream& stream) const override;

  // The filer form: a 4-byte length (0 for none) and the compressed bytes.
  void ReadFilerData(TStream& stream);
  void WriteFilerData(TStream& stream) const;

  // Replace the metadata segments of an existing JPEG without decoding it: its EXIF, XMP and
  // Photoshop segments go, the IPTC, EXIF and XMP segments of the records given follow its last APP0 (or
  // SOI), everything else stays byte for byte; no ICC chunks are added. An EXIF thumbnail of the
  // source is kept when KeepThumbnail. The EXIF record given loses the lines it cannot write.
  // EInvalidGraphic kError (or EReadError) for data that ends before its frame or first scan,
  // EJPEG kErrorWritingFile when the EXIF block cannot be built or the XMP packet is too large for
  // one segment; the data is then unchanged. The file is replaced through a temporary file.
  void OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif, const TXMP& xmp);
  void OverwriteMetaDataStream(TMemoryStream& jpgStream, const TFileInfo& fileInfo, TExif& exif, const TXMP& xmp);

  // Loads a side file (TJpegRecords saves one) into the records: EJPEG kFileNotFound + name for a
  // missing file.
  void LoadMetaDataFromFile(const WideString& fileName);

 protected:
  bool IsEmptyGraphic() const override;
  int ReportWidth() const override;
  int ReportHeight() const override;
  // The size of a JPEG image is its data's: both raise EInvalidGraphicOperation.
  void AcceptWidth(int width) override;
  void AcceptHeight(int height) override;

 private:
  friend struct TJpegCodecAccess;

  struct DecodeRun;
  struct ScaledSize {
    int32_t width = 0;
    int32_t height = 0;
  };

  void SignalChange() const;
  void ReportProgress(TProgressStage stage, uint8_t percent, bool redrawNow, const TRect& rect) const;
  // The image's pixels: the bitmap borrowed, else the one held (decoded or assigned); none when
  // neither is.
  const TBitmap* Pixels() const { return FBorrowed ? FBorrowed : FBitmap.get(); }
  // A borrowed bitmap becomes a copy of the object's own, before the object changes or hands over
  // its pixels.
  void OwnBitmap();
  // Drops the bitmap (and any borrowed one); RecreateBitmap gives an empty one in its place.
  void ReleaseBitmap();
  void RecreateBitmap();
  // A new compressed image of its own, empty, in place of the shared one.
  void RecreateImageData();
  // The compressed image, unshared, for a change of density.
  TJPEGExtraData& OwnImageData();
  // Drops a bitmap decoded from the bytes (not one assigned as the image).
  void DropDecodedBitmap();
  // A TBMPImage given the pixels gets the density as its resolution.
  void GiveDensity(TBitmap& bitmap) const;

  // Creates the decompress object, reads the header and applies the decoding settings.
  void SetUpDecompressor(TJpegContext& ctx, bool withProgress) const;
  // Decodes into the object's bitmap when none is held, with progress reports; the bitmap is the
  // object's while it fills, so a progress handler can show the rows done.
  void DecodeToBitmap();
  // The decode proper, into the run's bitmap; the object itself is left to the caller.
  void Decode(DecodeRun& run) const;
  // The image to read from a JPEG that cannot change: the bitmap held, or the data decoded into
  // scratch (without progress reports or change signals: nothing of the object changes).
  const TBitmap& PixelsFor(std::unique_ptr<TBMPImage>& scratch) const;
  // Compresses the bitmap into a new compressed image of the object's own.
  void CompressNow();
  // The pixels (grey already for a grey image) compressed into the context's output, with
  // progress reports when the context has an instance; false when a progress handler stopped it.
  bool Encode(TJpegContext& ctx, const TBitmap& pixels) const;
  // The compressed bytes to write from a JPEG that cannot change: those held, or the bitmap
  // compressed now into scratch; a grey compression leaves its grey image in `grey`.
  std::span<const uint8_t> DataFor(std::vector<uint8_t>& scratch, std::unique_ptr<TBMPImage>& grey) const;
  void MakeGreyBitmap();
  // The output size at the current scale, from the header (0 x 0 without data).
  ScaledSize CalcScaledDimensions() const;
  void ReadHeader();
  void ReadMetaDataMarkers();
  // The compressed bytes held (empty for none).
  std::span<const uint8_t> HeldData() const;

  // The file as saved: the compressed bytes with the segments of the records after the JFIF
  // APP0; a new EXIF thumbnail is made from the pixels `thumbnailPixels` gives.
  std::vector<uint8_t> WithMetaData(std::span<const uint8_t> data,
                                    const std::function<const TBitmap&()>& thumbnailPixels) const;
  // Writes that file with the density (nothing for no bytes) and leaves the stream at 0.
  void WriteSaved(TStream& stream, std::span<const uint8_t> data,
                  const std::function<const TBitmap&()>& thumbnailPixels) const;

  // The pixels: decoded on demand, or assigned.
  std::unique_ptr<TBMPImage> FBitmap;
  const TBitmap* FBorrowed = nullptr;  // the caller's, in place of FBitmap (see AssignBorrowed)
  std::shared_ptr<TJPEGExtraData> FImage;
  std::unique_ptr<std::vector<TRGBQuad>> FTempPal;
  bool FSmoothing = true;
  bool FGrayScale = false;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  TJPEGQualityRange FQuality = 90;
  bool FProgressiveDisplay = false;
  bool FProgressiveEncoding = false;
  TJPEGPerformance FPerformance = jpBestQuality;
  TJPEGScale FScale = jsFullSize;
  TJPEGColorSpace FColorSpace = jcsRGB;
  int32_t FApproxCompression = 0;
  double FApproxCompressionError = 0;
  bool FPaletteModified = false;
};

}  // namespace vl::jpeg32
