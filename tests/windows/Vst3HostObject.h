// The COM-style base of the test host's own objects that it hands to a plug-in.
#pragma once

#include <pluginterfaces/base/funknown.h>

namespace Zarv::Testing
{
// Objects of the host live as long as the host; their reference counts do not own them.
template<typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** object) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) ||
            FUnknownPrivate::iidEqual (wanted, Interface::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
} // namespace Zarv::Testing
