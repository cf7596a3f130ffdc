#pragma once

#include "audio/AudioDataModel.h"
#include "lyrics/LyricDownloadJob.h"
#include "models/TransportModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>

class SongDocument;

/** Sets every line's "endTime" to the next line's "startTime" and the last one's to the given end;
    without undo. A tree without lines is left alone. */
void setLyricEndTimes (juce::ValueTree& lyricTree, float endOfLastLine);

/** The song's synchronised lyrics: lines ("Marker": "startTime", "endTime", "markerText",
    "markerColor") and tags in the song's "Lyric" tree. Follows the playhead to know the current line,
    and reads and writes LRC and plain text. Message thread only. */
class LyricDataModel : public juce::ValueTree::Listener,
                       public TransportModel::Listener,
                       public AudioDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** All lines were replaced, or the model was bound to another song's tree. */
        virtual void lyricsReplaced (LyricDataModel&, juce::ValueTree& /*lyricTree*/, juce::UndoManager*) {}
        /** A property of the tree or of a line changed, a line came or went, or the lines were reordered. */
        virtual void lyricsChanged (LyricDataModel&, juce::ValueTree& /*changedTree*/) {}
        virtual void currentLyricChanged (int lineIndex) { juce::ignoreUnused (lineIndex); }
    };

    LyricDataModel();
    ~LyricDataModel() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    juce::ValueTree& GetTree() noexcept { return m_tree; }
    juce::UndoManager* getUndoManager() const noexcept { return m_undoManager; }

    /** Binds to a song's "Lyric" tree and its undo manager; the current line becomes 0, told to every listener. */
    void SetTree (juce::ValueTree& lyricTree, juce::UndoManager* undoManager);

    /** The current line; it may name no line while the lines change, so readers check it. */
    int getCurrentLyricIndex() const noexcept { return m_currentIndex; }
    void setCurrentLyricIndex (int index);

    /** The line whose [start, max (start, end)) holds the time, searched from the hint to the end and
        then from the start; 0 when none does. */
    int getLyricIndexAtTime (int hint, double time) const;

    virtual void updateCurrentLyric (double playheadTime);

    /** Replaces every line by the "Marker" children of the given tree as one undoable "Import Lyrics"
        step, the last line ending at the given time. */
    void replaceLyrics (juce::ValueTree& newLines, float endOfLastLine);

    /** Reads LRC text (tags at once, lines as one replacement); false when it was abandoned or left no lines. */
    bool ImportLrcLyrics (const juce::String& text, float songLength);
    bool ImportLrcFile (const juce::File& file, float songLength);
    /** Spreads untimed lines over the song (180 s when the length is 1 s or less). */
    void ImportTextLyrics (const juce::String& text, float songLength);

    juce::String ExportLrc() const;
    /** The words, one line each; with section names from the song's sections among them. */
    juce::String getLyricsAsText (bool withSectionNames) const;
    juce::String getLyricsAsText (const juce::ValueTree& sectionTimings) const;

    juce::CachedValue<juce::String> m_title, m_artist, m_album, m_lyricAuthor, m_length, m_offset;

    //==============================================================================
    // Lyric downloads

    /** Starts a download for the open song and returns at once. A user's request (interactive) first
        asks for the track information, always when askAlways is set, else when the song lacks a title,
        album or artist; an automatic one never asks and fails quietly. Nothing without an open song. */
    void FetchAndImportLyrics (bool askAlways, bool interactive);

    /** Puts one download for the open song on the job pool ("Lyric"); a duration of 0 is not sent. */
    void downloadUsingJob (const juce::String& title, const juce::String& album, const juce::String& artist,
                           float durationSeconds, bool fromDialog);

    /** What a download was started for: its song and whether its failures are shown. */
    struct DownloadRequest
    {
        std::weak_ptr<SongDocument> song;
        juce::String title, album, artist;
        bool fromDialog = false;
        bool interactive = false;
    };

    /** A download's result, on the message thread: imported into the song it was started for, and
        dropped when that song is no longer open. Lyrics that hold no line change nothing. */
    void handleDownloadResult (const DownloadRequest& request, LrcLibDownloader::LyricType kind, const juce::String& lyrics,
                               const juce::String& message, LyricDownloadTask::CallbackStatus status);

    /** The interactive flag of the last FetchAndImportLyrics call; each download keeps its own. */
    bool m_interactive = true;

    /** The track information last confirmed in the dialog, offered for fields the song lacks. */
    juce::String m_lastTitle, m_lastAlbum, m_lastArtist;

    /** Shows the track-information dialog; the real dialog unless replaced. */
    std::function<void (const juce::String& windowTitle, const juce::String& title, const juce::String& album,
                        const juce::String& artist, std::function<void (int, const juce::String&, const juce::String&,
                                                                        const juce::String&, bool)> callback)> m_showTrackDialog;

    /** The lyrics service to ask; the settings' unless given. */
    std::optional<LyricDownloadJob::Service> m_downloadService;

    /** Shows the work area's lyric lane; set by the work area while it exists. */
    std::function<void()> m_showLyricLane;

private:
    void bindTags();
    float lineStart (int index) const;
    float lineEnd (int index) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void playheadTimeChanged (double time) override { updateCurrentLyric (time); }
    void playheadJumped (double time) override { updateCurrentLyric (time); }

    juce::ValueTree m_tree;
    juce::UndoManager* m_undoManager = nullptr;
    int m_currentIndex = 0;
    double m_lastPlayheadTime = -1.0;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricDataModel)
};
