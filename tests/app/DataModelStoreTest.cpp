/*
 * Tests DataModelStore, which maps names to typed model pointers: Add stores a pointer under a
 * name, and adding the same name again replaces it. Get looks a name up and returns the pointer as
 * the requested type, or throws a C string when the name is unknown or the stored type differs.
 */
#include "app/DataModelStore.h"

#include <gtest/gtest.h>

namespace
{
struct BarsModel { int bars = 0; };
struct NotesModel { int notes = 0; };

// Returns the text of a thrown C string, or "nothing thrown" when the lookup succeeds; other
// exception types pass through uncaught.
std::string thrownText (const std::function<void()>& lookup)
{
    try
    {
        lookup();
    }
    catch (const char* text)
    {
        return text;
    }
    return "nothing thrown";
}
} // namespace

TEST (DataModelStore, FindsEachModelByItsNameAndType)
{
    BarsModel bars;
    NotesModel notes;
    DataModelStore store;
    EXPECT_EQ (store.size(), 0u);

    store.Add ("Bars", &bars);
    store.Add ("Markers", &notes);

    EXPECT_EQ (store.Get<BarsModel> ("Bars"), &bars);
    EXPECT_EQ (store.Get<NotesModel> ("Markers"), &notes);
    EXPECT_EQ (store.size(), 2u);

    NotesModel replacement;
    store.Add ("Markers", &replacement);
    // Re-adding an existing name replaces the stored pointer rather than keeping the first one.
    EXPECT_EQ (store.Get<NotesModel> ("Markers"), &replacement);
}

TEST (DataModelStore, AnUnknownNameThrowsTheRegistryText)
{
    BarsModel bars;
    DataModelStore store;
    store.Add ("Bars", &bars);

    // Lookup is exact: a different case, a trailing space or an empty name all count as unknown.
    for (const char* name : { "Beats", "bars", "Bars ", "", "DspData", "Tonal" })
        EXPECT_EQ (thrownText ([&] { store.Get<BarsModel> (name); }),
                   "DataModelStore::Get: data model name was not found.") << '"' << name << '"';
}

TEST (DataModelStore, AskingForAnotherClassThrowsInsteadOfCasting)
{
    BarsModel bars;
    DataModelStore store;
    store.Add ("Bars", &bars);

    // The name exists, but the stored model is a BarsModel, so asking for a NotesModel throws the
    // type text instead of returning a wrong pointer.
    EXPECT_EQ (thrownText ([&] { store.Get<NotesModel> ("Bars"); }), "DataModelStore::Get: data model has another type.");
}
