/*
 * Keeps a song's lyrics as a ValueTree of Marker children, each with a start time, an end time and
 * text. The title, artist, album, author, length and offset properties are bound to cached values.
 * SetTree points the model at a song's tree, updateCurrentLyric follows the playhead and announces
 * the line that holds it, and the tree listener callbacks pass each edit on as lyricsChanged. The
 * LRC and plain-text imports build a fresh tree and hand it to replaceLyrics, which fills in the
 * end times and swaps the lines in one undo step. FetchAndImportLyrics asks for track details when
 * needed and runs a download job; handleDownloadResult applies the answer only if the same song is
 * still open.
 */
#include "lyrics/LyricDataModel.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "lyrics/LrcFormat.h"
#include "lyrics/LyricTitleAlbumArtistDialog.h"
#include "ui/main/MainWindow.h"
#include "models/Identifiers.h"

namespace
{
/** Times as the imports store them: text with at most six significant digits (180, 205.67). */
juce::String timeText (float seconds)
{
    // %.6g keeps six significant digits and drops trailing zeros: 205.6789 becomes "205.679" and
    // 180.0 becomes "180".
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) seconds);
    return text;
}

juce::ValueTree makeLine (float start, const juce::String& text)
{
    // The start time is stored as that text, and lineStart reads it back through the var's
    // conversion to double.
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, timeText (start) }, { IDs::markerText, text } });
}
} // namespace

void setLyricEndTimes (juce::ValueTree& lyricTree, float endOfLastLine)
{
    const auto count = lyricTree.getNumChildren();
    if (count == 0)
        return;

    // Each line ends where the next one begins. Times are copied exactly as stored.
    for (int i = 0; i + 1 < count; ++i)
        lyricTree.getChild (i).setProperty (IDs::endTime, lyricTree.getChild (i + 1)[IDs::startTime], nullptr);

    // Only the last line needs the outside value; the callers pass the song length here.
    lyricTree.getChild (count - 1).setProperty (IDs::endTime, endOfLastLine, nullptr);
}

LyricDataModel::LyricDataModel()
    : m_tree (IDs::Lyric)
{
    // Until SetTree runs, the model listens to its own empty Lyric tree, and bindTags points the
    // cached values at that tree.
    m_tree.addListener (this);
    bindTags();
}

LyricDataModel::~LyricDataModel()
{
    m_tree.removeListener (this);
    m_listeners.clear();
}

void LyricDataModel::bindTags()
{
    // The cached values write without undo and read as empty when a property is missing. They stay
    // tied to the tree they were bound to, so every change of tree must call this again.
    m_title.referTo (m_tree, IDs::Title, nullptr, {});
    m_artist.referTo (m_tree, IDs::Artist, nullptr, {});
    m_album.referTo (m_tree, IDs::Album, nullptr, {});
    m_lyricAuthor.referTo (m_tree, IDs::LyricAuthor, nullptr, {});
    m_length.referTo (m_tree, IDs::Length, nullptr, {});
    m_offset.referTo (m_tree, IDs::Offset, nullptr, {});
}

void LyricDataModel::SetTree (juce::ValueTree& lyricTree, juce::UndoManager* undoManager)
{
    // The listener moves with the tree; leaving it on the old tree would report edits to a song
    // that is no longer shown.
    m_tree.removeListener (this);
    m_tree = lyricTree;
    m_undoManager = undoManager;
    m_tree.addListener (this);
    bindTags();

    // Every binding tells the listeners, also when the index was 0 already.
    m_currentIndex = -1;
    setCurrentLyricIndex (0);
    m_listeners.call ([this] (Listener& l) { l.lyricsReplaced (*this, m_tree, m_undoManager); });
}

void LyricDataModel::setCurrentLyricIndex (int index)
{
    // Listeners hear only real changes.
    if (index == m_currentIndex)
        return;

    m_currentIndex = index;
    m_listeners.call ([index] (Listener& l) { l.currentLyricChanged (index); });
}

float LyricDataModel::lineStart (int index) const
{
    // A missing property reads as 0 through the var's conversion.
    return (float) static_cast<double> (m_tree.getChild (index)[IDs::startTime]);
}

float LyricDataModel::lineEnd (int index) const
{
    // An end before the start is lifted to the start, so that line holds no time.
    return std::max ((float) static_cast<double> (m_tree.getChild (index)[IDs::endTime]), lineStart (index));
}

int LyricDataModel::getLyricIndexAtTime (int hint, double time) const
{
    const auto t = (float) time;
    const auto count = m_tree.getNumChildren();
    // The ranges are half-open: a time equal to one line's end belongs to the next line.
    const auto holds = [&] (int i) { return lineStart (i) <= t && t < lineEnd (i); };

    // Searching from the hint first finds the usual answer, the current line or one just after it,
    // in a few steps. The second loop wraps round to the earlier lines.
    for (int j = std::max (hint, 0); j < count; ++j)
        if (holds (j))
            return j;

    for (int i = 0; i < std::min (hint, count); ++i)
        if (holds (i))
            return i;

    return 0;
}

void LyricDataModel::updateCurrentLyric (double playheadTime)
{
    const auto t = (float) playheadTime;
    // An index outside the lines gives the empty range 0–0, which no time falls in, so a search is
    // forced.
    const bool exists = juce::isPositiveAndBelow (m_currentIndex, m_tree.getNumChildren());
    const auto start = exists ? lineStart (m_currentIndex) : 0.0f;
    const auto end = exists ? lineEnd (m_currentIndex) : 0.0f;

    // While the time stays inside the current line, nothing is searched.
    if (t < start || t >= end)
        setCurrentLyricIndex (getLyricIndexAtTime (m_currentIndex, playheadTime));

    // Kept for replaceLyrics and for start-time edits, which find the line again without a new
    // playhead update.
    m_lastPlayheadTime = playheadTime;
}

void LyricDataModel::replaceLyrics (juce::ValueTree& newLines, float endOfLastLine)
{
    // End times are set before the lines reach the model's tree.
    setLyricEndTimes (newLines, endOfLastLine);

    // The app's lyric label set, when there is one, is applied to the new lines before they move
    // in.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_labelSets.m_lyricSet != nullptr)
        app->m_labelSets.m_lyricSet->ApplyToMarkers (newLines);

    // The removals and additions share one named transaction, so a single undo brings the old
    // lyrics back.
    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ("Import Lyrics");

    // Removing from the back keeps the remaining indices valid.
    for (int i = m_tree.getNumChildren(); --i >= 0;)
        m_tree.removeChild (i, m_undoManager);

    // Each line is copied into the model's tree and dropped from newLines, which the caller gets
    // back empty. Every append also fires valueTreeChildAdded.
    while (newLines.getNumChildren() > 0)
    {
        m_tree.appendChild (newLines.getChild (0).createCopy(), m_undoManager);
        newLines.removeChild (0, nullptr);
    }

    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction();

    // The old index may name no line now.
    if (m_lastPlayheadTime >= 0.0)
        setCurrentLyricIndex (getLyricIndexAtTime (0, m_lastPlayheadTime));
    else if (m_currentIndex >= m_tree.getNumChildren())
        setCurrentLyricIndex (0);

    // Sent once, after all the per-line lyricsChanged calls.
    m_listeners.call ([this] (Listener& l) { l.lyricsReplaced (*this, m_tree, m_undoManager); });
}

bool LyricDataModel::ImportLrcLyrics (const juce::String& text, float songLength)
{
    try
    {
        // Errors are only logged; a reading with fewer than four errors still imports.
        const auto parsed = LrcFormat::parse (text);

        for (const auto& error : parsed.errors)
            juce::Logger::writeToLog ("Error parsing LRC: " + error);

        const std::pair<const char*, juce::CachedValue<juce::String>*> targets[] = {
            { "ar", &m_artist }, { "al", &m_album }, { "ti", &m_title }, { "au", &m_lyricAuthor }, { "length", &m_length }, { "offset", &m_offset }
        };
        // Tags are matched without regard to case and are written into the current tree even when
        // the lines are then rejected. A repeated key ends up with its last value.
        for (const auto& tag : parsed.tags)
            for (const auto& [key, value] : targets)
                if (tag.key.equalsIgnoreCase (key))
                    *value = tag.value;

        // An abandoned reading keeps the old lines.
        if (parsed.abandoned)
            return false;

        juce::ValueTree lines (IDs::Lyric);
        for (const auto& line : parsed.lines)
            lines.appendChild (makeLine (line.time, line.text), nullptr);

        // A reading with no lines replaces the old lines with none.
        replaceLyrics (lines, songLength);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Exception thrown during importing of LRC lyrics.");
    }

    // The answer is whether the tree holds lines afterwards, whichever path was taken.
    return m_tree.getNumChildren() > 0;
}

bool LyricDataModel::ImportLrcFile (const juce::File& file, float songLength)
{
    // loadFileAsString skips a UTF-8 mark and reads UTF-16 after its mark.
    return ImportLrcLyrics (file.loadFileAsString(), songLength);
}

void LyricDataModel::ImportTextLyrics (const juce::String& text, float songLength)
{
    try
    {
        // A length of 1 s or less is taken as unknown, and 180 s is used instead.
        const auto length = songLength > 1.0f ? songLength : 180.0f;

        juce::StringArray words;
        // Blank lines are dropped, but the lines that are kept are not trimmed.
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.trim().isNotEmpty())
                words.add (line);

        juce::ValueTree lines (IDs::Lyric);
        if (! words.isEmpty())
        {
            // The lines share the time from 5 s to 10 s before the end. Example: length 200 and 19
            // lines give a step of 10, lines at 5, 15, … 185, and a closing "..." at 195.
            const auto step = (length - 10.0f) / (float) words.size();
            // A text that already opens with "..." starts at 0 with no extra lead-in line.
            const auto leadIn = words[0] == "..." ? 0.0f : 5.0f;
            if (leadIn > 0.0f)
                lines.appendChild (makeLine (0.0f, "..."), nullptr);

            auto time = leadIn;
            for (const auto& line : words)
            {
                lines.appendChild (makeLine (time, line), nullptr);
                time += step;
            }

            if (time < length && words[words.size() - 1] != "...")
                lines.appendChild (makeLine (time, "..."), nullptr);
        }

        // With no words, the empty tree still replaces the lines and clears them.
        replaceLyrics (lines, length);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Exception thrown during importing of TEXT lyrics.");
    }
}

juce::String LyricDataModel::ExportLrc() const
{
    juce::String text;
    // Only these four tags are written, in this order and only when set; length and offset are not
    // exported.
    const std::pair<const char*, juce::String> tags[] = {
        { "ti", m_title.get() }, { "ar", m_artist.get() }, { "al", m_album.get() }, { "au", m_lyricAuthor.get() }
    };
    for (const auto& [key, value] : tags)
        if (value.isNotEmpty())
            text << "[" << key << ":" << value << "]\n";

    // A fixed creator tag.
    text << "[re:Quavero]\n";

    // Start times are rounded to hundredths, so importing the export again can shift a line by up
    // to 5 ms.
    for (const auto& line : m_tree)
        text << LrcFormat::formatTimeStamp ((float) static_cast<double> (line[IDs::startTime])) << " "
             << line[IDs::markerText].toString() << "\n";

    return text;
}

juce::String LyricDataModel::getLyricsAsText (bool withSectionNames) const
{
    auto* app = TheApp::getApp();
    // Without the app there are no sections, so the plain list of lines is returned.
    if (! withSectionNames || app == nullptr)
        return getLyricsAsText (juce::ValueTree());

    return getLyricsAsText (app->m_sectionsModel.m_sectionTimings);
}

juce::String LyricDataModel::getLyricsAsText (const juce::ValueTree& sectionTimings) const
{
    juce::StringArray lines;
    for (const auto& line : m_tree)
        lines.add (line[IDs::markerText].toString());

    // A section goes before the line in whose first half it starts, after one in whose second half.
    int position = 0, k = 0;
    for (const auto& section : sectionTimings)
    {
        const auto t = (double) section[IDs::startTime];
        // position both carries the search hint and says where the section goes. k counts the
        // names already inserted, so k + position turns a line index into an index in the growing
        // list.
        const auto i = getLyricIndexAtTime (position, t);
        const bool exists = juce::isPositiveAndBelow (i, m_tree.getNumChildren());
        const auto s = exists ? lineStart (i) : 0.0f;
        const auto e = exists ? lineEnd (i) : 0.0f;
        // Example with lines A at 0–10 s and B at 10–20 s: a section at 12 s finds B, and 12 ≤ 15,
        // so it goes before B at index 1. A section at 18 s lies past B's middle and goes to 1 + 2
        // = 3, after B.
        position = (float) t <= (s + e) * 0.5f ? i : i + 1;

        const auto name = "[" + section[IDs::markerText].toString() + "]";
        // Clamping to the list's size appends sections that fall after the last line. Every name
        // after the first gets a blank line before it.
        lines.insert (std::min (k + position, lines.size()), k == 0 ? name : "\n" + name);
        ++k;
    }

    return lines.joinIntoString ("\n");
}

void LyricDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A moved start can change which line holds the last playhead, so the current line is found
    // again.
    if (property == IDs::startTime)
        setCurrentLyricIndex (getLyricIndexAtTime (m_currentIndex, m_lastPlayheadTime));

    // Every property change is passed on, including tag changes on the root tree.
    m_listeners.call ([this, &tree] (Listener& l) { l.lyricsChanged (*this, tree); });
}

void LyricDataModel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    m_listeners.call ([this, &child] (Listener& l) { l.lyricsChanged (*this, child); });
}

void LyricDataModel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    m_listeners.call ([this, &child] (Listener& l) { l.lyricsChanged (*this, child); });
}

void LyricDataModel::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    m_listeners.call ([this] (Listener& l) { l.lyricsChanged (*this, m_tree); });
}

//==============================================================================
namespace
{
float songLengthSeconds (TheApp& app)
{
    // The Audio model's length, used as the end of the last imported line.
    return (float) app.m_models.Get<AudioDataModel> ("Audio")->audioLength.get();
}

bool hasWords (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            return true;
    return false;
}
} // namespace

void LyricDataModel::FetchAndImportLyrics (bool askAlways, bool interactive)
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_songDocument == nullptr)
    {
        juce::Logger::writeToLog ("Lyric download needs an open song.");
        return;
    }

    // The duration is read now and kept for the dialog's answer.
    const auto duration = songLengthSeconds (*app);
    auto& song = *app->m_songDocument;
    auto title = song.getSongName();
    auto album = song.albumNameMeta.get().toString();
    auto artist = song.artistNameMeta.get().toString();
    m_interactive = interactive;

    // Without a user, or with all three fields known and no request to ask, the download starts at
    // once with what the song holds.
    if (! interactive || ! (askAlways || title.isEmpty() || album.isEmpty() || artist.isEmpty()))
    {
        downloadUsingJob (title, album, artist, duration, false);
        return;
    }

    // Empty fields are prefilled with the last answers given in the dialog.
    for (auto [field, last] : { std::pair { &title, &m_lastTitle }, std::pair { &album, &m_lastAlbum }, std::pair { &artist, &m_lastArtist } })
        if (field->isEmpty())
            *field = *last;

    // The dialog's answer belongs to the song it was asked for.
    const auto weakSong = std::weak_ptr<SongDocument> (app->m_songDocument);
    auto onClosed = [this, weakSong, duration] (int result, const juce::String& t, const juce::String& al, const juce::String& ar, bool useDuration)
    {
        // Only result 1 proceeds; any other close of the dialog does nothing, and the answers are
        // not remembered.
        if (result != 1)
            return;

        m_lastTitle = t;
        m_lastAlbum = al;
        m_lastArtist = ar;

        auto* currentApp = TheApp::getApp();
        // Title and artist are required, and the song that was open when the dialog asked must
        // still be the open one.
        if (t.isEmpty() || ar.isEmpty() || currentApp == nullptr || weakSong.lock() != currentApp->m_songDocument)
            return;

        m_interactive = true;
        // A duration of 0 is passed when the dialog's useDuration choice is off.
        downloadUsingJob (t, al, ar, useDuration ? duration : 0.0f, true);
    };

    const juce::String windowTitle ("Enter track info for lyrics");
    // When m_showTrackDialog is set, it shows the question in place of the built-in dialog.
    if (m_showTrackDialog != nullptr)
    {
        m_showTrackDialog (windowTitle, title, album, artist, std::move (onClosed));
        return;
    }

    const auto panelColour = app->m_lookAndFeel.getThemeColour ("Surface 2");
    // Window positions come from the settings, or from a fresh WindowPos tree when there are no
    // settings.
    const auto windowPositions = app->m_settings != nullptr ? app->m_settings->m_windowPos : juce::ValueTree ("WindowPos");
    LyricTitleAlbumArtistDialog::ShowDialog (windowTitle, title, album, artist, std::move (onClosed), panelColour, windowPositions,
                                             app->getMainWindow(), app->m_alerts);
}

void LyricDataModel::downloadUsingJob (const juce::String& title, const juce::String& album, const juce::String& artist,
                                       float durationSeconds, bool fromDialog)
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_songDocument == nullptr)
        return;

    // A service set on the model wins; otherwise the settings file supplies one, and failing that
    // a default Service is used.
    auto service = m_downloadService.value_or (LyricDownloadJob::Service());
    if (! m_downloadService.has_value() && app->m_settings != nullptr && app->m_settings->m_propertiesFile != nullptr)
        service = LyricDownloadJob::Service::fromSettings (*app->m_settings->m_propertiesFile);

    // The request remembers the song and whether the user took part, so the answer can be checked
    // and reported when it arrives.
    DownloadRequest request { app->m_songDocument, title, album, artist, fromDialog, m_interactive };

    // The model outlives every job: the pool's jobs are stopped before the models go.
    auto callback = [this, request] (LrcLibDownloader::LyricType kind, const juce::String& lyrics, const juce::String& message,
                                     LyricDownloadTask::CallbackStatus status)
    { handleDownloadResult (request, kind, lyrics, message, status); };

    // The job runs in the app's pool and calls back with the kind of lyrics it found.
    app->getJobPool().AddJob (std::make_unique<LyricDownloadJob> ("Lyric", title, album, artist, durationSeconds,
                                                                  std::move (callback), service));
}

void LyricDataModel::handleDownloadResult (const DownloadRequest& request, LrcLibDownloader::LyricType kind,
                                           const juce::String& lyrics, const juce::String& message,
                                           LyricDownloadTask::CallbackStatus status)
{
    // A cancelled job ends silently.
    if (status == LyricDownloadTask::Cancelled)
        return;

    auto* app = TheApp::getApp();
    const auto song = request.song.lock();
    // The result applies only to the open song whose lyric tree this model still holds.
    if (app == nullptr || song == nullptr || song != app->m_songDocument || song->m_lyric != m_tree)
    {
        juce::Logger::writeToLog ("Lyric download ended after its song was closed; its result is dropped.");
        return;
    }

    const auto length = songLengthSeconds (*app);
    auto* prompts = app->m_alerts;
    // Messages go to a prompt when the user started the download, and to the log otherwise.
    const auto tell = [&] (const juce::String& text)
    {
        if (request.interactive && prompts != nullptr)
            prompts->tell ({ PromptService::Icon::warning, "Lyric Download", text, { "OK" } });
        else
            juce::Logger::writeToLog ("Lyric download: " + text);
    };

    // Lyrics that hold no line would only wipe the song's own: such an answer changes nothing.
    const auto parsed = kind == LrcLibDownloader::Synced ? LrcFormat::parse (lyrics) : LrcFormat::Parsed();
    // Synced text is parsed here only to test it; ImportLrcLyrics parses it again.
    if ((kind == LrcLibDownloader::Synced && (parsed.abandoned || parsed.lines.empty()))
        || (kind == LrcLibDownloader::Plain && ! hasWords (lyrics)))
    {
        tell (LrcLibDownloader::invalidResponseMessage);
        return;
    }

    if (kind == LrcLibDownloader::Synced)
    {
        ImportLrcLyrics (lyrics, length);
    }
    else if (kind == LrcLibDownloader::Plain)
    {
        {
            auto& transport = *app->m_models.Get<TransportModel> ("Transport");
            const auto wasPlaying = transport.playState.get() == TransportModel::PlayState::Playing;
            // Playback is paused while the modal question is open and resumed after it.
            if (wasPlaying)
                transport.SetPlayState (TransportModel::PlayState::Stopped);

            // Answer 0 is "Yes". Without prompts the answer is -1, and nothing is imported.
            const auto answer = prompts != nullptr
                                  ? prompts->ask ({ PromptService::Icon::question, "Lyric Download",
                                                    "Synchronized Lyrics were not found, however, we did find the unsynchronized lyrics.\n\n"
                                                    "Would you like to import the unsynchronized lyrics?\n     (you'll need to adjust the start times)",
                                                    { "Yes", "No" } })
                                  : -1;
            if (answer == 0)
                ImportTextLyrics (lyrics, length);

            if (wasPlaying)
                transport.SetPlayState (TransportModel::PlayState::Playing);
        }
    }
    else
    {
        // NotFound gets a fixed message; any other kind shows the service's own message.
        tell (kind == LrcLibDownloader::NotFound ? juce::String ("Unable to find lyrics for this song.") : message);
    }

    // The lane is shown whenever there are lines, including lines kept from before.
    if (m_tree.getNumChildren() > 0 && m_showLyricLane != nullptr)
        m_showLyricLane();

    // The dialog's answers are saved to the song's metadata whenever the service returned text.
    if (request.fromDialog && lyrics.isNotEmpty())
        song->updateSongMetadata (request.title, request.album, request.artist, true);
}
