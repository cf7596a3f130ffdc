#include "app/TheApp.h"

#include "jobs/ProgressMonitoredThreadPool.h"
#include "support/ScopedApp.h"

#include <gtest/gtest.h>

TEST (TheApp, IsReachableWhileItLivesAndOwnsTheJobPool)
{
    EXPECT_EQ (TheApp::getApp(), nullptr);
    {
        TheApp app;
        ASSERT_EQ (TheApp::getApp(), &app);
        EXPECT_EQ (app.getJobPool().getNumJobs(), 0);
        EXPECT_TRUE (app.getJobPool().getTasks().empty());
    }
    EXPECT_EQ (TheApp::getApp(), nullptr);
}

using testsupport::ScopedApp;

TEST (TheApp, RegistersItsModelsUnderTheirNames)
{
    ScopedApp scoped (false);
    auto& app = *scoped.app;
    EXPECT_EQ (app.m_models.size(), 0u);

    app.registerModels();
    EXPECT_EQ (app.getApplicationName(), "Quavero 5");
    EXPECT_EQ (app.getApplicationVersion(), "5.0.03");

    EXPECT_EQ (app.m_models.Get<NotesDataModel> ("Markers"), &app.m_notesModel);
    EXPECT_EQ (app.m_notesModel.GetTree().getType().toString(), "Markers");
    EXPECT_THROW (app.m_models.Get<NotesDataModel> ("Notes"), const char*);
    EXPECT_EQ (app.m_models.Get<ViewAreaDataModel> ("ViewArea"), &app.m_viewAreaModel);

    EXPECT_EQ (app.m_models.Get<BeatsDataModel> ("Bars"), &app.m_beatsModel);
    EXPECT_EQ (app.m_models.Get<TimeSignatureDataModel> ("TimeSignatures"), &app.m_timeSignatureModel);
    EXPECT_EQ (app.m_timeSignatureModel.GetBeatsDataModel(), &app.m_beatsModel);
    EXPECT_EQ (app.m_beatsModel.GetTimeSignatureDataModel(), &app.m_timeSignatureModel);
    EXPECT_THROW (app.m_models.Get<BeatsDataModel> ("Beats"), const char*);

    EXPECT_EQ (app.m_models.Get<StemsDataModel> ("Stems"), &app.m_stemsModel);
    EXPECT_EQ (app.m_stemsModel.m_tree.getType().toString(), "Stems");

    EXPECT_EQ (app.m_models.Get<TransportModel> ("Transport"), &app.m_transportModel);
    EXPECT_EQ (app.m_transportModel.GetBeatsDataModel(), &app.m_beatsModel);
    EXPECT_EQ (app.m_models.Get<AudioDataModel> ("Audio"), &app.m_audioModel);
    EXPECT_EQ (app.m_models.Get<AudioThumbnailDataModel> ("AudioThumbnail"), &app.m_audioThumbnailModel);
    EXPECT_EQ (app.m_audioModel.thumbnailModel, &app.m_audioThumbnailModel);
    EXPECT_EQ (app.m_audioThumbnailModel.GetTree().getType().toString(), "AudioThumbnails");
}

TEST (TheApp, TheChordsModelFollowsTheRegisteredSoundSettingsAndLeavesThemSafely)
{
    auto scoped = std::make_unique<ScopedApp> (false);
    auto& app = *scoped->app;
    app.registerModels();

    EXPECT_EQ (app.m_models.Get<DspDataModel> ("Dsp"), &app.m_dspModel);
    EXPECT_EQ (app.m_models.Get<ChordsDataModel> ("Chords"), &app.m_chordsModel);
    EXPECT_THROW (app.m_models.Get<DspDataModel> ("DspData"), const char*);
    EXPECT_THROW (app.m_models.Get<ChordsDataModel> ("Tonal"), const char*);
    EXPECT_EQ (app.m_chordsModel.GetDspDataModel(), &app.m_dspModel);
    EXPECT_FALSE (app.m_chordsModel.m_needsDspRegistration);

    app.m_dspModel.SetTuning (0, 2, 0);
    EXPECT_EQ (app.m_chordsModel.GetPitchTranspose(), 2);

    // The chords model leaves the sound settings' listeners on its way out without a lookup by name.
    EXPECT_NO_THROW (scoped.reset());
}
