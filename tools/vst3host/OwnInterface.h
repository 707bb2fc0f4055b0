#pragma once

#include <pluginterfaces/base/funknown.h>

#include <cstring>

namespace quintarelo::vst3host
{
// queryInterface for an object of one interface: itself, counted, for that interface or FUnknown.
inline Steinberg::tresult queryOwnInterface (Steinberg::FUnknown* self, const Steinberg::TUID ownIid, const Steinberg::TUID queriedIid, void** obj)
{
    if (std::memcmp (queriedIid, ownIid, sizeof (Steinberg::TUID)) == 0
        || std::memcmp (queriedIid, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
    {
        self->addRef();
        *obj = self;
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace quintarelo::vst3host
