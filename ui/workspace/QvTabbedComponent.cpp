/*
 * A tabbed component whose tab bar also holds a toggle button drawn from an embedded SVG, bound to
 * the on-screen piano command when an application instance exists. placePianoToggle keeps the
 * button at the bar's right end or hides it.
 */
#include "ui/workspace/QvTabbedComponent.h"

#include "app/TheApp.h"

namespace
{
// A small keyboard: white keys with four black ones.
constexpr const char* pianoSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 49 26" width="49" height="26">)"
    R"(<rect x="3" y="2" width="43" height="22" rx="2" fill="none" stroke="#000" stroke-width="1.5"/>)"
    R"(<path d="M11.6 2v22M20.2 2v22M28.8 2v22M37.4 2v22" stroke="#000" stroke-width="1"/>)"
    R"(<path d="M9 2h5v13h-5zM17.6 2h5v13h-5zM35 2h5v13h-5zM26.2 2h5v13h-5z" fill="#000"/></svg>)";
} // namespace

QvTabbedComponent::QvTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    auto image = juce::Drawable::createFromImageData (pianoSvg, std::strlen (pianoSvg));
    auto& lf = getLookAndFeel();
    pianoToggle = std::make_unique<SvgButton> (std::move (image), lf.findColour (juce::TextButton::textColourOffId),
                                               juce::Colours::limegreen, "Toggle display of the onscreen piano",
                                               juce::Colours::transparentBlack);
    pianoToggle->setName ("Text");
    pianoToggle->setInset (2);
    // Without an application instance the button carries no command.
    if (auto* app = TheApp::getApp())
        pianoToggle->setCommandToTrigger (&app->m_commandManager, toggleOnscreenPianoCommand, false);
    getTabbedButtonBar().addAndMakeVisible (*pianoToggle);
}

QvTabbedComponent::~QvTabbedComponent()
{
    pianoToggle.reset();
}

void QvTabbedComponent::placePianoToggle()
{
    auto& bar = getTabbedButtonBar();
    int right = 0;
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* tab = bar.getTabButton (i))
            right = juce::jmax (right, tab->getRight());

    // Example: in a 300-pixel bar the button spans 258 to 298, so tabs ending at 250 leave 50
    // pixels and it shows, while tabs ending at 257 leave only 43 and it hides.
    const bool room = bar.getWidth() - right > 43;
    pianoToggle->setVisible (room);
    if (room)
    {
        const int c = bar.getWidth() - 4;
        const int size = juce::jmin (c, 40);
        pianoToggle->setBounds (c - size + 2, 2, size, 24);
    }
}
