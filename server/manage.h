// TManage, the class behind the scripting object Manage: the current image, its transparency
// and metadata records and every setting a script can change, kept between calls. Each member
// of IManage is a plain method of this class (or a stored field) declared in the member table
// (server/README.md says how to add one). Fields are public so the member bodies, spread over
// many files, and the tests can reach them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "codecs/gif/gif_image.h"
#include "codecs/png/png_image.h"
#include "formats/format_gif.h"
#include "imageprocs/transparency/alpha.h"
#include "imageprocs/image.h"
#include "imageprocs/merge.h"
#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/rmeta.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/asp/object_context.h"
#include "platform/com/member_table.h"
#include "platform/core/output_block.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "server/format_codecs.h"
#include "server/gif_loop_decider.h"
#include "server/typelib.h"

namespace vl {
class TTIFImage;
class TTIFList;
class TnvPDF;
}  // namespace vl

namespace vl::server {

using com::Variant;

class TFileList;
class TManage;
using ManageTable = com::MemberTable<TManage>;

class TManage : public asp::TASPMTSObject {
 public:
  TManage();
  ~TManage() override;
  void Initialize() override;

  // ---- State (creation order and defaults: see Initialize) ----------------------------------
  // The current image with its transparency and transparent colour setting; every read
  // replaces it. Members read it through -> and *, and change it through its operations, which
  // carry the transparency and count the edits (see FPreviewedEdits).
  TImage bmpMemory;
  int32_t FJpegQuality = 0;
  int32_t FFileSize = 0;
  TColor FTextColour = 0;
  TColor FTextBG = 0;
  bool FTextOpaque = false;
  bool FTextBold = false;
  bool FTextItalic = false;
  bool FTextUnderline = false;
  bool FTextStrikeout = false;
  int32_t FTextAngle = 0;
  int32_t FTextSize = 0;
  WideString FTextFont;
  int32_t FColourDepth = 0;
  bool FTextWrap = false;
  int32_t FTextRectX = 0;
  int32_t FTextRectY = 0;
  com::ComPtr<com::IDispatch> FFontList;
  TColor FPenColour = 0;
  int32_t FPenThickness = 0;
  TOleEnum FPenStyle = 0;
  TColor FBrushColour = 0;
  TOleEnum FBrushStyle = 0;
  bool FResample = false;
  int32_t FDPI = 0;
  int32_t FYDPI = 0;
  // The horizontal resolution the last read gave with FYDPI (see WrittenYDPI); 0 once a script
  // sets DPI.
  int32_t FXDPIAsRead = 0;
  TWMStyle FTile = wmSingle;  // placement of merged images
  double FTransPercent = 0;
  TOleEnum FOWModeType = 0;
  WideString FFileName;
  TOleEnum FFilterType = 0;
  std::unique_ptr<TFileInfo> FFileInfo;  // IPTC record of the current image
  com::ComPtr<com::IDispatch> FFileList;
  WideString FDirName;
  WideString FURLPassword;
  WideString FURLUsername;
  std::unique_ptr<TExif> FExif;
  // The segments of the JPEG read that no record holds (a camera's FlashPix or maker segments,
  // comments): written again after the records' segments when a JPEG is saved.
  jpeg::CarriedSegments FCarriedSegments;
  // The image's edit count as the file read left it, when that file held pictures of its pixels
  // (Photoshop thumbnails among the carried resources, FlashPix among the carried segments,
  // thumbnails in the XMP packet). See DropStalePreviews.
  std::optional<uint64_t> FPreviewedEdits;
  bool FUseLZW = false;
  bool FWasCMYK = false;
  TOleEnum FCompressionType = 0;
  std::shared_ptr<const TBitmap> bmpBrush;  // pattern of the bitmap brush
  bool FProgressiveJpeg = false;
  WideString FOverwriteChr;
  TOleEnum FTextJustify = 0;
  bool FAntialias = false;
  int32_t FOriginalImageType = 0;
  bool FIgnoreInputFileType = false;
  bool FJpegGrayScale = false;
  bool FExifConvertUTF8 = false;
  int32_t FReadImageNumber = 0;
  bool FBlurText = false;
  int32_t FJpegApproxQuality = 0;
  double FJpegApproxQualityError = 0;
  bool FJpegHigherSpeed = false;
  std::unique_ptr<TICCProfile> FICCProfile;
  bool FKeepICCProfile = false;
  WideString FHTTPUserAgent;
  TOleEnum FDirSortType = 0;
  int32_t FHTTPTimeout = 0;
  bool FHasBackground = false;
  TColor FBackgroundColour = 0;
  uint8_t FExtraAlphaValue = 0;
  std::unique_ptr<TXMP> FXMP;
  bool FKeepXMP = false;
  int32_t FTextTransPercent = 0;
  bool FXMPPriority = false;
  WideString FPDFTitle;
  WideString FPDFAuthor;
  WideString FPDFSubject;
  WideString FPDFKeywords;
  int32_t FReadWidth = 0;
  int32_t FReadHeight = 0;
  int32_t FReadXDPI = 0;
  int32_t FReadYDPI = 0;
  bool FKeepAlpha = false;
  // Font files this object added to the process (created by the first AddFont).
  std::optional<std::vector<WideString>> AddedFonts;
  int32_t SelectionX1 = 0;
  int32_t SelectionY1 = 0;
  int32_t SelectionX2 = 0;
  int32_t SelectionY2 = 0;
  bool HasSelection = false;
  bool FKeepExifThumbnail = false;
  TOleEnum FGIFDisposeMethod = 0;
  int32_t FGIFDelay = 0;
  int32_t FGIFLoopCount = 0;
  bool FGIFHideLoopCount = false;
  // The animation AddToGIF collects; output writes it in place of the image while it exists.
  std::unique_ptr<TvlGIFImage> FGIFMemory;
  // Whether the frames collected or the two settings decide the animation's loop extension.
  TGIFLoopDecider FGIFLoopDecider;
  // The last GIF read, with the pictures of its frames made so far: reading the same bytes again
  // for another frame goes on from there. A read of any other data drops it.
  std::unique_ptr<TGifReading> FGifReading;
  int32_t FHTTPReturnCode = 0;
  WideString FHTTPReturnText;
  bool FHTTPUnescapeURL = false;
  std::unique_ptr<TRMETA> FRMETA;
  WideString FPNGTitle;
  WideString FPNGAuthor;
  WideString FPNGDescription;
  WideString FPNGCopyright;
  TDateTime FPNGCreationTime = 0;
  WideString FPNGSoftware;
  WideString FPNGDisclaimer;
  WideString FPNGWarning;
  WideString FPNGSource;
  WideString FPNGComment;
  WideString FPNGCollection;
  // The chunks of the PNG read that no record holds (colour chunks, other texts, tIME, the
  // profile's name): written again when a PNG is saved. A colour edit drops the colour chunks.
  TPNGCarriedChunks FPNGChunks;
  int32_t FOriginalImageWidth = 0;
  int32_t FOriginalImageHeight = 0;
  WideString Debug;

  // ---- Shared routines --------------------------------------------------------------------
  // Colour strings: six hexadecimal digits, red, green, blue.
  static WideString CleanColourString(std::u16string_view text);
  static WideString ColourToString(TColor colour);
  // The colour a text names, or nothing for text that is no colour.
  static std::optional<TColor> StringToColour(std::u16string_view text);
  // What colour property setters do: a colour is stored, other text keeps the old value.
  static void StoreColour(TColor& field, std::u16string_view text);
  // Byte arrays: out with bounds 1..N from the stream's first byte; in with any lower bound,
  // raising the platform's variant error for a value that holds no byte array.
  static Variant StreamToVariant(TStream& stream);
  // The same taking over the stream's block, without a copy; the stream is left empty.
  static Variant StreamToVariant(TOutputBlockStream& stream);
  static TMemoryStream VariantToStream(const Variant& data);
  // Colour depth: FColourDepth follows the pixel format of the current image (1, 4 or 8 bits
  // with a palette, else 24 bits, to which any other format is converted).
  void UpdateColourDepth();
  TPixelFormat ColourDepthToPixelFormat() const;
  // Flattening before a member changes or exports the image (see TImage::Flatten), onto
  // BackgroundColor.
  void FlattenAlpha();
  void FlattenAlphaUnlessKept();
  // TransparentColor and BGColor: a new colour the script gives decides from then on, not the
  // marks the image had; the colour it has changes nothing.
  void SetTransparentColour(const WideString& text);

  // ---- Object information -----------------------------------------------------------------
  WideString GetVersion() const;
  int32_t GetColorDepth() const { return FColourDepth; }
  int32_t GetWidth() const { return bmpMemory->Width(); }
  int32_t GetHeight() const { return bmpMemory->Height(); }

  // ---- Input and output settings ------------------------------------------------------------
  int32_t GetJpegQuality() const { return FJpegQuality; }
  void SetJpegQuality(int32_t value);

  // ---- Drawing, text, merge and alpha settings ----------------------------------------------
  int32_t GetFilterType() const { return FFilterType; }
  void SetFilterType(int32_t value);
  void SetTextTransPercent(int32_t value);
  int32_t GetExtraAlphaValue() const { return FExtraAlphaValue; }
  void SetExtraAlphaValue(int32_t value);
  WideString GetBackgroundColor() const { return ColourToString(FBackgroundColour); }
  void SetBackgroundColor(const WideString& text);
  int32_t GetTransparentArray(int32_t index) const;
  void SetTransparentArray(int32_t index, int32_t value);
  bool GetTile() const { return FTile == wmTile; }
  void SetTile(bool tile) { FTile = tile ? wmTile : wmSingle; }
  float GetTransPercent() const { return float(FTransPercent); }
  void SetTransPercent(float value) { FTransPercent = value; }

  // ---- Image input --------------------------------------------------------------------------
  // Every road in ends in the common reader. It refuses empty input before anything changes;
  // then the object loses its image, transparency and records, the first byte decides the
  // type, which must be one the type name names unless FIgnoreInputFileType (exact case, PCX
  // in any), and the type's decoder fills the object. After any later failure the object has
  // no image and empty records, and OriginalImageType gives the type detected.
  void ReadImageStream(TMemoryStream& stream, const WideString& typeName);
  // The same without a type name and without the type check.
  void ReadImageStreamUnchecked(TMemoryStream& stream);
  void ReadImageVariant(const Variant& data, const WideString& typeName);
  void ReadFile(const WideString& path);
  void ReadStream(const WideString& imgType, const Variant& fileData);
  void ReadData(const WideString& imgType, const Variant& imgData);
  void ReadVariant(const Variant& fileData);

  // ---- Image output -------------------------------------------------------------------------
  // The format is chosen by the extension (any other than a known one writes JPEG).
  void WriteFile(const WideString& path);
  // The image encoded as a byte array, as WriteFile writes that format.
  Variant FormatData(TGraphicsFormat format);
  // Encodes into `out` with the format's encoder, flattening the alpha channel first for good
  // unless keepAlpha; EInvalidFormat "Image type specified is not a supported format." for a
  // format whose encoder is not built in.
  void EncodeImage(const ImageFormat& format, TStream& out, EncodeRoad road, bool keepAlpha);

  // ---- Encoding by type name, browser output and Base64 -------------------------------------
  // Empties the stream and encodes the image into it in the format a type name names (the
  // name as given, one leading "." dropped, any case).
  void WriteImageStream(TStream& stream, const WideString& typeName);
  int32_t GetNewFileSize(const WideString& imgType);
  // Sends the encoded image into the response of the current ASP request: a Content-Length
  // header, then chunks of 102,400 bytes while the client stays connected.
  void StreamToBrowser(const WideString& imgType);
  com::Bstr Base64Out(const WideString& imgType);
  // Reads Base64 text, or a data URI ("data:image..." up to its first comma, then Base64).
  void Base64In(const WideString& input);

  // ---- JPEG ---------------------------------------------------------------------------------
  bool GetJpegGrayScale() const { return FJpegGrayScale; }
  // Stores the flag; True also turns the image into its 8-bit grey copy, as GrayScale does.
  void SetJpegGrayScale(bool value);

  // ---- HTTP ---------------------------------------------------------------------------------
  // Reads the image at an http:// or https:// address (an address without "://" is taken as
  // http) with the URL and HTTP settings. A request that fails, or answers other than 200,
  // sets HTTPReturnCode and HTTPReturnText and leaves the image as it was; a body that is no
  // image fails as the common reader says.
  void ReadURL(const WideString& url);

  // ---- GIF, TIFF and PDF collections --------------------------------------------------------
  // Adds the image as frame number `frame` (1-based; 0 or the count + 1 appends) as GifData
  // would write it (see GifFrameOf), with the GIF delay and disposal settings. Makes the
  // animation first; does nothing more without an image. The image itself is not changed.
  void AddToGIF(int32_t frame);
  void ClearGIF();
  // A put of either loop setting is the script's own choice (see TGIFLoopDecider).
  void SetGIFHideLoopCount(bool hide);
  void SetGIFLoopCount(int32_t count);
  void GIFOptimize();
  // The GIF frame the image's one answer makes (see GifFrameTransparency): its pixels where they
  // are not the image's own, and its transparent index.
  TGifFrameTransparency GifFrameOf() const;
  // The frame becomes transparent at the index (index 255 is written when there is none).
  void SetGifTransparency(TGIFFrame& frame, const TGifFrameTransparency& source) const;
  // The TIFF pages AddToTIF collected; while it holds pages, every TIFF output writes them.
  std::unique_ptr<TTIFList> FTIFList;
  // A TIFF page of the current image with the compression CompressionType names, converting the
  // image to black and white for good first when that is Group 4 and it is not; with records,
  // the page carries copies of the object's metadata records and ICC profile. A borrowed page
  // codes its strip from the current image only when it is written (see AssignBorrowed).
  std::unique_ptr<TTIFImage> EncodeTIFPage(bool records, bool borrow = false);
  void AddToTIF(int32_t page);
  void ClearTIF();
  void DeleteTIF(const WideString& source, const WideString& dest, int32_t first, int32_t count);
  void InsertTIF(const WideString& source, const WideString& dest, int32_t page);
  // The PDF document AddToPDF collected; while there is one, every PDF output writes it.
  std::unique_ptr<TnvPDF> PDFList;
  // Adds the current image to a document as a page at the 1-based position (0: appended): a
  // Group 4 page when it is black and white, else a JPEG page at JpegQuality, sized by DPI.
  void AddPDFPage(TnvPDF& pdf, uint32_t index) const;
  void AddToPDF(int32_t page);
  void ClearPDF();
  // The collected document, else a one-page document of the current image, as a byte array;
  // nothing (an empty value) without either.
  Variant GetPDFData();

  // ---- Image count and dimensions -----------------------------------------------------------
  // Frames of a GIF, pages of a TIFF, decodable images of a PDF, 1 for the other types; of a
  // file, an http:// or https:// address (any case) or a byte array.
  int32_t ImageCount(const WideString& fileName);
  int32_t ImageCountBinary(const Variant& oleInput);
  // ReadWidth, ReadHeight, ReadXDPI and ReadYDPI from the header of a file or byte array (page
  // ReadImageNumber of a TIFF); all 0 when the header says nothing of them.
  void GetDimensions(const WideString& fileName);
  void GetDimensionsBin(const Variant& fileStream);
  void StoreDimensions(TMemoryStream& data);

  // ---- Colour and filters -------------------------------------------------------------------
  // The current image takes the pixels of a work bitmap (the object and its canvas stay).
  void ReplaceImage(TBitmap&& image) { bmpMemory.Replace(std::move(image)); }
  WideString OLEColorToStr(uint32_t color) const;
  // The colour a text names as $00BBGGRR; text that is no colour gives 0 (black).
  int32_t StrToOLEColor(const WideString& text) const;
  bool GetTransparent() const { return bmpMemory.Transparent(); }
  void SetTransparent(bool value);
  void SetColorDepth(int32_t value);
  void GrayScale();
  void ConvertToBW();
  void Brightness(int32_t factor);
  void Contrast(int32_t factor);
  void ColorAdjust(int32_t value, bool red, bool green, bool blue);
  void Sharpen();
  void SharpenBy(int32_t value);
  void Blur();
  void BlurBy(int32_t value);
  void Invert();
  void HLSAdjust(float hue, float lightness, float saturation);
  WideString HLSToRGB(float hue, float lightness, float saturation) const;
  float RGBToHue(const WideString& rgb) const;
  float RGBToLightness(const WideString& rgb) const;
  float RGBToSaturation(const WideString& rgb) const;
  void CombineColors(const WideString& color, int32_t deltaRed, int32_t deltaGreen, int32_t deltaBlue);
  void ColorReplace(const WideString& oldColor, const WideString& newColor);
  void SetSelection(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // An edit computed new colour values from the image's: the chunks of the PNG read that say how
  // the old values were to be shown (gAMA, cHRM, sRGB, cICP) no longer hold. Geometry, filters
  // that keep colours (sharpen, blur), drawing and merging keep them.
  void ColoursComputed() { FPNGChunks.Colour.clear(); }
  void ClearSelection() { HasSelection = false; }

  // ---- Geometry and resolution --------------------------------------------------------------
  void Scale(int32_t factor);
  void Resize(int32_t xNew, int32_t yNew);
  void ResizeFit(int32_t maxWidth, int32_t maxHeight);
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rotate(float angle);
  void FlipX();
  void FlipY();
  int32_t GetDPI() const { return FDPI; }
  void SetDPI(int32_t value);
  int32_t DpiToDpm(int32_t dpi) const;
  int32_t DpmToDpi(int32_t dpm) const;
  // The vertical resolution for every encoder whose format holds two (TIFF, JPEG, PSD, PNG, PCX,
  // BMP, the PDF page size): the one read, while DPI still holds the horizontal one read with it
  // (so a fax page of 204 x 196 dpi is written back so); once a script sets DPI, even to the value
  // it holds, or when nothing was read, DPI for both axes.
  int32_t WrittenYDPI() const { return FYDPI > 0 && FDPI == FXDPIAsRead ? FYDPI : FDPI; }
  // The EXIF pixel dimensions follow the image's size (where the record has them); the selection
  // ends.
  void UpdateExifDimensions();

  // ---- Drawing ------------------------------------------------------------------------------
  // Points of Polygon and PolyBezier, in the order added; drawing empties them.
  std::vector<TPoint> FPoints;
  std::vector<TPoint> FBezierPoints;
  // Bitmap handles are as wide as the library's pointers: 64 bits in Velmora64, 32 in Velmora32.
  using BitmapHandle = std::conditional_t<kIs64BitBuild, int64_t, int32_t>;
  // The canvas pen and brush from the settings, set by the drawing on the canvas it paints (so
  // that the paint is the one edit of the image; their colours are put into the palette of an
  // indexed image before it, see EnsurePaletteColour); a style out of range leaves the canvas's
  // style as it was.
  void ApplyPen(TCanvas& canvas) const;
  void ApplyBrush(TCanvas& canvas) const;
  WideString GetPixel(int32_t x, int32_t y);
  void SetPixel(int32_t x, int32_t y, const WideString& colour);
  // Handles hand a copy of the image (or of the selection) and of its palette to the caller and
  // take the ones given: ids in the process-wide handle table, never pointers.
  BitmapHandle GetBmpHandle();
  void SetBmpHandle(BitmapHandle handle);
  int32_t GetPalHandle();
  void SetPalHandle(int32_t handle);
  void NewImage(int32_t width, int32_t height, const WideString& colour);
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void Arc3XY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void Circle3XY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void CircleCR(int32_t x, int32_t y, int32_t r);
  void FloodFill(int32_t x, int32_t y);
  void FillToBorder(int32_t x, int32_t y, const WideString& colour);
  void PointAdd(int32_t x, int32_t y) { FPoints.push_back({x, y}); }
  void BezierPointAdd(int32_t x, int32_t y) { FBezierPoints.push_back({x, y}); }
  void Polygon();
  void PolyBezier();
  void SetBitmapBrush(const WideString& path);
  void SetBitmapBrushHandle(int32_t handle);
  void ClearBitmapBrush();

  // ---- Text ---------------------------------------------------------------------------------
  // The font of text from the settings, turned by the escapement (tenths of a degree).
  TLogFont TextLogFont(int64_t escapement, uint8_t quality) const;
  void Text(int32_t x, int32_t y, const WideString& textOut);
  int32_t GetTextWidth(const WideString& text);
  int32_t GetTextHeight(const WideString& text);
  void ArcText(int32_t x, int32_t y, int32_t r, int32_t angle, const WideString& text, bool internal, bool clockwise);
  void DrawArcGlyph(const WideString& glyph, int32_t x, int32_t y, int32_t angle);
  com::ComPtr<com::IDispatch> GetFontNames();
  // Adds a font file for the process (name trimmed); false when it holds no font.
  bool AddFont(const WideString& fileName);
  // Takes back every addition this object made, once: the list is empty afterwards.
  void FreeAddedFonts();

  // ---- Merging ------------------------------------------------------------------------------
  // The Back members place a second image (the foreground) onto the current one, which keeps its
  // size and depth; the Front members place the current image onto a second one (the
  // background), which becomes the current image. The routine is chosen by the destination's
  // depth and the transparency each image brings; Tile and TransPercent shape every merge. A
  // second image that fails to load leaves the object as it was. The handle forms take the
  // bitmap out of the handle table ("Invalid handle" for an id that holds none) and free it.
  void MergeBack(const WideString& foreground, int32_t x, int32_t y);
  void MergeBackBin(const Variant& foreground, const WideString& imgType, int32_t x, int32_t y);
  void MergeBackHDC(BitmapHandle handle, int32_t x, int32_t y);
  void MergeFront(const WideString& background, int32_t x, int32_t y);
  void MergeFrontBin(const Variant& background, const WideString& imgType, int32_t x, int32_t y);
  void MergeFrontHDC(BitmapHandle handle, int32_t x, int32_t y);

  // ---- Alpha and palette transparency -------------------------------------------------------
  // An image has an alpha channel when its transparency is of kind ttPalette or ttAlpha.
  bool HasAlphaChannel() const;
  bool GetTransparentPalette() const { return bmpMemory.PaletteTransparent(); }
  // True makes the transparency palette transparency (and ends the single transparent colour);
  // False drops whatever kind it had, keeping the channel's bytes.
  void SetTransparentPalette(bool value);
  int32_t GetAlphaPixel(int32_t x, int32_t y) const;
  // The value is clamped to 0..255.
  void SetAlphaPixel(int32_t x, int32_t y, int32_t value);
  // A copy of the alpha channel handed to the caller as a handle it then owns; the put takes the
  // bitmap behind a handle (freed when the member ends) as the new channel, as LoadAlphaAsBMP.
  BitmapHandle GetAlphaHDC();
  void SetAlphaHDC(BitmapHandle handle);
  void ClearAlpha() { bmpMemory.ClearAlpha(); }
  // Flattens an alpha channel onto BackgroundColor and drops the transparency, whatever its kind.
  void CombineAlphaWithBG();
  // A new alpha channel of the image's size, every value the low byte of value; the image
  // becomes 24 bits per pixel.
  void NewAlpha(int32_t value);
  // The alpha channel as an 8-bit grey BMP file; palette transparency is turned into a channel
  // for the file (the object keeps it as it is).
  void SaveAlphaAsBMP(const WideString& fileName);
  // A BMP of the image's size becomes the alpha channel: grey = (blue + green + red) div 3.
  void LoadAlphaAsBMP(const WideString& fileName);
  // Smoothed text in the text settings onto an image with an alpha channel: over transparent
  // pixels the glyphs appear in the font colour and open the channel by their coverage. The
  // image and its channel change only when the drawing succeeded.
  void AlphaText(int32_t x, int32_t y, const WideString& textOut);
  // The palette alpha where it applies (TransparentPalette and TransparentArray, on an indexed
  // image), else the pixels the transparent colour or the marks make transparent, become an alpha
  // channel; the image 24 bits.
  void PaletteToAlpha();
  // A mask of the image's size, turned into greys, becomes the alpha channel (the caller has
  // checked the size); an image of fewer than 24 bits per pixel is converted first.
  void UseAsAlphaChannel(const TBitmap& mask);

  // ---- Palette and pixel rows ---------------------------------------------------------------
  WideString GetPaletteEntry(int32_t index) const;
  void SetPaletteEntry(int32_t index, const WideString& colour);
  int32_t GetPaletteSize() const;
  int32_t ColorIndex(const WideString& colour) const;
  int32_t FindUnusedColor() const;
  Variant GetPixelArray(int32_t row);
  void SetPixelArray(int32_t row, const Variant& value);
  int32_t GetBytesPerRow() const;
  // Puts a colour into an unused palette entry of an image of 8 bits or fewer unless the palette
  // has it; nothing when no entry is free. A drawing that sets up two colours before it draws
  // (pen and brush, text and its background) passes the first as `taken`: the entry it found or
  // took is spoken for though no pixel uses it yet, so the second colour does not overwrite it.
  void EnsurePaletteColour(TColor colour, std::optional<TColor> taken = std::nullopt);

  // ---- Files, folders and utilities ---------------------------------------------------------
  // Paths are used as given; "/" and "\" both separate folders.
  bool GetFileExists(const WideString& fileName) const;
  WideString GetCurrentDir() const;
  WideString GetParentDir(const WideString& path) const;
  void AppendToFile(const WideString& fileName, const WideString& newLine);
  void Copy(const WideString& oldName, const WideString& newName);
  void Delete(const WideString& fileName);
  void Rename(const WideString& oldName, const WideString& newName);
  WideString GetFileName(const WideString& path) const;
  WideString GetExtension(const WideString& path) const;
  WideString GetDirName() const { return FDirName; }
  void SetDirName(const WideString& value);
  com::ComPtr<com::IDispatch> GetFileList();
  int32_t GetTickCount() const;
  WideString DecodeUTF8(const WideString& inStr) const;
  // The FileList collection, made on first use.
  TFileList& FileListCollection();

  // ---- Metadata -----------------------------------------------------------------------------
  // Members work on the records in place and need no image. Puts of the IPTC fields set
  // HasFileInfo and store the value in the XMP property that mirrors the field, if any.
  void SetFFOUrgency(int32_t value);
  void SetFFOMarked(bool value);
  void SetFFOMarkedDefined(bool value);
  // Empties the IPTC record (the XMP record, and the other Photoshop resources the file read held,
  // are not touched).
  void FFO_Clear() { FFileInfo->ClearRecord(); }
  // The IPTC record (and the XMP record when KeepXMP) written to a side file, or both records
  // replaced from one: a name ending ".xmp" holds an XMP packet, any other the FFO stream.
  void FFO_Save(const WideString& fileName);
  void FFO_Load(const WideString& fileName);
  // Replaces the IPTC, EXIF and XMP segments of a JPEG file with the records, without decoding it.
  void OverwriteMetaData(const WideString& fileName);
  // Fills the IPTC, EXIF and XMP records, the resolution (not from a PSD) and the remembered size
  // of the image from a JPEG, PNG (with its texts), PSD or TIFF file (the page ReadImageNumber
  // names) without decoding it into the object: the image, its ICC profile and RMETA entries and
  // every setting stay. OriginalImageType takes the file's type first, also when the type is
  // refused; the records change only when the whole file was read.
  void ReadMetaData(const WideString& path);
  // The JPEG bytes with their IPTC, EXIF and XMP segments replaced by the records.
  Variant OverwriteMetaDataBin(const Variant& fileData);
  // What follows the end of a JPEG image cut away, from a file (rewritten only when something
  // was cut) or from bytes.
  void DeleteTrailingData(const WideString& fileName);
  Variant DeleteTrailingDataBin(const Variant& fileData);
  // Empties the IPTC, EXIF and XMP records; the EXIF text switch, the ICC profile and RMETA stay.
  void ClearMetadata();
  void ExifClear();
  void SetExifConvertUTF8(bool value);
  // Any of the ten PNG texts set, or a creation time: what the PNG encoder asks before it writes
  // them.
  bool HasPNGText() const;
  void ClearPNGText();

  // ---- Pictures of the pixels -----------------------------------------------------------------
  // A file may hold small pictures of its own pixels (Photoshop thumbnails, a camera's FlashPix
  // preview, the thumbnails of an XMP packet). Nothing here can make them anew, so they are
  // written again only while they still show the image: the image written must be the one read,
  // pixel for pixel (size, depth, palette and every pixel, compared by fingerprint), whatever
  // member changed it. Any edit of the pixels, and any conversion a write makes for good (alpha
  // flattened, Group 4's black and white), drops them for good; settings and metadata do not.
  // After ReadMetaData, whose records come from a file whose pixels the object does not hold, no
  // encoder writes any. A metadata rewrite never writes the records' (see
  // jpeg::WrittenRecords::carried).
  // After a read: remembers what the file's pictures show, when it has any.
  void NotePreviews();
  // Before an encoder takes copies of the records: drops the pictures once they no longer show
  // the image.
  void DropStalePreviews();
};

}  // namespace vl::server
