// The member table drives dispatch: names, kinds, argument conversion, failures; and the type
// information, which finds a member by its dispid wherever the listing puts it.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/auto_object.h"
#include "platform/com/class_factory.h"
#include "platform/com/errors.h"
#include "platform/com/member_table.h"
#include "platform/com/module.h"
#include "platform/com/runtime.h"
#include "platform/com/typelib.h"
#include "platform/core/strings.h"
#include "tests/support/com_testing.h"

namespace vl::com {
namespace {

using vltest::Get;
using vltest::Method;
using vltest::Put;

// Interface ID shared by Sample's dispatch table and the ISample entry of SampleLibrary; Find
// looks the type information up by it.
constexpr Guid kSampleIid{0x736CD5A4, 0x2D3E, 0x4794, {0xB5, 0x01, 0x8F, 0x2B, 0x2E, 0xD5, 0xCB, 0x86}};

// Test object whose fields and methods are reachable only through SampleTable; Initialize records
// its call so the fixture can show that the factory runs it.
class Sample : public TAutoObject {
 public:
  Sample();
  void Initialize() override { initialised = true; }

  bool initialised = false;
  int32_t count = 3;
  bool flag = false;
  // A LongBool field reads back through dispatch as VT_I4, with -1 for true.
  LongBool longFlag;
  WideString text = u"start";
  // Stored as a plain double but registered with Field<Date>, so through dispatch it reads and
  // writes as VT_DATE.
  double stamp = 0;
  int32_t cells[4] = {10, 11, 12, 13};

  // b is optional, so an omitted or Missing second argument gives 100: Add(1) is 1 + 100 = 101.
  int32_t Add(int32_t a, std::optional<int32_t> b) { return a + b.value_or(100); }
  WideString Join(const WideString& a, double b) const { return a + u":" + FloatToStr(b); }
  int32_t GetCell(int32_t i) const {
    // For i outside 0..3 an EIndexError is thrown, which dispatch turns into E_UNEXPECTED with
    // "Index out of range" as the description.
    enforce<EIndexError>(i >= 0 && i < 4, u"Index out of range");
    return cells[i];
  }
  void SetCell(int32_t i, int32_t v) {
    enforce<EIndexError>(i >= 0 && i < 4, u"Index out of range");
    cells[i] = v;
  }
  // The library's own error type becomes scode E_UNEXPECTED, while the EOleSysError in
  // FailFromElsewhere keeps its own code as the scode.
  void Fail() { throw EVelmoraError(u"It went wrong."); }
  void FailFromElsewhere() { throw EOleSysError(Code(0x80070020), u"The file is in use."); }
  Variant Echo(const Variant& v) { return v; }
};

const DispatchTable& SampleTable() {
  // The inner static table is filled once by the lambda on first call and the outer static
  // reference binds to it, so every Sample and the type library share one table; function-local
  // static initialisation is thread-safe.
  static const DispatchTable& table = []() -> const DispatchTable& {
    static DispatchTable t(kSampleIid, u"Test.Sample");
    MemberTable<Sample> m(t);
    m.Field(u"Count", 1, &Sample::count);
    m.Field(u"Flag", 2, &Sample::flag);
    m.Field(u"LongFlag", 3, &Sample::longFlag);
    m.Field(u"Text", 4, &Sample::text);
    m.Field<Date>(u"Stamp", 5, &Sample::stamp);
    // The name list names Add's parameters A and B in the type information.
    m.Method(u"Add", 6, &Sample::Add, {u"A", u"B"});
    m.Method(u"Join", 7, &Sample::Join);
    // DISPID_VALUE makes Cell the default member; the getter and setter share the Index parameter,
    // so a put passes the index and then the value.
    m.Property(u"Cell", DISPID_VALUE, &Sample::GetCell, &Sample::SetCell, {u"Index"});
    m.Method(u"Fail", 8, &Sample::Fail);
    m.Method(u"FailFromElsewhere", 9, &Sample::FailFromElsewhere);
    m.Method(u"Echo", 10, &Sample::Echo);
    // A read-only computed property: with count set to 12, Twice is 12 * 2 = 24.
    m.Get(u"Twice", 11, [](Sample& s) { return s.count * 2; });
    return t;
  }();
  return table;
}

constexpr Guid kShapesIid{0x2B0F6F3E, 0x61A4, 0x4C55, {0x9A, 0x1D, 0x3C, 0x47, 0x0E, 0x82, 0x5B, 0x19}};
constexpr Guid kStyleEnum{0x5E3B7C20, 0x8D41, 0x4F0A, {0xB2, 0x6E, 0x11, 0x9C, 0x3A, 0x74, 0xD0, 0x58}};

class Shapes : public TAutoObject {
 public:
  // No type information is passed to the object; Shapes is described only through SampleLibrary,
  // which the TypeInfoByDispid tests query.
  Shapes() : TAutoObject(Table(), nullptr) {}
  static const DispatchTable& Table();

  int32_t width = 0;
  int32_t Area(int32_t w, std::optional<int32_t> h) const { return w * h.value_or(w); }
  // These members do nothing because the tests only read their type descriptions and never call
  // them.
  WideString GetDot(int32_t, int32_t) const { return u""; }
  void SetDot(int32_t, int32_t, const WideString&) {}
  void Clear() {}
  double GetScale() const { return 1; }
};

// Declared in an order of their own: the listing follows it, the dispids do not.
const DispatchTable& Shapes::Table() {
  static const DispatchTable& table = []() -> const DispatchTable& {
    static DispatchTable t(kShapesIid, u"Test.Shapes");
    MemberTable<Shapes> m(t);
    // The dispids are scattered, with a negative one for Clear and DISPID_VALUE for Scale, so
    // lookup by dispid can rely neither on listing order nor on dense numbering.
    m.Field(u"Width", 0x8, &Shapes::width);
    m.Method(u"Area", 0x1E7, &Shapes::Area, {u"W", u"H"});
    m.Property(u"Dot", 0x3B, &Shapes::GetDot, &Shapes::SetDot, {u"x", u"y"});
    m.Method(u"Clear", -0x4, &Shapes::Clear);
    m.Get(u"Scale", DISPID_VALUE, &Shapes::GetScale);
    // Clear and then Dot move to listing positions 0 and 1; the other members keep their relative
    // order.
    const std::u16string_view first[] = {u"Clear", u"Dot"};
    t.MoveToFront(first);
    // Only Dot gets kParamOut | kParamRetval for its put value; every other member keeps kParamIn.
    t.SetPutValueFlags(u"Dot", kParamOut | kParamRetval);
    return t;
  }();
  return table;
}

TypeLibrary& SampleLibrary() {
  // The 1 and 2 are the library's version numbers, and the type-information test reads back
  // minorVersion 2.
  static TypeLibrary lib(LibraryDef{MakeGuid("{D2FB7085-A5FF-4CEF-8C74-8DEC65067A17}"), 1, 2, 0, u"Test", u""}, [] {
    // Three types: the two dispatch interfaces, each pointing at its shared table, and an
    // enumeration that has two constants and no member table.
    std::vector<TypeDef> types(3);
    types[0].guid = kSampleIid;
    types[0].name = u"ISample";
    types[0].members = &SampleTable();
    types[1].guid = kShapesIid;
    types[1].name = u"IShapes";
    types[1].members = &Shapes::Table();
    types[2].kind = TypeKind::Enum;
    types[2].guid = kStyleEnum;
    types[2].name = u"TxStyle";
    types[2].constants = {{u"stPlain", 0}, {u"stBold", 1}};
    return types;
  }());
  return lib;
}

// Callers hold the result as a raw pointer and never release it.
ITypeInfo* ShapesInfo() { return SampleLibrary().Find(kShapesIid); }

// Defined out of line because it needs SampleLibrary, which itself needs SampleTable and is
// declared after the class.
Sample::Sample() : TAutoObject(SampleTable(), SampleLibrary().Find(kSampleIid)) {}

TAutoObject* NewSample() { return new Sample; }

// Each test gets a fresh Sample made by a ClassFactory, so Initialize has run and the object is
// held only as IDispatch.
struct Fixture : ::testing::Test {
  ComPtr<IDispatch> object;
  void SetUp() override {
    ClassFactory factory(kSampleIid, NewSample);
    ASSERT_EQ(factory.CreateInstance(nullptr, IDispatch::kIid, object.outVoid()), S_OK);
  }
  // The double cast back to Sample is valid only because TAutoObject derives from IDispatch and
  // the factory made a Sample.
  Sample& sample() { return static_cast<Sample&>(*static_cast<TAutoObject*>(object.get())); }
};

using Dispatch = Fixture;

TEST_F(Dispatch, FactoryInitialisesAndNamesIgnoreCase) {
  EXPECT_TRUE(sample().initialised);
  const char16_t* names[] = {u"cOUNT"};
  DISPID id = 0;
  // The name matches without regard to case, so "cOUNT" finds Count's dispid 1.
  EXPECT_EQ(object->GetIDsOfNames(kNullGuid, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 1);
  const char16_t* unknown[] = {u"Nothing"};
  EXPECT_EQ(object->GetIDsOfNames(kNullGuid, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // A failed lookup also writes DISPID_UNKNOWN into the output slot.
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(Dispatch, FieldsConvertBothWays) {
  // Each case puts a value of one type and reads it back, checking that the field keeps its own
  // VARTYPE and the expected text.
  struct Case {
    std::u16string name;
    Variant put;
    std::u16string expected;
    VARTYPE type;
  } cases[] = {
      {u"Count", Variant::String(u"12"), u"12", VT_I4},
      {u"Flag", Variant::Int32(5), u"True", VT_BOOL},
      {u"LongFlag", Variant::Bool(true), u"-1", VT_I4},
      {u"Text", Variant::Int32(7), u"7", VT_BSTR},
      {u"Stamp", Variant::Double(43831.5), u"2020-01-01 12:00:00", VT_DATE},
  };
  // The string "12" converts to int 12; 5 is nonzero and reads as True; true in a LongBool reads
  // as -1; 7 becomes the string "7"; the .5 of 43831.5 is half a day and prints as 12:00:00.
  for (Case& c : cases) {
    ASSERT_EQ(Put(object.get(), c.name, c.put).hr, S_OK) << U8(c.name);
    const auto r = Get(object.get(), c.name);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.type(), c.type) << U8(c.name);
    EXPECT_EQ(vltest::Text(r.value), c.expected) << U8(c.name);
  }
  // Count was set to 12 by the first case, so Twice gives 24.
  EXPECT_EQ(Get(object.get(), u"Twice").value.get().i4, 24);
}

TEST_F(Dispatch, MethodsTakeOptionalArgumentsAndCheckCounts) {
  EXPECT_EQ(Method(object.get(), u"Add", {Variant::Int32(1), Variant::Int32(2)}).value.get().i4, 3);
  // Omitting B or passing Missing for it both fall back to 100, giving 101.
  EXPECT_EQ(Method(object.get(), u"Add", {Variant::Int32(1)}).value.get().i4, 101);
  EXPECT_EQ(Method(object.get(), u"Add", {Variant::Int32(1), Variant::Missing()}).value.get().i4, 101);
  // With no arguments the required A is absent; with three there is one argument too many.
  EXPECT_EQ(Method(object.get(), u"Add").hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Method(object.get(), u"Add", {Variant::Int32(1), Variant::Int32(2), Variant::Int32(3)}).hr,
            DISP_E_BADPARAMCOUNT);
  // Missing in the required first position is refused as not optional rather than as a count
  // error.
  EXPECT_EQ(Method(object.get(), u"Add", {Variant::Missing(), Variant::Int32(2)}).hr, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(vltest::Text(Method(object.get(), u"Join", {Variant::String(u"x"), Variant::Double(0.25)}).value), u"x:0.25");
  // A property is no method and a method no property.
  EXPECT_EQ(Method(object.get(), u"Count").hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Put(object.get(), u"Add", Variant::Int32(1)).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(Dispatch, ReportsTheArgumentThatDoesNotConvert) {
  // "abc" cannot convert to Join's double parameter.
  const auto r = Method(object.get(), u"Join", {Variant::String(u"x"), Variant::String(u"abc")});
  EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(r.argErr, 0u);  // the last argument stands first in the array
  const auto first = Method(object.get(), u"Add", {Variant::String(u"?"), Variant::Int32(1)});
  EXPECT_EQ(first.hr, DISP_E_TYPEMISMATCH);
  // With two arguments stored in reverse order, the first argument "?" sits at index 1.
  EXPECT_EQ(first.argErr, 1u);
}

TEST_F(Dispatch, ParameterisedPropertyIsTheDefaultMember) {
  // The index comes as an extra argument before the value, so this sets cells[2] to 99.
  ASSERT_EQ(Put(object.get(), u"Cell", Variant::Int32(99), {Variant::Int32(2)}).hr, S_OK);
  EXPECT_EQ(sample().cells[2], 99);
  // The parameters are built by hand to call the default member directly, with PROPERTYGET and
  // METHOD combined; the call is answered as a get of Cell(2).
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  Variant index = Variant::Int32(2);
  VARIANT arg = index.get();
  params.args = &arg;
  params.argCount = 1;
  Variant result;
  ASSERT_EQ(object->Invoke(DISPID_VALUE, kNullGuid, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params, result.out(),
                           nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.get().i4, 99);
}

TEST_F(Dispatch, MemberFailureBecomesUnexpectedWithErrorObject) {
  // Through a full invocation, the thrown error becomes DISP_E_EXCEPTION with scode E_UNEXPECTED,
  // the table's name as source and the message as description.
  const auto r = Method(object.get(), u"Fail");
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(r.scode, E_UNEXPECTED);
  EXPECT_EQ(r.source, u"Test.Sample");
  EXPECT_EQ(r.description, u"It went wrong.");

  // Index 9 is outside 0..3. Here the call returns the bare E_UNEXPECTED, and the source,
  // description and interface are carried by the thread's error object.
  const auto bare = vltest::Call(object.get(), u"Cell", DISPATCH_PROPERTYGET, {Variant::Int32(9)}, false);
  EXPECT_EQ(bare.hr, E_UNEXPECTED);
  const auto error = vltest::TakeErrorObject();
  ASSERT_TRUE(error.present);
  EXPECT_EQ(error.source, u"Test.Sample");
  EXPECT_EQ(error.description, u"Index out of range");
  EXPECT_EQ(error.iid, kSampleIid);
  // Taking the error object clears it.
  EXPECT_FALSE(vltest::TakeErrorObject().present);
  // The object reports that it sets error information for the ISample interface.
  ComPtr<ISupportErrorInfo> support = object.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(kSampleIid), S_OK);
}

TEST_F(Dispatch, FailureOfAnotherObjectPassesItsResultOn) {
  const auto r = Method(object.get(), u"FailFromElsewhere");
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  // The scode is the EOleSysError's own code, not E_UNEXPECTED.
  EXPECT_EQ(r.scode, Code(0x80070020));
  EXPECT_EQ(r.description, u"The file is in use.");
}

TEST_F(Dispatch, TypeInformationDescribesEveryMember) {
  ComPtr<ITypeInfo> info;
  // This is the type information that Sample's constructor found in SampleLibrary.
  ASSERT_EQ(object->GetTypeInfo(0, 0, info.out()), S_OK);
  TypeAttr attr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // SampleTable registers 12 members, Count through Twice.
  EXPECT_EQ(attr.memberCount, 12u);
  MemberDesc cell;
  ASSERT_TRUE(FindMemberDesc(info.get(), DISPID_VALUE, cell));
  EXPECT_EQ(std::u16string(cell.name), u"Cell");
  // Cell's getter and setter form one member description that carries both kinds.
  EXPECT_EQ(cell.kinds, kMemberGet | kMemberPut);
  EXPECT_EQ(cell.paramCount, 1);
  EXPECT_EQ(cell.resultType, ValueType::Int32);
  EXPECT_EQ(std::u16string(cell.paramNames[0]), u"Index");
  MemberDesc add;
  ASSERT_TRUE(FindMemberDesc(info.get(), 6, add));
  // B is std::optional, so Add counts one optional parameter.
  EXPECT_EQ(add.optionalCount, 1);
  EXPECT_STREQ(MemberKindName(add.kinds), "method");
  ITypeLib* lib = nullptr;
  ASSERT_EQ(info->GetContainingTypeLib(&lib, nullptr), S_OK);
  LibAttr la;
  lib->GetLibAttr(&la);
  // The minor version comes from the LibraryDef given to SampleLibrary.
  EXPECT_EQ(la.minorVersion, 2);
}

TEST(TypeInfoByDispid, FindsEveryMemberAsItsTableDeclaresIt) {
  // Expected descriptions for every member of Shapes; each is looked up both by
  // GetMemberDescOfDispid and by FindMemberDesc.
  const struct {
    DISPID dispid;
    const char16_t* name;
    uint16_t kinds;
    uint16_t paramCount;
    uint16_t optionalCount;
    ValueType result;
    uint16_t putValueFlags;
  } members[] = {
      {0x8, u"Width", kMemberGet | kMemberPut, 0, 0, ValueType::Int32, kParamIn},
      {0x1E7, u"Area", kMemberMethod, 2, 1, ValueType::Int32, kParamIn},
      {0x3B, u"Dot", kMemberGet | kMemberPut, 2, 0, ValueType::String, kParamOut | kParamRetval},
      {-0x4, u"Clear", kMemberMethod, 0, 0, ValueType::Void, kParamIn},
      {DISPID_VALUE, u"Scale", kMemberGet, 0, 0, ValueType::Double, kParamIn},
  };
  ITypeInfo* info = ShapesInfo();
  ASSERT_NE(info, nullptr);
  TypeAttr attr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // Exactly five members are listed, no more and no fewer than the table declares.
  ASSERT_EQ(attr.memberCount, std::size(members));
  for (const auto& m : members) {
    SCOPED_TRACE(U8(m.name));
    MemberDesc d;
    ASSERT_EQ(info->GetMemberDescOfDispid(m.dispid, &d), S_OK);
    EXPECT_EQ(d.dispid, m.dispid);
    EXPECT_EQ(std::u16string(d.name), m.name);
    EXPECT_EQ(d.kinds, m.kinds);
    EXPECT_EQ(d.paramCount, m.paramCount);
    EXPECT_EQ(d.optionalCount, m.optionalCount);
    EXPECT_EQ(d.resultType, m.result);
    EXPECT_EQ(d.putValueFlags, m.putValueFlags);
    MemberDesc found;
    ASSERT_TRUE(FindMemberDesc(info, m.dispid, found));
    // The names are compared as pointers, so both lookups must return the same description.
    EXPECT_EQ(found.name, d.name);
  }
  // The listing's order is the table's, Clear and Dot first: the lookup does not depend on it.
  MemberDesc first, second;
  // Positions 0 and 1 follow MoveToFront, not dispid order.
  ASSERT_EQ(info->GetMemberDesc(0, &first), S_OK);
  ASSERT_EQ(info->GetMemberDesc(1, &second), S_OK);
  EXPECT_EQ(std::u16string(first.name), u"Clear");
  EXPECT_EQ(std::u16string(second.name), u"Dot");
}

TEST(TypeInfoByDispid, AnswersWithTheListingsOwnDescription) {
  ITypeInfo* info = ShapesInfo();
  TypeAttr attr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // For every listed member, a lookup by its dispid must return that same entry.
  for (uint32_t i = 0; i < attr.memberCount; ++i) {
    MemberDesc listed, found;
    ASSERT_EQ(info->GetMemberDesc(i, &listed), S_OK);
    ASSERT_EQ(info->GetMemberDescOfDispid(listed.dispid, &found), S_OK);
    SCOPED_TRACE(U8(listed.name));
    // The same strings and type arrays, not copies that could drift apart.
    EXPECT_EQ(found.name, listed.name);
    EXPECT_EQ(found.paramTypes, listed.paramTypes);
    EXPECT_EQ(found.paramNames, listed.paramNames);
    EXPECT_EQ(found.kinds, listed.kinds);
    EXPECT_EQ(found.putValueFlags, listed.putValueFlags);
  }
}

TEST(TypeInfoByDispid, ADispidTheTypeDoesNotDeclareIsNotFound) {
  ITypeInfo* info = ShapesInfo();
  // 0x3C and 0x1E6 are neighbours of declared members; -3 is the dispid of a put's value.
  for (const DISPID id :
       {DISPID(1), DISPID(0x3C), DISPID(0x1E6), DISPID_UNKNOWN, DISPID_PROPERTYPUT, DISPID(0x7FFFFFFF)}) {
    // Each rejected dispid yields TYPE_E_ELEMENTNOTFOUND, and FindMemberDesc returns false for it.
    SCOPED_TRACE(id);
    MemberDesc d{};
    d.dispid = 12345;
    EXPECT_EQ(info->GetMemberDescOfDispid(id, &d), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_FALSE(FindMemberDesc(info, id, d));
  }
  // A null output pointer gives E_POINTER, and FindMemberDesc returns false for null type
  // information.
  EXPECT_EQ(info->GetMemberDescOfDispid(0x8, nullptr), E_POINTER);
  MemberDesc d;
  EXPECT_FALSE(FindMemberDesc(nullptr, 0x8, d));
}

// An enumeration's constants are values, listed but not found by a dispid: they have none.
TEST(TypeInfoByDispid, AnEnumerationHasNoMemberToFind) {
  // The enumeration is found by its GUID like the interfaces.
  ITypeInfo* style = SampleLibrary().Find(kStyleEnum);
  ASSERT_NE(style, nullptr);
  MemberDesc listed;
  ASSERT_EQ(style->GetMemberDesc(0, &listed), S_OK);
  EXPECT_EQ(std::u16string(listed.name), u"stPlain");
  MemberDesc d;
  // 0 and 1 are the constants' values, not dispids, so neither is found.
  for (const DISPID id : {DISPID(0), DISPID(1)})
    EXPECT_EQ(style->GetMemberDescOfDispid(id, &d), TYPE_E_ELEMENTNOTFOUND) << id;
}

// An interface with functions of its own beside dispatch, and an object with both faces.
class ICounter : public IDispatch {
 public:
  static constexpr Guid kIid{0x80EAF6C2, 0x90B2, 0x4C62, {0x88, 0x54, 0xC5, 0x76, 0x35, 0x83, 0x8B, 0x20}};
  virtual HRESULT Increment(int32_t by, int32_t* total) = 0;

 protected:
  // A protected destructor stops deletion through an ICounter pointer; the object's lifetime goes
  // through Release.
  ~ICounter() = default;
};

// TAutoDualObject gives one object both faces: dispatch through the table and ICounter's own
// functions.
class Counter final : public TAutoDualObject<ICounter> {
 public:
  Counter() : TAutoDualObject(Table(), nullptr) {}
  HRESULT Increment(int32_t by, int32_t* total) override {
    *total = (value += by);
    return S_OK;
  }
  int32_t Value() const { return value; }
  static const DispatchTable& Table() {
    static const DispatchTable& table = []() -> const DispatchTable& {
      static DispatchTable t(ICounter::kIid, u"Test.Counter");
      // Only Value is exposed through dispatch; Increment is reached only through ICounter.
      MemberTable<Counter>(t).Get(u"Value", 1, &Counter::Value);
      return t;
    }();
    return table;
  }

 private:
  int32_t value = 0;
};

TEST(DualObject, AnswersItsOwnInterfaceWithItsOwnFunctions) {
  ComPtr<IDispatch> object = ComPtr<IDispatch>::Adopt((new Counter)->AsDispatch());
  ComPtr<ICounter> counter = object.As<ICounter>();
  ASSERT_TRUE(counter);
  int32_t total = 0;
  EXPECT_EQ(counter->Increment(5, &total), S_OK);
  EXPECT_EQ(counter->Increment(2, &total), S_OK);
  EXPECT_EQ(total, 7);
  EXPECT_EQ(vltest::Get(counter.get(), u"Value").value.get().i4, 7);  // the same object through dispatch
  // Both interfaces return the same IUnknown, so they belong to one object.
  EXPECT_EQ(counter.As<IUnknown>().get(), object.As<IUnknown>().get());
}

TEST(DispatchTable, RefusesClashingMembers) {
  DispatchTable t(kSampleIid, u"x");
  MemberTable<Sample> m(t);
  m.Method(u"Add", 6, &Sample::Add);
  // A name clashes regardless of case, and a dispid already used clashes even under another name.
  EXPECT_THROW(m.Method(u"ADD", 7, &Sample::Add), std::logic_error);
  EXPECT_THROW(m.Method(u"Other", 6, &Sample::Add), std::logic_error);
  m.Get(u"Count", 1, [](Sample& s) { return s.count; });
  // A put may join an existing get of the same name and dispid only with the getter's value type:
  // a WideString put against the int32_t get throws, while an int32_t put is accepted.
  EXPECT_THROW(m.Put(u"Count", 1, [](Sample& s, const WideString& v) { s.text = v; }), std::logic_error);
  EXPECT_NO_THROW(m.Put(u"Count", 1, [](Sample& s, int32_t v) { s.count = v; }));
}

// A name is found in any case of its ASCII letters, and only whole: a script host looks up the
// name the script wrote on every call.
TEST(DispatchTable, FindsANameInAnyCaseOfItsAsciiLetters) {
  DispatchTable t(kSampleIid, u"x");
  MemberTable<Sample> m(t);
  m.Field(u"Count", 1, &Sample::count);
  m.Field(u"FFO_Text2", 4, &Sample::text);
  m.Field(u"Gr\u00F6\u00DFe", 20, &Sample::count);  // Größe
  const std::pair<std::u16string, std::optional<DISPID>> cases[] = {
      {u"Count", 1},         {u"count", 1},          {u"cOUNT", 1},       {u"Coun", std::nullopt},
      {u"Counts", std::nullopt}, {u"Count ", std::nullopt}, {u"", std::nullopt}, {u"ffo_text2", 4},
      {u"FFO_TEXT2", 4},     {u"FFO-TEXT2", std::nullopt},
      {u"GR\u00F6\u00DFE", 20},        // the ASCII letters in another case
      {u"GR\u00D6\u00DFE", std::nullopt},  // Ö is not ö: only ASCII letters fold
  };
  // Find returns a dispid only for a whole-name match and nullopt for anything else, including the
  // empty name.
  for (const auto& [name, id] : cases) EXPECT_EQ(t.Find(name), id) << U8(name);
}

TEST(DispatchTable, DeclarationsOfALibraryOfItsOwn) {
  DispatchTable t(kSampleIid, u"x");
  MemberTable<Sample> m(t);
  m.Field(u"Count", 1, &Sample::count);
  m.Field(u"Text", 4, &Sample::text);
  m.Method(u"Add", 6, &Sample::Add);
  m.Property(u"Cell", DISPID_VALUE, &Sample::GetCell, &Sample::SetCell, {u"Index"});
  // desc(0) is Count, the first member registered, and its put value defaults to kParamIn.
  EXPECT_EQ(t.desc(0).putValueFlags, kParamIn);
  // The name matches without regard to case; an unknown name returns false and changes nothing.
  EXPECT_TRUE(t.SetPutValueFlags(u"cell", kParamOut | kParamRetval));
  EXPECT_FALSE(t.SetPutValueFlags(u"Missing", kParamOut));
  // Members it has move to the front in the order given; the others keep theirs.
  const std::u16string_view first[] = {u"Cell", u"Missing", u"Add"};
  t.MoveToFront(first);
  std::vector<std::u16string> order;
  for (size_t i = 0; i < t.size(); ++i) order.emplace_back(t.desc(i).name);
  // Cell and Add move to the front, Missing is skipped, and Count and Text keep their relative
  // order.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Cell", u"Add", u"Count", u"Text"}));
  // The flags travel with their member, which now stands at position 0.
  EXPECT_EQ(t.desc(0).putValueFlags, kParamOut | kParamRetval);
  EXPECT_EQ(t.Find(u"text"), 4);
  // Calls still find every member by its dispid.
  Sample s;
  VARIANT result{};
  // The table is invoked directly with a plain Sample: dispid 1 reads Count's initial value of 3.
  EXPECT_EQ(t.Invoke(s, 1, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.i4, 3);
}

TEST(Module, CountsObjectsAndLocks) {
  // At this point no factory-made object or server lock may be outstanding.
  ASSERT_TRUE(module::CanUnload());
  ClassFactory factory(kSampleIid, NewSample);
  ComPtr<IDispatch> a;
  ASSERT_EQ(factory.CreateInstance(nullptr, IDispatch::kIid, a.outVoid()), S_OK);
  EXPECT_FALSE(module::CanUnload());
  // A second reference to the same object serves as an outer object asking for aggregation.
  ComPtr<IUnknown> outer(a.get());
  void* out = nullptr;
  EXPECT_EQ(factory.CreateInstance(outer.get(), IDispatch::kIid, &out), CLASS_E_NOAGGREGATION);
  a.reset();
  outer.reset();
  // With both references released the object count is back to zero.
  EXPECT_TRUE(module::CanUnload());
  // A server lock keeps the module from unloading even with no objects; LockServer(0) releases it.
  factory.LockServer(1);
  EXPECT_FALSE(module::CanUnload());
  factory.LockServer(0);
  EXPECT_TRUE(module::CanUnload());
}

}  // namespace
}  // namespace vl::com
