/*
 * A file-list row that shows one playlist file through a PlaylistHeader child, drawing its own
 * selection and hover background beneath it. The list's item factory calls update with the row's
 * entry. update loads the playlist from the "Playlists" model, hands it to the header, and records
 * the row index and selection that painting and mouse handling use. The header ignores the mouse,
 * so every click lands here: the row selects itself in the owner list, then forwards click and
 * double-click messages carrying its file. paint chooses colours through lookFor and also rewrites
 * the header's name and info colours, so the header's texts follow the fill.
 */
#include "playlists/PlaylistListBoxItem.h"

#include "app/TheApp.h"
#include "playlists/PlaylistsDataModel.h"
#include "ui/look/AppLookAndFeel.h"

PlaylistListBoxItem::PlaylistListBoxItem (FileListBox_Searchable& ownerList)
    : owner (ownerList)
{
    header.setMargin (4);
    header.m_backgroundColour = juce::Colours::transparentBlack;

    // One text colour is taken to contrast with surface2. Name and second line use it at alpha
    // 0xCC, and description and info at 0x99. paint later overwrites the name and info colours.
    const auto text = PlaylistHeader::contrastColourFor (getLookAndFeel().findColour (AppLookAndFeel::surface2ColourId));
    header.m_nameColour = text.withAlpha ((juce::uint8) 0xCC);
    header.m_secondTextColour = text.withAlpha ((juce::uint8) 0xCC);
    header.m_descriptionColour = text.withAlpha ((juce::uint8) 0x99);
    header.m_infoColour = text.withAlpha ((juce::uint8) 0x99);

    // Every click must reach the row, which selects it and tells the list.
    header.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (header);
}

void PlaylistListBoxItem::update (const juce::File& folder, const DirectoryList_Searchable::FileInfo* info, int row, bool selected)
{
    // The stored row index is what mouseDown passes to the owner, so it must follow reuse of this
    // component for another row.
    if (selected != isSelected || row != rowIndex)
    {
        isSelected = selected;
        rowIndex = row;
        repaint();
    }

    // With a null info, newFile stays empty and only file is cleared below; playlist and the
    // header keep what they had.
    juce::File newFile;
    if (info != nullptr)
    {
        // The entry's filename is used when present, otherwise its path.
        newFile = folder.getChildFile (info->filename.isNotEmpty() ? info->filename : info->path);
        auto* app = TheApp::getApp();
        // Without an application this throws DataModelStore::notFoundText instead of returning.
        if (app == nullptr)
            throw DataModelStore::notFoundText;
        auto* model = app->m_models.Get<PlaylistsDataModel> ("Playlists");
        // A row shown for a moment with another tab's entries must not read audio files as playlists.
        playlist = newFile.hasFileExtension (".qvpl") ? model->loadPlaylist (newFile) : nullptr;
        header.setPlaylist (playlist);
    }

    // Paths are compared case-insensitively, so a path that differs only in letter case neither
    // replaces file nor repaints.
    if (! newFile.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
    {
        file = newFile;
        repaint();
    }
}

void PlaylistListBoxItem::mouseEnter (const juce::MouseEvent&)
{
    isMouseOver = true;
    repaint();
}

void PlaylistListBoxItem::mouseExit (const juce::MouseEvent&)
{
    isMouseOver = false;
    repaint();
}

void PlaylistListBoxItem::mouseDown (const juce::MouseEvent& e)
{
    // For a context-menu click, an already selected row keeps the whole selection, so the menu
    // applies to all of it. An unselected row becomes the only selection.
    if (e.mods.isPopupMenu())
    {
        if (! owner.isRowSelected (rowIndex))
            owner.selectRow (rowIndex);
    }
    else
        owner.selectRowsBasedOnModifierKeys (rowIndex, e.mods, true);

    // The message goes out after the selection change, so listeners see the new selection.
    owner.sendMouseClickMessage (file, e);
}

void PlaylistListBoxItem::mouseDoubleClick (const juce::MouseEvent&)
{
    owner.sendDoubleClickMessage (file);
}

// Selected rows get a full highlight with no bottom line, hovered rows get the highlight at alpha
// 0x80 with a line, and other rows get no fill with a line.
PlaylistListBoxItem::Look PlaylistListBoxItem::lookFor (const juce::LookAndFeel& lf, bool selected, bool mouseOver)
{
    using D = juce::DirectoryContentsDisplayComponent;
    if (selected)
        return { lf.findColour (D::highlightColourId), lf.findColour (D::highlightedTextColourId), false };
    if (mouseOver)
        return { lf.findColour (D::highlightColourId).withAlpha ((juce::uint8) 0x80), lf.findColour (D::highlightedTextColourId), true };
    return { juce::Colours::transparentBlack, lf.findColour (D::textColourId), true };
}

void PlaylistListBoxItem::paintBackground (juce::Graphics& g, const juce::LookAndFeel& lf, const Look& look, int width, int height)
{
    // Transparent means the plain row: nothing is filled.
    if (! look.fill.isTransparent())
        g.fillAll (look.fill);

    // The line is one pixel at y = height - 1, for example y = 59 in a 60-pixel row.
    if (look.bottomLine && width > 0)
    {
        g.setColour (lf.findColour (AppLookAndFeel::surface1ColourId));
        g.fillRect (0, height - 1, width, 1);
    }
}

void PlaylistListBoxItem::paint (juce::Graphics& g)
{
    const auto look = lookFor (getLookAndFeel(), isSelected, isMouseOver);
    paintBackground (g, getLookAndFeel(), look, getWidth(), getHeight());
    // The header is a child, so it is painted after this, using the colours set here in the same
    // pass. Info text is drawn at alpha 0x66.
    header.m_nameColour = look.text;
    header.m_infoColour = look.text.withAlpha ((juce::uint8) 0x66);
}

void PlaylistListBoxItem::resized()
{
    // The header covers the whole row; its 4-pixel margin comes from the constructor.
    header.setBounds (getLocalBounds());
}
