// The settings a script reads and writes and that other members only consult: properties that
// store their value (some with a range rule) and return it.
#include <utility>

#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

namespace {

// A colour field that crosses the interface as a colour string; text that is no colour leaves
// the field as it was.
void ColourProperty(ManageTable& t, std::u16string_view name, com::DISPID id, TColor TManage::*field) {
  // The getter turns the stored TColor into a string with ColourToString. The setter hands the
  // text and a reference to the field to StoreColour, which updates the field in place.
  t.Property(
      name, id, [field](TManage& m) { return TManage::ColourToString(m.*field); },
      [field](TManage& m, const WideString& text) { TManage::StoreColour(m.*field, text); });
}

}  // namespace

// Field binds a member straight to a TManage field. Property instead routes through getter and
// setter code, which is where any range rule or side effect of a setting lives.
void RegisterSettingsMembers(ManageTable& t) {
  using com::LongBool;

  // Input
  t.Field(u"ReadImageNumber", dispid::ReadImageNumber, &TManage::FReadImageNumber);
  t.Field(u"IgnoreInputFileType", dispid::IgnoreInputFileType, &TManage::FIgnoreInputFileType);
  // OriginalImageType, FileSize and WasCMYK are registered with ReadOnlyField, unlike the input
  // settings around them.
  t.ReadOnlyField(u"OriginalImageType", dispid::OriginalImageType, &TManage::FOriginalImageType);
  t.ReadOnlyField(u"FileSize", dispid::FileSize, &TManage::FFileSize);
  t.ReadOnlyField(u"WasCMYK", dispid::WasCMYK, &TManage::FWasCMYK);
  t.Field(u"JpegHigherSpeed", dispid::JpegHigherSpeed, &TManage::FJpegHigherSpeed);
  t.ReadOnlyField(u"JpegApproxQuality", dispid::JpegApproxQuality, &TManage::FJpegApproxQuality);
  t.ReadOnlyField(u"JpegApproxQualityError", dispid::JpegApproxQualityError, &TManage::FJpegApproxQualityError);

  // Output
  t.Property(u"JpegQuality", dispid::JpegQuality, &TManage::GetJpegQuality, &TManage::SetJpegQuality);
  t.Field(u"ProgressiveJpeg", dispid::ProgressiveJpeg, &TManage::FProgressiveJpeg);
  t.Field(u"CompressionType", dispid::CompressionType, &TManage::FCompressionType);
  t.Field(u"UseLZW", dispid::UseLZW, &TManage::FUseLZW);
  // Exposed as OverwriteMode although the field is named FOWModeType.
  t.Field(u"OverwriteMode", dispid::OverwriteMode, &TManage::FOWModeType);
  t.Field(u"OverwriteChr", dispid::OverwriteChr, &TManage::FOverwriteChr);
  t.ReadOnlyField(u"FileName", dispid::FileName, &TManage::FFileName);

  // HTTP
  t.Field(u"URLUsername", dispid::URLUsername, &TManage::FURLUsername);
  t.Field(u"URLPassword", dispid::URLPassword, &TManage::FURLPassword);
  t.Field(u"HTTPUserAgent", dispid::HTTPUserAgent, &TManage::FHTTPUserAgent);
  // The table stores the timeout as given and applies no range of its own.
  t.Field(u"HTTPTimeout", dispid::HTTPTimeout, &TManage::FHTTPTimeout);
  t.Field(u"HTTPUnescapeURL", dispid::HTTPUnescapeURL, &TManage::FHTTPUnescapeURL);
  // The return code and return text are registered with ReadOnlyField.
  t.ReadOnlyField(u"HTTPReturnCode", dispid::HTTPReturnCode, &TManage::FHTTPReturnCode);
  t.ReadOnlyField(u"HTTPReturnText", dispid::HTTPReturnText, &TManage::FHTTPReturnText);

  // GIF animation and PDF document settings
  t.Field(u"GIFDisposeMethod", 0x15C, &TManage::FGIFDisposeMethod);
  t.Field(u"GIFDelay", 0x15D, &TManage::FGIFDelay);
  // The get reads FGIFLoopCount directly, but the put goes through SetGIFLoopCount. Any rule on
  // the count therefore lives in that setter, and the table never writes the field itself.
  t.Property(
      u"GIFLoopCount", 0x15E, [](TManage& m) { return m.FGIFLoopCount; },
      [](TManage& m, int32_t count) { m.SetGIFLoopCount(count); });
  // Same split as GIFLoopCount: a direct read, and a put through SetGIFHideLoopCount.
  t.Property(
      u"GIFHideLoopCount", 0x15F, [](TManage& m) { return m.FGIFHideLoopCount; },
      [](TManage& m, bool hide) { m.SetGIFHideLoopCount(hide); });
  // The four PDF document texts are plain fields with get and put.
  t.Field(u"PDFAuthor", 0x127, &TManage::FPDFAuthor);
  t.Field(u"PDFTitle", 0x128, &TManage::FPDFTitle);
  t.Field(u"PDFSubject", 0x129, &TManage::FPDFSubject);
  t.Field(u"PDFKeywords", 0x12A, &TManage::FPDFKeywords);

  // Results of the dimension probes
  t.ReadOnlyField(u"ReadWidth", 0x136, &TManage::FReadWidth);
  // Width, height and both resolutions are registered with ReadOnlyField.
  t.ReadOnlyField(u"ReadHeight", 0x137, &TManage::FReadHeight);
  t.ReadOnlyField(u"ReadXDPI", 0x138, &TManage::FReadXDPI);
  t.ReadOnlyField(u"ReadYDPI", 0x139, &TManage::FReadYDPI);

  // Colours (BGColor and TransparentColor are one value)
  for (const auto& [name, id] : {std::pair{u"BGColor", com::DISPID(0xD)}, std::pair{u"TransparentColor", com::DISPID(0x100)}})
    t.Property(
        name, id, [](TManage& m) { return TManage::ColourToString(m.bmpMemory.TransparentColour()); },
        [](TManage& m, const WideString& text) { m.SetTransparentColour(text); });
  // These four colour settings use ColourProperty, so each crosses the interface as a string while
  // its field stays a TColor.
  ColourProperty(t, u"PenColor", 0x36, &TManage::FPenColour);
  ColourProperty(t, u"BrushColor", 0x38, &TManage::FBrushColour);
  ColourProperty(t, u"TextColor", 0x18, &TManage::FTextColour);
  ColourProperty(t, u"TextBG", 0x1B, &TManage::FTextBG);
  // BackgroundColor is a separate value from BGColor, which reads the transparent colour of
  // bmpMemory. It goes through its own getter and setter.
  t.Property(u"BackgroundColor", 0x101, &TManage::GetBackgroundColor, &TManage::SetBackgroundColor);

  // Geometry and drawing
  t.Field(u"Resample", 0x4B, &TManage::FResample);
  // Resample above is a plain field, but FilterType goes through a getter and setter.
  t.Property(u"FilterType", 0x58, &TManage::GetFilterType, &TManage::SetFilterType);
  t.Field(u"PenThickness", 0x37, &TManage::FPenThickness);
  t.Field(u"PenStyle", 0x39, &TManage::FPenStyle);
  t.Field(u"BrushStyle", 0x3A, &TManage::FBrushStyle);
  t.Field(u"Antialias", 0x9E, &TManage::FAntialias);

  // Text
  t.Field(u"TextFont", 0xE, &TManage::FTextFont);
  t.Field(u"TextSize", 0x1A, &TManage::FTextSize);
  t.Field(u"TextOpaque", 0x1C, &TManage::FTextOpaque);
  t.Field(u"TextBold", 0x1D, &TManage::FTextBold);
  t.Field(u"TextItalic", 0x1E, &TManage::FTextItalic);
  t.Field(u"TextUnderline", 0x1F, &TManage::FTextUnderline);
  t.Field(u"TextStrikeout", 0x20, &TManage::FTextStrikeout);
  t.Field(u"TextAngle", 0x21, &TManage::FTextAngle);
  t.Field(u"TextWrap", 0x32, &TManage::FTextWrap);
  t.Field(u"TextRectX", 0x33, &TManage::FTextRectX);
  t.Field(u"TextRectY", 0x34, &TManage::FTextRectY);
  t.Field(u"TextJustify", 0x9D, &TManage::FTextJustify);
  t.Field(u"BlurText", 0xDA, &TManage::FBlurText);
  // Like GIFLoopCount, TextTransPercent reads its field directly and stores through
  // SetTextTransPercent.
  t.Property(u"TextTransPercent", 0x115, [](TManage& m) { return m.FTextTransPercent; }, &TManage::SetTextTransPercent);

  // Merging and alpha
  t.Property(u"Tile", 0x53, &TManage::GetTile, &TManage::SetTile);
  // Tile and TransPercent go through getters and setters. KeepAlpha and HasBackground below are
  // plain fields.
  t.Property(u"TransPercent", 0x52, &TManage::GetTransPercent, &TManage::SetTransPercent);
  t.Field(u"KeepAlpha", 0x13A, &TManage::FKeepAlpha);
  t.Field(u"HasBackground", 0x102, &TManage::FHasBackground);
  t.Property(u"ExtraAlphaValue", 0x103, &TManage::GetExtraAlphaValue, &TManage::SetExtraAlphaValue);
  // An indexed property: both the get and the put take Index in addition to the value.
  t.Property(u"TransparentArray", 0x159, &TManage::GetTransparentArray, &TManage::SetTransparentArray,
             {u"Index"});

  // Files and utilities
  t.Field(u"DirSortType", 0xF9, &TManage::FDirSortType);
  // Bound to a field named Debug, without the F prefix the other fields have, and registered with
  // ReadOnlyField.
  t.ReadOnlyField(u"Debug", 0x156, &TManage::Debug);
}

}  // namespace vl::server
