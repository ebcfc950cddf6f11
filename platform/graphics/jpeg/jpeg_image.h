// The platform's JPEG image: the compressed bytes of a JPEG file and the bitmap they decode to.
//
// An image comes either from compressed data (LoadFromStream, ReadData) or from a bitmap
// (Assign). Data read from a stream is kept as it is and decoded when the bitmap is first asked
// for; a bitmap assigned is compressed, with the settings of that moment, when the data is first
// asked for (SaveToStream, JPEGNeeded). Changing a setting drops whichever of the two was made
// from the other and depends on it, so the next use makes it anew.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/streams.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"

namespace vl {

// Decoding: the accurate DCT with smooth upsampling, or the fast DCT with plain upsampling.
enum TJPEGPerformance : uint8_t { jpBestQuality, jpBestSpeed };
// Decoded colour images: 24 bits per pixel, or 8 bits with a palette of their own colours.
// Grey images always decode to 8 bits with a grey palette.
enum TJPEGPixelFormat : uint8_t { jf24Bit, jf8Bit };

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  TJPEGImage(const TJPEGImage& other);
  TJPEGImage& operator=(const TJPEGImage& other);
  ~TJPEGImage() override;

  const char* ClassName() const override { return "TJPEGImage"; }

  // Settings. Grayscale: a grey image is written (one component), and data is decoded to grey;
  // reading data sets it from the frame (one component). CompressionQuality: 1 to 100 (values
  // outside are clamped), default 90. ProgressiveEncoding: written progressive; reading data sets
  // it when the file has more than one scan.
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool value);
  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int value);
  bool ProgressiveEncoding() const { return progressive_; }
  void SetProgressiveEncoding(bool value);
  TJPEGPerformance Performance() const { return performance_; }
  void SetPerformance(TJPEGPerformance value);
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TJPEGPixelFormat value);

  // The compressed data as it stands (empty until read or made by JPEGNeeded).
  std::span<const uint8_t> Data() const { return data_; }
  // Compresses the assigned bitmap now unless the data already exists, and keeps the data.
  void JPEGNeeded();
  // The data to write from an image that cannot change: the data, or the bitmap compressed into
  // scratch when there is none yet (which leaves the image so).
  std::span<const uint8_t> DataFor(std::vector<uint8_t>& scratch) const;
  // Decodes the data now unless the bitmap already exists.
  void DIBNeeded() { (void)Bitmap(); }
  // Compresses the bitmap anew with the current settings, replacing the data.
  void Compress();
  // The decoded (or assigned) image, decoded now and kept when it is not yet; empty for an empty
  // JPEG image.
  const TBitmap& Bitmap();
  // The image to read from a JPEG image that cannot change: the bitmap, or the data decoded into
  // scratch when it is not decoded yet (which leaves the image so).
  const TBitmap& PixelsFor(TBitmap& scratch) const;
  // Hands the decoded image over without a copy; the next use of the bitmap decodes again.
  TBitmap ReleaseBitmap();

  // Takes size bytes from the stream's position as the compressed image and reads its header.
  // EReadError when the stream holds fewer bytes; EJPEG when they are no JPEG. A failure leaves
  // the image as it was. An image beyond the caps loads (its size is what the header claims) and
  // fails to decode, with EJPEG "JPEG image is too large".
  void ReadData(TStream& stream, int64_t size);
  // The bytes from the stream's position to its end, as ReadData.
  void LoadFromStream(TStream& stream) override;
  // The same on bytes the object takes over.
  virtual void LoadFromBytes(std::vector<uint8_t> bytes);
  // The compressed data (compressed first when needed, and kept); nothing for an empty image.
  void SaveToStream(TStream& stream);
  // The same bytes, written through the graphic base, whose image cannot change: data compressed
  // for the write is not kept.
  void SaveToStream(TStream& stream) const override;

  // From a bitmap (any pixel format; kept, compressed on demand) or another JPEG image (data,
  // bitmap and settings).
  void Assign(const TGraphic& source) override;
  // Takes the bitmap as the image without copying it, for encoding a large image once: the
  // caller keeps it alive and unchanged for as long as this object holds it (until the object is
  // freed or given another image).
  void AssignBorrowed(const TBitmap& bitmap);
  // To a bitmap (the decoded image) or another JPEG image.
  void AssignTo(TGraphic& dest) const override;

 protected:
  int ReportWidth() const override { return width_; }
  int ReportHeight() const override { return height_; }

 private:
  // The data depends on the bitmap: drop it so it is made again.
  void BitmapSettingChanged();
  // The bitmap depends on the data: drop it so it is decoded again.
  void DecodeSettingChanged();

  // The image as it stands: the borrowed bitmap, else the owned one (decoded or assigned).
  const TBitmap* CurrentBitmap() const { return borrowed_ ? borrowed_ : bitmap_.get(); }
  void DropImage();
  // The data decoded with the current settings (an empty bitmap for no data).
  TBitmap Decoded() const;
  // The image compressed with the current settings (nothing for no image).
  std::vector<uint8_t> Encoded() const;

  std::vector<uint8_t> data_;
  std::unique_ptr<TBitmap> bitmap_;
  const TBitmap* borrowed_ = nullptr;
  bool bitmapIsSource_ = false;  // the image came from a bitmap; the data is made from it
  int width_ = 0;
  int height_ = 0;
  bool grayscale_ = false;
  int quality_ = 90;
  bool progressive_ = false;
  TJPEGPerformance performance_ = jpBestQuality;
  TJPEGPixelFormat pixelFormat_ = jf24Bit;
};

}  // namespace vl
