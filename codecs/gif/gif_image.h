// The GIF codec of the system and a small multi-frame editor: TvlGIFImage holds an ordered list
// of frames (TGIFFrame, kept by TGIFImageList), an optional global colour table, the background
// colour index, the loop count of an animation and the settings of its writer.
//
// A frame is a bitmap of 1, 4 or 8 bits per pixel whose palette is the frame's colour table: its
// local table when it has one, else the image's global table. Colour tables are TColourMap
// values (256 colours, red in the low byte); a table of size field n uses its first 2^(n + 1)
// entries.
//
// Reading (reader.cpp) keeps each frame's image data and decodes it on the frame's first use, so
// reading one frame of a long animation costs the one frame. Writing is writer.cpp, the colour
// tables and depth colour_tables.cpp, the full picture of each frame (frame composition)
// frame_composition.cpp, the optimisation of full pictures back to changed areas optimise.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "imageprocs/palettes.h"
#include "imageprocs/text_justification.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/drawing_tools.h"
#include "platform/graphics/graphic.h"

namespace vl {

enum TGIFVersion : uint8_t { gv87a, gv89a, gvUndefined };
// Bits per pixel of the frames: 1, 4 or 8; table size field 0, 3 or 7.
enum TGIFColourDepth : uint8_t { gcd1bit, gcd4bit, gcd8bit };
// What happens to a frame's area before the next frame; the GIF disposal codes 0 to 3.
enum TDisposeMethod : uint8_t { dmUnspecified, dmNoDispose, dmRestoreBackground, dmRestorePrevious };
// The colour table AddFrame and InsertFrame give a new empty frame.
enum TDefaultPalettes : uint8_t { dpEmpty, dpWebSafe, dpGreyScale, dpUnchanged };
// The colours a merged frame ends in: both frames' (reduced again), the frame's own, or those of
// the frame merged onto it.
enum TMergePaletteOptions : uint8_t { mpCombine, mpExisting, mpNew };

constexpr TPixelFormat PixelFormatOf(TGIFColourDepth depth) {
  return depth == gcd1bit ? pf1bit : depth == gcd4bit ? pf4bit : pf8bit;
}
constexpr uint8_t SizeFieldOf(TGIFColourDepth depth) { return depth == gcd1bit ? 0 : depth == gcd4bit ? 3 : 7; }
// The depth of an indexed pixel format (8 bits for any other).
constexpr TGIFColourDepth DepthOf(TPixelFormat pf) { return pf == pf1bit ? gcd1bit : pf == pf4bit ? gcd4bit : gcd8bit; }

namespace gif {
struct PendingPixels;
}

class TGIFFrame : public TGraphic {
 public:
  TGIFFrame();
  ~TGIFFrame() override;
  TGIFFrame(const TGIFFrame&) = delete;
  TGIFFrame& operator=(const TGIFFrame&) = delete;

  const char* ClassName() const override { return "TGIFFrame"; }

  // The pixels, decoded from the file's data on first use (and kept).
  TBitmap& Bitmap();
  // The pixels to read from a frame that cannot change: the bitmap, or the file's data decoded
  // into scratch when the frame has not been used yet (which leaves it so).
  const TBitmap& PixelsFor(TBitmap& scratch) const;
  // The size and pixel format, without decoding.
  int FrameWidth() const;
  int FrameHeight() const;
  TPixelFormat PixelFormat() const;

  bool IsTransparent = false;
  // The transparent colour index; stored as given, not checked against the table.
  uint8_t TransColour = 0;
  uint16_t Delay = 0;  // hundredths of a second
  uint16_t ImageLeft = 0;
  uint16_t ImageTop = 0;
  bool HasLCT = false;
  bool Interlaced = false;
  uint8_t LCTSize = 0;
  TColourMap LocalColourTable{};
  uint8_t CodeSize = 0;  // the LZW minimum code size read; not used for writing
  TGIFColourDepth GIFColourDepth = gcd1bit;
  TDisposeMethod DisposeMethod = dmNoDispose;
  bool UserInput = false;

  // 89a when the frame needs a graphic control extension: transparency, a delay, user input or
  // a disposal other than dmUnspecified.
  TGIFVersion GIFVersion() const;
  uint16_t NumLCTEntries() const { return HasLCT ? uint16_t(2u << LCTSize) : 0; }
  // Stores the entry; with a local table the bitmap's palette follows (pixel indices kept).
  void SetLCTEntry(uint8_t index, TColor value);

  // From a bitmap: a copy of 1, 4 or 8 bits (any other format reduced to 8 bits by the octree
  // quantiser) with its palette as the local table. From a frame: its bitmap, tables,
  // transparency, delay, position, disposal and user input (not Interlaced or GIFColourDepth).
  // From a TvlGIFImage: its frame 0, taking the global table as local table when that frame has
  // none. Anything else: EInvalidGraphic "Assignment not supported.".
  void Assign(const TGraphic& source) override;
  // Assign(nil): the bitmap becomes empty; nothing else changes.
  void AssignNil();
  // As Assign from a bitmap of 1, 4 or 8 bits, but the frame reads that bitmap's pixels instead
  // of a copy, for a write: the bitmap must outlive the frame's use and stay unchanged. A frame
  // asked for its bitmap to change takes a copy then. Other formats are assigned as Assign does.
  void AssignBorrowed(const TBitmap& bitmap);
  // To a bitmap: a copy of the frame's bitmap; to anything else the base class's error.
  void AssignTo(TGraphic& dest) const override;

  // A frame is not a file of its own: both raise EInvalidGraphic "Direct loading and saving not
  // supported.".
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;

 protected:
  bool IsEmptyGraphic() const override { return FrameHeight() == 0; }
  int ReportWidth() const override { return FrameWidth(); }
  int ReportHeight() const override { return FrameHeight(); }
  void AcceptWidth(int width) override;
  void AcceptHeight(int height) override;

 private:
  friend class TvlGIFImage;
  friend struct GIFReader;
  friend class GIFComposer;

  TBitmap FBitmap;
  // The frame's image data as read, until the first use of the bitmap.
  std::unique_ptr<gif::PendingPixels> FPending;
  // The pixels of AssignBorrowed, in place of FBitmap.
  const TBitmap* FBorrowed = nullptr;
};

// The frames of an image, owned: removing or replacing a frame frees it. An index outside the
// list raises the list's index error (EListError "List index out of bounds (n)").
class TGIFImageList {
 public:
  int Count() const { return int(FList.size()); }
  int Add(std::unique_ptr<TGIFFrame> image);
  void Insert(int index, std::unique_ptr<TGIFFrame> image);
  // Removes and frees the frame; its former index, or -1 when it is not in the list.
  int Remove(const TGIFFrame* image);
  int IndexOf(const TGIFFrame* image) const;
  TGIFFrame& GetImage(int index) const;
  void SetImage(int index, std::unique_ptr<TGIFFrame> image);

 private:
  std::vector<std::unique_ptr<TGIFFrame>> FList;
};

class TvlGIFImage : public TGraphic {
 public:
  TvlGIFImage();
  ~TvlGIFImage() override;
  TvlGIFImage(const TvlGIFImage&) = delete;
  TvlGIFImage& operator=(const TvlGIFImage&) = delete;

  const char* ClassName() const override { return "TvlGIFImage"; }

  TGIFImageList& GIFImageList() { return *FGIFImageList; }
  const TGIFImageList& GIFImageList() const { return *FGIFImageList; }
  int Count() const { return FGIFImageList->Count(); }

  // ---- Model ----------------------------------------------------------------------------------
  // Setting true also sets the global table's size field to MapSize().
  bool HasGCT() const { return FHasGCT; }
  void SetHasGCT(bool value);
  TColourMap& GlobalColourTable() { return FGlobalColourTable; }
  const TColourMap& GlobalColourTable() const { return FGlobalColourTable; }
  uint8_t GCTSize() const { return FGCTSize; }
  uint8_t BackgroundColour = 0;
  bool UseLZW = true;
  TGIFColourDepth GIFColourDepth() const { return FGIFColourDepth; }
  // Converts every frame to the depth (see colour_tables.cpp).
  void SetGIFColourDepth(TGIFColourDepth value);
  uint16_t LoopCount = 0;  // 0 = for ever
  bool HideLoopCount = false;
  TDefaultPalettes DefaultPalette = dpEmpty;

  // Settings of the editing operations (drawing, text, geometry and loading from an address),
  // kept with the image.
  TColor PenColour = 0;
  TColor BrushColour = 0xFFFFFF;
  uint8_t BrushStyle = 1;  // clear
  int32_t PenThickness = 1;
  uint8_t PenStyle = 0;  // solid
  bool Antialias = false;
  float TextAngle = 0;
  bool TextWrap = false;
  int32_t TextRectX = 0;
  int32_t TextRectY = 0;
  TTextJustification TextJustify = tjLeft;
  TColor ExtraColour = 0xFFFFFF;
  TFont Font = DefaultGIFFont();
  WideString URLUsername;
  WideString URLPassword;
  WideString HTTPUserAgent;
  int32_t HTTPTimeout = 0;
  bool ApplySmoothing = false;
  int32_t FilterType() const { return FFilterType; }
  // Values below 0 become 0, above 4 become 4.
  void SetFilterType(int32_t value);

  // The logical screen: the largest right (bottom) edge of the frames, at most 65535, raised to
  // the value set; 0 without frames.
  uint16_t ScreenWidth() const;
  uint16_t ScreenHeight() const;
  void SetScreenWidth(uint16_t value) { FScreenWidth = value; }

  // 87a without frames or when no frame needs a graphic control extension, else 89a.
  TGIFVersion GIFVersion() const;
  uint16_t NumGCTEntries() const { return FHasGCT ? uint16_t(2u << FGCTSize) : 0; }
  uint8_t MapSize() const { return SizeFieldOf(FGIFColourDepth); }
  // True when no frame has a local table (also without frames).
  bool NoLCTs() const;
  TColor GetGCTEntry(uint8_t index) const { return FGlobalColourTable[index]; }
  // Stores the entry; every frame without a local table gets the global table as its palette
  // (pixel indices kept).
  void SetGCTEntry(uint8_t index, TColor value);
  // EInvalidGraphic "Index out of range." outside the frames.
  bool GetHasLCT(int index) const;
  void SetHasLCT(int index, bool value);
  void RemoveTransparency();

  // From a bitmap or a frame: one frame and a global table from its palette; from another image:
  // its tables, settings and copies of its frames. Other sources are ignored.
  void Assign(const TGraphic& source) override;
  // Assign(nil): no frames; nothing else changes.
  void AssignNil();
  // As Assign from a bitmap, with the frame reading the bitmap's pixels in place (see
  // TGIFFrame::AssignBorrowed): for a write, while the bitmap stays as it is.
  void AssignBorrowed(const TBitmap& bitmap);
  // Frame 0's bitmap into a bitmap (the list's index error without frames).
  void AssignTo(TGraphic& dest) const override;

  // Appends a frame assigned from the image, or (nullptr) an empty one of the image's depth with
  // the default palette; returns its index.
  int AddFrame(const TGraphic* image);
  // The same at 0 <= index < Count(), else EInvalidGraphic "Index out of range".
  void InsertFrame(int index, const TGraphic* image);
  // The colour of the frame's transparent index in its table, whether or not it is transparent.
  TColor GetTransTColour(int index) const;
  // The table a frame draws from and its size field.
  const TColourMap& FrameTable(const TGIFFrame& frame) const {
    return frame.HasLCT ? frame.LocalColourTable : FGlobalColourTable;
  }
  int FrameTableSizeField(const TGIFFrame& frame) const { return frame.HasLCT ? frame.LCTSize : FGCTSize; }

  // ---- Reading (reader.cpp) --------------------------------------------------------------------
  // Reads a whole GIF from the stream's position: replaces the frames and sets the global table,
  // background, depth and loop count; HideLoopCount becomes true when the file has no loop
  // extension (it plays once), false when it has one. EInvalidGraphic "Invalid file." for a
  // stream shorter than 14 bytes, another signature, a colour table longer than the data left,
  // an LZW code size outside 2..11, or more pixels than its data can give; a frame beyond the
  // caps of platform/core/limits.h fails with msg::kImageTooLarge. The frames read before the
  // failure stay, the one being read among them.
  void LoadFromStream(TStream& stream) override;
  // The number of images, without decoding; sets LoopCount when the file has a loop extension.
  int ImageCountFromStream(TStream& stream);
  // The size of the first image (not of the logical screen); 0 x 0 without images.
  void GetDimensionsFromStream(TStream& stream, uint16_t& width, uint16_t& height);
  // The first image of a GIF into frame `index`, brought to this image's depth.
  // EInvalidGraphic "Frame index out of range." outside the frames.
  void LoadFrameFromStream(TStream& stream, int index);

  // ---- Writing (writer.cpp) --------------------------------------------------------------------
  // Writes every frame of non-zero size; without a global table the first frame without a local
  // table gives its palette as one, which the image keeps (HasGCT becomes true). An image of more
  // than one frame gets the loop extension with LoopCount unless HideLoopCount, and is then
  // written as GIF89a. EInvalidGraphic "GIF contains no images." without frames and without a
  // global table, "File format not supported." for a frame of more than 8 bits; the stream then
  // receives nothing.
  void SaveToStream(TStream& stream);
  // The same file, written through the graphic base, whose image cannot change: a table a frame
  // gives is written but not kept.
  void SaveToStream(TStream& stream) const override;
  // Frame `index` as a GIF file of its own ("Frame index out of range.", "Frame is empty.").
  void SaveFrameToStream(TStream& stream, int index) const;

  // ---- Colour tables (colour_tables.cpp) -------------------------------------------------------
  // EInvalidGraphic "Index out of range." for a frame index outside the frames.
  // The first index of the frame's table holding exactly the colour, or -1.
  int ColourIndex(TColor colour, int frameIndex) const;
  // The lowest index no pixel of the frame uses, or -1. Like every use of a frame's pixels, these
  // decode a frame read from a file the first time.
  int FindUnusedColour(int frameIndex);
  // Pixels of the frame with this index ("Colour index out of range." past the pixel format).
  int ColourCount(uint8_t colourIndex, int frameIndex);
  // One global table of the most used colours in place of the local tables; with a transparent
  // frame, one transparent index for all frames.
  void OptimiseColourTables();
  void CopyGCTToLCT(int index);
  void CopyLCTToGCT(int index);
  void CopyLCTToLCT(int toIndex, int fromIndex);

  // ---- Frame composition (frame_composition.cpp) and optimisation (optimise.cpp) ---------------
  // Every frame becomes the full picture a viewer shows at it, at (0, 0). EInvalidGraphic
  // msg::kImageTooLarge when the composing canvas and the pictures together would exceed the
  // caps.
  void UnOptimise();
  // Full pictures to the areas that change, with unchanged pixels transparent where an unused
  // index allows.
  void OptimiseFrames();

  // ---- Editing (editing.cpp, editing_geometry.cpp) -----------------------------------------------
  // Every operation that names a frame raises EInvalidGraphic "Index out of range." for an index
  // outside the frames before anything changes. A colour drawn or filled that the frame's table
  // lacks takes the lowest unused index of that table (the global table when the frame has no
  // local one); with none free, drawing uses the nearest colour. Operations that resample or
  // smooth work on a 24-bit copy and reduce it again with a local table of the frame's depth.
  //
  // The frame becomes a copy of the source brought to GIFColourDepth, with a local table from its
  // palette: a bitmap; a frame (also its delay, disposal, user input and position, and its
  // transparency when it has a local table); an image's frame 0; nullptr an empty frame; the frame
  // itself nothing. Any other source: "Assignment not supported.".
  void AssignToFrame(const TGraphic* source, int index);
  void CopyFrame(int toIndex, int fromIndex);
  void DeleteFrame(int index);
  void ExchangeFrames(int toIndex, int fromIndex);
  // The frame becomes width x height of BrushColour.
  void ClearImage(uint16_t width, uint16_t height, int index);
  // A pixel's colour (-1 outside the frame); setting one outside changes nothing.
  TColor GetPixel(int x, int y, int index);
  void SetPixel(int x, int y, int index, TColor value);

  // Geometry. A frame is scaled by its own size, and its position by the same factors (rounded):
  // ScaleFrame(50) of a frame 20 wide at left 10 gives one 10 wide at left 5. ResizeFrame takes
  // its factors from the frame's extent (left + width by top + height), a 0 keeping the aspect; a frame whose new side would be 0 stays as it is. Resampling with
  // ApplySmoothing (at 24 bits, filter FilterType when it is not 0).
  void ResizeFrame(int x, int y, int index);
  void ScaleFrame(int factor, int index);
  void ScaleAll(int factor);
  // The frame cut or extended to the inclusive corners (in either order), new area ExtraColour.
  void CropFrame(int x1, int y1, int x2, int y2, int index);
  // Every frame cut to the screen rectangle (negative corners 0), whose top-left corner becomes
  // the new origin; a frame wholly outside becomes empty at (0, 0).
  void CropAll(int x1, int y1, int x2, int y2);
  // Turns by angle degrees counter-clockwise, the corners ExtraColour.
  void RotateFrame(float angle, int index);
  // Quarter turns move every frame with the turned screen; other angles first make every frame
  // the full picture when any stands away from (0, 0).
  void RotateAll(float angle);
  // Rows reversed (X) or each row mirrored (Y); the All forms also move each frame across the
  // screen.
  void FlipFrameX(int index);
  void FlipFrameY(int index);
  void FlipAllX();
  void FlipAllY();
  // Frame merged onto frame `index` at (x, y) (with reverse, frame `index` onto a copy of Frame),
  // pixels of transColour passed over when transparency is set; the result is frame `index`.
  void MergeFrame(int x, int y, int index, const TGIFFrame& frame, bool transparency, TColor transColour,
                  TMergePaletteOptions paletteOption, bool reverse);
  // Drawing on a frame's canvas with PenColour, PenThickness, PenStyle, BrushColour and
  // BrushStyle (editing_draw.cpp); shapes follow the canvas's rules (platform/graphics/canvas.h).
  // Flood fill from (x, y): up to pixels of the border colour, or over the colour found there.
  void FillToBorder(int x, int y, TColor colour, int index);
  void FloodFill(int x, int y, int index);
  // Points of the next DrawPolygon, which uses them once (drawn or not).
  void PointAdd(int x, int y) { FPoints.push_back({x, y}); }
  const std::vector<TPoint>& Points() const { return FPoints; }
  void DrawPolygon(int index);
  // Text in Font (its weight bold or normal, turned by TextAngle, smoothed with Antialias, in
  // PenColour): wrapped into TextRectX x TextRectY with TextWrap, else line by line; justified by
  // TextJustify. Smoothed text is drawn at 24 bits and reduced again with a local table; the frame
  // stays transparent only when its transparent colour is exactly in that table.
  void DrawText(int x, int y, int index, const WideString& text);
  int TextWidth(const WideString& text) const;
  int TextHeight(const WideString& text) const;

  // Fetches the address (URLUsername, URLPassword, HTTPUserAgent, HTTPTimeout) and reads the GIF
  // into the image or into one frame; EInvalidGraphic "Failure to read an image from the remote
  // URL." when that fails.
  void LoadFromURL(const WideString& url);
  void LoadFrameFromURL(const WideString& url, int index);

 private:
  friend struct GIFReader;
  friend class GIFComposer;

  // The file at the stream's position, written as it is coded (writer.cpp).
  void WriteFile(TStream& stream) const;
  // The palette of the first frame without a table of its own into table; false when every frame
  // has one.
  bool GlobalTableFromFrames(TColourMap& table) const;
  void ReplaceFrames();
  TGIFFrame& Frame(int index) const { return FGIFImageList->GetImage(index); }
  // EInvalidGraphic kGifIndexOutOfRange unless 0 <= index < Count().
  void CheckFrameIndex(int index) const;
  // Editing helpers (editing.cpp).
  void EnsureColourInTable(int index, TColor colour);
  // The frame's bitmap becomes `bitmap` (1, 4 or 8 bits) with a local table of its palette; the
  // remembered transparent colour is looked up again, exactly or else the nearest.
  void TakeReducedBitmap(int index, TBitmap&& bitmap, TColor transColour);
  // The frame scaled to newWidth x newHeight, its position by fx and fy.
  void ResizeOneFrame(int index, int newWidth, int newHeight, double fx, double fy);
  void RotateOneFrame(int index, float angle);
  std::vector<uint8_t> FetchForLoad(const WideString& url) const;
  // The values a read sets, or leaves as they are where the file does not set them: the global
  // table, its size and whether there is one, the depth, the background and the loop settings.
  void CopyReadValues(const TvlGIFImage& from);
  // The frame's canvas with the drawing settings, the pen and brush colours put into its table.
  TCanvas& PrepareCanvas(int index);
  // The font text is drawn with.
  TLogFont TextFont() const;
  static TFont DefaultGIFFont() {
    TFont font;
    font.Record.SetFaceName(u"Arial");
    return font;
  }
  // The new frame of AddFrame and InsertFrame at `index`.
  void FillNewFrame(int index, const TGraphic* image);
  // The depth of an image made from one frame: its pixel format's, with the global table read
  // from its palette.
  void TakeGlobalTableFrom(const TGIFFrame& frame);

  std::unique_ptr<TGIFImageList> FGIFImageList;
  bool FHasGCT = false;
  TColourMap FGlobalColourTable{};
  uint8_t FGCTSize = 0;
  TGIFColourDepth FGIFColourDepth = gcd8bit;
  int32_t FFilterType = 0;
  uint16_t FScreenWidth = 0;
  uint16_t FScreenHeight = 0;
  std::vector<TPoint> FPoints;
};

class GIFComposer;

// The full pictures of an image's frames (frame_composition.cpp), made as UnOptimise makes them
// but leaving the image as it is. A picture costs its composing canvas (4 bytes a pixel of the
// screen) and itself; a canvas of up to 32 MB is kept for the next picture, so that reading frame
// after frame of a small animation composes each frame once.
class TGIFPictureReader {
 public:
  explicit TGIFPictureReader(const TvlGIFImage& image);
  ~TGIFPictureReader();
  TGIFPictureReader(const TGIFPictureReader&) = delete;
  TGIFPictureReader& operator=(const TGIFPictureReader&) = delete;

  // Frame `index` (0 <= index < Count()) as UnOptimise makes it: a frame at (0, 0) with the
  // screen's size, its table and its transparency. EInvalidGraphic msg::kImageTooLarge when the
  // screen exceeds the caps or the canvas and the picture together exceed the decoded-bytes cap;
  // "Invalid file." when the screen is larger than 2^20 pixels and the frames together hold fewer
  // than half its pixels (the screen is the box around the frames, which a file could otherwise
  // make large at no cost).
  std::unique_ptr<TGIFFrame> Picture(int index);

 private:
  // Checks the screen against the frames and the caps, and makes the canvas.
  void Begin();

  const TvlGIFImage& image_;
  TPixelFormat deepest_ = pf8bit;
  bool shareGlobal_ = false;
  std::unique_ptr<GIFComposer> composer_;
};

// The table a new empty frame gets from the current table t.
TColourMap MakeDefaultPalette(TDefaultPalettes kind, TGIFColourDepth depth, const TColourMap& t);

}  // namespace vl
