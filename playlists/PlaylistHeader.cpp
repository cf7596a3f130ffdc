/*
 * Manages the playlist header: finding, composing and storing its cover, laying it out, painting
 * it and applying name and description edits. paint first calls updateCover, which works through
 * the cover state kept on the Playlist itself (coverFileChecked, coverImage, coverNeedsUpdate). A
 * Playlist can therefore be shared by several headers, and Playlist events drop the cached picture
 * so it is built again. Composed covers are saved as PNGs carrying a tEXt chunk marker, so
 * isOwnCoverFile can tell them from pictures the user placed. Saving is deferred to the message
 * queue, and computeLayout is a pure function of size, margin, cover size and description.
 */
#include "playlists/PlaylistHeader.h"

#include "playlists/PlaylistPropertiesDialog.h"
#include "playlists/PlaylistsDataModel.h"
#include "ui/look/AppLookAndFeel.h"

#include <cstring>

namespace
{
// A PNG text chunk that marks the covers this program composed, so a picture the user put beside
// the playlist is never replaced by a composed one.
constexpr char coverMarkerKey[] = "Software";
constexpr char coverMarkerValue[] = "Quavero playlist cover";

// A tEXt chunk's data is a keyword, a zero byte, then the text. The text is stored without a
// terminator because the chunk length marks its end.
juce::MemoryBlock coverMarkerData()
{
    juce::MemoryBlock data;
    data.append (coverMarkerKey, sizeof (coverMarkerKey)); // with its terminating zero, as the format wants
    data.append (coverMarkerValue, sizeof (coverMarkerValue) - 1);
    return data;
}

// Computes the CRC every PNG chunk carries over its type and data, bit by bit: it starts from all
// ones and inverts the result at the end.
juce::uint32 pngCrc (const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers most significant byte first, so 0x1a is appended as 00 00 00 1a.
void appendBigEndian (juce::MemoryBlock& block, juce::uint32 value)
{
    const juce::uint8 bytes[] = { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value };
    block.append (bytes, 4);
}

juce::uint32 readBigEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

/** The PNG with the marker chunk put in just before its closing chunk. */
juce::MemoryBlock withCoverMarker (const juce::MemoryBlock& png)
{
    // A PNG needs its 8-byte signature plus the closing 12-byte chunk (empty length, type, CRC),
    // so anything under 20 bytes is returned as it is.
    constexpr size_t endChunkSize = 12;
    if (png.getSize() < 8 + endChunkSize)
        return png;

    juce::MemoryBlock chunk ("tEXt", 4);
    chunk.append (coverMarkerData().getData(), coverMarkerData().getSize());

    // The marker chunk is inserted between the image data and the closing chunk. Its length field
    // counts only the data, so it is the chunk size minus the 4 type bytes, and its CRC covers
    // type and data.
    juce::MemoryBlock result (png.getData(), png.getSize() - endChunkSize);
    appendBigEndian (result, (juce::uint32) chunk.getSize() - 4);
    result.append (chunk.getData(), chunk.getSize());
    appendBigEndian (result, pngCrc (static_cast<const juce::uint8*> (chunk.getData()), chunk.getSize()));
    result.append (static_cast<const char*> (png.getData()) + png.getSize() - endChunkSize, endChunkSize);
    return result;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Equal images share their pixel data, so no bytes need comparing.
    if (a == b)
        return true;
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    // Compares only width times pixel stride per line, leaving out any padding at the end of a
    // line.
    const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
            return false;
    return true;
}

// A record is still being read when its status is ok but its tags are not valid yet.
bool recordIsPending (const MusicTrackInfo& info)
{
    return ! info.tagsValid && info.status == MusicTrackInfo::ok;
}
} // namespace

//==============================================================================
PlaylistHeader::PlaylistHeader (bool useSongColours)
    : m_useSongColours (useSongColours)
{
    // Theme colours apply until updateCover takes them from the first song's record.
    m_backgroundColour = getLookAndFeel().findColour (AppLookAndFeel::controlSurfaceColourId);
    const auto contrast = contrastColourFor (m_backgroundColour);
    m_nameColour = contrast.withAlpha ((juce::uint8) 0xcc);
    m_secondTextColour = contrast.withAlpha ((juce::uint8) 0xcc);
    m_descriptionColour = contrast.withAlpha ((juce::uint8) 0x99);
    m_infoColour = contrast.withAlpha ((juce::uint8) 0x99);
}

PlaylistHeader::~PlaylistHeader()
{
    if (m_playlist != nullptr)
        m_playlist->removeListener (this);
}

void PlaylistHeader::setPlaylist (std::shared_ptr<Playlist> playlist)
{
    if (m_playlist != nullptr)
        m_playlist->removeListener (this);

    m_playlist = std::move (playlist);

    if (m_playlist != nullptr)
    {
        m_playlist->removeListener (this); // never twice
        m_playlist->addListener (this);
    }

    // Clears the shown cover so the next paint takes the new playlist's cover.
    m_cover = {};
    repaint();
}

// Drops the cached cover on the Playlist too, so the next updateCover can compose it again when
// the playlist marks it as needing an update.
void PlaylistHeader::playlistChanged (int, int)
{
    if (m_playlist != nullptr)
        m_playlist->coverImage = {};
    m_cover = {};
    repaint();
}

// Only the shown copy is dropped; paint re-reads the playlist's cover and can retry a composition
// that an unread record left pending.
void PlaylistHeader::songInfoLoaded (std::shared_ptr<MusicTrackInfo>)
{
    m_cover = {};
    repaint();
}

//==============================================================================
juce::File PlaylistHeader::getCoverFile (const juce::File& playlistFile)
{
    // For example, "Mix.qvpl" maps to "Mix.png" in the same folder.
    return playlistFile.withFileExtension (".png");
}

float PlaylistHeader::perceivedBrightness (juce::Colour colour)
{
    // The weights add up to 1, so a grey keeps its level: 128 gives about 0.502, which is at least
    // 0.5, so contrastColourFor picks black.
    const auto r = colour.getRed() / 255.0f, g = colour.getGreen() / 255.0f, b = colour.getBlue() / 255.0f;
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour PlaylistHeader::contrastColourFor (juce::Colour background)
{
    return perceivedBrightness (background) >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

juce::Image PlaylistHeader::composeCover (Playlist& playlist, bool& pending)
{
    pending = false;
    std::vector<juce::Image> collected;

    // Walks songs in order until four distinct thumbnails are found. Missing records are skipped,
    // and unread ones only set pending.
    for (int i = 0; i < playlist.getNumSongs() && collected.size() < 4; ++i)
    {
        const auto info = playlist.getSongInfo (i);
        if (info == nullptr)
            continue;

        if (recordIsPending (*info))
        {
            pending = true;
            continue;
        }

        const auto& thumbnail = info->thumbnail;
        // Thumbnails with identical pixels count once, so repeated album covers don't fill the
        // mosaic.
        if (std::none_of (collected.begin(), collected.end(), [&] (const juce::Image& c) { return samePixels (c, thumbnail); }))
            collected.push_back (thumbnail);
    }

    if (collected.size() == 4)
    {
        // A 200 by 200 picture cleared to transparent: entry 0 goes top left, 1 top right, 2
        // bottom left and 3 bottom right, 100 pixels each. An invalid thumbnail leaves its quarter
        // empty.
        juce::Image mosaic (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (mosaic);
        for (size_t k = 0; k < 4; ++k)
            if (const auto& image = collected[k]; image.isValid())
                g.drawImage (image, (int) (k % 2) * 100, (int) (k / 2) * 100, 100, 100, 0, 0, image.getWidth(), image.getHeight());
        return mosaic;
    }

    // With fewer than four, the first cover is used only once no record is pending, so a cover is
    // not settled before all are read.
    if (! collected.empty() && ! pending && collected.front().isValid())
        return collected.front();

    return {};
}

bool PlaylistHeader::isOwnCoverFile (const juce::File& file)
{
    juce::MemoryBlock data;
    // Files over 64 MiB, unreadable files or files shorter than a signature are not treated as own
    // covers.
    if (file.getSize() > 64 * 1024 * 1024 || ! file.loadFileAsData (data) || data.getSize() < 8)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto marker = coverMarkerData();

    // Walks the chunks after the 8-byte signature. Each occupies its data length plus 12 bytes for
    // length, type and CRC.
    for (size_t pos = 8; pos + 8 <= data.getSize();)
    {
        const auto length = (size_t) readBigEndian (bytes + pos);
        // A length running past the end of the data ends the walk.
        if (length > data.getSize() - pos - 8)
            return false;

        const auto* type = bytes + pos + 4;
        if (std::memcmp (type, "tEXt", 4) == 0 && length == marker.getSize()
            && std::memcmp (type + 4, marker.getData(), length) == 0)
            return true;
        if (std::memcmp (type, "IEND", 4) == 0)
            return false;

        pos += length + 12;
    }

    return false;
}

bool PlaylistHeader::writeCoverFile (const juce::File& file, const juce::Image& cover)
{
    // A file that exists without the marker belongs to the user and is never overwritten.
    if (! cover.isValid() || (file.exists() && ! isOwnCoverFile (file)))
        return false;

    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (cover, png))
        return false;

    const auto marked = withCoverMarker (png.getMemoryBlock());
    // The PNG goes to a temporary file first and then replaces the target, so a failed write
    // leaves the old file.
    juce::TemporaryFile temp (file);
    return temp.getFile().replaceWithData (marked.getData(), marked.getSize()) && temp.overwriteTargetFileWithTemporary();
}

void PlaylistHeader::scheduleCoverWrite (const juce::File& file, const juce::Image& cover)
{
    // Painting does no file work: the cover is written once the paint is over.
    juce::MessageManager::callAsync ([file, cover] { writeCoverFile (file, cover); });
}

void PlaylistHeader::updateCover()
{
    auto* playlist = m_playlist.get();
    // An empty playlist gets no cover work and keeps its colours.
    if (playlist == nullptr || playlist->getNumSongs() == 0)
        return;

    const auto coverFile = getCoverFile (playlist->getPlaylistFile());
    bool loaded = false;

    // The picture beside the file is read only once per playlist, however many headers show it.
    if (! playlist->coverFileChecked)
    {
        playlist->coverFileChecked = true;
        playlist->coverImage = juce::ImageFileFormat::loadFrom (coverFile);
        loaded = playlist->coverImage.isValid();
    }

    // Composes only when nothing was just loaded, the playlist asks for an update and no picture
    // is cached.
    if (! loaded && playlist->coverNeedsUpdate && ! playlist->coverImage.isValid())
    {
        if (coverFile.existsAsFile() && ! isOwnCoverFile (coverFile))
        {
            // The user's own picture stays the cover whatever the songs are.
            playlist->coverImage = juce::ImageFileFormat::loadFrom (coverFile);
        }

        if (playlist->coverImage.isValid())
        {
            playlist->coverNeedsUpdate = false;
        }
        else
        {
            bool pending = false;
            playlist->coverImage = composeCover (*playlist, pending);
            // While a record is pending the flag stays set, so a later paint composes again once
            // it is read.
            playlist->coverNeedsUpdate = pending;

            if (playlist->coverImage.isValid())
                scheduleCoverWrite (coverFile, playlist->coverImage);
        }
    }

    m_cover = playlist->coverImage;

    if (m_useSongColours)
    {
        // A record still being read has no colours yet.
        if (const auto info = playlist->getSongInfo (0); info != nullptr && info->imagesLoaded)
        {
            m_backgroundColour = info->colours[0];
            m_nameColour = info->colours[1];
            m_secondTextColour = info->colours[2];
            m_descriptionColour = info->colours[3];
            m_infoColour = info->colours[4];
        }
    }
}

//==============================================================================
PlaylistHeader::Layout PlaylistHeader::computeLayout (int width, int height, int margin, juce::Rectangle<int> cover,
                                                      const juce::String& description)
{
    // Example: width 300, height 80, margin 4, square cover. The cover width is c = 72 + 8 = 80,
    // giving coverBox (224, 4, 72, 72) and a text width of 215. The layout is large, with a
    // 26-point name in (4, 4, 207, 26). With a description, it goes at y 34 with height 72 - 30 -
    // 14 = 28.
    Layout l;
    l.textAreaWidth = width;

    // Below 191 pixels wide there is no cover area, and the text takes the full width.
    if (width >= 191)
    {
        l.hasCoverArea = true;
        int c = 0;

        if (! cover.isEmpty())
        {
            const auto k = std::max (height, 0);
            // The cover is scaled to the inner height and keeps its aspect ratio, but never
            // exceeds the header's width.
            c = std::min (width, (int) ((double) (k - 2 * margin) * cover.getWidth() / cover.getHeight()) + 2 * margin);
            l.coverBox = { width - c + margin, margin, c - 2 * margin, k - 2 * margin };
        }
        else
        {
            // Without a cover, the frame is a square the size of the shorter side.
            const auto s = std::min (width, height);
            l.coverBox = { width - s + margin, margin, std::max (s - 2 * margin, 0), std::max (height - 2 * margin, 0) };
            c = s;
        }

        l.textAreaWidth = std::max (width - c - 5, 0);
    }

    const auto a = l.textAreaWidth;
    l.large = height > 65;
    l.nameFontHeight = l.large ? 26.0f : 22.0f;
    l.infoFontHeight = l.large ? 18.0f : 16.0f;
    const auto nameHeight = (int) l.nameFontHeight;
    const auto t = l.large ? 0 : 5;
    l.showDescription = l.large && description.isNotEmpty() && height >= 61 && a >= 151;

    const auto w = std::max (a - 8, 0), h = std::max (height - 8, 0);
    l.nameArea = { 4, t + 4, w, nameHeight };

    if (l.showDescription)
    {
        const auto r1 = std::min (h, nameHeight + 4);
        const auto r2 = std::min (h - r1, 14);
        // Descriptions over 100 characters start 6 pixels higher to fit more lines.
        const auto y = 4 + r1 - (description.length() > 100 ? 6 : 0);
        l.descriptionArea = { 4, y, w, std::max (h - r1 - r2, 0) };
        l.infoTop = y;
    }
    else
    {
        // With a height of 60, the layout is small: t is 5 and the name is 22, so the info line
        // starts at 35.
        l.infoTop = nameHeight + t + 8;
    }

    return l;
}

void PlaylistHeader::paint (juce::Graphics& g)
{
    // Runs first because both the cover and the song colours come from it.
    updateCover();

    const auto width = getWidth(), height = getHeight();
    g.fillAll (m_backgroundColour);
    const auto contrast = contrastColourFor (m_backgroundColour);

    if (m_playlist == nullptr)
    {
        const juce::Font font (16.0f);
        g.setFont (font);
        g.setColour (contrast);
        g.drawMultiLineText ("\nNo playlist file.\n\nOpen a playlist from the Browser tab's Playlist dir.", 0,
                             (int) font.getHeight(), width, juce::Justification::centred);
        return;
    }

    const auto& file = m_playlist->getPlaylistFile();
    if (file == juce::File() || ! file.exists())
    {
        g.setColour (m_descriptionColour);
        g.drawText ("Playlist file not found!", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const auto description = m_playlist->getDescription();
    // Passing the cover's bounds makes an empty cover give the square frame.
    const auto l = computeLayout (width, height, m_margin, m_cover.getBounds(), description);

    if (l.hasCoverArea)
    {
        if (m_cover.isValid())
        {
            g.drawImage (m_cover, l.coverBox.toFloat(), juce::RectanglePlacement::centred);
        }
        else
        {
            const auto frame = contrast.withAlpha ((juce::uint8) 0x1a);
            g.setColour (frame);
            g.drawRoundedRectangle (l.coverBox.toFloat(), 4.0f, 2.0f);
            g.setFont (12.0f);
            g.drawText ("No Cover", l.coverBox, juce::Justification::centred, true);
        }
    }

    g.setColour (m_nameColour);
    g.setFont (juce::Font (l.nameFontHeight, juce::Font::bold));
    g.drawFittedText (m_playlist->getName(), l.nameArea, juce::Justification::centredLeft, 1);

    auto base = l.infoTop;
    if (l.showDescription)
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::left);
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (description, juce::Font (14.0f), m_descriptionColour);

        juce::TextLayout layout;
        layout.createLayout (text, (float) l.descriptionArea.getWidth());
        // The text's height is capped at the area's height; the info line then starts below the
        // drawn text.
        const auto drawn = (int) std::min (layout.getHeight(), (float) l.descriptionArea.getHeight());
        const auto area = l.descriptionArea.withHeight (drawn);
        {
            // A layout draws all its lines; only those that fit may show.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area);
            layout.draw (g, area.toFloat());
        }
        base = area.getBottom();
    }

    g.setColour (m_infoColour);
    g.setFont (juce::Font (l.infoFontHeight));
    // The info line uses the name area's width, so it never runs into the cover.
    g.drawFittedText (juce::String (m_playlist->getNumSongs()) + " songs - " + m_playlist->getDurationText(),
                      { 4, base + 4, l.nameArea.getWidth(), (int) l.infoFontHeight }, juce::Justification::centredLeft, 1);
}

//==============================================================================
void PlaylistHeader::mouseDoubleClick (const juce::MouseEvent&)
{
    if (m_playlist == nullptr)
        return;

    // The header may be gone, or show another playlist, by the time the dialog closes.
    juce::Component::SafePointer<PlaylistHeader> self (this);
    // The dialog starts from the current name and description.
    PlaylistPropertiesDialog::ShowDialog ("Edit Playlist", m_playlist->getName(), m_playlist->getDescription(),
                                          [self] (int result, const juce::String& name, const juce::String& description)
                                          {
                                              if (self != nullptr)
                                                  self->applyEdit (result, name, description);
                                          },
                                          false);
}

void PlaylistHeader::applyEdit (int result, const juce::String& newName, const juce::String& newDescription)
{
    // The local copy keeps the playlist alive for the whole edit, even if the header switches
    // playlists.
    const auto playlist = m_playlist;
    // Only result 1 applies the edit; any other result leaves the playlist untouched.
    if (result != 1 || playlist == nullptr)
        return;

    playlist->setDescription (newDescription);

    if (newName != playlist->getName())
    {
        playlist->setName (newName);

        const auto oldFile = playlist->getPlaylistFile();
        const auto folder = oldFile.getParentDirectory();
        const auto stem = PlaylistsDataModel::makePlaylistFileName (newName);
        auto target = folder.getChildFile (stem + ".qvpl");

        // A name whose file name is the file's own keeps the file; only another file makes a number.
        if (target != oldFile)
            target = folder.getNonexistentChildFile (stem, ".qvpl", false);

        // The file is moved only when the target differs, the old file exists and the move
        // succeeds. Otherwise the name changes but the file keeps its path.
        if (target != oldFile && oldFile.existsAsFile() && oldFile.moveFileTo (target))
        {
            const auto oldCover = getCoverFile (oldFile), newCover = getCoverFile (target);
            // The cover follows the file unless a picture already sits under the new name.
            if (oldCover.existsAsFile() && ! newCover.exists())
                oldCover.moveFileTo (newCover);

            playlist->setPlaylistFile (target);
        }
    }

    // Saves to whichever file the playlist now points at.
    playlist->save();
    repaint();
}
