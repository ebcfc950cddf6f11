// Automation objects in JavaScript. An object appears as a Proxy whose properties are its
// members: reading a property without parameters is a property get, assigning one a put, and
// any other member reads as a function that calls the method (or the parameterised property
// get; called with one argument more than the get takes, it is the put); reading or writing a
// name the object does not have throws "The object has no member ...", while the lookups the
// engine makes by itself (toJSON, the conversions to a primitive, symbols) raise nothing, so that
// JSON.stringify gives {} for an object and String() "[object Automation]". Values convert both
// ways: numbers, Booleans, strings, dates, byte arrays (Uint8Array), objects. A failing member
// throws an Error whose message is the member's error text, with `number` (the result) and
// `description` as JScript gives them, and whose fileName and lineNumber are those of the call.
#pragma once

#include <string>

#include "duktape.h"
#include "host/js_strings.h"
#include "platform/com/interfaces.h"

namespace vl::host {

// Prepares the heap for automation objects; call once before the others.
void InstallComBridge(duk_context* ctx);
// Pushes the object (referenced until the JavaScript value is collected); nullptr pushes null.
void PushComObject(duk_context* ctx, com::IDispatch* object);
// Makes the script's own object on the stack top answer a name it lacks as the automation objects
// do: reading or writing one throws "The object has no member ...", named as `source`'s
// ("WScript.Foo"); the engine's own lookups (toJSON, toString, valueOf, symbols) find what it has
// or nothing. The object is replaced on the stack by a Proxy of it.
void WrapScriptObject(duk_context* ctx, const char* source);
// For the Error of a failed call at the index, pushes the member that failed
// ("Velmora64.Manage.ReadFile"), or an empty text when the error's text names the member itself;
// for any other value, undefined.
void PushFailedMember(duk_context* ctx, duk_idx_t index);

}  // namespace vl::host
