/*
 * Edits one folder path in a settings row, through a text field, an asynchronous folder chooser
 * and file drops onto the whole row. The text field and textValue refer to the same underlying
 * value, so the field's typing and setPath's assignment both reach the setting. A browse click
 * opens the chooser, whose callback passes its result to chooserReturned and then to setPath. A
 * drag turns the drop highlight on, and a drop or an exit turns it off again, with the dropped
 * path going through setPath.
 */
#include "ui/settings/FilePathPropertyComponent.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
// The row's preferred height, given to PropertyComponent.
constexpr int rowHeight = 25;
constexpr int maxPathLength = 1024;
constexpr int buttonWidth = 20;
constexpr int gapBeforeButton = 5;
} // namespace

// The field's arguments are the maximum character count, single line (false) and editable (true).
FilePathPropertyComponent::FilePathPropertyComponent (juce::Value valueToControl, const juce::String& rowName)
    : juce::PropertyComponent (rowName, rowHeight),
      text (valueToControl, rowName, maxPathLength, false, true)
{
    // textValue's listener does nothing; the reference exists so that setPath can assign the same
    // value the field edits.
    textValue.referTo (valueToControl);
    textValue.addListener (this);

    // Only the row takes drops: the field would append the dropped paths to its text.
    text.setInterestedInFileDrag (false);
    addAndMakeVisible (text);

    browseButton.setName ("Text");
    browseButton.onClick = [this] { browse(); };
    addAndMakeVisible (browseButton);
}

FilePathPropertyComponent::~FilePathPropertyComponent()
{
    textValue.removeListener (this);
}

void FilePathPropertyComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // For a width of 300, the button takes x 280 to 300 and the field takes 275. For a width of
    // 12, the button takes all 12 and the field takes 0, because jmin keeps both widths from going
    // negative.
    const auto b = juce::jmin (w, buttonWidth);
    browseButton.setBounds (w - b, 0, b, h);
    text.setBounds (0, 0, (w - b) - juce::jmin (w - b, gapBeforeButton), h);
}

void FilePathPropertyComponent::paintOverChildren (juce::Graphics& g)
{
    if (! highlightForDrop)
        return;

    g.setColour (findColour (AppLookAndFeel::controlPrimaryColourId).withAlpha ((juce::uint8) 0x80));
    // The field's content area is offset by the field's position, which turns it into row
    // coordinates, and the overlay is drawn at half alpha over it.
    g.fillRect (getLookAndFeel().getPropertyComponentContentPosition (text) + text.getPosition());
}

//==============================================================================
void FilePathPropertyComponent::browse()
{
    const auto current = text.getText();
    // An empty field gives a default File, which leaves the start folder to the chooser.
    const auto start = current.isEmpty() ? juce::File() : juce::File (current);

    // Assigning a new chooser destroys any earlier one, so at most one is held.
    chooser = std::make_unique<juce::FileChooser> ("Select directory", start, juce::String());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this] (const juce::FileChooser& fc)
                          {
                              // The chooser belongs to this row, so the row still exists here.
                              const auto result = fc.getResult();
                              chooserReturned (result);
                              chooser.reset();
                          });
}

void FilePathPropertyComponent::chooserReturned (const juce::File& result)
{
    // A cancelled chooser gives an empty path, and a path that is no longer a folder is also
    // ignored.
    if (result.getFullPathName().isNotEmpty() && result.isDirectory())
        setPath (result);
}

void FilePathPropertyComponent::setPath (const juce::File& file)
{
    // For "/music/a/song.wav" this gives "/music/a", with the separator itself dropped.
    const auto path = file.isDirectory() ? file.getFullPathName()
                                         : file.getFullPathName().upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    text.setText (path);

    // The field takes a change of the value only on the next message, so it may still show this path
    // after the value was changed elsewhere: the value is set too.
    textValue = path;
}

//==============================================================================
bool FilePathPropertyComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    // Every drag is accepted; setPath decides what the row takes.
    return true;
}

void FilePathPropertyComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    setHighlightForDrop (true);
}

void FilePathPropertyComponent::fileDragExit (const juce::StringArray&)
{
    setHighlightForDrop (false);
}

void FilePathPropertyComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // An empty list gives an empty File, which clears the row's path.
    setPath (juce::File (files.isEmpty() ? juce::String() : files[0]));
    setHighlightForDrop (false);
}

void FilePathPropertyComponent::setHighlightForDrop (bool highlight)
{
    highlightForDrop = highlight;
    // The repaint makes paintOverChildren draw or erase the overlay.
    repaint();
}
