// A small Windows VST3 host that loads a plug-in bundle, reads its factory, renders notes and opens
// the plug-in's editor.
#pragma once

#include "Vst3EditorWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace Zarv::Testing
{
struct Vst3ClassInfo
{
    std::string category; // "Audio Module Class" for a processor component
    std::string name;
    std::string subCategories;
    std::string vendor;
};

struct Vst3Note
{
    int sampleOffset = 0; // inside the block passed to process()
    int pitch = 60;
    float velocity = 0.8f; // 0 with isOn false releases the note
    bool isOn = true;
};

class Vst3TestHost
{
public:
    // Loads the module (a bundle folder or the DLL inside it) and calls its InitDll.
    explicit Vst3TestHost (const std::string& bundlePath);
    ~Vst3TestHost();

    Vst3TestHost (const Vst3TestHost&) = delete;
    Vst3TestHost& operator= (const Vst3TestHost&) = delete;

    // Empty while everything so far worked, else what failed first.
    const std::string& error() const { return failure; }

    std::string factoryVendor() const;
    std::vector<Vst3ClassInfo> classes() const;

    // Creates the component of class `index`, initialises it with this host, activates its
    // event input and a stereo output and starts processing.
    bool startComponent (int index, double sampleRate, int maxBlockSize);
    int numOutputBuses() const;
    std::string outputBusName() const;

    // Renders one block of numSamples; returns the output channels. Another thread than the one
    // that drives the controller may call it, as a host's audio thread does.
    std::vector<std::vector<float>> process (int numSamples, const std::vector<Vst3Note>& notes);

    // Creates the started component's edit controller, initialises it, connects the two and hands
    // the controller the component's state.
    bool startController();
    // The controller's editor view in a window of its own (its error() says what failed).
    std::unique_ptr<Vst3EditorWindow> openEditor();

    // Programs as the controller's program parameter offers them, changed as a host does it.
    int numPrograms() const;
    int currentProgram() const;
    bool selectProgram (int index);

private:
    struct Module;
    struct Component;
    std::unique_ptr<Module> module;
    std::unique_ptr<Component> component;
    std::string failure;
};
} // namespace Zarv::Testing
