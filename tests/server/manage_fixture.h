// A Manage object made by its class factory, driven through IDispatch, with the object behind it
// at hand; and the ASP intrinsics a test supplies through the thread's object context.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imageprocs/bmpimage.h"
#include "platform/asp/object_context.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/safearray.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/com_testing.h"

namespace vltest {

struct ManageFixture : ::testing::Test {
  vl::com::ComPtr<vl::com::IDispatch> object;
  void SetUp() override {
    vl::com::ClassFactory factory(vl::server::Identity().manageClass, [] { return static_cast<vl::com::TAutoObject*>(new vl::server::TManage); });
    ASSERT_EQ(factory.CreateInstance(nullptr, vl::com::IDispatch::kIid, object.outVoid()), vl::com::S_OK);
  }
  vl::server::TManage& m() {
    return static_cast<vl::server::TManage&>(*static_cast<vl::com::TAutoObject*>(object.get()));
  }
  CallResult get(const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
    return Get(object.get(), name, std::move(args));
  }
  CallResult call(const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
    return Method(object.get(), name, std::move(args));
  }
  void put(const std::u16string& name, vl::com::Variant v) {
    ASSERT_EQ(Put(object.get(), name, std::move(v)).hr, vl::com::S_OK) << vl::U8(name);
  }
};

// A small BMP file: width x height pixels of distinct colours (red = 40x, green = 60y, blue 7) in
// the pixel format, with the resolution in pixels per metre.
inline std::vector<uint8_t> SampleBmp(int width = 5, int height = 3, vl::TPixelFormat format = vl::pf24bit,
                                      uint32_t pelsPerMetre = 0) {
  vl::TBMPImage image(width, height, vl::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixelColor(x, y, vl::RGBColor(uint8_t(40 * x), uint8_t(60 * y), 7));
  image.SetPixelFormat(format);
  image.SetXPelsPerMeter(pelsPerMetre);
  image.SetYPelsPerMeter(pelsPerMetre);
  vl::TMemoryStream out;
  image.SaveToStream(out);
  return out.Bytes();
}

// The bitmap a BMP file holds.
inline vl::TBMPImage DecodeBmpBytes(const std::vector<uint8_t>& bytes) {
  vl::TBMPImage image;
  vl::TMemoryStream in(bytes);
  image.LoadFromStream(in);
  return image;
}

// Same size and the same colour in every pixel, whatever the pixel formats.
inline bool SamePixels(const vl::TBitmap& a, const vl::TBitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && Colours(a) == Colours(b);
}

// Runs the rest of a scope in another current folder.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentDir() { std::filesystem::current_path(old_); }
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

// The bytes of a byte-array value; fails the test for any other value.
inline std::vector<uint8_t> ArrayBytes(const vl::com::Variant& v) {
  std::span<const uint8_t> bytes;
  EXPECT_TRUE(vl::com::VariantBytes(v.get(), bytes));
  return {bytes.begin(), bytes.end()};
}

// An intrinsic object with reference counts of its own; the test keeps it on the stack.
template <class I>
class FakeIntrinsic : public I {
 public:
  vl::com::HRESULT QueryInterface(const vl::com::Guid& iid, void** out) override {
    if (iid == vl::com::IUnknown::kIid || iid == vl::com::IDispatch::kIid || iid == I::kIid) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return vl::com::S_OK;
    }
    *out = nullptr;
    return vl::com::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  vl::com::HRESULT GetTypeInfoCount(uint32_t*) override { return vl::com::E_NOTIMPL; }
  vl::com::HRESULT GetTypeInfo(uint32_t, vl::com::LCID, vl::com::ITypeInfo**) override { return vl::com::E_NOTIMPL; }
  vl::com::HRESULT GetIDsOfNames(const vl::com::Guid&, const char16_t* const*, uint32_t, vl::com::LCID,
                                 vl::com::DISPID*) override {
    return vl::com::E_NOTIMPL;
  }
  vl::com::HRESULT Invoke(vl::com::DISPID, const vl::com::Guid&, vl::com::LCID, uint16_t, vl::com::DISPPARAMS*,
                          vl::com::VARIANT*, vl::com::EXCEPINFO*, uint32_t*) override {
    return vl::com::E_NOTIMPL;
  }
  uint32_t refs = 1;
};

// A Server whose MapPath answers one folder.
class FakeServer final : public FakeIntrinsic<vl::asp::IServer> {
 public:
  explicit FakeServer(std::u16string folder) : folder_(std::move(folder)) {}
  vl::com::HRESULT MapPath(vl::com::BSTR, vl::com::BSTR* physical) override {
    *physical = vl::com::AllocBstr(folder_);
    return vl::com::S_OK;
  }
  vl::com::HRESULT CreateObject(vl::com::BSTR, vl::com::IDispatch**) override { return vl::com::E_NOTIMPL; }

 private:
  std::u16string folder_;
};

// A Response that records every call, in order, as a line of text ("AddHeader Content-Length:
// 9", "BinaryWrite 9", "Buffer", "Flush", "IsClientConnected"), and keeps the bytes written.
class RecordingResponse final : public FakeIntrinsic<vl::asp::IResponse> {
 public:
  bool buffered = true;
  int connectedWrites = 1 << 30;  // IsClientConnected answers false once this many writes are done
  vl::com::HRESULT failFlush = vl::com::S_OK;
  std::vector<std::string> calls;
  std::vector<uint8_t> body;

  vl::com::HRESULT AddHeader(vl::com::BSTR name, vl::com::BSTR value) override {
    calls.push_back("AddHeader " + vl::U8(vl::com::BstrView(name)) + ": " + vl::U8(vl::com::BstrView(value)));
    return vl::com::S_OK;
  }
  vl::com::HRESULT BinaryWrite(const vl::com::VARIANT& data) override {
    std::span<const uint8_t> bytes;
    if (!vl::com::VariantBytes(data, bytes)) return vl::com::E_INVALIDARG;
    calls.push_back("BinaryWrite " + std::to_string(bytes.size()) + " from " +
                    std::to_string(data.array->bounds[0].lowerBound));
    body.insert(body.end(), bytes.begin(), bytes.end());
    ++writes_;
    return vl::com::S_OK;
  }
  vl::com::HRESULT Write(const vl::com::VARIANT&) override { return vl::com::E_NOTIMPL; }
  vl::com::HRESULT GetBuffer(vl::com::VARIANT_BOOL* value) override {
    calls.push_back("Buffer");
    *value = buffered ? vl::com::VARIANT_TRUE : vl::com::VARIANT_FALSE;
    return vl::com::S_OK;
  }
  vl::com::HRESULT PutBuffer(vl::com::VARIANT_BOOL) override { return vl::com::E_NOTIMPL; }
  vl::com::HRESULT Flush() override {
    calls.push_back("Flush");
    return failFlush;
  }
  vl::com::HRESULT GetIsClientConnected(vl::com::VARIANT_BOOL* value) override {
    calls.push_back("IsClientConnected");
    *value = writes_ < connectedWrites ? vl::com::VARIANT_TRUE : vl::com::VARIANT_FALSE;
    return vl::com::S_OK;
  }
  vl::com::HRESULT GetContentType(vl::com::BSTR*) override { return vl::com::E_NOTIMPL; }
  vl::com::HRESULT PutContentType(vl::com::BSTR) override { return vl::com::E_NOTIMPL; }

 private:
  int writes_ = 0;
};

// Supplies whichever of Response and Server the test gives.
class FakeContext final : public vl::asp::IObjectContext {
 public:
  FakeContext(vl::asp::IResponse* response, vl::asp::IServer* server) : response_(response), server_(server) {}
  vl::com::HRESULT QueryInterface(const vl::com::Guid& iid, void** out) override {
    *out = iid == vl::asp::IObjectContext::kIid || iid == vl::com::IUnknown::kIid ? static_cast<IObjectContext*>(this)
                                                                                  : nullptr;
    return *out ? vl::com::S_OK : vl::com::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  vl::com::HRESULT GetProperty(const char16_t* name, vl::com::IUnknown** value) override {
    const std::u16string_view n(name);
    vl::com::IUnknown* object = n == u"Response" ? static_cast<vl::com::IUnknown*>(response_)
                                : n == u"Server" ? static_cast<vl::com::IUnknown*>(server_)
                                                 : nullptr;
    *value = object;
    if (!object) return vl::com::E_INVALIDARG;
    object->AddRef();
    return vl::com::S_OK;
  }

 private:
  vl::asp::IResponse* response_;
  vl::asp::IServer* server_;
};

}  // namespace vltest
