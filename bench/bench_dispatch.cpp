// bench-links: velmora_server
// The cost of one scripted call on Manage: name lookup, a property get, a colour put, and an
// indexed get, each through IDispatch as a script host makes them; and what a script host asks the
// type information on every call (is the member a property or a method?), for members that stand
// near the start of the interface's table and near its end: it should cost the same for each.
#include <benchmark/benchmark.h>

#include "platform/com/class_factory.h"
#include "platform/com/typeinfo.h"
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

// A long name, as scripts write some: its cost should not run away with its length.
void BM_GetIDsOfNamesLong(benchmark::State& state) {
  auto object = Manage();
  for (auto _ : state) benchmark::DoNotOptimize(IdOf(object.get(), u"PLUSPropertyReleaseIDCount"));
}
BENCHMARK(BM_GetIDsOfNamesLong);

// The member with a dispid, through the object's type information as velmora-host asks for it. Of
// the 488 members of the 64-bit table, Width (0x8) stands 3rd, ClearSelection (0x153) 122nd,
// HasPNGText (0x1E7) 427th, Pixel (0x3B) 458th and ClearBitmapBrush (0x99) 481st.
void BM_MemberDescByDispid(benchmark::State& state) {
  auto object = Manage();
  ComPtr<ITypeInfo> info;
  object->GetTypeInfo(0, 0, info.out());
  const DISPID id = DISPID(state.range(0));
  MemberDesc desc;
  if (!FindMemberDesc(info.get(), id, desc)) state.SkipWithError("no such member");
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindMemberDesc(info.get(), id, desc));
    benchmark::DoNotOptimize(desc.kinds);
  }
}
BENCHMARK(BM_MemberDescByDispid)->Arg(0x8)->Arg(0x153)->Arg(0x1E7)->Arg(0x3B)->Arg(0x99);

// A member without arguments, called as a script host calls it.
void CallWithoutArguments(benchmark::State& state, const char16_t* name, uint16_t flags) {
  auto object = Manage();
  const DISPID id = IdOf(object.get(), name);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (auto _ : state) {
    Variant result;
    object->Invoke(id, kNullGuid, 0, flags, &none, result.out(), nullptr, nullptr);
    benchmark::DoNotOptimize(result.get().i4);
  }
}

void BM_PropertyGet(benchmark::State& state) { CallWithoutArguments(state, u"JpegQuality", DISPATCH_PROPERTYGET); }
BENCHMARK(BM_PropertyGet);

// A method that does next to nothing.
void BM_MethodCall(benchmark::State& state) {
  CallWithoutArguments(state, u"ClearSelection", DISPATCH_METHOD | DISPATCH_PROPERTYGET);
}
BENCHMARK(BM_MethodCall);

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
