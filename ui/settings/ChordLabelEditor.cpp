#include "ui/settings/ChordLabelEditor.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/PianoBarDataModel.h"

namespace
{
const juce::Identifier autoPlaySetting { "ChordEdAutoPlay" };

juce::ValueTree* appSettingsTree()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? &app->m_settings->m_appSettings : nullptr;
}
} // namespace

ChordLabelEditor::ChordLabelEditor (std::shared_ptr<MarkerLabelSet> chordLabelSet)
    : LabelTextEditor (std::move (chordLabelSet), 1)
{
    if (auto* app = TheApp::getApp())
    {
        m_chordsModel = app->m_models.Get<ChordsDataModel> ("Chords");
        m_key = m_chordsModel->GetKey();
        m_transposition = m_chordsModel->GetEffectiveTranspose();
        m_chordsModel->addListener (this);
    }

    m_autoPlayToggle.setToggleState (isAutoPlayOn(), juce::dontSendNotification);
    m_autoPlayToggle.onClick = [this]
    {
        if (auto* settings = appSettingsTree())
            settings->setProperty (autoPlaySetting, m_autoPlayToggle.getToggleState(), nullptr);
    };
    addAndMakeVisible (m_autoPlayToggle);
    GetTextValue().addListener (this);
}

ChordLabelEditor::~ChordLabelEditor()
{
    GetTextValue().removeListener (this);

    if (m_chordsModel != nullptr)
        m_chordsModel->removeListener (this);
}

bool ChordLabelEditor::isAutoPlayOn()
{
    const auto* settings = appSettingsTree();
    return settings != nullptr && (bool) settings->getProperty (autoPlaySetting, false);
}

std::pair<int, int> ChordLabelEditor::GetPreferredSize() const
{
    return { -1, GetEditorHeight() + toggleHeight + 4 };
}

void ChordLabelEditor::resized()
{
    LabelTextEditor::resized();
    m_autoPlayToggle.setBounds (GetLabelWidth(), GetEditorHeight() + 4, juce::jmax (0, getWidth() - GetLabelWidth()), toggleHeight);
}

void ChordLabelEditor::keyChanged (const juce::String&, int transposition, const juce::String& key)
{
    m_key = key;
    m_transposition = transposition;
}

void ChordLabelEditor::valueChanged (juce::Value& value)
{
    if (m_autoPlayToggle.getToggleState() && value.toString().isNotEmpty())
        playChord (value.toString());
}

void ChordLabelEditor::playChord (const juce::String& chord)
{
    if (auto* app = TheApp::getApp())
        app->m_models.Get<PianoBarDataModel> ("PianoBar")->parseChordSymbol (chord, m_transposition, true);
}
