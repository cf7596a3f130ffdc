/*
 * Tests a record that binds a marker's start time, end time, text and colour to properties of a
 * juce::ValueTree. The tests cover what the record reads from an empty or pre-filled tree, the
 * form in which it writes each property, and that an equal value reaches no listener. They also
 * check that it follows edits made directly on the tree, and that destroying it leaves the tree's
 * properties and reference count as they were. Each test builds its own tree, so the tests share
 * no state.
 */
#include "models/SectionTimingVT.h"

#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
// Records the name of each property whose change the tree reports, so a test can see which
// assignments through the record actually reached the tree.
struct WriteCounter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { written.add (property.toString()); }
    juce::StringArray written;
};
} // namespace

TEST (SectionTimingVT, AnEmptyMarkerReadsDefaultsAndGetsEveryFieldThatIsSet)
{
    juce::ValueTree marker (IDs::Marker);
    SectionTimingVT::Ptr record = new SectionTimingVT (marker);

    EXPECT_EQ (record->startTime.get(), 0.0f);
    EXPECT_EQ (record->endTime.get(), 0.0f);
    EXPECT_EQ (record->markerText.get(), "");
    EXPECT_EQ (record->markerColor.get().getARGB(), 0u);
    // Reading the defaults must not create properties: the tree stays empty until a field is
    // assigned.
    EXPECT_EQ (marker.getNumProperties(), 0);

    // The tree has no startTime yet, so assigning 0.0f, equal to the default read, still adds the
    // property, as the checks below require.
    record->startTime = 0.0f;
    record->endTime = 12.5f;
    record->markerText = "Chorus";
    record->markerColor = juce::Colour (0xff5a9fe8);

    ASSERT_TRUE (marker.hasProperty (IDs::startTime));
    // The float field is stored as a double var; 12.5 is exact in float, so the stored value
    // compares equal to 12.5.
    EXPECT_TRUE (marker[IDs::startTime].isDouble());
    EXPECT_EQ ((double) marker[IDs::startTime], 0.0);
    EXPECT_TRUE (marker[IDs::endTime].isDouble());
    EXPECT_EQ ((double) marker[IDs::endTime], 12.5);
    EXPECT_EQ (marker[IDs::markerText].toString(), "Chorus");
    // A colour is stored as eight lower-case hex digits of its ARGB value, not as a number.
    EXPECT_TRUE (marker[IDs::markerColor].isString());
    EXPECT_EQ (marker[IDs::markerColor].toString(), "ff5a9fe8");
}

TEST (SectionTimingVT, ReadsNumbersTextAndColourFormsAndWritesColourLowerCase)
{
    juce::ValueTree marker (IDs::Marker);
    // The tree holds a text number, an integer and a colour text with a 0x prefix and upper case;
    // the record must read all three.
    marker.setProperty (IDs::startTime, "3.25", nullptr);
    marker.setProperty (IDs::endTime, 8, nullptr);
    marker.setProperty (IDs::markerColor, "0xFFFFFFFF", nullptr);

    SectionTimingVT record (marker);
    EXPECT_EQ (record.startTime.get(), 3.25f);
    EXPECT_EQ (record.endTime.get(), 8.0f);
    EXPECT_EQ (record.markerColor.get(), juce::Colours::white);

    // The tree holds other text for the same colour, so storing it again writes the canonical form.
    marker.removeProperty (IDs::markerColor, nullptr);
    record.markerColor = juce::Colours::white;
    // The expected text has no 0x prefix and is lower case, unlike the text that was read.
    EXPECT_EQ (marker[IDs::markerColor].toString(), "ffffffff");
}

TEST (SectionTimingVT, WritesOnlyRealChangesAndFollowsOthersEdits)
{
    juce::ValueTree marker (IDs::Marker);
    marker.setProperty (IDs::markerText, "Verse", nullptr);
    SectionTimingVT record (marker);

    WriteCounter counter;
    marker.addListener (&counter);

    // Assigning text equal to what the tree already holds must produce no property-changed
    // callback.
    record.markerText = "Verse";
    EXPECT_TRUE (counter.written.isEmpty());

    marker.setProperty (IDs::startTime, 4.0, nullptr);
    // The record sees an edit made straight on the tree; the stored double 4.0 reads back as 4.0f.
    EXPECT_EQ (record.startTime.get(), 4.0f);

    marker.removeProperty (IDs::markerText, nullptr);
    // A removed property reads as the default again, here the empty string.
    EXPECT_EQ (record.markerText.get(), "");

    marker.removeListener (&counter);
}

TEST (SectionTimingVT, LeavesTheTreeAsItIsWhenDestroyed)
{
    juce::ValueTree marker (IDs::Marker);
    {
        SectionTimingVT::Ptr record = new SectionTimingVT (marker);
        record->markerText = "Intro";
    }
    // Only the markerText written through the record remains, and a count of 1 shows that the
    // record no longer holds a reference to the shared tree.
    EXPECT_EQ (marker.getNumProperties(), 1);
    EXPECT_EQ (marker.getReferenceCount(), 1);
}
