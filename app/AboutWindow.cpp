/*
 * Builds the About panel's logo, title, version line and credits once in the constructor.
 * resized() places them, and lookAndFeelChanged() recolours the version and credits; the
 * constructor calls it too, so they have colours before the first paint. The version line comes
 * from two static helpers: formatBuildDate() turns the compiler's date and time texts into day,
 * short month name and year, and makeVersionLine() puts the version in front.
 */
#include "app/AboutWindow.h"

#include "app/TheApp.h"
#include "ui/look/AppLookAndFeel.h"

#include <BinaryData.h>

namespace
{
const juce::Colour titleOrange (0xFFFF8F13);

// Only what this build links: our own constant-Q transform needs no credit.
const char* const creditedLibraries = "The Rubber Band Library audio timestretcher and TagLib";
} // namespace

AboutWindow::AboutWindow()
{
    m_logo.setImagePlacement (juce::RectanglePlacement::centred);
    m_logo.setImage (juce::ImageCache::getFromMemory (BinaryData::quavero_logo_png, BinaryData::quavero_logo_pngSize));

    m_title.setJustificationType (juce::Justification::centred);
    m_title.setFont (juce::Font (46.0f, juce::Font::bold));
    m_title.setColour (juce::Label::textColourId, titleOrange);

    m_version.setJustificationType (juce::Justification::centred);
    // __DATE__ and __TIME__ are fixed when this file compiles.
    m_version.setText (makeVersionLine (TheApp::applicationVersion, formatBuildDate (__DATE__, __TIME__)), juce::dontSendNotification);

    m_credits.setJustificationType (juce::Justification::centredBottom);
    m_credits.setText (juce::String (TheApp::applicationName) + " uses the following 3rd party software: \n" + creditedLibraries + "\n",
                       juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &m_logo, &m_title, &m_version, &m_credits })
        addAndMakeVisible (child);

    lookAndFeelChanged();
}

AboutWindow::~AboutWindow() = default;

juce::String AboutWindow::formatBuildDate (const juce::String& compilerDate, const juce::String& compilerTime)
{
    // The compiler pads a one-digit day with a second blank.
    auto pieces = juce::StringArray::fromTokens (compilerDate, " ", {});
    // Removing the empty token left by that double blank keeps pieces[1] the day and pieces[2] the
    // year.
    pieces.removeEmptyStrings();

    static const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // indexOf gives -1 for an unknown month, which jmax turns into 0, January, since juce::Time
    // counts months from 0.
    const auto month = juce::jmax (0, months.indexOf (pieces[0]));
    const auto day = pieces[1].getIntValue();
    const auto year = pieces[2].getIntValue();

    const auto clock = juce::StringArray::fromTokens (compilerTime, ":", {});
    const juce::Time built (year, month, day, clock[0].getIntValue(), clock[1].getIntValue(), 0, 0, true);

    return juce::String (built.getDayOfMonth()) + " " + built.getMonthName (true) + " " + juce::String (built.getYear());
}

juce::String AboutWindow::makeVersionLine (const juce::String& version, const juce::String& buildDate)
{
    return "Version " + version + "    Build date: " + buildDate;
}

void AboutWindow::lookAndFeelChanged()
{
    const auto secondary = findColour (AppLookAndFeel::surface2ColourId).contrasting (0.9f);
    m_version.setColour (juce::Label::textColourId, secondary);
    m_credits.setColour (juce::Label::textColourId, secondary);
}

void AboutWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));

    // At 40 pixels or less the rule would get no positive width.
    if (w > 40)
    {
        g.setColour (findColour (AppLookAndFeel::controlPrimaryColourId));
        // The rule lies under the version line (104 to 134), or on the bottom edge when the panel
        // is shorter.
        g.fillRect (20, juce::jmin (h, 145), w - 40, 1);
    }
}

void AboutWindow::resized()
{
    const auto w = getWidth();
    const auto available = juce::jmax (0, getHeight() - 10);
    const auto logoSize = juce::jmin (w, 110);

    m_logo.setBounds (20, 20, logoSize, logoSize);
    // Each height is clamped at 0 on short windows. At a height of 400 the title is 60 high, the
    // version 30 and the credits 150, ending 40 above the bottom.
    m_title.setBounds (logoSize, juce::jmin (available, 10), w - logoSize, juce::jlimit (0, 60, available - 10));
    m_version.setBounds (logoSize, 104, w - logoSize, juce::jlimit (0, 30, available - 104));

    // Below the header band and a free band down to 210, up to 30 above the bottom.
    m_credits.setBounds (0, 210, w, juce::jmax (0, available - 30 - 210));
}
