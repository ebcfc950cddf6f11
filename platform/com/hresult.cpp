/*
 * Renders results for messages. ResultHex gives the eight-digit hexadecimal form. ResultText gives
 * a fixed English description of the listed codes and falls back to that hex form for any other
 * code. OleCheck uses this text when the failing call left no description.
 */
#include "platform/com/hresult.h"

#include "platform/core/strings.h"

namespace vl::com {

// Failure codes are negative; the cast to unsigned prints their full 32-bit pattern rather than a
// minus sign.
std::string ResultHex(HRESULT hr) { return FormatA("0x%08X", unsigned(hr)); }

std::u16string ResultText(HRESULT hr) {
  // The wording is fixed English and does not depend on the caller's locale.
  switch (hr) {
    case S_OK: return u"The operation completed successfully";
    case E_UNEXPECTED: return u"Catastrophic failure";
    case E_NOTIMPL: return u"Not implemented";
    case E_NOINTERFACE: return u"No such interface supported";
    case E_POINTER: return u"Invalid pointer";
    case E_FAIL: return u"Unspecified error";
    case E_OUTOFMEMORY: return u"Out of memory";
    case E_INVALIDARG: return u"The parameter is incorrect";
    case E_ACCESSDENIED: return u"Access is denied";
    case CLASS_E_NOAGGREGATION: return u"Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE: return u"Class not available";
    case REGDB_E_CLASSNOTREG: return u"Class not registered";
    case REGDB_E_READREGDB: return u"Could not read the registry";
    case REGDB_E_WRITEREGDB: return u"Could not write the registry";
    case CO_E_CLASSSTRING: return u"Invalid class string";
    case CO_E_DLLNOTFOUND: return u"The library of the class could not be loaded";
    case CO_E_ERRORINDLL: return u"The library of the class is not a valid server";
    case SELFREG_E_TYPELIB: return u"Could not register the type library";
    case SELFREG_E_CLASS: return u"Could not register the class";
    case CONTEXT_E_NOCONTEXT: return u"There is no object context";
    case DISP_E_UNKNOWNINTERFACE: return u"Unknown interface";
    case DISP_E_MEMBERNOTFOUND: return u"Member not found";
    case DISP_E_PARAMNOTFOUND: return u"Parameter not found";
    case DISP_E_TYPEMISMATCH: return u"Type mismatch";
    case DISP_E_UNKNOWNNAME: return u"Unknown name";
    case DISP_E_NONAMEDARGS: return u"No named arguments";
    case DISP_E_BADVARTYPE: return u"Bad variable type";
    case DISP_E_EXCEPTION: return u"Exception occurred";
    case DISP_E_OVERFLOW: return u"Out of present range";
    case DISP_E_BADINDEX: return u"Invalid index";
    case DISP_E_BADPARAMCOUNT: return u"Invalid number of parameters";
    case DISP_E_PARAMNOTOPTIONAL: return u"Parameter not optional";
    case TYPE_E_ELEMENTNOTFOUND: return u"Element not found";
    // An unlisted code reads as "Error 0x" followed by its eight digits, so the value is never
    // lost.
    default: return Utf8ToWide("Error " + ResultHex(hr));
  }
}

}  // namespace vl::com
