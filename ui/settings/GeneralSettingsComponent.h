#pragma once

#include "ui/settings/PropertyGroupComponent.h"
#include "ui/settings/SettingsPage.h"

#include <map>

/** The "General" page of the settings dialog: folders, stem saving, waveform-view behaviour, song
    handling, lane heights and what follows a load, as one scrolling group of labelled rows.

    The page copies every setting it shows into a value of its own when it is built, and its rows
    edit only those copies; applySettings writes them all back and tells the models and views that do
    not read a setting where they use it. The one live reaction is that choosing a stem format brings
    that format's quality choices and default quality. Message thread only.
*/
class GeneralSettingsComponent : public juce::Component,
                                 public SettingsPage,
                                 private juce::Value::Listener
{
public:
    /** Reads the application's settings (`getAppSettings`) into the page's values and builds the rows. */
    GeneralSettingsComponent();
    ~GeneralSettingsComponent() override;

    /** Builds the rows on the page's values; may be called again at any time, which keeps every edit. */
    void createProperties();

    /** Writes every value back and updates the "Chords" and "ViewArea" models, the lane scale and,
        through the application's view hooks, the views that only change when told. */
    void applySettings (AppSettings& settings) override;

    /** The page's copy of a setting, by its key. */
    juce::Value& getValue (const juce::Identifier& key);

    PropertyGroupComponent& getGroup() noexcept { return group; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The rows' preferred height on this page. */
    static constexpr int rowHeight = 25;

    void resized() override;

private:
    void valueChanged (juce::Value& value) override;

    /** The quality option names of a stem format ("flac", "ogg", "mp3", ...); empty when the format
        is unknown or has none. */
    static juce::StringArray getQualityOptions (const juce::String& formatName);

    std::map<juce::String, juce::Value> values; // by key
    juce::Value stemFormat;                     // refers to the "StemAudioFormat" copy
    juce::Viewport viewport;
    PropertyGroupComponent group;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsComponent)
};
