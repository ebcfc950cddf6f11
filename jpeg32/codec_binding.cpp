#include "jpeg32/codec_binding.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include "jpeg32/jpeg32_messages.h"
#include "jpeg32/vl_jpeg32.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/strings.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_destination.h"
#include "platform/graphics/jpeg/jpeg_scans.h"

namespace vl::jpeg32 {

// What the codec's callbacks may reach of the object.
struct TJpegCodecAccess {
  static uint32_t Now(const TvlJpeg& jpeg) {
    if (jpeg.TickCount) return jpeg.TickCount();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  static void Report(const TvlJpeg& jpeg, uint8_t percent, bool redrawNow, const TRect& rect) {
    jpeg.ReportProgress(psRunning, percent, redrawNow, rect);
  }
};

namespace {

// Progress is reported at most this often.
constexpr uint32_t kProgressInterval = 500;

TJpegContext& ContextOf(j_common_ptr cinfo) { return *static_cast<TJpegContext*>(cinfo->client_data); }
TJpegContext& ContextOf(j_compress_ptr cinfo) { return ContextOf(reinterpret_cast<j_common_ptr>(cinfo)); }

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(ContextOf(cinfo).err.jump, 1); }

// Warnings and traces are never reported: data the codec can step over decodes without a word.
void JpegIgnoreMessage(j_common_ptr) {}
void JpegIgnoreLevelMessage(j_common_ptr, int) {}
void JpegIgnoreFormatMessage(j_common_ptr, char*) {}

void JpegResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

[[noreturn]] void StopWith(TJpegContext& ctx, const char16_t* message) {
  ctx.err.ownMessage = message;
  std::longjmp(ctx.err.jump, 1);
}

void JpegProgressMonitor(j_common_ptr cinfo) {
  TJpegContext& ctx = ContextOf(cinfo);
  // The walk before the decode has counted the scans already; this holds should the codec meet a
  // scan the walk did not. Arithmetic-coded scans are metered from the first call on, which comes
  // before the codec decodes any scan data through a monitored call.
  if (cinfo->is_decompressor) {
    const auto d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > vl::kMaxScans) StopWith(ctx, vl::msg::kJpegTooManyScans);
    MeterArithmeticScans(d);
  }
  if (!ctx.instance) return;
  const uint32_t now = TJpegCodecAccess::Now(*ctx.instance);
  if (!ctx.clockStarted) {
    ctx.clockStarted = true;
    ctx.lastTick = now;
    return;
  }
  if (now - ctx.lastTick < kProgressInterval) return;
  ctx.lastTick = now;
  const jpeg_progress_mgr& p = *cinfo->progress;
  const double done = (p.pass_limit > 0 ? double(p.pass_counter) / double(p.pass_limit) : 0.0) + p.completed_passes;
  const int percent = p.total_passes > 0 ? std::clamp(int(done * 100 / p.total_passes), 0, 100) : 0;
  if (percent == ctx.lastPercent) return;
  ctx.lastPercent = percent;
  TRect rect;
  if (cinfo->is_decompressor) {
    const auto& d = *reinterpret_cast<j_decompress_ptr>(cinfo);
    const int row = int(d.output_scanline);
    // A new pass starts from the top: the rows of the last one down to the bottom are new too.
    rect = Rect(0, ctx.lastRow, int(d.output_width), row < ctx.lastRow ? int(d.output_height) : row);
    ctx.lastRow = row;
  }
  bool failed = false;
  try {
    TJpegCodecAccess::Report(*ctx.instance, uint8_t(percent), rect.Height() >= 4, rect);
  } catch (...) {
    ctx.err.pending = std::current_exception();
    failed = true;
  }
  if (failed) std::longjmp(ctx.err.jump, 1);
}

[[noreturn]] void OutputOutOfMemory(j_compress_ptr cinfo) { StopWith(ContextOf(cinfo), vl::msg::kOutOfMemory); }
[[noreturn]] void Overspent(j_decompress_ptr cinfo) {
  StopWith(ContextOf(reinterpret_cast<j_common_ptr>(cinfo)), vl::msg::kJpegDataTooShort);
}

bool Guarded(TJpegContext& ctx, void (*step)(TJpegContext&, void*), void* arg) {
  if (setjmp(ctx.err.jump) != 0) return false;
  step(ctx, arg);
  return true;
}

}  // namespace

TJpegContext::TJpegContext() {
  std::memset(&d, 0, std::max(sizeof d, sizeof c));
  jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegIgnoreLevelMessage;
  err.pub.output_message = JpegIgnoreMessage;
  err.pub.format_message = JpegIgnoreFormatMessage;
  err.pub.reset_error_mgr = JpegResetErrorMgr;
  err.ownMessage = nullptr;
  common.err = &err.pub;
  // The codec keeps this field through its create calls; the callbacks find the context by it.
  common.client_data = this;
}

TJpegContext::~TJpegContext() {
  // Destroying cannot fail: it only returns the codec's memory.
  if (created) jpeg_destroy(&common);
}

bool TJpegContext::TryRun(void (*step)(TJpegContext&, void*), void* arg) { return Guarded(*this, step, arg); }

void TJpegContext::Run(void (*step)(TJpegContext&, void*), void* arg) {
  if (Guarded(*this, step, arg)) return;
  if (err.pending) {
    std::exception_ptr pending = err.pending;
    err.pending = nullptr;
    std::rethrow_exception(pending);
  }
  if (err.ownMessage) throw EJPEG(WideString(err.ownMessage));
  throw EJPEG(msg::kJpegError + IntToStr(err.pub.msg_code));
}

void TJpegContext::CreateDecompress(const TvlJpeg* progressTo) {
  instance = progressTo;
  Run([](TJpegContext& ctx, void*) {
    ctx.created = true;  // a half-made object is zeroed and safe to destroy
    jpeg_create_decompress(&ctx.d);
    ctx.d.mem->max_memory_to_use = long(std::min<uint64_t>(MaxDecodedBytes(), uint64_t(LONG_MAX)));
  });
  HookDecoder(&d, hooks);
  hooks.progress.progress_monitor = JpegProgressMonitor;
  hooks.overspent = Overspent;
}

void TJpegContext::CreateCompress(const TvlJpeg* progressTo, std::vector<uint8_t>& out) {
  instance = progressTo;
  Run([](TJpegContext& ctx, void*) {
    ctx.created = true;
    jpeg_create_compress(&ctx.c);
  });
  hooks.progress.progress_monitor = JpegProgressMonitor;
  c.progress = &hooks.progress;
  AttachVectorDestination(c, destination, out, OutputOutOfMemory);
}

}  // namespace vl::jpeg32
