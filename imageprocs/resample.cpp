#include "imageprocs/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "imageprocs/messages.h"
#include "imageprocs/resample_passes.h"
#include "platform/core/exceptions.h"

namespace vl {

double Sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

float BoxKernel(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float TriangleKernel(float x) {
  const double t = std::fabs(double(x));
  return t < 1 ? float(1 - t) : 0.0f;
}

float HermiteKernel(float x) {
  const double t = std::fabs(double(x));
  return t < 1 ? float((2 * t - 3) * t * t + 1) : 0.0f;
}

float BellKernel(float x) {
  const double t = std::fabs(double(x));
  if (t < 0.5) return float(0.75 - t * t);
  if (t < 1.5) return float(0.5 * (t - 1.5) * (t - 1.5));
  return 0.0f;
}

float BSplineKernel(float x) {
  const double t = std::fabs(double(x));
  if (t < 1) return float(0.5 * t * t * t - t * t + 2.0 / 3.0);
  if (t < 2) return float((2 - t) * (2 - t) * (2 - t) / 6);
  return 0.0f;
}

float Lanczos3Kernel(float x) {
  const double t = std::fabs(double(x));
  return t < 3 ? float(Sinc(x) * Sinc(double(x) / 3)) : 0.0f;
}

float MitchellKernel(float x) {
  // The cubic of Mitchell and Netravali with B = C = 1/3.
  const double t = std::fabs(double(x));
  if (t < 1) return float((7 * t * t * t - 12 * t * t + 16.0 / 3.0) / 6);
  if (t < 2) return float((-(7.0 / 3.0) * t * t * t + 12 * t * t - 20 * t + 32.0 / 3.0) / 6);
  return 0.0f;
}

const std::array<TResampleKernel, 7> ResampleKernels = {{
    {"Box", BoxKernel, 0.5f},
    {"Triangle", TriangleKernel, 1.0f},
    {"Hermite", HermiteKernel, 1.0f},
    {"Bell", BellKernel, 1.5f},
    {"B-Spline", BSplineKernel, 2.0f},
    {"Lanczos3", Lanczos3Kernel, 3.0f},
    {"Mitchell", MitchellKernel, 2.0f},
}};

// The internals of the resampler; named, so that the state of a row resampler may hold them.
namespace resampling {

// The source pixels and weights of every destination pixel along one direction; the pairs of
// destination pixel i are [start[i], start[i + 1]).
struct Contributors {
  std::vector<uint32_t> start;
  std::vector<int32_t> pixel;
  std::vector<float> weight;
};

// A position beyond the edges brought inside by mirroring: -j below 0, 2n - 1 - j from n on,
// again and again while it is still outside (a kernel wider than the source reaches that far).
// The two mirrors repeat every 2n - 1 positions.
int32_t Mirror(int64_t j, int64_t n) {
  if (j >= 0 && j < n) return int32_t(j);
  const int64_t period = 2 * n - 1;
  const int64_t m = ((j % period) + period) % period;
  return int32_t(m < n ? m : period - m);
}

// The lists of destination pixels [from, to) (to -1: to the last), as pairs from index 0 on.
Contributors BuildContributors(int srcLen, int dstLen, TFilterProc filter, float filterWidth, bool normalised,
                               int from = 0, int to = -1) {
  // The first and last pixels map onto the first and last source pixels. A single destination
  // pixel (or a single source pixel) has no such pair: it takes the plain ratio, and a single
  // destination pixel samples the middle of the source.
  const bool proportional = srcLen == 1 || dstLen == 1;
  const float scale = proportional ? float(double(dstLen) / double(srcLen))
                                   : float(double(dstLen - 1) / double(srcLen - 1));
  const bool shrink = scale < 1.0f;
  const float support = shrink ? filterWidth / scale : filterWidth;
  if (to < 0) to = dstLen;
  Contributors c;
  c.start.reserve(size_t(to - from) + 1);
  const size_t perPixel = size_t(std::max(0.0f, 2 * support + 1));
  c.pixel.reserve(size_t(to - from) * perPixel);
  c.weight.reserve(size_t(to - from) * perPixel);
  for (int i = from; i < to; ++i) {
    c.start.push_back(uint32_t(c.pixel.size()));
    const float centre = (dstLen == 1 && srcLen > 1) ? float(srcLen - 1) / 2.0f : float(i) / scale;
    const int64_t left = int64_t(std::floor(centre - support));
    const int64_t right = int64_t(std::ceil(centre + support));
    for (int64_t j = left; j <= right; ++j) {
      const float weight = shrink ? filter((centre - float(j)) * scale) * scale : filter(centre - float(j));
      if (weight == 0.0f) continue;
      c.pixel.push_back(Mirror(j, srcLen));
      c.weight.push_back(weight);
    }
    if (normalised) {
      double sum = 0;
      for (size_t k = c.start.back(); k < c.weight.size(); ++k) sum += c.weight[k];
      if (sum != 0)
        for (size_t k = c.start.back(); k < c.weight.size(); ++k) c.weight[k] = float(double(c.weight[k]) / sum);
    }
  }
  c.start.push_back(uint32_t(c.pixel.size()));
  return c;
}

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

struct FreeAligned {
  void operator()(void* p) const noexcept { std::free(p); }
};
using AlignedBlock = std::unique_ptr<uint8_t[], FreeAligned>;

// Zeroed bytes starting on a 64-byte boundary, for vector loads of any width.
AlignedBlock NewAligned(size_t bytes) {
  bytes = RoundUp(std::max<size_t>(bytes, 1), 64);
  void* p = std::aligned_alloc(64, bytes);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, bytes);
  return AlignedBlock(static_cast<uint8_t*>(p));
}

// The last source row whose bytes destination row r covers when both lie in one pixel block,
// the destination's rows from its start.
size_t LastCoveredRow(size_t r, size_t srcStride, size_t dstStride) { return ((r + 1) * dstStride - 1) / srcStride; }

// One resampling worked out before any pixel is touched: the contributor lists, the last
// destination row that uses each source row, and the most first-pass rows alive at once.
// First-pass rows are made a group of FirstPassRows() source rows at a time, when a destination
// row first needs one of them; in place, also before a destination row covers any of their bytes.
// A row is dropped after the last destination row that uses it.
struct StepPlan {
  int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
  bool inPlace = false;
  Contributors cols;
  // Shared by the plans of strips of columns of one resampling.
  std::shared_ptr<const Contributors> rowList;
  std::shared_ptr<const std::vector<int>> lastUseList;
  size_t peak = 0;
  size_t mostTaps = 0;

  const Contributors& Rows() const { return *rowList; }
  int LastUse(size_t row) const { return (*lastUseList)[row]; }

  size_t Values() const { return size_t(dstW) * 3; }
  // The floats (or bytes) of a first-pass row, padded for the vector loads.
  size_t Padded() const { return RoundUp(Values() + 1, 16); }
};

StepPlan PlanStep(int srcW, int srcH, int dstW, int dstH, TFilterProc filter, float filterWidth, size_t group,
                  bool inPlace, bool normalised = false) {
  StepPlan p;
  p.srcW = srcW;
  p.srcH = srcH;
  p.dstW = dstW;
  p.dstH = dstH;
  p.inPlace = inPlace;
  p.cols = BuildContributors(srcW, dstW, filter, filterWidth, normalised);
  // A square scaled to a square weighs its rows as its columns.
  auto rows = std::make_shared<Contributors>(srcH == srcW && dstH == dstW
                                                 ? p.cols
                                                 : BuildContributors(srcH, dstH, filter, filterWidth, normalised));
  auto lastUse = std::make_shared<std::vector<int>>(size_t(srcH), -1);
  for (int r = 0; r < dstH; ++r) {
    p.mostTaps = std::max<size_t>(p.mostTaps, rows->start[r + 1] - rows->start[r]);
    for (uint32_t k = rows->start[r]; k < rows->start[r + 1]; ++k) (*lastUse)[size_t(rows->pixel[k])] = r;
  }
  p.rowList = std::move(rows);
  p.lastUseList = std::move(lastUse);
  const size_t h = size_t(srcH);
  std::vector<uint8_t> made((h + group - 1) / group, 0), gone(h, 0);
  size_t live = 0;
  const auto make = [&](size_t g) {
    if (made[g]) return;
    made[g] = 1;
    for (size_t j = g * group; j < std::min(h, (g + 1) * group); ++j) live += p.LastUse(j) >= 0;
    p.peak = std::max(p.peak, live);
  };
  const size_t srcStride = RowStride(srcW, pf24bit), dstStride = RowStride(dstW, pf24bit);
  for (int r = 0; r < dstH; ++r) {
    for (uint32_t k = p.Rows().start[r]; k < p.Rows().start[r + 1]; ++k) make(size_t(p.Rows().pixel[k]) / group);
    if (inPlace)
      for (size_t g = 0; g <= std::min(h - 1, LastCoveredRow(size_t(r), srcStride, dstStride)) / group; ++g) make(g);
    for (uint32_t k = p.Rows().start[r]; k < p.Rows().start[r + 1]; ++k) {
      const size_t j = size_t(p.Rows().pixel[k]);
      if (p.LastUse(j) == r && !gone[j]) {
        gone[j] = 1;
        --live;
      }
    }
  }
  return p;
}

// The first-pass rows and every buffer the passes need, made for a series of steps before the
// first of them runs: running a step allocates nothing, so one that works in place cannot fail
// halfway through.
class Resampler {
 public:
  Resampler(const std::vector<StepPlan>& plans, size_t floatBudget) : group_(FirstPassRows()) {
    size_t peak = 0, padded = 0, width = 0, height = 0, taps = 0;
    for (const StepPlan& p : plans) {
      peak = std::max(peak, p.peak);
      padded = std::max(padded, p.Padded());
      width = std::max(width, size_t(p.srcW));
      height = std::max(height, size_t(p.srcH));
      taps = std::max(taps, p.mostTaps);
    }
    floats_ = peak * padded * sizeof(float) <= floatBudget;
    // Rows kept as bytes must fit the caps of a decoded image, as a whole first-pass image would.
    if (!floats_)
      for (const StepPlan& p : plans) CheckBitmapSize(p.dstW, int64_t(p.peak), pf24bit);
    const size_t rowBytes = padded * (floats_ ? sizeof(float) : 1);
    for (size_t i = 0; i < peak; ++i) pool_.push_back(NewAligned(rowBytes));
    scratch_ = NewAligned(FirstPassScratchBytes(width));
    discard_ = NewAligned(padded * sizeof(float));
    if (!floats_)
      for (size_t r = 0; r < group_; ++r) groupRows_.push_back(NewAligned(padded * sizeof(float)));
    slot_.resize(height);
    free_.reserve(peak);
    in_.resize(group_);
    out_.resize(group_);
    byteLines_.reserve(taps);
    floatLines_.reserve(taps);
  }

  // Resamples the plan's source rows (srcStride apart) into the destination rows (dstStride
  // apart), which in place lie over the source's from the start of its block.
  void Run(const StepPlan& p, const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
    Start(p);
    src_ = src;
    srcStride_ = srcStride;
    const size_t h = size_t(p.srcH);
    size_t nextGroup = 0;  // in place: the groups before it are made
    for (int r = 0; r < p.dstH; ++r) {
      if (p.inPlace) {
        current_ = r;
        const size_t last = std::min(h - 1, LastCoveredRow(size_t(r), srcStride, dstStride)) / group_;
        for (; nextGroup <= last; ++nextGroup) MakeGroupOnce(nextGroup);
      }
      uint8_t* out = dst + size_t(r) * dstStride;
      MakeRow(r, out);
      std::memset(out + p.Values(), 0, dstStride - p.Values());
    }
  }

  // Begins a step whose source rows come from `rows` as they are first needed.
  void Start(const StepPlan& p, TRowResampler::SourceRows rows) {
    Start(p);
    rows_ = std::move(rows);
  }

  // Destination row r (3 x dstW bytes) of the step begun; rows are made in increasing order.
  void MakeRow(int r, uint8_t* out) {
    const StepPlan& p = *plan_;
    current_ = r;
    byteLines_.clear();
    floatLines_.clear();
    for (uint32_t k = p.Rows().start[r]; k < p.Rows().start[r + 1]; ++k) {
      const uint8_t* line = Row(p.Rows().pixel[k]);
      if (floats_)
        floatLines_.push_back(reinterpret_cast<const float*>(line));
      else
        byteLines_.push_back(line);
    }
    const float* weights = p.Rows().weight.data() + p.Rows().start[r];
    const size_t count = p.Rows().start[r + 1] - p.Rows().start[r];
    if (floats_)
      SecondPass(floatLines_.data(), weights, count, p.Values(), out);
    else
      SecondPass(byteLines_.data(), weights, count, p.Values(), out);
    Done(r);
  }

  // Passes over destination row r without making it.
  void SkipRow(int r) {
    current_ = r;
    Done(r);
  }

 private:
  static constexpr int32_t kNotMade = -1;
  static constexpr int32_t kDropped = -2;

  void Start(const StepPlan& p) {
    plan_ = &p;
    current_ = 0;
    rows_ = nullptr;
    std::fill_n(slot_.begin(), size_t(p.srcH), kNotMade);
    free_.clear();
    for (size_t i = 0; i < p.peak; ++i) free_.push_back(int32_t(i));
  }

  const uint8_t* Row(int j) {
    MakeGroupOnce(size_t(j) / group_);
    return pool_[size_t(slot_[size_t(j)])].get();
  }

  // Frees the rows whose last user was destination row r.
  void Done(int r) {
    for (uint32_t k = plan_->Rows().start[r]; k < plan_->Rows().start[r + 1]; ++k) {
      const size_t j = size_t(plan_->Rows().pixel[k]);
      if (plan_->LastUse(j) == r && slot_[j] >= 0) {
        free_.push_back(slot_[j]);
        slot_[j] = kDropped;
      }
    }
  }

  void MakeGroupOnce(size_t g) {
    const size_t first = g * group_;
    if (slot_[first] != kNotMade) return;
    const size_t count = std::min(group_, size_t(plan_->srcH) - first);
    std::fill(out_.begin(), out_.end(), reinterpret_cast<float*>(discard_.get()));
    if (rows_) rows_(int(first), int(count), in_.data());
    for (size_t r = 0; r < count; ++r) {
      if (!rows_) in_[r] = src_ + (first + r) * srcStride_;
      if (plan_->LastUse(first + r) < current_) {
        // No destination row uses it, or none from here on (the rows that did were passed over).
        slot_[first + r] = kDropped;
        continue;
      }
      slot_[first + r] = free_.back();
      free_.pop_back();
      out_[r] = floats_ ? reinterpret_cast<float*>(pool_[size_t(slot_[first + r])].get())
                        : reinterpret_cast<float*>(groupRows_[r].get());
    }
    const Contributors& cols = plan_->cols;
    const TContributorSpan span{cols.start.data(), cols.pixel.data(), cols.weight.data()};
    FirstPass(in_.data(), count, size_t(plan_->srcW), span, size_t(plan_->dstW),
              reinterpret_cast<float*>(scratch_.get()), out_.data());
    if (floats_) return;
    // The sums are whole numbers within 0..255 already.
    for (size_t r = 0; r < count; ++r) {
      if (slot_[first + r] < 0) continue;
      uint8_t* to = pool_[size_t(slot_[first + r])].get();
      for (size_t e = 0; e < plan_->Values(); ++e) to[e] = uint8_t(out_[r][e]);
    }
  }

  const size_t group_;
  bool floats_ = true;
  std::vector<AlignedBlock> pool_;
  AlignedBlock scratch_;
  AlignedBlock discard_;                 // where the sums of rows nobody uses go
  std::vector<AlignedBlock> groupRows_;  // float rows of a group, for rows kept as bytes
  std::vector<int32_t> slot_;
  std::vector<int32_t> free_;
  std::vector<const uint8_t*> in_;
  std::vector<float*> out_;
  std::vector<const uint8_t*> byteLines_;
  std::vector<const float*> floatLines_;
  const StepPlan* plan_ = nullptr;
  int current_ = 0;  // the destination row being made
  const uint8_t* src_ = nullptr;
  size_t srcStride_ = 0;
  TRowResampler::SourceRows rows_;
};

// Counts the source pixels of a list from the first it reads (first), and gives the pixels from
// there to the last it reads (width).
void Rebase(Contributors& c, int& first, int& width) {
  int lo = INT32_MAX, hi = INT32_MIN;
  for (const int32_t pixel : c.pixel) {
    lo = std::min(lo, pixel);
    hi = std::max(hi, pixel);
  }
  if (lo > hi) lo = hi = 0;  // pixels without any pair read nothing
  for (int32_t& pixel : c.pixel) pixel -= lo;
  first = lo;
  width = hi - lo + 1;
}

}  // namespace resampling

using resampling::PlanStep;
using resampling::Resampler;
using resampling::StepPlan;

TBitmap ResampledWithin(TBitmap& source, int dstW, int dstH, TFilterProc filter, float filterWidth,
                        size_t floatBudget) {
  const int srcW = source.Width(), srcH = source.Height();
  if (srcW < 1 || srcH < 1) throw Exception(WideString(msg::kSourceBitmapTooSmall));

  // Work on a 24-bit copy when the source has another format; it replaces the source only when
  // everything has succeeded.
  TBitmap converted;
  const bool convert = source.PixelFormat() != pf24bit;
  if (convert) {
    converted = source;
    converted.SetPixelFormat(pf24bit);
  }
  const TBitmap& src = convert ? converted : source;

  CheckBitmapSize(dstW, dstH, pf24bit);
  TBitmapBuilder result(dstW, dstH, pf24bit);
  if (dstW > 0 && dstH > 0) {
    const std::vector<StepPlan> plans = {
        PlanStep(srcW, srcH, dstW, dstH, filter, filterWidth, FirstPassRows(), false)};
    Resampler resampler(plans, floatBudget);
    resampler.Run(plans[0], src.Bits(), src.Stride(), result.Row(0), result.Bitmap().Stride());
  }
  TBitmap done = result.Take();
  if (convert) source = std::move(converted);
  return done;
}

TBitmap Resampled(TBitmap& source, int dstW, int dstH, TFilterProc filter, float filterWidth) {
  return ResampledWithin(source, dstW, dstH, filter, filterWidth, kFirstPassFloatBudget);
}

bool ResampleInPlace(TBitmap& image, std::span<const std::pair<int, int>> sizes, TFilterProc filter,
                     float filterWidth) {
  if (image.PixelFormat() != pf24bit || image.Empty() || sizes.empty()) return false;
  int w = image.Width(), h = image.Height();
  for (const auto& [dw, dh] : sizes) {
    if (dw < 1 || dh < 1 || dh > h || RowStride(dw, pf24bit) > RowStride(w, pf24bit)) return false;
    w = dw;
    h = dh;
  }
  std::vector<StepPlan> plans;
  w = image.Width();
  h = image.Height();
  for (const auto& [dw, dh] : sizes) {
    plans.push_back(PlanStep(w, h, dw, dh, filter, filterWidth, FirstPassRows(), true));
    w = dw;
    h = dh;
  }
  Resampler resampler(plans, kFirstPassFloatBudget);
  // From here on nothing is allocated: the steps run to their end.
  for (const StepPlan& p : plans) {
    uint8_t* block = image.Bits();
    resampler.Run(p, block, image.Stride(), block, RowStride(p.dstW, pf24bit));
    image.Reshape(p.dstW, p.dstH);
  }
  return true;
}

struct TRowResampler::State {
  std::vector<StepPlan> plans;
  int firstColumn = 0;  // the first source column the columns made read
  Resampler resampler;
  int next = 0;
  // What another strip of columns of the same resampling needs to plan its own columns.
  int srcW = 0, dstW = 0;
  TFilterProc filter = nullptr;
  float filterWidth = 0;
  bool normalised = false;
  State(std::vector<StepPlan> p, int first)
      : plans(std::move(p)), firstColumn(first), resampler(plans, kFirstPassFloatBudget) {}
  const StepPlan& Plan() const { return plans[0]; }
};

namespace {

void CheckColumns(int dstW, int& firstColumn, int& endColumn) {
  if (endColumn < 0) endColumn = dstW;
  if (firstColumn < 0 || firstColumn >= endColumn || endColumn > dstW) throw Exception(u"Invalid column range");
}

}  // namespace

TRowResampler::TRowResampler(int srcW, int srcH, int dstW, int dstH, TFilterProc filter, float filterWidth,
                             bool normalised, SourceRows rows, int firstColumn, int endColumn) {
  if (srcW < 1 || srcH < 1) throw Exception(WideString(msg::kSourceBitmapTooSmall));
  CheckBitmapSize(dstW, 1, pf24bit);
  CheckColumns(dstW, firstColumn, endColumn);
  StepPlan plan = PlanStep(srcW, srcH, dstW, dstH, filter, filterWidth, FirstPassRows(), false, normalised);
  int first = 0;
  if (firstColumn > 0 || endColumn < dstW) {
    plan.cols = resampling::BuildContributors(srcW, dstW, filter, filterWidth, normalised, firstColumn, endColumn);
    resampling::Rebase(plan.cols, first, plan.srcW);
    plan.dstW = endColumn - firstColumn;
  }
  Begin(std::move(plan), first, std::move(rows));
  state_->srcW = srcW;
  state_->dstW = dstW;
  state_->filter = filter;
  state_->filterWidth = filterWidth;
  state_->normalised = normalised;
}

TRowResampler::TRowResampler(const TRowResampler& sameRows, SourceRows rows, int firstColumn, int endColumn) {
  const State& other = *sameRows.state_;
  CheckColumns(other.dstW, firstColumn, endColumn);
  const StepPlan& shared = other.Plan();
  StepPlan plan;
  plan.srcH = shared.srcH;
  plan.dstH = shared.dstH;
  plan.rowList = shared.rowList;
  plan.lastUseList = shared.lastUseList;
  plan.peak = shared.peak;
  plan.mostTaps = shared.mostTaps;
  plan.cols = resampling::BuildContributors(other.srcW, other.dstW, other.filter, other.filterWidth, other.normalised,
                                            firstColumn, endColumn);
  int first = 0;
  resampling::Rebase(plan.cols, first, plan.srcW);
  plan.dstW = endColumn - firstColumn;
  Begin(std::move(plan), first, std::move(rows));
  state_->srcW = other.srcW;
  state_->dstW = other.dstW;
  state_->filter = other.filter;
  state_->filterWidth = other.filterWidth;
  state_->normalised = other.normalised;
}

void TRowResampler::Begin(resampling::StepPlan&& plan, int first, SourceRows rows) {
  state_ = std::make_unique<State>(std::vector<StepPlan>{std::move(plan)}, first);
  if (first > 0) {
    // The rows as the columns made read them: from their first column on.
    rows = [whole = std::move(rows), offset = size_t(first) * 3](int from, int count, const uint8_t** out) {
      whole(from, count, out);
      for (int i = 0; i < count; ++i) out[i] += offset;
    };
  }
  state_->resampler.Start(state_->Plan(), std::move(rows));
}

TRowResampler::~TRowResampler() = default;

void TRowResampler::NextRow(uint8_t* out) {
  if (state_->next >= state_->Plan().dstH) throw Exception(u"No destination row left");
  state_->resampler.MakeRow(state_->next++, out);
}

void TRowResampler::SkipRow() {
  if (state_->next >= state_->Plan().dstH) throw Exception(u"No destination row left");
  state_->resampler.SkipRow(state_->next++);
}

void TRowResampler::NextRowSources(int& first, int& last) const {
  const StepPlan& p = state_->Plan();
  first = INT32_MAX, last = INT32_MIN;
  if (state_->next >= p.dstH) return;
  for (uint32_t k = p.Rows().start[size_t(state_->next)]; k < p.Rows().start[size_t(state_->next) + 1]; ++k) {
    first = std::min(first, p.Rows().pixel[k]);
    last = std::max(last, p.Rows().pixel[k]);
  }
}

void TRowResampler::SourceColumns(int& first, int& last) const {
  first = state_->firstColumn;
  last = first + state_->Plan().srcW - 1;
}

void ResampleBitmap(TBitmap& source, TBitmap& dest, TFilterProc filter, float filterWidth) {
  TBitmap done = Resampled(source, dest.Width(), dest.Height(), filter, filterWidth);
  dest = std::move(done);
}

}  // namespace vl
