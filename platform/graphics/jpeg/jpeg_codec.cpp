#include "platform/graphics/jpeg/jpeg_codec.h"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include <jpeglib.h>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/memory.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_destination.h"
#include "platform/graphics/jpeg/jpeg_scans.h"
#include "platform/graphics/jpeg/jpeg_decode_hooks.h"

namespace vl {
namespace {

// Rows handed to the library per call.
constexpr int kRowBatch = 16;
// Rows still decoded after the data has ended, before the rest is filled: past the row where the
// data ended, a band of blocks the data never reached (up to 16 rows) and the rows the smoothing
// of the colour planes draws from the band before it.
constexpr JDIMENSION kRowsPastTheEnd = 48;

struct ErrorTrap {
  jpeg_error_mgr mgr;  // first member: the library's pointer to it leads back to the trap
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  const char16_t* ownMessage;  // set when we stop the library for a reason of our own
};

void TrapError(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// Warnings (damaged data the library works around) and traces are counted, never printed.
void CountWarning(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}
void DropOutput(j_common_ptr) {}

[[noreturn]] void StopWith(j_common_ptr cinfo, const char16_t* message) {
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  trap->ownMessage = message;
  std::longjmp(trap->jump, 1);
}

// More scans than a decode takes stop the decoder. The walk before the decode has counted them
// already; this holds should the decoder meet a scan the walk did not. Arithmetic-coded scans are
// metered from the first call on, which comes before any scan data is read.
void WatchScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) StopWith(cinfo, msg::kJpegTooManyScans);
  MeterArithmeticScans(d);
}

[[noreturn]] void Overspent(j_decompress_ptr cinfo) { StopWith(reinterpret_cast<j_common_ptr>(cinfo), msg::kJpegDataTooShort); }

void SetUpTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = TrapError;
  trap.mgr.emit_message = CountWarning;
  trap.mgr.output_message = DropOutput;
  trap.message[0] = 0;
  trap.ownMessage = nullptr;
}

// Runs one step of library work; false when the library stopped with an error. The jump passes
// over the step's frame, so a step holds no object with a destructor: everything that needs one
// belongs to the caller.
bool Guarded(ErrorTrap& trap, void (*step)(void*), void* arg) {
  if (setjmp(trap.jump) != 0) return false;
  step(arg);
  return true;
}

[[noreturn]] void RaiseTrapped(const ErrorTrap& trap) {
  if (trap.ownMessage) throw EJPEG(WideString(trap.ownMessage));
  throw EJPEG(trap.message);
}

// What both directions share: the library's object with our error trap, destroyed with us, and
// the running of steps on it. Derived is the concrete coder the steps receive.
template <class Derived, class Info, void (*Destroy)(Info*)>
struct Coder {
  ErrorTrap trap;
  Info cinfo;
  bool created = false;  // set before the library's create: a half-made object is zeroed, safe to destroy

  Coder() {
    SetUpTrap(trap);
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = &trap.mgr;
  }
  ~Coder() {
    if (created) Destroy(&cinfo);
  }
  Coder(const Coder&) = delete;
  Coder& operator=(const Coder&) = delete;

  void Run(void (*step)(void*)) {
    if (!Guarded(trap, step, static_cast<Derived*>(this))) RaiseTrapped(trap);
  }
};

void DestroyDecompress(jpeg_decompress_struct* cinfo) { jpeg_destroy_decompress(cinfo); }
void DestroyCompress(jpeg_compress_struct* cinfo) { jpeg_destroy_compress(cinfo); }

// ---- decoding ----

struct Decompressor : Coder<Decompressor, jpeg_decompress_struct, DestroyDecompress> {
  TJpegDecodeHooks hooks;
  const uint8_t* data = nullptr;
  size_t size = 0;
  // The memory source's refill, which is called only once the data is used up.
  boolean (*refill)(j_decompress_ptr) = nullptr;
  bool dataEnded = false;
  bool fillRest = false;  // rows past the end of the data may be filled rather than decoded
  // Output of the read step.
  uint8_t* base = nullptr;
  size_t stride = 0;
  uint8_t* cmykRow = nullptr;  // one row of CMYK samples, converted by us
  bool cmykToGrey = false;
  std::optional<uint8_t> invertedInks;  // see TJPEGDecodeOptions
  uint8_t colormap[256][3];
  int colours = 0;
  int rowsRead = 0;

  explicit Decompressor(std::span<const uint8_t> bytes) : data(bytes.data()), size(bytes.size()) {}
  // The library's object goes before the hooks it calls on its way out.
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
    created = false;
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Reads the headers up to the first scan.
  static void OpenStep(void* arg) {
    auto& d = *static_cast<Decompressor*>(arg);
    d.created = true;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(MaxDecodedBytes(), uint64_t(LONG_MAX)));
    HookDecoder(&d.cinfo, d.hooks);
    d.hooks.progress.progress_monitor = WatchScans;
    d.hooks.overspent = Overspent;
    jpeg_mem_src(&d.cinfo, d.data, static_cast<unsigned long>(d.size));
    d.cinfo.client_data = &d;
    d.refill = d.cinfo.src->fill_input_buffer;
    d.cinfo.src->fill_input_buffer = NoteTheEnd;
    jpeg_read_header(&d.cinfo, TRUE);
  }

  static boolean NoteTheEnd(j_decompress_ptr cinfo) {
    auto& d = *static_cast<Decompressor*>(cinfo->client_data);
    d.dataEnded = true;
    return d.refill(cinfo);  // the library's own answer: a warning and an end-of-image marker
  }

  // Every block the data does not reach decodes as the same flat colour, so once a band of such
  // blocks has been decoded its last row stands for every row after it.
  bool FillFrom(JDIMENSION endRow) {
    auto& c = cinfo;
    if (!fillRest || c.output_scanline < endRow + kRowsPastTheEnd || c.output_scanline >= c.output_height) return false;
    const uint8_t* last = base + size_t(c.output_scanline - 1) * stride;
    for (JDIMENSION y = c.output_scanline; y < c.output_height; ++y) std::memcpy(base + size_t(y) * stride, last, stride);
    rowsRead = int(c.output_height);
    return true;
  }

  static void ReadStep(void* arg) {
    auto& d = *static_cast<Decompressor*>(arg);
    auto& c = d.cinfo;
    jpeg_start_decompress(&c);
    if (c.quantize_colors) {
      d.colours = c.actual_number_of_colors;
      for (int i = 0; i < d.colours; ++i)
        for (int k = 0; k < 3; ++k) d.colormap[i][k] = c.colormap[k][i];
    }
    const JDIMENSION width = c.output_width;
    std::optional<JDIMENSION> endRow;
    while (c.output_scanline < c.output_height) {
      // Stop decoding where the data ends.
      if (d.dataEnded) {
        if (!endRow) endRow = c.output_scanline;
        if (d.FillFrom(*endRow)) return;
      }
      if (d.cmykRow) {
        JSAMPROW row = d.cmykRow;
        uint8_t* out = d.base + size_t(c.output_scanline) * d.stride;
        if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
        ConvertCMYK(d.cmykRow, out, width, d.invertedInks.value_or(c.saw_Adobe_marker ? 0x0F : 0), d.cmykToGrey);
      } else {
        JSAMPROW rows[kRowBatch];
        const JDIMENSION first = c.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, c.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = d.base + size_t(first + i) * d.stride;
        if (jpeg_read_scanlines(&c, rows, count) == 0) break;
      }
    }
    d.rowsRead = int(c.output_scanline);
  }

  // CMYK to blue, green, red (or grey). Files with an Adobe marker (Photoshop's) store the inks
  // inverted, 255 meaning no ink; others store the amounts of ink. `inverted` has a bit for each
  // sample that stands inverted (bit 0 cyan .. bit 3 black).
  static void ConvertCMYK(const uint8_t* in, uint8_t* out, JDIMENSION width, uint8_t inverted, bool grey) {
    const auto unInked = [inverted](unsigned sample, int bit) { return inverted & (1 << bit) ? sample : 255 - sample; };
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
      const unsigned c = unInked(in[0], 0), m = unInked(in[1], 1), y = unInked(in[2], 2), k = unInked(in[3], 3);
      const unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
      if (grey) {
        *out++ = uint8_t((r * 19595 + g * 38470 + b * 7471 + 32768) >> 16);
      } else {
        *out++ = uint8_t(b);
        *out++ = uint8_t(g);
        *out++ = uint8_t(r);
      }
    }
  }
};

// ---- encoding ----

[[noreturn]] void OutputOutOfMemory(j_compress_ptr cinfo) { StopWith(reinterpret_cast<j_common_ptr>(cinfo), msg::kOutOfMemory); }

struct Compressor : Coder<Compressor, jpeg_compress_struct, DestroyCompress> {
  TJpegVectorDestination destination;
  std::vector<uint8_t> output;
  const TBitmap* bitmap = nullptr;
  TJPEGEncodeOptions options;
  J_COLOR_SPACE inSpace = JCS_EXT_BGR;
  int inComponents = 3;
  uint8_t* rowBuffer = nullptr;  // set when rows need converting first

  static void WriteStep(void* arg) {
    auto& e = *static_cast<Compressor*>(arg);
    auto& c = e.cinfo;
    e.created = true;
    jpeg_create_compress(&c);
    AttachVectorDestination(c, e.destination, e.output, OutputOutOfMemory);
    const TBitmap& bm = *e.bitmap;
    c.image_width = JDIMENSION(bm.Width());
    c.image_height = JDIMENSION(bm.Height());
    c.in_color_space = e.inSpace;
    c.input_components = e.inComponents;
    jpeg_set_defaults(&c);
    if (e.options.Grayscale) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    jpeg_set_quality(&c, e.options.Quality, TRUE);
    if (e.options.Progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      const int y = int(c.next_scanline);
      if (e.rowBuffer) {
        ToBGR(bm, y, e.rowBuffer);
        JSAMPROW row = e.rowBuffer;
        jpeg_write_scanlines(&c, &row, 1);
      } else {
        JSAMPROW rows[kRowBatch];
        const int count = std::min(kRowBatch, bm.Height() - y);
        for (int i = 0; i < count; ++i) rows[i] = const_cast<uint8_t*>(bm.Bits()) + size_t(y + i) * bm.Stride();
        jpeg_write_scanlines(&c, rows, JDIMENSION(count));
      }
    }
    jpeg_finish_compress(&c);
  }

  // One row of an indexed bitmap as blue, green, red.
  static void ToBGR(const TBitmap& bm, int y, uint8_t* out) {
    const uint8_t* row = bm.Bits() + size_t(y) * bm.Stride();
    const auto& palette = bm.Palette();
    const TPixelFormat pf = bm.PixelFormat();
    for (int x = 0; x < bm.Width(); ++x) {
      const size_t index = size_t(GetPixelIndex(row, x, pf));
      const TRGBQuad q = index < palette.size() ? palette[index] : TRGBQuad{};
      *out++ = q.Blue;
      *out++ = q.Green;
      *out++ = q.Red;
    }
  }
};

// The compressed size of a photograph, on the generous side: about 0.1 to 0.3 bytes a pixel at
// ordinary qualities, 0.6 at 95 and 1.5 at 100 (colour; grey takes about half).
uint64_t LikelyOutputBytes(const TBitmap& bitmap, int quality, bool grey) {
  const uint64_t pixels = uint64_t(bitmap.Width()) * uint64_t(bitmap.Height());
  const uint64_t eighths = quality <= 75 ? 2 : quality <= 90 ? 4 : quality <= 95 ? 6 : 12;  // bytes a pixel, in eighths
  const uint64_t bytes = pixels * eighths / 8 / (grey ? 2 : 1) + 65536;
  return std::min<uint64_t>(bytes, MaxDecodedBytes());
}

bool IsGreyRamp(const std::vector<TRGBQuad>& palette) {
  if (palette.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (palette[i] != RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i))) return false;
  return true;
}

}  // namespace

TJPEGHeader ReadJPEGHeader(std::span<const uint8_t> data) {
  Decompressor d(data);
  d.Run(&Decompressor::OpenStep);
  TJPEGHeader h;
  h.Width = int(d.cinfo.image_width);
  h.Height = int(d.cinfo.image_height);
  h.Components = d.cinfo.num_components;
  h.Progressive = d.cinfo.progressive_mode || jpeg_has_multiple_scans(&d.cinfo);
  return h;
}

TBitmap DecodeJPEG(std::span<const uint8_t> data, const TJPEGDecodeOptions& options) {
  Decompressor d(data);
  d.Run(&Decompressor::OpenStep);
  auto& c = d.cinfo;
  const int width = int(c.image_width), height = int(c.image_height);
  const bool cmyk = c.num_components == 4 && (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK);
  const bool grey = options.Grayscale || c.num_components == 1;
  const bool quantize = options.Quantize && !grey && !cmyk;
  const TPixelFormat pf = grey || quantize ? pf8bit : pf24bit;
  const bool fits = ImageSizeAllowed(width, height) && RowStride(width, pf) * uint64_t(height) <= MaxDecodedBytes();
  enforce<EJPEG>(fits, msg::kJpegTooLarge);
  d.hooks.workLeft = CheckScansAgainstData(data, c).work;

  if (cmyk) {
    c.out_color_space = JCS_CMYK;
  } else if (grey) {
    c.out_color_space = JCS_GRAYSCALE;
  } else if (quantize) {
    c.out_color_space = JCS_RGB;
    c.quantize_colors = TRUE;
    c.desired_number_of_colors = 256;
  } else {
    c.out_color_space = JCS_EXT_BGR;
  }
  if (options.Fast) {
    c.dct_method = JDCT_IFAST;
    c.do_fancy_upsampling = FALSE;
  }

  TBitmapBuilder builder(width, height, pf);
  std::vector<uint8_t> cmykRow(cmyk ? size_t(width) * 4 : 0);
  d.base = builder.Bitmap().Bits();
  d.stride = builder.Bitmap().Stride();
  d.cmykRow = cmyk ? cmykRow.data() : nullptr;
  d.cmykToGrey = cmyk && grey;
  d.invertedInks = options.InvertedInks;
  // A single scan is decoded row by row, so rows past the end of its data can be filled; quantised
  // rows differ by their dithering.
  d.fillRest = !quantize && !jpeg_has_multiple_scans(&c);
  d.Run(&Decompressor::ReadStep);
  // Rows the library never delivered are black rather than undefined.
  for (int y = d.rowsRead; y < height; ++y) std::memset(builder.Row(y), 0, d.stride);

  auto& palette = builder.Palette();
  if (grey) {
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  } else if (quantize) {
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = int(i) < d.colours ? RGBQuad(d.colormap[i][0], d.colormap[i][1], d.colormap[i][2]) : TRGBQuad{};
  }
  return builder.Take();
}

std::vector<uint8_t> EncodeJPEG(const TBitmap& bitmap, const TJPEGEncodeOptions& options) {
  if (bitmap.Empty()) return {};
  Compressor e;
  e.bitmap = &bitmap;
  e.options = options;
  e.options.Quality = std::clamp(options.Quality, 1, 100);
  std::vector<uint8_t> rowBuffer;
  switch (bitmap.PixelFormat()) {
    case pf24bit:
      break;
    case pf32bit:
      e.inSpace = JCS_EXT_BGRX;
      e.inComponents = 4;
      break;
    default:
      if (options.Grayscale && bitmap.PixelFormat() == pf8bit && IsGreyRamp(bitmap.Palette())) {
        e.inSpace = JCS_GRAYSCALE;
        e.inComponents = 1;
      } else {
        rowBuffer.resize(size_t(bitmap.Width()) * 3);
        e.rowBuffer = rowBuffer.data();
      }
  }
  // Room for what the data of a photograph is likely to take; more grows by doubling. The pixels'
  // own size would be address space the host process may not have (a 32-bit one in particular).
  try {
    ReserveLarge(e.output, size_t(LikelyOutputBytes(bitmap, e.options.Quality, e.inComponents == 1 || options.Grayscale)));
  } catch (const std::bad_alloc&) {
  }
  e.Run(&Compressor::WriteStep);
  return std::move(e.output);
}

}  // namespace vl
