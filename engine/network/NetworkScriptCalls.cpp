// The native side of the scripts' NetworkPlayer: queries about players and
// this peer, answered by the installed network manager.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/network/LocalAddress.h"
#include "engine/network/NetworkManager.h"

namespace
{
// The conversion goes through c_str, so a text with an embedded zero byte ends there. Callers may
// pass a temporary, because it lives until this call has returned.
ScriptingStringPtr Text(const std::string& text)
{
    return ScriptingStringNew(text.c_str());
}

// The index is handed to the manager without a range check here. With no manager installed the
// script gets an empty string.
ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(int32_t index)
{
    NetworkManager* m = GetNetworkManager();
    return Text(m ? m->GetPlayerIPAddress(index) : std::string());
}

int32_t NetworkPlayer_Internal_GetPort(int32_t index)
{
    NetworkManager* m = GetNetworkManager();
    return m ? m->GetPlayerPort(index) : 0;
}

// With no manager the script receives the word UNASSIGNED, so testing the result for emptiness
// does not detect that case.
ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP()
{
    NetworkManager* m = GetNetworkManager();
    return Text(m ? m->GetExternalIP() : std::string("UNASSIGNED"));
}

int32_t NetworkPlayer_Internal_GetExternalPort()
{
    NetworkManager* m = GetNetworkManager();
    return m ? m->GetExternalPort() : 0;
}

// Answers the same way with or without an installed manager, because it never asks for one.
ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP()
{
    return Text(GetLocalIP());
}

int32_t NetworkPlayer_Internal_GetLocalPort()
{
    NetworkManager* m = GetNetworkManager();
    return m ? m->GetLocalPort() : 0;
}

// Falls back to -1, where the port queries fall back to 0; -1 is also the sender value of a
// NetworkMessageInfo that nobody has filled in.
int32_t NetworkPlayer_Internal_GetPlayerIndex()
{
    NetworkManager* m = GetNetworkManager();
    return m ? m->GetPlayerID() : -1;
}

// With no manager, this and GetLocalGUID both return the text 0, so the two compare equal then.
ScriptingStringPtr NetworkPlayer_Internal_GetGUID(int32_t index)
{
    NetworkManager* m = GetNetworkManager();
    return Text(m ? m->GetPlayerGUID(index) : std::string("0"));
}

ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID()
{
    NetworkManager* m = GetNetworkManager();
    return Text(m ? m->GetLocalGUID() : std::string("0"));
}

} // namespace

void RegisterNetworkPlayerInternalCalls()
{
    struct Entry
    {
        const char* name;
        // The cast drops the signature, so the compiler cannot check it against the script side.
        // Changing a parameter or return type above means changing the managed declaration too.
        const void* function;
    };
    static const Entry kEntries[] = {
        {"OrvexEngine.NetworkPlayer::Internal_GetIPAddress",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetIPAddress)},
        {"OrvexEngine.NetworkPlayer::Internal_GetPort", reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetPort)},
        {"OrvexEngine.NetworkPlayer::Internal_GetExternalIP",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetExternalIP)},
        {"OrvexEngine.NetworkPlayer::Internal_GetExternalPort",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetExternalPort)},
        {"OrvexEngine.NetworkPlayer::Internal_GetLocalIP",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetLocalIP)},
        {"OrvexEngine.NetworkPlayer::Internal_GetLocalPort",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetLocalPort)},
        {"OrvexEngine.NetworkPlayer::Internal_GetPlayerIndex",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetPlayerIndex)},
        {"OrvexEngine.NetworkPlayer::Internal_GetGUID", reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetGUID)},
        {"OrvexEngine.NetworkPlayer::Internal_GetLocalGUID",
         reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetLocalGUID)},
    };
    for (const Entry& e : kEntries)
        RegisterInternalCall(e.name, e.function);
}

namespace
{
// Its constructor receives the registration function during static initialisation, so no other
// code here has to call it.
InternalCallRegistrar s_NetworkPlayerInternalCalls(&RegisterNetworkPlayerInternalCalls);
} // namespace
