// Objects on many threads: the library registers itself as usable from any thread, so eight
// objects driven at once on eight threads must give what the same work gives on one thread.
// `make checktsan` runs this test under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/com_testing.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;

constexpr int kWorkers = 8;

// What one run of the work gives; errors are kept as text, as a thread cannot stop the test.
struct Outcome {
  std::vector<std::string> errors;
  std::vector<uint8_t> file, bmpData, jpgData, pngData;
  std::u16string base64;
  std::u16string sizeAfterBase64;
  std::u16string fileError;  // the system's text for a folder that is missing
  std::u16string textWidth;
  std::u16string fontNames;
  bool operator==(const Outcome&) const = default;
};

// One object's work, varied by its number: read a file, resize, rotate, draw text (plain, smoothed
// and in faces fontconfig finds) and a smoothed shape, write a file, hand out byte arrays and
// Base64, read Base64 back, and fail to write into a missing folder.
Outcome Work(int n, const std::string& folder, const std::string& output) {
  Outcome out;
  com::ComPtr<com::IDispatch> object;
  com::ClassFactory factory(Identity().manageClass, [] { return static_cast<com::TAutoObject*>(new TManage); });
  if (factory.CreateInstance(nullptr, com::IDispatch::kIid, object.outVoid()) != com::S_OK) {
    out.errors.push_back("no object");
    return out;
  }
  const auto call = [&](const char16_t* name, std::vector<Variant> args) {
    vltest::CallResult r = vltest::Method(object.get(), name, std::move(args));
    if (r.hr != com::S_OK) out.errors.push_back(U8(name) + ": " + U8(r.description));
    return r.value;
  };
  const auto get = [&](const char16_t* name, std::vector<Variant> args = {}) {
    vltest::CallResult r = vltest::Get(object.get(), name, std::move(args));
    if (r.hr != com::S_OK) out.errors.push_back(U8(name) + ": " + U8(r.description));
    return r.value;
  };
  const auto put = [&](const char16_t* name, Variant value) {
    vltest::CallResult r = vltest::Put(object.get(), name, std::move(value));
    if (r.hr != com::S_OK) out.errors.push_back(U8(name) + ": " + U8(r.description));
  };
  call(u"ReadFile", {Variant::String(W(folder + (n % 2 ? "/in.bmp" : "/in.jpg")))});
  call(u"Resize", {Variant::Int32(30 + 7 * n), Variant::Int32(0)});
  call(u"Rotate", {Variant::Double(12.5 * n + 5)});
  const char16_t* faces[] = {u"DejaVu Serif", u"DejaVu Sans Condensed", u"DejaVu Sans Mono", u"No Such Family"};
  put(u"TextFont", Variant::String(faces[n % 4]));
  put(u"TextSize", Variant::Int32(9 + n));
  put(u"TextAngle", Variant::Int32(n * 20));
  call(u"Text", {Variant::Int32(2), Variant::Int32(3), Variant::String(u"Threads")});
  put(u"BlurText", Variant::Bool(true));
  put(u"Antialias", Variant::Bool(true));
  call(u"Text", {Variant::Int32(4), Variant::Int32(15), Variant::String(u"Smooth W")});
  call(u"Ellipse", {Variant::Int32(3), Variant::Int32(5), Variant::Int32(25 + n), Variant::Int32(30)});
  out.textWidth = vltest::Text(get(u"TextWidth", {Variant::String(u"Threads draw")}));
  const Variant names = get(u"FontNames");
  if (names.type() == com::VT_DISPATCH) out.fontNames = vltest::Text(vltest::Get(names.get().dispatch, u"Count").value);
  call(u"WriteFile", {Variant::String(W(output))});
  out.file = vltest::ReadBytes(output);
  out.bmpData = vltest::ArrayBytes(get(u"BMPData"));
  out.jpgData = vltest::ArrayBytes(get(u"JPGData"));
  out.pngData = vltest::ArrayBytes(get(u"PNGData"));
  out.base64 = vltest::Text(call(u"Base64Out", {Variant::String(n % 2 ? u"jpg" : u"bmp")}));
  call(u"Base64In", {Variant::String(out.base64)});
  out.sizeAfterBase64 = vltest::Text(get(u"Width")) + u"x" + vltest::Text(get(u"Height"));
  out.fileError = vltest::Method(object.get(), u"WriteFile", {Variant::String(W(folder + "/missing/x.jpg"))}).description;
  return out;
}

TEST(Concurrency, EightObjectsOnEightThreadsGiveWhatOneThreadGives) {
  REQUIRE_FONTS("DejaVuSansCondensed.ttf");
  vltest::TempDir dir;
  const std::string folder = dir.path().string();
  vltest::WriteBytes(folder + "/in.jpg", jpegtest::Encoded(64, 48, 85));
  vltest::WriteBytes(folder + "/in.bmp", vltest::SampleBmp(50, 40));

  // Together first: the threads also meet in the first use of the font services (fontconfig's
  // start-up above all).
  std::vector<Outcome> alone(kWorkers), together(kWorkers);
  std::vector<std::thread> threads;
  for (int n = 0; n < kWorkers; ++n)
    threads.emplace_back([&, n] { together[size_t(n)] = Work(n, folder, folder + "/together" + std::to_string(n) + ".jpg"); });
  for (std::thread& t : threads) t.join();
  for (int n = 0; n < kWorkers; ++n) alone[size_t(n)] = Work(n, folder, folder + "/alone" + std::to_string(n) + ".jpg");

  for (int n = 0; n < kWorkers; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(alone[size_t(n)].errors, std::vector<std::string>{});
    EXPECT_FALSE(alone[size_t(n)].file.empty());
    EXPECT_TRUE(alone[size_t(n)] == together[size_t(n)]);
    EXPECT_EQ(together[size_t(n)].errors, std::vector<std::string>{});
  }
  // The work differs from object to object.
  EXPECT_NE(alone[0].file, alone[2].file);
  EXPECT_EQ(alone[0].fileError, W("Cannot create file \"" + folder + "/missing/x.jpg\". No such file or directory"));
  EXPECT_NE(alone[1].textWidth, alone[2].textWidth);
  EXPECT_GT(std::stoi(U8(alone[0].fontNames)), 3);
}

}  // namespace
}  // namespace vl::server
