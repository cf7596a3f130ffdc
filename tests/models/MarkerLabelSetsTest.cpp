#include "models/MarkerLabelSets.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree setsWith (std::initializer_list<const char*> schemes, const char* type = "MarkerLabelSets")
{
    juce::ValueTree sets (type);

    for (auto* scheme : schemes)
        sets.appendChild (juce::ValueTree (scheme), nullptr);

    return sets;
}
} // namespace

TEST (MarkerLabelSets, ACompleteSetNeedsTheTimeSignatureSectionChordAndNoteSchemes)
{
    struct Case { juce::ValueTree tree; bool valid; const char* what; };

    for (const auto& c : { Case { setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet", "NoteLabelSet" }), true, "the four" },
                           Case { setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet", "LyricLabelSet" }), false, "no notes" },
                           Case { setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet" }), false, "three" },
                           Case { setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet", "NoteLabelSet" }, "Banana"),
                                  false, "another root" } })
        EXPECT_EQ (MarkerLabelSets::IsValidTree (c.tree), c.valid) << c.what;
}

TEST (MarkerLabelSets, AnIncompleteSetIsLoggedAndTheSchemesInUseStay)
{
    MarkerLabelSets sets;
    const auto complete = setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet", "NoteLabelSet", "LyricLabelSet" });
    sets.LoadFromTree (*complete.createXml());
    ASSERT_EQ (sets.getTree().getNumChildren(), 5);

    for (const auto& bad : { setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet", "LyricLabelSet" }),
                             setsWith ({ "TimeSigLabelSet", "SectionLabelSet", "ChordLabelSet", "NoteLabelSet" }, "Banana") })
    {
        testsupport::LogCapture log;
        sets.LoadFromTree (*bad.createXml());

        EXPECT_TRUE (sets.getTree().isEquivalentTo (complete)) << bad.getType().toString();
        EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("not loaded")) << bad.getType().toString();
    }
}
