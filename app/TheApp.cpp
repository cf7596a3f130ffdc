#include "app/TheApp.h"

#include "analysis/OnnxRuntime.h"
#include "analysis/beats/BeatModel.h"
#include "audio/AudioEngine.h"
#include "audio/DspCommunicator.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "ui/main/MainWindow.h"

TheApp::TheApp()
    : m_jobPool (std::make_unique<ProgressMonitoredThreadPool>())
{
}

TheApp::~TheApp()
{
    // The engine goes before the models, and must not keep the transport among its listeners.
    releaseAudio();
}

TheApp* TheApp::getApp()
{
    return dynamic_cast<TheApp*> (juce::JUCEApplicationBase::getInstance());
}

const juce::String TheApp::getApplicationName() { return applicationName; }
const juce::String TheApp::getApplicationVersion() { return applicationVersion; }

void TheApp::initialise (const juce::String&)
{
    loadSettings();

    juce::Logger::writeToLog ("Initializing data models...");
    registerModels();
    juce::Logger::writeToLog ("    ...initialized");

    juce::Logger::writeToLog ("Initializing audio...");
    initialiseAudio();

    juce::Logger::writeToLog ("Initializing player...");
    initialisePlayer();
    juce::Logger::writeToLog ("    ...initialized");

    m_mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void TheApp::registerModels()
{
    // Each model under the short name by which the rest of the program finds it.
    m_models.Add ("Dsp", &m_dspModel);
    m_models.Add ("Transport", &m_transportModel);
    m_models.Add ("Audio", &m_audioModel);
    m_models.Add ("AudioThumbnail", &m_audioThumbnailModel);
    m_models.Add ("Bars", &m_beatsModel);
    m_models.Add ("Chords", &m_chordsModel);
    m_models.Add ("TimeSignatures", &m_timeSignatureModel);
    m_models.Add ("Markers", &m_notesModel);
    m_models.Add ("ViewArea", &m_viewAreaModel);
    m_models.Add ("Stems", &m_stemsModel);

    if (m_audioModel.thumbnailModel == nullptr)
        m_audioModel.thumbnailModel = &m_audioThumbnailModel;

    // Bar lines and time signatures read each other from the start, before any song is bound.
    m_timeSignatureModel.SetBeatsDataModel (&m_beatsModel);
    m_beatsModel.SetTimeSignatureDataModel (&m_timeSignatureModel);
    m_beatsModel.SetPromptService (&m_prompts);

    // The loops are bounded by the bar grid's audio length and snap to it.
    m_transportModel.SetBeatsDataModel (&m_beatsModel);

    if (m_settings != nullptr)
        m_transportModel.m_spacebarPlaysFromLast = m_settings->m_appSettings.getProperty (IDs::SpacebarPlaysFromLast, false);

    // The chords model keeps these pointers rather than looking the models up when it is destroyed,
    // and follows the pitch shift from the start.
    m_chordsModel.SetDspDataModel (&m_dspModel);
    m_chordsModel.SetViewAreaDataModel (&m_viewAreaModel);
    m_chordsModel.m_needsDspRegistration = false;
    m_dspModel.addListener (&m_chordsModel);
}

void TheApp::initialiseAudio()
{
    m_audioEngine = std::make_unique<AudioEngine>();

    std::unique_ptr<juce::XmlElement> savedState;
    if (m_settings != nullptr)
    {
        savedState = m_settings->m_propertiesFile->getXmlValue (AudioEngine::deviceStateKey);
        m_audioEngine->getDeviceManager().LoadOutputChannelRouting();
    }

    juce::Logger::writeToLog ("Initializing audio device...");
    const auto error = m_audioEngine->InitialiseAudioDevice (savedState.get(), {});
    juce::Logger::writeToLog ("    ...audio device initialized");

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Error initializing audio device");
        juce::Logger::writeToLog (error);
        m_audioEngine->setNoDevice (true);
    }
}

void TheApp::initialisePlayer()
{
    jassert (m_audioEngine != nullptr);

    try
    {
        auto& engine = *m_audioEngine;
        auto player = std::make_unique<SongAudioPlayer> (engine, engine.getDeviceManager(),
                                                         *m_models.Get<AudioDataModel> ("Audio"),
                                                         *m_models.Get<TransportModel> ("Transport"));
        player->SetProcessor (std::make_unique<DspProcessor> (engine));
        m_transportModel.addListener (player.get());
        m_audioModel.addListener (player.get());

        // From here on the device's thread may call the player.
        engine.getDeviceManager().addAudioCallback (player.get());
        m_player = std::move (player);

        // The one producer of the processor's commands; it turns the song models' changes into them.
        m_dspCommunicator = std::make_unique<DspCommunicator> (m_player->getProcessor(),
                                                               m_models.Get<AudioDataModel> ("Audio"),
                                                               m_models.Get<DspDataModel> ("Dsp"),
                                                               m_models.Get<TransportModel> ("Transport"));

        m_transportModel.SetPlaybackSourceQuery ([this] { return m_player != nullptr && m_player->hasSongSource(); });
        m_transportModel.RegisterWithAudioEngine (engine);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Error Initializing Audio Player.");
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Fatel error initializing audio player",
                                                "Try restarting Quavero and select an audio device from Settings.");

        // The next start begins with default audio settings.
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        if (const auto file = options.getDefaultFile(); file.existsAsFile())
        {
            juce::Logger::writeToLog ("Resetting the settings file...");
            file.deleteFile();
        }

        quit();
    }
}

void TheApp::releaseAudio()
{
    // The command link goes before the processor it feeds; the player stops the device callback.
    m_dspCommunicator.reset();
    m_transportModel.UnregisterFromAudioEngine();
    m_player.reset();
    m_audioEngine.reset();
}

void TheApp::suspended()
{
    juce::Logger::writeToLog ("Computer being suspended...");
    if (m_player == nullptr)
        return;

    m_player->RememberPlaybackForResume (m_transportModel.playState.get() == TransportModel::PlayState::Playing,
                                         m_transportModel.playheadTime.get());
    m_transportModel.SetPlayState (TransportModel::PlayState::Stopped);

    if (m_audioEngine != nullptr)
        m_audioEngine->getDeviceManager().closeAudioDevice();

    m_player->RestoreAtNextDeviceStart();
}

void TheApp::resumed()
{
    juce::Logger::writeToLog ("Computer resuming...");
    if (m_player == nullptr)
        return;

    // Marked before the device reopens: marking it afterwards would send the song back to this
    // point at whatever device start comes next.
    m_player->RestoreAtNextDeviceStart();

    if (m_audioEngine != nullptr)
        m_audioEngine->RestoreAudioDevice();
}

void TheApp::shutdown()
{
    m_shuttingDown = true;

    if (m_jobPool->getNumJobs() > 0)
        m_jobPool->StopAllJobs ({});

    // The beat model's session goes before the runtime environment it was made in.
    BeatModel::getInstance().unloadModel();
    OnnxRuntime::releaseEnvironment();

    m_mainWindow.reset();
    releaseAudio();
    m_settings.reset();
}

void TheApp::systemRequestedQuit()
{
    quit();
}

void TheApp::anotherInstanceStarted (const juce::String&) {}

juce::File TheApp::getCurrentSongFile() const
{
    return {}; // songs cannot be opened yet
}

void TheApp::loadSettings()
{
    juce::Logger::writeToLog ("Loading AppSettings...");

    // The settings set an unreadable file aside themselves; should they fail all the same, the file is
    // kept aside here before the second try starts from defaults.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);

        try
        {
            m_settings.reset();
            m_settings = std::make_unique<AppSettings> (options);

            if (m_settings->m_propertiesFile->isValidFile())
                return;
        }
        catch (...)
        {
        }

        juce::Logger::writeToLog ("Error reading settings file. Setting to default values.");

        const auto file = options.getDefaultFile();

        if (file.existsAsFile() && AppSettings::setAsideUnreadableFile (file) != juce::File())
            file.deleteFile();
    }
}
