// The host's string coding: each nonzero byte is moved along the 255 nonzero
// byte values, so the text keeps its length, never gains a zero byte, and
// decoding undoes encoding exactly.
#include <cstddef>
#include <cstdint>

#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

const unsigned kShift = 97;

void Rotate(HostWParam size, HostLParam text, unsigned shift) {
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    if (!p) return;
    for (size_t i = 0; i < size && p[i]; ++i) p[i] = static_cast<unsigned char>((p[i] - 1 + shift) % 255 + 1);
}

HostResult Encode(HostWParam size, HostLParam text) {
    Rotate(size, text, kShift);
    return 0;
}

HostResult Decode(HostWParam size, HostLParam text) {
    Rotate(size, text, 255 - kShift);
    return 0;
}

}  // namespace

void RegisterCryptServices() {
    MakeService("DB/Crypt/EncodeString", Encode);
    MakeService("DB/Crypt/DecodeString", Decode);
}

}  // namespace host
