#include "ui/settings/MarkerLabelSetEditor.h"

#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/ColorEditorComponent.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/tracks/MarkerTrack.h"

namespace
{
constexpr int rowHeight = 28;
}

/** One entry: its name pattern, its colour and a remove button, bound to the edited copy. */
class MarkerLabelSetEditor::Row : public juce::Component
{
public:
    Row (MarkerLabelSetEditor& owner, juce::ValueTree entry)
        : m_colour (entry.getPropertyAsValue (IDs::color, nullptr), juce::Colours::white, false,
                    std::make_unique<ColorPicker> (ColorPicker::fullPickerFlags))
    {
        m_name.getTextValue().referTo (entry.getPropertyAsValue (IDs::name, nullptr));
        m_remove.setButtonText ("-");
        m_remove.setTooltip ("Remove this label");
        m_remove.onClick = [&owner, entry]
        {
            const auto index = entry.getParent().indexOf (entry);
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MarkerLabelSetEditor> (&owner), index]
            {
                if (safe != nullptr)
                    safe->removeEntry (index);
            });
        };
        addAndMakeVisible (m_name);
        addAndMakeVisible (m_colour);
        addAndMakeVisible (m_remove);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (0, 2);
        m_remove.setBounds (area.removeFromRight (24));
        area.removeFromRight (4);
        m_colour.setBounds (area.removeFromRight (110));
        area.removeFromRight (4);
        m_name.setBounds (area);
    }

private:
    juce::TextEditor m_name;
    ColorEditorComponent m_colour;
    juce::TextButton m_remove { "remove" };
};

MarkerLabelSetEditor::MarkerLabelSetEditor (std::shared_ptr<MarkerLabelSet> labelSet, MarkerTrack* lane)
    : m_labelSet (std::move (labelSet)),
      m_lane (lane),
      m_edited (m_labelSet != nullptr ? m_labelSet->GetTree().createCopy() : juce::ValueTree (IDs::Label))
{
    m_viewport.setViewedComponent (&m_rowHolder, false);
    m_viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (m_viewport);
    m_addButton.onClick = [this] { addEntry ("New label"); };
    addAndMakeVisible (m_addButton);
    rebuildRows();
    setSize (360, 320);
}

MarkerLabelSetEditor::~MarkerLabelSetEditor()
{
    m_rows.clear();
}

void MarkerLabelSetEditor::rebuildRows()
{
    m_rows.clear();

    for (auto entry : m_edited)
    {
        if (! entry.hasType (IDs::Label))
            continue;

        m_rows.push_back (std::make_unique<Row> (*this, entry));
        m_rowHolder.addAndMakeVisible (*m_rows.back());
    }

    resized();
}

void MarkerLabelSetEditor::addEntry (const juce::String& name)
{
    m_edited.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, "ffffffff" } }), nullptr);
    rebuildRows();
}

void MarkerLabelSetEditor::removeEntry (int index)
{
    if (index >= 0 && index < m_edited.getNumChildren())
    {
        m_edited.removeChild (index, nullptr);
        rebuildRows();
    }
}

void MarkerLabelSetEditor::apply()
{
    if (m_labelSet == nullptr)
        return;

    m_labelSet->CopyFrom (m_edited);
    m_labelSet->NotifyListeners();

    if (m_lane != nullptr)
        m_labelSet->ApplySchemeToTrack (m_lane);
}

void MarkerLabelSetEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));
}

void MarkerLabelSetEditor::resized()
{
    auto area = getLocalBounds();
    m_addButton.setBounds (area.removeFromBottom (28).removeFromLeft (80).reduced (0, 2));
    m_viewport.setBounds (area);

    const auto width = juce::jmax (0, m_viewport.getMaximumVisibleWidth());
    m_rowHolder.setSize (width, rowHeight * (int) m_rows.size());

    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setBounds (0, rowHeight * (int) i, width, rowHeight);
}

void MarkerLabelSetEditor::ShowModalState (const juce::String& title, std::shared_ptr<MarkerLabelSet> labelSet, MarkerTrack* lane,
                                           juce::Component* anchor, const juce::String& text, Callback callback)
{
    auto* editor = new MarkerLabelSetEditor (labelSet, lane);
    if (text.isNotEmpty())
        editor->addEntry (text);

    const auto background = anchor != nullptr ? anchor->findColour (AppLookAndFeel::surface1ColourId) : juce::Colours::darkgrey;
    auto* panel = new DialogPanelWithOkClose (editor, 10, background, true);
    panel->onCloseRequest = [editor] (bool ok)
    {
        if (ok)
            editor->apply();
        return true;
    };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.content.setOwned (panel);
    options.componentToCentreAround = anchor;
    options.dialogBackgroundColour = background;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    auto* window = options.launchAsync();
    juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create ([callback, labelSet] (int result)
    {
        if (callback != nullptr)
            callback (result, result != 0, labelSet.get());
    }));
}
