#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A settings row that edits one folder path: a text field, a "..." button that opens a folder
    chooser, and the whole row as a drop target for files and folders. The path is kept as typed;
    nothing checks that it exists. Message thread only. */
class FilePathPropertyComponent : public juce::PropertyComponent,
                                  public juce::FileDragAndDropTarget,
                                  private juce::Value::Listener
{
public:
    /** Edits the path held in the value (the row refers to the same underlying value). */
    FilePathPropertyComponent (juce::Value valueToControl, const juce::String& rowName);
    ~FilePathPropertyComponent() override;

    /** Puts a chosen or dropped path into the row: a folder as it is, anything else as the folder
        that holds it. The value changes at once. */
    void setPath (const juce::File& file);

    /** What the folder chooser returned: an existing folder is taken, anything else (a cancelled
        chooser gives an empty path) leaves the row as it is. */
    void chooserReturned (const juce::File& result);

    juce::TextPropertyComponent& getTextField() noexcept { return text; }
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }
    bool isHighlightedForDrop() const noexcept { return highlightForDrop; }

    //==============================================================================
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void refresh() override {}
    void lookAndFeelChanged() override {}

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void valueChanged (juce::Value&) override {}
    void browse();
    void setHighlightForDrop (bool highlight);

    juce::Value textValue;
    juce::TextPropertyComponent text;
    juce::TextButton browseButton { "..." };
    bool highlightForDrop = false;
    std::unique_ptr<juce::FileChooser> chooser; // the open folder chooser, at most one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePathPropertyComponent)
};
