// The song-level trees the models read: beats and their timings, time signatures, chords with the key
// found from them, and markers. The first byte picks the model.
#include "../FuzzSupport.h"

#include "document/XmlLimits.h"
#include "models/BeatsDataModel.h"
#include "models/ChordsDataModel.h"
#include "models/KeyEstimation.h"
#include "models/NotesDataModel.h"
#include "models/TimeSignatureDataModel.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    fuzz::initialiseJuce();

    if (size < 1)
        return 0;

    // Outside XML meets the same bounds as the settings file before the parser sees it.
    const auto text = fuzz::asText (data + 1, size - 1);
    if (XmlLimits().whyNotParsable (text).isNotEmpty())
        return 0;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return 0;

    auto tree = juce::ValueTree::fromXml (*xml);

    switch (data[0] % 4)
    {
        case 0:
        {
            BeatsDataModel beats;
            TimeSignatureDataModel signatures (juce::ValueTree ("TimeSigs"));
            signatures.SetBeatsDataModel (&beats);
            beats.SetTimeSignatureDataModel (&signatures);
            beats.SetSampleRate (44100.0f);
            beats.BindToSong (tree);
            beats.SetTimeSignatureDataModel (nullptr);
            break;
        }
        case 1:
        {
            BeatsDataModel beats;
            TimeSignatureDataModel signatures (juce::ValueTree ("TimeSigs"));
            signatures.SetBeatsDataModel (&beats);
            beats.SetTimeSignatureDataModel (&signatures);
            signatures.SetTree (tree, nullptr);
            beats.SetTimeSignatureDataModel (nullptr);
            break;
        }
        case 2:
        {
            ChordsDataModel chords;
            chords.SetTonalTree (tree, 0, 2);
            juce::ignoreUnused (estimateKeyFromChords (chords.GetChordsTree()));
            break;
        }
        default:
        {
            NotesDataModel notes;
            notes.SetTree (tree, nullptr);
            break;
        }
    }

    return 0;
}
