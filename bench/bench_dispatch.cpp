// bench-links: velmora_server
// The cost of one scripted call on Manage: name lookup, a property get, a colour put, and an
// indexed get, each through IDispatch as a script host makes them.
#include <benchmark/benchmark.h>

#include "platform/com/class_factory.h"
#include "server/manage.h"

namespace {

using namespace vl;
using namespace vl::com;

com::TAutoObject* NewManage() { return new server::TManage; }

ComPtr<IDispatch> Manage() {
  ClassFactory factory(server::Identity().manageClass, NewManage);
  ComPtr<IDispatch> object;
  factory.CreateInstance(nullptr, IDispatch::kIid, object.outVoid());
  return object;
}

DISPID IdOf(IDispatch* object, const char16_t* name) {
  DISPID id = DISPID_UNKNOWN;
  object->GetIDsOfNames(kNullGuid, &name, 1, 0, &id);
  return id;
}

void BM_GetIDsOfNames(benchmark::State& state) {
  auto object = Manage();
  for (auto _ : state) benchmark::DoNotOptimize(IdOf(object.get(), u"transparentcolor"));
}
BENCHMARK(BM_GetIDsOfNames);

void BM_PropertyGet(benchmark::State& state) {
  auto object = Manage();
  const DISPID id = IdOf(object.get(), u"JpegQuality");
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (auto _ : state) {
    Variant result;
    object->Invoke(id, kNullGuid, 0, DISPATCH_PROPERTYGET, &none, result.out(), nullptr, nullptr);
    benchmark::DoNotOptimize(result.get().i4);
  }
}
BENCHMARK(BM_PropertyGet);

void BM_ColourPut(benchmark::State& state) {
  auto object = Manage();
  const DISPID id = IdOf(object.get(), u"PenColor");
  Variant value = Variant::String(u"#3A6B9C");
  VARIANT arg = value.get();
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  for (auto _ : state) object->Invoke(id, kNullGuid, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}
BENCHMARK(BM_ColourPut);

void BM_IndexedGet(benchmark::State& state) {
  auto object = Manage();
  const DISPID id = IdOf(object.get(), u"TransparentArray");
  Variant index = Variant::Int32(17);
  VARIANT arg = index.get();
  DISPPARAMS params{&arg, nullptr, 1, 0};
  for (auto _ : state) {
    Variant result;
    object->Invoke(id, kNullGuid, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params, result.out(), nullptr, nullptr);
    benchmark::DoNotOptimize(result.get().i4);
  }
}
BENCHMARK(BM_IndexedGet);

}  // namespace

BENCHMARK_MAIN();
