/*
 * Loads the plug-in's shared library by hand and talks to its edit controller through the raw VST3
 * interfaces. The constructor does the whole bring-up: a chain of steps that stops at the first
 * failure and leaves what it had acquired in Parts, whose destructor undoes just that much. A
 * failed bring-up therefore ends as a null parts, which isValid() reports. The other accessors
 * dereference parts unchecked, so callers must test isValid() first.
 */
#include "tests/host/DirectController.h"
#include "tests/host/HostFixture.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

namespace QorHost
{
    using namespace Steinberg;

    struct DirectController::Parts
    {
        void* module = nullptr;
        // Set only once ModuleEntry has returned true, so that ModuleExit is called only to match
        // a successful entry.
        bool entered = false;
        IPluginFactory* factory = nullptr;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;

        // The factory hands back an untyped pointer to the interface named by iid, so Interface
        // and iid must name the same one for the cast to hold. The caller owns the reference.
        template <typename Interface>
        static Interface* create (IPluginFactory& factory, const TUID cid, const TUID iid)
        {
            void* object = nullptr;
            if (factory.createInstance (reinterpret_cast<FIDString> (cid), reinterpret_cast<FIDString> (iid), &object) != kResultOk)
                return nullptr;
            return static_cast<Interface*> (object);
        }

        // A successful query adds a reference, which the destructor releases; an object without
        // the interface gives null.
        static Vst::IConnectionPoint* connectionPoint (FUnknown& object)
        {
            void* point = nullptr;
            object.queryInterface (Vst::IConnectionPoint_iid, &point);
            return static_cast<Vst::IConnectionPoint*> (point);
        }

        // Returns false without cleaning up, since ~Parts handles any partial state. Meant for one
        // call per object: a second would overwrite pointers still owned.
        bool open()
        {
            // The search is recursive because the binary sits in a folder below Contents named
            // after the platform.
            const auto binaries = bundle().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
            if (binaries.isEmpty())
                return false;
            module = dlopen (binaries.getFirst().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                return false;

            using Entry = bool (*) (void*);
            using GetFactory = IPluginFactory* (PLUGIN_API*) ();
            auto entry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
            auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
            // Short-circuiting matters here: the entry function runs only when both symbols were
            // found, and its result is kept for the teardown.
            if (entry == nullptr || getFactory == nullptr || ! (entered = entry (module)))
                return false;
            factory = getFactory();
            if (factory == nullptr)
                return false;

            // Stops at the first audio effect class that can be created; one that fails leaves
            // component null and the search goes on.
            for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
            {
                PClassInfo info;
                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    component = create<Vst::IComponent> (*factory, info.cid, Vst::IComponent_iid);
            }
            if (component == nullptr || component->initialize (nullptr) != kResultOk)
                return false;

            TUID controllerClass;
            if (component->getControllerClassId (controllerClass) != kResultOk)
                return false;
            controller = create<Vst::IEditController> (*factory, controllerClass, Vst::IEditController_iid);
            if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
                return false;

            componentPoint = connectionPoint (*component);
            controllerPoint = connectionPoint (*controller);
            if (componentPoint == nullptr || controllerPoint == nullptr)
                return false;
            // Each side learns only of the peer it is handed, so the link is made in both
            // directions.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);

            // The plug-in's controller takes its values from the processor
            // it is connected to; the stream a host passes says nothing more.
            controller->setComponentState (nullptr);
            return controller->getParameterCount() > 0;
        }

        // Tears down in reverse: the link goes while both ends are alive, then the objects, the
        // factory and the module's own exit. dlclose comes last because the code of all of them
        // lives in the library.
        ~Parts()
        {
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                controllerPoint->disconnect (componentPoint);
                componentPoint->disconnect (controllerPoint);
            }
            // Released separately from the disconnect, as one point may exist without the other.
            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            if (factory != nullptr)
                factory->release();
            if (entered)
                if (auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                    exit();
            if (module != nullptr)
                dlclose (module);
        }
    };

    DirectController::DirectController() : parts (std::make_unique<Parts>())
    {
        if (! parts->open())
            parts.reset();
    }

    // Defaulted here, where Parts is complete; the header only declares it, and unique_ptr needs
    // the full type to delete it.
    DirectController::~DirectController() = default;

    bool DirectController::isValid() const noexcept { return parts != nullptr; }

    int DirectController::numParameters() const
    {
        return parts->controller->getParameterCount();
    }

    juce::String DirectController::title (int index) const
    {
        Vst::ParameterInfo info {};
        parts->controller->getParameterInfo (index, info);
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
    }

    bool DirectController::isBypass (int index) const
    {
        Vst::ParameterInfo info {};
        parts->controller->getParameterInfo (index, info);
        // Other flags may be set too, so only the one bit is tested: an automatable bypass has
        // 0x10001, and masking with 0x10000 leaves it non-zero.
        return (info.flags & Vst::ParameterInfo::kIsBypass) != 0;
    }

    double DirectController::normalised (int index) const
    {
        // The controller addresses values by id, not by position, so the index is first translated
        // through the parameter's info.
        Vst::ParameterInfo info {};
        parts->controller->getParameterInfo (index, info);
        return parts->controller->getParamNormalized (info.id);
    }

    void DirectController::setNormalised (int index, double value)
    {
        Vst::ParameterInfo info {};
        parts->controller->getParameterInfo (index, info);
        parts->controller->setParamNormalized (info.id, value);
    }
}
