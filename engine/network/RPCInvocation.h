#pragma once
// Arriving remote calls into scripts. A call's parameter bits are read by the
// parameter types of the script method it names and the method runs on the
// behaviour's instance.
//
// The program's script call carries, as the parameters of a kit call named
// after the method: the target view id in compact form, one byte of
// `RPCMode` (how the server relays it), then the arguments in the order of the
// method's parameters (see `InvokeRPCMethod` for each type's bits).
#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/network/NetworkViewID.h"
#include "engine/objects/Object.h"
#include "platform/netkit/BitStream.h"

class NetworkManager;
class NovaBehaviour;

// Reads the method's arguments from `parameters` (a plain state packer from
// the read position on) and invokes it on the behaviour's script instance:
//   bool 1 bit; int32, float and NetworkPlayer 32 bits, most significant byte
//   first; string the kit's compressed text (null when it cannot be read);
//   NetworkViewID the compact form; Vector3 three floats; Quaternion four;
//   NetworkMessageInfo nothing ({timestamp / 1000, sender, viewID});
//   one-dimensional arrays of bool, byte, int32, float, NetworkPlayer,
//   NetworkViewID, Vector3 or Quaternion an int32 count and then count times
//   the element's size in raw bytes.
// Any other parameter type, or a stream that runs short, is a mismatch: an
// error naming the method and class, and false. An enumerator the method
// returns starts a coroutine on the behaviour; an exception it raises is
// logged against the behaviour and gives false.
bool InvokeRPCMethod(NetworkManager& manager, NovaBehaviour& behaviour, ScriptingMethodPtr method,
                     netkit::BitStream& parameters, int32_t senderIndex, const NetworkViewID& viewID,
                     uint64_t timestampMs, InstanceID context);

// The instance method `name` marked as a remote call on the class or a parent
// up to the engine's Object, derived classes first; null when none is.
ScriptingMethodPtr FindRPCMethod(ScriptingClassPtr klass, const char* name);
