// The standalone program's application: the framework's standalone window, given a settings file
// whose saved sound has been checked before the window reads it.
#include "engine/state/SafeBase64.h"
#include "engine/state/StateXmlCheck.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The key under which the framework's window keeps the sound between sessions.
constexpr const char* kSavedSoundKey = "filterState";
// A settings file holds window places, the audio set-up and one saved sound of at most a few MB.
constexpr juce::int64 kMaxSettingsBytes = 64 * 1024 * 1024;

// Where a damaged settings file is kept: "Zarv.settings.damaged" beside it, or when earlier
// copies are there, the first free one of "Zarv(2).settings.damaged", "Zarv(3).settings.damaged"...
juce::File damagedCopyOf (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension() + ".damaged";
    auto copy = file.getSiblingFile (name + extension);
    for (int number = 2; copy.exists(); ++number)
        copy = file.getSiblingFile (name + "(" + juce::String (number) + ")" + extension);
    return copy;
}

// The framework's XML parser is safe only on the plain form it writes itself: on other text it
// can loop forever or read past its buffer. A settings file in any other form is renamed, not
// read, and the program starts with fresh settings; the damaged file stays for the user.
void setAsideUnreadableSettings (const juce::File& file)
{
    if (!file.existsAsFile())
        return;
    juce::MemoryBlock text;
    const bool readable = file.getSize() <= kMaxSettingsBytes && file.loadFileAsData (text) &&
                          Zarv::isSafeXmlText (static_cast<const char*> (text.getData()), text.getSize());
    if (!readable)
        file.moveFileTo (damagedCopyOf (file));
}

// The framework's window decodes the saved sound with a decoder that allocates whatever size the
// text declares and aborts the program on a damaged one. Such a text is replaced by an empty one,
// which the window skips: the program starts with the default sound and saves the sound it has on
// quitting. Emptied rather than removed, so that no fallback settings (on Linux the same file, read
// a second time) supply the damaged text again.
void dropDamagedSavedSound (juce::PropertySet& settings)
{
    const auto saved = settings.getValue (kSavedSoundKey);
    if (saved.isNotEmpty() && !Zarv::isSafeBase64Text (saved, Zarv::kMaxPluginStateBytes))
        settings.setValue (kSavedSoundKey, juce::String());
}

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // The same settings file as the framework's own standalone application uses.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        setAsideUnreadableSettings (options.getDefaultFile());
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override
    {
        return JucePlugin_Name;
    }
    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        dropDamagedSavedSound (*settings);
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background,
                                                                     settings, false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Open menus and dialogs close first; the request comes back once they have.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        else
            quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};

} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
